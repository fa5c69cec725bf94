/*
 * Runs one blocking GET on a thread that stores the response before raising the flag the owner
 * polls.
 */
#include "platform/net/http_request.h"

namespace rr {

std::unique_ptr<HttpRequest> HttpRequest::Get(std::string url, HttpRequestOptions options) {
  std::unique_ptr<HttpRequest> request(new HttpRequest(std::move(url), options));
  request->worker_ = std::thread([r = request.get()] {
    r->response_ = HttpClient::Get(r->url_, r->options_);
    r->done_.store(true, std::memory_order_release);
  });
  return request;
}

HttpRequest::HttpRequest(std::string url, HttpRequestOptions options)
    : url_(std::move(url)), options_(options) {
  options_.cancelled = &cancelled_;
}

HttpRequest::~HttpRequest() {
  // Set before the join, which would otherwise last until the answer or the timeout.
  cancelled_ = true;
  if (worker_.joinable()) worker_.join();
}

}  // namespace rr
