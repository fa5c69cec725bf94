#pragma once
// Whether this process has a shared library mapped, by its soname ("libcurl.so.4" matches the
// mapped file libcurl.so.4.8.0).
#include <fstream>
#include <string>

namespace rr::test {

inline bool LibraryMapped(const std::string& soname) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    const std::size_t slash = line.rfind('/');
    if (slash != std::string::npos && line.compare(slash + 1, soname.size(), soname) == 0)
      return true;
  }
  return false;
}

}  // namespace rr::test
