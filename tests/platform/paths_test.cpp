/*
 * Checks where DefaultDataDir() points for given values of XDG_DATA_HOME and HOME. ScopedEnv
 * objects set the process environment before the call and put the old values back when their scope
 * ends, so one case cannot leak into the next.
 */
#include "platform/services/paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

namespace rr {
namespace {

// Sets or clears an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    // Copied into a string before the change below, because setenv and unsetenv may invalidate the
    // pointer that getenv returned.
    if (const char* old = getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // Holds the caller's pointer, so the name must outlive the object; the tests pass string
  // literals.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DefaultDataDirTest, FollowsXdgDataHomeOnlyWhenAbsolute) {
  const struct {
    std::optional<std::string> xdg;
    std::string home;
    std::string want;
  } cases[] = {
      {"/data/xdg", "/home/rig", "/data/xdg/rigrally"},
      {"/data/xdg/", "/home/rig", "/data/xdg/rigrally"},
      {std::nullopt, "/home/rig", "/home/rig/.local/share/rigrally"},
      {"", "/home/rig", "/home/rig/.local/share/rigrally"},
      {"relative/dir", "/home/rig", "/home/rig/.local/share/rigrally"},
      {std::nullopt, "/home/rig/", "/home/rig/.local/share/rigrally"},
  };
  for (const auto& c : cases) {
    ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(DefaultDataDir(), c.want)
        << "XDG_DATA_HOME=" << c.xdg.value_or("(unset)") << " HOME=" << c.home;
  }
}

TEST(DefaultDataDirTest, WithoutHomeUsesTheAccountsHomeDirectory) {
  ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
  ScopedEnv home("HOME", std::nullopt);
  const std::string dir = DefaultDataDir();
  // Fatal on failure, because front() on an empty string is undefined.
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.front(), '/');
  EXPECT_TRUE(dir.ends_with("/.local/share/rigrally")) << dir;
}

}  // namespace
}  // namespace rr
