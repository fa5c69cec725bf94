/*
 * Loads the HTTP library at run time, fills the table of its functions and starts it, keeping
 * either the table or the reason for failure.
 */
#include "platform/net/curl_library.h"

#include <memory>

#include "platform/services/shared_library.h"

namespace rr {

namespace {

struct Opened {
  // Kept beside the table, whose pointers lead into it.
  std::unique_ptr<SharedLibrary> library;
  CurlLibrary calls;
  std::string error;
  bool ok = false;
};

Opened Load() {
  Opened o;
  o.library = std::make_unique<SharedLibrary>("libcurl.so.4");
  bool all = o.library->IsOpen();
// After the first failure no further name is resolved.
#define RR_CURL_RESOLVE(name) all = all && o.library->Resolve(o.calls.name, "curl_" #name);
  RR_CURL_CALLS(RR_CURL_RESOLVE)
#undef RR_CURL_RESOLVE
  if (!all) {
    o.error = o.library->error();
    return o;
  }
  if (const CURLcode rc = o.calls.global_init(CURL_GLOBAL_DEFAULT); rc != CURLE_OK) {
    o.error = std::string("the HTTP library did not start: ") + o.calls.easy_strerror(rc);
    return o;
  }
  o.ok = true;
  return o;
}

}  // namespace

const CurlLibrary* CurlLibrary::Open(std::string* error) {
  // A failure is kept as well: later calls get the same error without another try.
  static const Opened opened = Load();
  if (!opened.ok && error) *error = opened.error;
  return opened.ok ? &opened.calls : nullptr;
}

}  // namespace rr
