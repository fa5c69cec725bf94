/*
 * The constructor lets mkdtemp fill in the X's in place and keeps the resulting path; the
 * destructor deletes that tree, and copying is disabled so that one object owns each directory.
 */
#pragma once
// A fresh directory under the system's temporary directory, removed with the object.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace rr::test {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "rr-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace rr::test
