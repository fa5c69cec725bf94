#include "platform/net/http_client.h"

#include <curl/curl.h>

#include <atomic>
#include <cctype>
#include <mutex>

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

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
  std::string body;
  std::size_t cap;
  bool overflow = false;
  const std::atomic<bool>* cancelled;
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  if (t.body.size() + n > t.cap) {
    t.overflow = true;
    return 0;  // ends the transfer with a write error
  }
  t.body.append(data, n);
  return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& t = *static_cast<Transfer*>(user);
  return t.cancelled && t.cancelled->load() ? 1 : 0;
}

// Names under ".invalid" never resolve (RFC 6761); they fail here at once instead of waiting
// on a name server that may not answer.
bool ReservedNeverResolves(const std::string& url) {
  CURLU* parsed = curl_url();
  if (!parsed) return false;
  bool reserved = false;
  char* host = nullptr;
  if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
      curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK && host) {
    std::string name = host;
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!name.empty() && name.back() == '.') name.pop_back();
    reserved =
        name == "invalid" || (name.size() > 8 && name.compare(name.size() - 8, 8, ".invalid") == 0);
  }
  curl_free(host);
  curl_url_cleanup(parsed);
  return reserved;
}

}  // namespace

HttpResponse HttpClient::Get(const std::string& url, const HttpRequestOptions& options) {
  GlobalInit();
  HttpResponse response;
  if (ReservedNeverResolves(url)) {
    response.error = "Could not resolve host: the name is reserved and never resolves";
    return response;
  }
  CURL* curl = curl_easy_init();
  if (!curl) {
    response.error = "could not start a request";
    return response;
  }
  Transfer transfer{{}, options.maxBodyBytes, false, options.cancelled};
  char errorText[CURL_ERROR_SIZE] = {};
  const std::string ca = extraCaFile();

  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, options.timeoutMs);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!ca.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBodyBytes));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);

  const CURLcode rc = curl_easy_perform(curl);
  if (rc == CURLE_OK) {
    response.answered = true;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    response.body = std::move(transfer.body);
  } else if (transfer.overflow || rc == CURLE_FILESIZE_EXCEEDED) {
    response.error = "the answer is larger than " + std::to_string(options.maxBodyBytes) + " bytes";
  } else {
    response.error = errorText[0] ? errorText : curl_easy_strerror(rc);
  }
  curl_easy_cleanup(curl);
  return response;
}

void HttpClient::SetExtraCaFile(std::string path) {
  std::lock_guard lock(SettingsMutex());
  ExtraCa() = std::move(path);
}

std::string HttpClient::extraCaFile() {
  std::lock_guard lock(SettingsMutex());
  return ExtraCa();
}

}  // namespace rr
