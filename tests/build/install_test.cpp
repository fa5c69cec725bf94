// The game as a package installs it: `cmake --install` into a staging folder, then the game run
// from there, finding its data beside itself and nothing of the tree it was built in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/process.h"
#include "support/temp_dir.h"

namespace rr {
namespace {

namespace fs = std::filesystem;

// Installs the built game once into a temporary folder, then checks what landed there and runs it
// from there. The suite's set-up fills the shared stage_ and installed_, SetUp ends a test early
// when the install failed, and the tests find their files through Usr(). Checkers run through the
// shell with Sh, while the game is started directly with its arguments. The installed tree is
// shared, so a test that changes it must put it back.
std::string Slurp(const fs::path& path) {
  // A file that cannot be opened reads as an empty string, so a search that finds nothing proves
  // little until the size is checked.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The shell supplies pipes and redirection, and a pipeline's status is that of its last command.
// Paths must be quoted by the caller.
test::ProcessResult Sh(const std::string& command) {
  return test::RunProgram({"/bin/sh", "-c", command});
}

bool Have(const std::string& tool) {
  return Sh("command -v " + tool + " >/dev/null").status == 0;
}

class Installed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    stage_ = new test::TempDir;
    ::setenv("DESTDIR", stage_->str().c_str(), 1);
    // CMake puts DESTDIR in front of the absolute prefix, so the files land in usr under the stage
    // and the real /usr is left alone.
    installed_ = test::RunProgram({RR_CMAKE, "--install", RR_BUILD_DIR, "--prefix", "/usr"});
    ::unsetenv("DESTDIR");
  }
  static void TearDownTestSuite() {
    delete stage_;
    stage_ = nullptr;
  }
  // A fatal failure here keeps the test body from running, so a broken install shows its own
  // output rather than a string of absent files.
  void SetUp() override { ASSERT_EQ(installed_.status, 0) << installed_.out << installed_.err; }

  static fs::path Usr() { return stage_->path() / "usr"; }
  static test::TempDir* stage_;
  static test::ProcessResult installed_;
};
test::TempDir* Installed::stage_ = nullptr;
test::ProcessResult Installed::installed_;

TEST_F(Installed, PutsEveryFileWhereTheDesktopLooks) {
  for (const char* file : {"games/rigrally", "share/rigrally/assets/levels/mountain/0.json",
                           "share/rigrally/assets/levels/stunt/arena.json",
                           "share/applications/org.rigrally.RigRally.desktop",
                           "share/metainfo/org.rigrally.RigRally.metainfo.xml",
                           "share/man/man6/rigrally.6.gz", "share/doc/rigrally/copyright"})
    EXPECT_TRUE(fs::is_regular_file(Usr() / file)) << file;
  for (const char* size : {"16x16", "32x32", "48x48", "64x64", "128x128", "256x256"}) {
    const fs::path icon = Usr() / "share/icons/hicolor" / size / "apps/rigrally.png";
    // Each a PNG drawn at its own size: the width in the header is the folder's.
    const std::string png = Slurp(icon);
    // The 8-byte signature and the header chunk's length and type fill bytes 0 to 15, the
    // big-endian width 16 to 19 and the height 20 to 23.
    ASSERT_GT(png.size(), 24u) << icon;
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // The low two bytes are enough for these sizes: 256 is stored as 1, 0 and gives 1 << 8 | 0.
    // The casts keep a byte such as 128 from turning negative where char is signed.
    const int width =
        (static_cast<unsigned char>(png[18]) << 8) | static_cast<unsigned char>(png[19]);
    EXPECT_EQ(std::to_string(width) + "x" + std::to_string(width), size);
  }
  EXPECT_NE(Slurp(Usr() / "share/doc/rigrally/copyright").find("MIT License"), std::string::npos);
}

// What a distribution's checks would say of the desktop files and the manual page.
TEST_F(Installed, DesktopFilesAndManualPagePassTheirCheckers) {
  const std::string share = (Usr() / "share").string();
  if (Have("appstreamcli")) {
    auto r = Sh("appstreamcli validate --no-net '" + share +
                "/metainfo/org.rigrally.RigRally.metainfo.xml' 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
  }
  if (Have("desktop-file-validate")) {
    auto r = Sh("desktop-file-validate '" + share + "/applications/org.rigrally.RigRally.desktop'");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out + r.err, "");
  }
  // The skip leaves the test at once, so it has to follow the two checks that do not need groff.
  if (!Have("groff")) GTEST_SKIP() << "no groff here to read the manual page";
  auto man = Sh("gzip -dc '" + share + "/man/man6/rigrally.6.gz' | groff -man -Tutf8 -ww -z");
  EXPECT_EQ(man.status, 0);
  EXPECT_EQ(man.err, "") << "the page's markup";
  // The options after -P turn off overstriking and escape sequences, which could otherwise split a
  // word and hide it from find.
  auto text = Sh("gzip -dc '" + share + "/man/man6/rigrally.6.gz' | groff -man -Tutf8 -P-cbou");
  for (const char* words : {"--screenshot", "--house-ads-ca", "EXIT STATUS", "prefs"})
    EXPECT_NE(text.out.find(words), std::string::npos) << words;
}

TEST_F(Installed, RunsHeadlessFromThereOnItsOwnData) {
  test::TempDir data;
  auto run = test::RunProgram({(Usr() / "games/rigrally").string(), "--headless", "--data-dir",
                               data.str(), "--scene", "2", "--seconds", "7", "--inspect-at", "7"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("not used"), std::string::npos) << "every level file read: " << run.err;
  EXPECT_NE(run.out.find("\"scene\":2"), std::string::npos) << run.out;
}

// No path of the machine it was built on: the file names in it are relative to the tree.
TEST_F(Installed, HoldsNoPathOfTheBuildMachine) {
#ifdef RR_SANITIZED
  GTEST_SKIP() << "the sanitizers' own source locations keep whole paths (no package is built so)";
#endif
  const std::string binary = Slurp(Usr() / "games/rigrally");
  // Without this, an unreadable binary would pass both searches below.
  ASSERT_FALSE(binary.empty());
  EXPECT_EQ(binary.find(RR_SOURCE_DIR), std::string::npos);
  EXPECT_EQ(binary.find(RR_BUILD_DIR), std::string::npos);
}

TEST_F(Installed, WithoutItsDataTheGameSaysSoInOneLineAndEndsWithStatusOne) {
  test::TempDir data;
  // The folder set aside stays within the stage, so the rename does not cross file systems, which
  // would make it fail.
  const fs::path assets = Usr() / "share/rigrally/assets", aside = stage_->path() / "aside";
  fs::rename(assets, aside);
  auto run = test::RunProgram({(Usr() / "games/rigrally").string(), "--headless", "--data-dir",
                               data.str(), "--seconds", "2", "--inspect-at", "1"});
  // Put back before the checks, so that no early exit from them can leave the other tests without
  // data.
  fs::rename(aside, assets);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  // With a start position of 0, rfind can match only at the very beginning, which makes this a
  // prefix test.
  EXPECT_EQ(run.err.rfind("rigrally: the game's data is missing: ", 0), 0u) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

}  // namespace
}  // namespace rr
