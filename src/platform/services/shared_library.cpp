/*
 * Wraps dlopen and dlsym, keeping a readable message when either fails.
 */
#include "platform/services/shared_library.h"

#include <dlfcn.h>

namespace rr {

SharedLibrary::SharedLibrary(const char* fileName) : fileName_(fileName) {
  // RTLD_NOW makes unresolved functions fail here, where it can be reported, not at their first
  // call.
  handle_ = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* why = dlerror();
    error_ = fileName_ + " could not be loaded: " + (why ? why : "unknown error");
  }
}

void* SharedLibrary::Symbol(const char* name) {
  if (!handle_) return nullptr;
  dlerror();
  void* address = dlsym(handle_, name);
  if (!address) error_ = fileName_ + " has no " + name;
  return address;
}

}  // namespace rr
