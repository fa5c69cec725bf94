// HTTP in the browser: the page's own requests, so the browser checks certificates and hosts
// with its trust store. The same rules as the desktop client on top: http and https only (https
// only when asked), an answer that was redirected counts only when it stayed on https at the
// host and port first asked, and a cap on the body. Pictures come without holding up a frame
// (the browser follows their redirects; a page served over https never follows one to http).
#include <emscripten.h>
#include <emscripten/fetch.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "platform/net/http_client.h"
#include "platform/net/image_decoder.h"
#include "platform/net/texture_request.h"

namespace rr {
namespace {

// clang-format off
// Why `url` may not be asked for, or "" when it may: it must read as an http(s) address, and as
// https when httpsOnly.
EM_JS(char*, rr_refused_address, (const char* url, int httpsOnly), {
  let why = "";
  try {
    const u = new URL(UTF8ToString(url));
    if (u.protocol !== "https:" && u.protocol !== "http:") why = "refused: the address is not http or https";
    else if (httpsOnly && u.protocol !== "https:") why = "refused: the address is not https";
  } catch (e) {
    why = "refused: the address does not read";
  }
  return stringToNewUTF8(why);
});
// Why an answer for `asked` that came from `answered` does not count, or "".
EM_JS(char*, rr_refused_redirect, (const char* asked, const char* answered), {
  const a = new URL(UTF8ToString(asked));
  const b = new URL(UTF8ToString(answered));
  if (a.href === b.href) return stringToNewUTF8("");
  if (b.protocol !== "https:") return stringToNewUTF8("refused a redirect away from https");
  if (a.host !== b.host) return stringToNewUTF8("refused a redirect to another host");
  return stringToNewUTF8("");
});
// A request that holds up the caller: the answer's bytes (malloc'd), their count in *length and
// the status in *status, or null with the reason in *error (malloc'd).
EM_JS(char*, rr_get_blocking, (const char* url, int* status, int* length, char** answered, char** error), {
  const request = new XMLHttpRequest();
  try {
    request.open("GET", UTF8ToString(url), false);
    request.overrideMimeType("text/plain; charset=x-user-defined");
    request.send();
  } catch (e) {
    HEAP32[error >> 2] = stringToNewUTF8("no answer: " + (e && e.message ? e.message : e));
    return 0;
  }
  if (request.status === 0) {
    HEAP32[error >> 2] = stringToNewUTF8("no answer (network or cross-origin refusal)");
    return 0;
  }
  const text = request.responseText;
  const bytes = _malloc(text.length + 1);
  for (let i = 0; i < text.length; ++i) HEAPU8[bytes + i] = text.charCodeAt(i) & 0xff;
  HEAP32[status >> 2] = request.status;
  HEAP32[length >> 2] = text.length;
  HEAP32[answered >> 2] = stringToNewUTF8(request.responseURL || UTF8ToString(url));
  return bytes;
});
// clang-format on

std::string Take(char* text) {
  std::string out = text ? text : "";
  std::free(text);
  return out;
}

std::string& ExtraCa() {
  static std::string path;
  return path;
}

}  // namespace

HttpResponse HttpClient::Get(const std::string& url, const HttpRequestOptions& options) {
  HttpResponse response;
  response.error = Take(rr_refused_address(url.c_str(), options.httpsOnly ? 1 : 0));
  if (!response.error.empty()) return response;
  int status = 0, length = 0;
  char* answered = nullptr;
  char* error = nullptr;
  char* body = rr_get_blocking(url.c_str(), &status, &length, &answered, &error);
  if (!body) {
    response.error = Take(error);
    return response;
  }
  const std::string from = Take(answered);
  std::string refused = Take(rr_refused_redirect(url.c_str(), from.c_str()));
  if (refused.empty() && static_cast<std::size_t>(length) > options.maxBodyBytes)
    refused = "refused: the answer is over " + std::to_string(options.maxBodyBytes) + " bytes";
  if (!refused.empty()) {
    std::free(body);
    response.error = refused;
    return response;
  }
  response.answered = true;
  response.status = status;
  response.body.assign(body, static_cast<std::size_t>(length));
  std::free(body);
  return response;
}

void HttpClient::SetExtraCaFile(std::string path) {
  ExtraCa() = std::move(path);  // the browser trusts what its own store trusts, nothing more
}
std::string HttpClient::extraCaFile() {
  return ExtraCa();
}

// --- Pictures ---------------------------------------------------------------------------------

namespace {

// Where a picture's answer goes: the request's own fields, reached while it waits.
struct PictureSlots {
  TextureRequest::Result* result;
  TextureRef* texture;
  std::string* error;
  std::atomic<bool>* done;
};

// The transfer still running for each waiting request, so a dropped request ends its transfer.
std::map<const void*, emscripten_fetch_t*>& Running() {
  static std::map<const void*, emscripten_fetch_t*> running;
  return running;
}

void Finish(emscripten_fetch_t* fetch, bool answered) {
  auto* slots = static_cast<PictureSlots*>(fetch->userData);
  if (!answered) {
    *slots->result = TextureRequest::Result::ConnectionError;
    *slots->error = "no answer (network or cross-origin refusal)";
  } else if (fetch->status < 200 || fetch->status >= 300) {
    *slots->result = TextureRequest::Result::ProtocolError;
    *slots->error = "HTTP status " + std::to_string(fetch->status);
  } else if (fetch->numBytes > kMaxImageBytes) {
    *slots->result = TextureRequest::Result::DataProcessingError;
    *slots->error = "the picture is over " + std::to_string(kMaxImageBytes) + " bytes";
  } else if ((*slots->texture = DecodeTexture(reinterpret_cast<const std::uint8_t*>(fetch->data),
                                              static_cast<std::size_t>(fetch->numBytes)))) {
    *slots->result = TextureRequest::Result::Success;
  } else {
    *slots->result = TextureRequest::Result::DataProcessingError;
    *slots->error = "the picture could not be decoded";
  }
  slots->done->store(true, std::memory_order_release);
  for (auto it = Running().begin(); it != Running().end(); ++it)
    if (it->second == fetch) {
      Running().erase(it);
      break;
    }
  delete slots;
  emscripten_fetch_close(fetch);
}

void Answered(emscripten_fetch_t* fetch) {
  Finish(fetch, fetch->status != 0);
}
void NoAnswer(emscripten_fetch_t* fetch) {
  Finish(fetch, fetch->status != 0);
}

}  // namespace

std::unique_ptr<TextureRequest> TextureRequest::Get(std::string url) {
  std::unique_ptr<TextureRequest> request(new TextureRequest(std::move(url)));
  request->Run();
  return request;
}

TextureRequest::TextureRequest(std::string url) : url_(std::move(url)) {}

TextureRequest::~TextureRequest() {
  cancelled_ = true;
  auto it = Running().find(this);
  if (it == Running().end()) return;
  emscripten_fetch_t* fetch = it->second;
  Running().erase(it);
  delete static_cast<PictureSlots*>(fetch->userData);
  emscripten_fetch_close(fetch);  // ends the transfer; no callback comes after this
}

void TextureRequest::Run() {
  error_ = Take(rr_refused_address(url_.c_str(), 1));
  if (!error_.empty()) {
    result_ = Result::ConnectionError;
    done_.store(true, std::memory_order_release);
    return;
  }
  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strcpy(attr.requestMethod, "GET");
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  attr.timeoutMSecs = kTimeoutMs;
  attr.onsuccess = &Answered;
  attr.onerror = &NoAnswer;
  attr.userData = new PictureSlots{&result_, &texture_, &error_, &done_};
  Running()[this] = emscripten_fetch(&attr, url_.c_str());
}

}  // namespace rr
