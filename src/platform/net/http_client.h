#pragma once
// HTTP GET over libcurl with the engine's safety rules: http and https only, certificate and
// host checks on, a timeout over the whole request and a cap on the body. Redirects are
// followed only to https on the host and port first asked (at most kMaxRedirects), so an
// answer never comes in clear text or from elsewhere because a server said so.
#include <atomic>
#include <cstddef>
#include <string>

namespace rr {

struct HttpResponse {
  bool answered = false;  // a complete HTTP answer arrived (any status)
  long status = 0;
  std::string body;
  std::string error;  // one line when the request did not get an answer
  // An answer with a success status.
  bool ok() const { return answered && status >= 200 && status < 300; }
};

struct HttpRequestOptions {
  long timeoutMs = 5000;
  std::size_t maxBodyBytes = std::size_t{1} << 20;
  // Polled during the transfer; a request whose flag turns true ends early with an error.
  const std::atomic<bool>* cancelled = nullptr;
  // Refuses an address that is not https (the redirects' rule holds either way).
  bool httpsOnly = false;
};

class HttpClient {
 public:
  static constexpr int kMaxRedirects = 5;

  // Blocks until the answer, an error or the timeout. Safe to call from any thread.
  static HttpResponse Get(const std::string& url, const HttpRequestOptions& options = {});

  // A PEM file of further trusted certificates (a test or demo server's own); empty: the
  // system's trust store only.
  static void SetExtraCaFile(std::string path);
  static std::string extraCaFile();
};

}  // namespace rr
