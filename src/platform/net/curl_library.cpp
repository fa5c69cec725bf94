/*
 * Fills a table of pointers to libcurl's functions, starts libcurl through that table and keeps
 * the outcome for the whole run.
 */
#include "platform/net/curl_library.h"

namespace rr {

namespace {

struct Started {
  CurlLibrary calls;
  std::string error;
  bool ok = false;
};

Started Start() {
  Started s;
#define RR_CURL_LINK(name) s.calls.name = &::curl_##name;
  RR_CURL_CALLS(RR_CURL_LINK)
#undef RR_CURL_LINK
  if (const CURLcode rc = s.calls.global_init(CURL_GLOBAL_DEFAULT); rc != CURLE_OK) {
    s.error = std::string("the HTTP library did not start: ") + s.calls.easy_strerror(rc);
    return s;
  }
  s.ok = true;
  return s;
}

}  // namespace

const CurlLibrary* CurlLibrary::Open(std::string* error) {
  // A failed start is kept too, so later calls give the same error and never retry.
  static const Started started = Start();
  if (!started.ok && error) *error = started.error;
  return started.ok ? &started.calls : nullptr;
}

}  // namespace rr
