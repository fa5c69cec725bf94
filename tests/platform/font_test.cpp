// The game's face, found through fontconfig: whatever the configuration offers closest to a
// bold sans, not a fixed path.
#include "platform/ui/font.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"

namespace rr {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// A fontconfig configuration of only `fonts` (copies of DejaVu under other names), for the
// lifetime of the object.
class FontSetup {
 public:
  explicit FontSetup(const std::vector<std::string>& fonts) {
    for (const std::string& name : fonts) fs::copy_file(kDejaVu, dir_.path() / name);
    const fs::path conf = dir_.path() / "fonts.conf";
    std::ofstream(conf) << "<?xml version=\"1.0\"?><fontconfig><dir>" << dir_.str()
                        << "</dir><cachedir>" << dir_.str() << "/cache</cachedir></fontconfig>";
    const char* old = std::getenv("FONTCONFIG_FILE");
    if (old) old_ = old;
    ::setenv("FONTCONFIG_FILE", conf.c_str(), 1);
  }
  ~FontSetup() {
    if (old_.empty()) {
      ::unsetenv("FONTCONFIG_FILE");
    } else {
      ::setenv("FONTCONFIG_FILE", old_.c_str(), 1);
    }
  }
  fs::path path(const std::string& name) const { return dir_.path() / name; }

 private:
  test::TempDir dir_;
  std::string old_;
};

TEST(DefaultFont, IsWhatFontconfigFindsOrNothing) {
  if (!fs::exists(kDejaVu)) GTEST_SKIP() << "no DejaVu here to copy";
  {
    FontSetup setup({"game-face.ttf"});
    const std::string found = Font::FindDefaultFile();
    EXPECT_EQ(found, setup.path("game-face.ttf").string());
    EXPECT_NE(Font::LoadFile(found), nullptr);
  }
  {
    FontSetup none({});
    EXPECT_EQ(Font::FindDefaultFile(), "") << "the caller falls back to DejaVu's own file";
  }
  EXPECT_NE(Font::LoadDefault(), nullptr);
}

}  // namespace
}  // namespace rr
