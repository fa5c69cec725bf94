#pragma once
// A system library opened when it is first needed instead of at launch. The window's and the
// network's libraries pull in some seventy more between them; mapping them all before main()
// was most of a headless run's start. Opened libraries stay loaded for the rest of the process.
#include <string>

namespace rr {

class SharedLibrary {
 public:
  // Opens `fileName` (a soname such as "libcurl.so.4"); IsOpen() tells whether it worked.
  explicit SharedLibrary(const char* fileName);
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  bool IsOpen() const { return handle_ != nullptr; }
  // Why the library or the last symbol asked for could not be had: one line.
  const std::string& error() const { return error_; }

  // The address of `name`, or null (and error() says which) when the library lacks it.
  void* Symbol(const char* name);

  // Fills `slot`, a function pointer, from the symbol `name`; false when it is missing.
  template <typename Function>
  bool Resolve(Function*& slot, const char* name) {
    slot = reinterpret_cast<Function*>(Symbol(name));
    return slot != nullptr;
  }

 private:
  std::string fileName_;
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace rr
