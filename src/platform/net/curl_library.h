#pragma once
// The HTTP library's calls as one table, named after the library's own functions without their
// "curl_" prefix. The library is linked; its global set-up runs on the first request that needs
// it, so a run that never goes online never starts it.
#include <curl/curl.h>

#include <string>

namespace rr {

// clang-format off
#define RR_CURL_CALLS(X)                                                                        \
  X(easy_cleanup) X(easy_getinfo) X(easy_init) X(easy_perform) X(easy_setopt) X(easy_strerror) \
  X(free) X(global_init) X(url) X(url_cleanup) X(url_get) X(url_set)
// clang-format on

struct CurlLibrary {
#define RR_CURL_SLOT(name) decltype(&::curl_##name) name = nullptr;
  RR_CURL_CALLS(RR_CURL_SLOT)
#undef RR_CURL_SLOT

  // The table, the library globally initialised once on the first call from any thread; null
  // when that fails, with the reason in `error` when given.
  static const CurlLibrary* Open(std::string* error = nullptr);
};

}  // namespace rr
