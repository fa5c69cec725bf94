#include "platform/net/http_client.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <mutex>
#include <optional>

#include "platform/net/curl_library.h"
#include "platform/services/text_escape.h"

namespace rr {
namespace {

std::mutex& SettingsMutex() {
  static std::mutex m;
  return m;
}
std::string& ExtraCa() {
  static std::string path;
  return path;
}

struct Transfer {
  std::string body;
  std::size_t cap;
  bool overflow = false;
  // May be null, which means the request cannot be cancelled.
  const std::atomic<bool>* cancelled;
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  // Checked before appending, so the body never grows past the cap. The flag lets Get tell this
  // case from other write errors.
  if (t.body.size() + n > t.cap) {
    t.overflow = true;
    return 0;  // ends the transfer with a write error
  }
  t.body.append(data, n);
  return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& t = *static_cast<Transfer*>(user);
  // A nonzero result makes the library abort the transfer.
  return t.cancelled && t.cancelled->load() ? 1 : 0;
}

// Names under ".invalid" never resolve (RFC 6761); they fail here at once instead of waiting
// on a name server that may not answer.
bool IsReservedName(std::string name) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (!name.empty() && name.back() == '.') name.pop_back();
  return name == "invalid" ||
         (name.size() > 8 && name.compare(name.size() - 8, 8, ".invalid") == 0);
}

// The host of an address of the plain form scheme://[user@]host[:port][/?#...], without asking
// the HTTP library; empty when the address is not of that form (a bracketed address included).
std::string PlainHostOf(const std::string& url) {
  const std::size_t mark = url.find("://");
  if (mark == std::string::npos || mark == 0) return "";
  const std::size_t start = mark + 3;
  std::size_t end = url.find_first_of("/?#", start);
  if (end == std::string::npos) end = url.size();
  std::string authority = url.substr(start, end - start);
  if (const std::size_t at = authority.rfind('@'); at != std::string::npos)
    authority.erase(0, at + 1);
  if (authority.empty() || authority.front() == '[') return "";
  if (const std::size_t colon = authority.find(':'); colon != std::string::npos)
    authority.erase(colon);
  return authority;
}

// The same, by the HTTP library's reading of the address, for the forms the plain one skips.
bool ReservedNeverResolves(const CurlLibrary& net, const std::string& url) {
  CURLU* parsed = net.url();
  // False means only that nothing was found out; the request then goes on and meets its own error.
  if (!parsed) return false;
  bool reserved = false;
  char* host = nullptr;
  if (net.url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
      net.url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK && host)
    reserved = IsReservedName(host);
  // Still null if a step above failed, which curl_free accepts.
  net.free(host);
  net.url_cleanup(parsed);
  return reserved;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The scheme, host and port of an absolute address (the port filled in from the scheme).
struct Origin {
  std::string scheme, host, port;
  bool operator==(const Origin&) const = default;
};

std::optional<Origin> OriginOf(const CurlLibrary& net, const std::string& url) {
  CURLU* parsed = net.url();
  if (!parsed) return std::nullopt;
  std::optional<Origin> origin;
  char *scheme = nullptr, *host = nullptr, *port = nullptr;
  if (net.url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
      net.url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
      net.url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
      net.url_get(parsed, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
    std::string name = Lower(host);
    // Dropped so that "h." and "h" are the same host.
    if (!name.empty() && name.back() == '.') name.pop_back();
    origin = Origin{Lower(scheme), name, port};
  }
  net.free(scheme);
  net.free(host);
  net.free(port);
  net.url_cleanup(parsed);
  return origin;
}

// Why a redirect from a request first sent to `first` may not go to `target`; empty: it may.
std::string RefusedRedirect(const CurlLibrary& net, const Origin& first,
                            const std::string& target) {
  const std::optional<Origin> to = OriginOf(net, target);
  if (!to) return "a redirect to an address that does not read";
  if (to->scheme != "https") return "a redirect away from https";
  if (to->host != first.host || to->port != first.port) return "a redirect to another host";
  return "";
}

// Other 3xx codes, such as 304, are handed back as ordinary answers.
bool IsRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// What every request asks of the library: GET over http or https with the certificates checked,
// no redirect followed by it, the body into `transfer` up to its cap, errors into `errorText`.
void SetRequestOptions(const CurlLibrary& net, CURL* curl, Transfer& transfer, char* errorText,
                       std::size_t maxBodyBytes, const std::string& ca) {
  net.easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  net.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are followed here, one by one, each checked before it is asked for.
  net.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  net.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  net.easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  net.easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!ca.empty()) net.easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());
  net.easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBodyBytes));
  net.easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
  net.easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  net.easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  net.easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
  net.easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
  net.easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
}

}  // namespace

HttpResponse HttpClient::Get(const std::string& url, const HttpRequestOptions& options) {
  HttpResponse response;
  const char* const kReserved = "Could not resolve host: the name is reserved and never resolves";
  if (IsReservedName(PlainHostOf(url))) {  // before the library is even opened
    response.error = kReserved;
    return response;
  }
  std::string why;
  const CurlLibrary* library = CurlLibrary::Open(&why);
  if (!library) {
    response.error = "no network: " + why;
    return response;
  }
  const CurlLibrary& net = *library;
  if (ReservedNeverResolves(net, url)) {
    response.error = kReserved;
    return response;
  }
  const std::optional<Origin> first = OriginOf(net, url);
  if (options.httpsOnly && (!first || first->scheme != "https")) {
    response.error = "refused: the address is not https";
    return response;
  }
  CURL* curl = net.easy_init();
  if (!curl) {
    response.error = "could not start a request";
    return response;
  }
  Transfer transfer{{}, options.maxBodyBytes, false, options.cancelled};
  char errorText[CURL_ERROR_SIZE] = {};
  const std::string ca = extraCaFile();

  SetRequestOptions(net, curl, transfer, errorText, options.maxBodyBytes, ca);

  // One timeout for the request and all its redirects.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(options.timeoutMs);
  std::string address = url;
  CURLcode rc = CURLE_OK;
  for (int redirects = 0;; ++redirects) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    net.easy_setopt(curl, CURLOPT_URL, address.c_str());
    net.easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<long long>(left, 1)));
    transfer.body.clear();
    errorText[0] = '\0';
    rc = net.easy_perform(curl);
    if (rc != CURLE_OK) break;
    long status = 0;
    net.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    char* location = nullptr;
    net.easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location);
    if (!IsRedirect(status) || !location) {
      response.answered = true;
      response.status = status;
      response.body = std::move(transfer.body);
      break;
    }
    const std::string target = location;
    std::string refused = first ? RefusedRedirect(net, *first, target) : "a redirect";
    if (refused.empty() && redirects == kMaxRedirects)
      refused = "more than " + std::to_string(kMaxRedirects) + " redirects";
    if (!refused.empty()) {
      constexpr std::size_t kShown = 200;  // of the address, in the one-line error
      response.error = "refused " + refused + ": " +
                       EscapeControls(std::string_view(target).substr(0, kShown)) +
                       (target.size() > kShown ? "..." : "");
      break;
    }
    address = target;
  }
  if (!response.answered && response.error.empty()) {  // the transfer itself failed
    if (transfer.overflow || rc == CURLE_FILESIZE_EXCEEDED)
      response.error =
          "the answer is larger than " + std::to_string(options.maxBodyBytes) + " bytes";
    else
      response.error = errorText[0] ? errorText : net.easy_strerror(rc);
  }
  net.easy_cleanup(curl);
  return response;
}

void HttpClient::SetExtraCaFile(std::string path) {
  std::lock_guard lock(SettingsMutex());
  ExtraCa() = std::move(path);
}

// Returns a copy made under the lock, not a reference another thread could change.
std::string HttpClient::extraCaFile() {
  std::lock_guard lock(SettingsMutex());
  return ExtraCa();
}

}  // namespace rr
