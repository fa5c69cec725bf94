// HTTP in the browser: the page's own requests, so the browser checks certificates and hosts
// with its trust store. The same rules as the desktop client on top: http and https only (https
// only when asked), an answer that was redirected counts only when it stayed on https at the
// host and port first asked, and a cap on the body. Pictures come without holding up a frame
// (the browser follows their redirects; a page served over https never follows one to http),
// and are decoded in a slice between frames.
#include <emscripten.h>
#include <emscripten/fetch.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/http_client.h"
#include "platform/net/http_request.h"
#include "platform/net/image_decoder.h"
#include "platform/net/texture_request.h"
#include "platform/services/work_beside.h"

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
// The same request without holding up the caller: the answer comes to rr_http_answered later.
EM_JS(void, rr_get_later, (const char* url, int id), {
  const request = new XMLHttpRequest();
  const asked = UTF8ToString(url);
  Module.rrRequests = Module.rrRequests || new Map();
  Module.rrRequests.set(id, request);
  const answer = (status, text, answered, error) => {
    if (!Module.rrRequests.delete(id)) return;  // dropped meanwhile
    const bytes = _malloc(text.length + 1);
    for (let i = 0; i < text.length; ++i) HEAPU8[bytes + i] = text.charCodeAt(i) & 0xff;
    const from = stringToNewUTF8(answered);
    const why = stringToNewUTF8(error);
    _rr_http_answered(id, status, bytes, text.length, from, why);
  };
  request.onload = () => {
    if (request.status === 0) answer(0, "", asked, "no answer (network or cross-origin refusal)");
    else answer(request.status, request.responseText, request.responseURL || asked, "");
  };
  request.onerror = () => answer(0, "", asked, "no answer (network or cross-origin refusal)");
  request.ontimeout = () => answer(0, "", asked, "no answer within the timeout");
  try {
    request.open("GET", asked, true);
    request.overrideMimeType("text/plain; charset=x-user-defined");
    request.send();
  } catch (e) {
    setTimeout(() => answer(0, "", asked, "no answer: " + (e && e.message ? e.message : e)), 0);
  }
});
EM_JS(void, rr_get_dropped, (int id), {
  const request = Module.rrRequests && Module.rrRequests.get(id);
  if (!request) return;
  Module.rrRequests.delete(id);
  request.abort();
});
EM_JS(void, rr_get_timeout, (int id, int ms), {
  const request = Module.rrRequests && Module.rrRequests.get(id);
  if (request) request.timeout = ms;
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

// An answer as the desktop client would give it: refused when it was redirected away from https
// or its host, or when its body is over the cap.
HttpResponse Answer(const std::string& url, const HttpRequestOptions& options, int status,
                    char* body, int length, const std::string& from) {
  HttpResponse response;
  std::string refused = Take(rr_refused_redirect(url.c_str(), from.c_str()));
  if (refused.empty() && static_cast<std::size_t>(length) > options.maxBodyBytes)
    refused = "refused: the answer is over " + std::to_string(options.maxBodyBytes) + " bytes";
  if (!refused.empty()) {
    response.error = refused;
  } else {
    response.answered = true;
    response.status = status;
    response.body.assign(body, static_cast<std::size_t>(length));
  }
  std::free(body);
  return response;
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
  return Answer(url, options, status, body, length, Take(answered));
}

// --- Requests that hold up nothing ------------------------------------------------------------

namespace {

// Where a waiting request's answer goes: the request's own fields.
struct Waiting {
  std::string url;
  HttpRequestOptions options;
  HttpResponse* response;
  std::atomic<bool>* done;
};
std::map<int, Waiting>& WaitingRequests() {
  static std::map<int, Waiting> waiting;
  return waiting;
}
std::map<const void*, int>& RequestIds() {
  static std::map<const void*, int> ids;
  return ids;
}

}  // namespace

std::unique_ptr<HttpRequest> HttpRequest::Get(std::string url, HttpRequestOptions options) {
  std::unique_ptr<HttpRequest> request(new HttpRequest(std::move(url), options));
  static int next = 0;
  const int id = ++next;
  request->response_.error =
      Take(rr_refused_address(request->url_.c_str(), options.httpsOnly ? 1 : 0));
  if (!request->response_.error.empty()) {
    request->done_.store(true, std::memory_order_release);
    return request;
  }
  WaitingRequests()[id] = {request->url_, request->options_, &request->response_, &request->done_};
  RequestIds()[request.get()] = id;
  rr_get_later(request->url_.c_str(), id);
  rr_get_timeout(id, static_cast<int>(options.timeoutMs));
  return request;
}

HttpRequest::HttpRequest(std::string url, HttpRequestOptions options)
    : url_(std::move(url)), options_(options) {
  options_.cancelled = &cancelled_;
}

HttpRequest::~HttpRequest() {
  cancelled_ = true;
  auto it = RequestIds().find(this);
  if (it == RequestIds().end()) return;
  rr_get_dropped(it->second);  // no answer comes after this
  WaitingRequests().erase(it->second);
  RequestIds().erase(it);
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

// A picture that has come and waits for its slice between frames to be decoded; a request
// dropped meanwhile drops it.
struct Decoding {
  PictureSlots slots;
  std::vector<std::uint8_t> bytes;
  bool dropped = false;
};
std::map<const void*, std::shared_ptr<Decoding>>& Undecoded() {
  static std::map<const void*, std::shared_ptr<Decoding>> waiting;
  return waiting;
}

void Decode(const void* owner, const std::shared_ptr<Decoding>& picture) {
  if (picture->dropped) return;
  Undecoded().erase(owner);
  const PictureSlots& slots = picture->slots;
  if ((*slots.texture = DecodeTexture(picture->bytes.data(), picture->bytes.size()))) {
    *slots.result = TextureRequest::Result::Success;
  } else {
    *slots.result = TextureRequest::Result::DataProcessingError;
    *slots.error = "the picture could not be decoded";
  }
  slots.done->store(true, std::memory_order_release);
}

void Finish(emscripten_fetch_t* fetch, bool answered) {
  auto* slots = static_cast<PictureSlots*>(fetch->userData);
  const void* owner = nullptr;
  for (auto it = Running().begin(); it != Running().end(); ++it)
    if (it->second == fetch) {
      owner = it->first;
      Running().erase(it);
      break;
    }
  bool decodeLater = false;
  if (!answered) {
    *slots->result = TextureRequest::Result::ConnectionError;
    *slots->error = "no answer (network or cross-origin refusal)";
  } else if (fetch->status < 200 || fetch->status >= 300) {
    *slots->result = TextureRequest::Result::ProtocolError;
    *slots->error = "HTTP status " + std::to_string(fetch->status);
  } else if (fetch->numBytes > kMaxImageBytes) {
    *slots->result = TextureRequest::Result::DataProcessingError;
    *slots->error = "the picture is over " + std::to_string(kMaxImageBytes) + " bytes";
  } else {
    // Decoded in a slice of its own between frames, as a worker thread would do it beside them.
    const auto* data = reinterpret_cast<const std::uint8_t*>(fetch->data);
    auto picture = std::make_shared<Decoding>(
        Decoding{*slots, std::vector<std::uint8_t>(data, data + fetch->numBytes), false});
    Undecoded()[owner] = picture;
    BetweenFrames::Add([owner, picture] {
      Decode(owner, picture);
      return false;
    });
    decodeLater = true;
  }
  if (!decodeLater) slots->done->store(true, std::memory_order_release);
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
  if (auto undecoded = Undecoded().find(this); undecoded != Undecoded().end()) {
    undecoded->second->dropped = true;
    Undecoded().erase(undecoded);
  }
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

// Called by the page when a request of HttpRequest::Get has its answer (or none).
extern "C" EMSCRIPTEN_KEEPALIVE void rr_http_answered(int id, int status, char* body, int length,
                                                      char* answered, char* error) {
  auto it = rr::WaitingRequests().find(id);
  const std::string from = rr::Take(answered);
  const std::string why = rr::Take(error);
  if (it == rr::WaitingRequests().end()) {
    std::free(body);
    return;
  }
  rr::Waiting& w = it->second;
  if (status == 0) {
    std::free(body);
    w.response->error = why;
  } else {
    *w.response = rr::Answer(w.url, w.options, status, body, length, from);
  }
  w.done->store(true, std::memory_order_release);
  for (auto i = rr::RequestIds().begin(); i != rr::RequestIds().end(); ++i)
    if (i->second == id) {
      rr::RequestIds().erase(i);
      break;
    }
  rr::WaitingRequests().erase(it);
}
