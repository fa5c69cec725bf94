#pragma once
// An HTTP GET (HttpClient::Get, with its rules) run on a worker thread, so that waiting for the
// answer holds up no frame. The owner polls done() from the main thread and then takes the
// response there; dropping the request cancels a transfer still running and waits for the
// worker.
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "platform/net/http_client.h"

namespace rr {

class HttpRequest {
 public:
  // Starts the request at once. `options.cancelled` is the request's own.
  static std::unique_ptr<HttpRequest> Get(std::string url, HttpRequestOptions options);
  ~HttpRequest();
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;

  bool done() const { return done_.load(std::memory_order_acquire); }
  // Valid once done().
  const HttpResponse& response() const { return response_; }

 private:
  HttpRequest(std::string url, HttpRequestOptions options);

  std::string url_;
  HttpRequestOptions options_;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> done_{false};
  HttpResponse response_;
  std::thread worker_;
};

}  // namespace rr
