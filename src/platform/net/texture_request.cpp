/*
 * Fetches and decodes one picture on a worker thread, which stores the outcome and then raises a
 * flag; destruction cancels the transfer and joins the worker.
 */
#include "platform/net/texture_request.h"

#include "platform/net/http_client.h"
#include "platform/net/image_decoder.h"

namespace rr {

std::unique_ptr<TextureRequest> TextureRequest::Get(std::string url) {
  std::unique_ptr<TextureRequest> request(new TextureRequest(std::move(url)));
  // The worker holds a bare pointer, which stays valid because the destructor joins before the
  // members go.
  request->worker_ = std::thread([r = request.get()] { r->Run(); });
  return request;
}

TextureRequest::TextureRequest(std::string url) : url_(std::move(url)) {}

TextureRequest::~TextureRequest() {
  // Set before the join, so a running transfer ends early instead of blocking destruction until
  // its timeout.
  cancelled_ = true;
  if (worker_.joinable()) worker_.join();
}

void TextureRequest::Run() {
  HttpRequestOptions options;
  options.timeoutMs = kTimeoutMs;
  options.maxBodyBytes = kMaxImageBytes;
  options.cancelled = &cancelled_;
  options.httpsOnly = true;
  HttpResponse response = HttpClient::Get(url_, options);
  if (!response.answered) {
    result_ = Result::ConnectionError;
    error_ = response.error;
  } else if (!response.ok()) {
    result_ = Result::ProtocolError;
    error_ = "HTTP status " + std::to_string(response.status);
  } else {
    texture_ = DecodeTexture(reinterpret_cast<const std::uint8_t*>(response.body.data()),
                             response.body.size());
    if (texture_) {
      result_ = Result::Success;
    } else {
      result_ = Result::DataProcessingError;
      error_ = "the picture could not be decoded";
    }
  }
  // Written last: an acquire load that sees true also sees the result, error and texture stored
  // above.
  done_.store(true, std::memory_order_release);
}

}  // namespace rr
