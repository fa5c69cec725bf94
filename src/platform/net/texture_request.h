#pragma once
// A picture downloaded and decoded on a worker thread. The owner polls done() from the main
// thread; dropping the request cancels a transfer still running and waits for the worker.
// Pictures come over https only.
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "platform/ui/texture.h"

namespace rr {

class TextureRequest {
 public:
  enum class Result { InProgress, Success, ConnectionError, ProtocolError, DataProcessingError };

  // Starts the download at once.
  static std::unique_ptr<TextureRequest> Get(std::string url);
  ~TextureRequest();
  TextureRequest(const TextureRequest&) = delete;
  TextureRequest& operator=(const TextureRequest&) = delete;

  bool done() const { return done_.load(std::memory_order_acquire); }
  // Valid once done(): the outcome, the texture on success (empty otherwise), and a line
  // describing a failure.
  Result result() const { return done() ? result_ : Result::InProgress; }
  TextureRef texture() const { return done() ? texture_ : nullptr; }
  const std::string& error() const { return error_; }

  // Caps of one picture download.
  static constexpr long kTimeoutMs = 30000;

 private:
  explicit TextureRequest(std::string url);
  void Run();

  std::string url_;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> done_{false};
  Result result_ = Result::InProgress;
  TextureRef texture_;
  std::string error_;
  std::thread worker_;
};

}  // namespace rr
