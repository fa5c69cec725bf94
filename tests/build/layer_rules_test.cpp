// The include rules of the layers, checked over the real source tree and over a small tree
// that breaks each rule once.
#include "support/layer_rules.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/temp_dir.h"

namespace rr::test {
namespace {

namespace fs = std::filesystem;

// Runs FindIncludeFaults over two trees: the real sources, where it must find nothing, and a small
// one written into a temporary folder. The small tree holds permitted includes next to broken
// ones, so both a missed fault and a false alarm change the result. The fixture's Write lays the
// files out under src(), and the faults come back as file, line, include and reason. Describe
// turns them into text for the failure messages.
std::string Describe(const std::vector<IncludeFault>& faults) {
  std::ostringstream out;
  for (const auto& f : faults)
    out << f.file << ":" << f.line << ": " << f.include << ": " << f.why << "\n";
  return out.str();
}

TEST(LayerRules, TheSourceTreeKeepsThem) {
  const auto faults = FindIncludeFaults(fs::path(RR_SOURCE_DIR) / "src");
  EXPECT_TRUE(faults.empty()) << Describe(faults);
}

class LayerRulesFixture : public ::testing::Test {
 protected:
  // Folders are made first because ofstream does not create them. The stream is a temporary, so
  // the file is closed and complete when the statement ends, before the checker reads it.
  void Write(const std::string& path, const std::string& text) {
    const fs::path p = src() / path;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
  }
  // The root handed to the checker: reported file names are relative to it, as in core/bad_up.h.
  fs::path src() const { return fs::path(dir.str()) / "src"; }
  TempDir dir;
};

// The files form one tree and are checked in one pass, so a file added here must either be free of
// faults or gain an entry in the expected list.
TEST_F(LayerRulesFixture, EachBrokenRuleIsReportedAtItsLine) {
  // Headers the includes below may point at.
  Write("platform/engine.h", "#pragma once\n");
  Write("platform/internal/frame.h", "#pragma once\n");
  Write("platform/services/log.h", "#pragma once\n");
  Write("platform/objects/scene.h", "#pragma once\n");
  Write("platform/audio/mixer.h", "#pragma once\n");
  Write("platform/ui/widgets.h", "#pragma once\n");
  Write("core/prefs_keys.h", "#pragma once\n");
  Write("race/game_manager.h", "#pragma once\n");
  Write("scenes/game_content.h", "#pragma once\n");
  Write("app/autoplay.h", "#pragma once\n");

  // What each layer may include: nothing here is a fault.
  Write(
      "platform/prefs/store.cpp",
      "#include <sqlite3.h>\n#include <nlohmann/json.hpp>\n#include \"platform/objects/scene.h\"\n"
      "#include \"../internal/frame.h\"\n#include \"store.h\"\n");
  Write("platform/prefs/store.h", "#include \"platform/services/log.h\"\n");
  // Render may use both ui and audio, though those two may not use each other, as bad_beside.cpp
  // shows further down.
  Write("platform/render/draw.cpp",
        "#include \"platform/ui/widgets.h\"\n#include \"platform/audio/mixer.h\"\n");
  Write("platform/engine.cpp", "#include \"platform/render/draw.h\"\n#include \"engine.h\"\n");
  Write("platform/render/draw.h", "#pragma once\n");
  // System headers such as unistd.h are open to core, while a library header such as sqlite3.h is
  // a fault in race and accepted in platform/prefs.
  Write("core/loading.cpp",
        "#include <vector>\n#include <cstdio>\n#include <unistd.h>\n#include <sys/stat.h>\n"
        "#include \"platform/engine.h\"\n#include \"core/prefs_keys.h\"\n");
  Write("race/race.cpp", "#include \"core/prefs_keys.h\"\n#include \"platform/engine.h\"\n");
  Write("scenes/race_scene.cpp",
        "#include \"race/game_manager.h\"\n#include \"content/truck_model.h\"\n");
  Write("content/truck_model.h",
        "#include \"platform/engine.h\"\n#include \"core/prefs_keys.h\"\n");
  // App may reach platform/internal; the same include from menus is one of the faults below.
  Write("app/game_app.cpp",
        "#include \"scenes/game_content.h\"\n#include \"platform/internal/frame.h\"\n");
  Write("main.cpp", "#include \"app/autoplay.h\"\n");

  // One fault each.
  Write("race/bad_store.cpp", "#include <string>\n  #  include <sqlite3.h>\n");
  Write("race/bad_scene.cpp", "\n\n#include \"scenes/game_content.h\"\n");
  Write("core/bad_relative.cpp", "#include \"../scenes/game_content.h\"\n");
  Write("core/bad_up.h", "#include \"race/game_manager.h\"\n");
  Write("menus/bad_internal.cpp", "#include \"platform/internal/frame.h\"\n");
  // A bare quoted name is not wrong in itself: store.cpp and engine.cpp above use one for the
  // header beside them, but no stb_image.h lies in scenes.
  Write("scenes/bad_quoted.cpp", "#include \"stb_image.h\"\n");
  Write("ads/bad_curl.cpp", "#include <curl/curl.h>\n");
  Write("platform/bad_game.cpp", "#include \"core/prefs_keys.h\"\n");
  // The engine's folders: back up the order, beside in a group, by relative path, no place.
  Write("platform/services/bad_up.cpp",
        "#include <vector>\n#include \"platform/objects/scene.h\"\n");
  Write("platform/objects/bad_root.cpp", "#include \"platform/engine.h\"\n");
  Write("platform/ui/bad_beside.cpp", "#include \"platform/audio/mixer.h\"\n");
  // Being relative is not the fault, since prefs/store.cpp passes with ../internal/frame.h. Here
  // the path leads from internal up to services.
  Write("platform/internal/bad_relative.h", "#include \"../services/log.h\"\n");
  Write("platform/stray/thing.cpp", "#include \"platform/services/log.h\"\n");
  // Angle brackets do not exempt a project header from the rules.
  Write("scenes/bad_app.cpp", "#include <app/autoplay.h>\n");
  // A file outside the known layers is a fault even when it includes nothing.
  Write("tools/stray.cpp", "int x;\n");
  Write("content/bad_scene.cpp", "#include \"scenes/game_content.h\"\n");

  auto faults = FindIncludeFaults(src());
  // The reason is left out of the comparison, so its wording can change without breaking the test.
  std::vector<std::tuple<std::string, int, std::string>> got;
  for (const auto& f : faults) got.emplace_back(f.file, f.line, f.include);
  // Listed in path order, the order the checker must return. The entry for race/bad_store.cpp also
  // shows that spaces around the # do not hide an include.
  const std::vector<std::tuple<std::string, int, std::string>> expected = {
      {"ads/bad_curl.cpp", 1, "curl/curl.h"},
      {"content/bad_scene.cpp", 1, "scenes/game_content.h"},
      {"core/bad_relative.cpp", 1, "../scenes/game_content.h"},
      {"core/bad_up.h", 1, "race/game_manager.h"},
      {"menus/bad_internal.cpp", 1, "platform/internal/frame.h"},
      {"platform/bad_game.cpp", 1, "core/prefs_keys.h"},
      {"platform/internal/bad_relative.h", 1, "../services/log.h"},
      {"platform/objects/bad_root.cpp", 1, "platform/engine.h"},
      {"platform/services/bad_up.cpp", 2, "platform/objects/scene.h"},
      {"platform/stray/thing.cpp", 0, ""},
      {"platform/ui/bad_beside.cpp", 1, "platform/audio/mixer.h"},
      {"race/bad_scene.cpp", 3, "scenes/game_content.h"},
      {"race/bad_store.cpp", 2, "sqlite3.h"},
      {"scenes/bad_app.cpp", 1, "app/autoplay.h"},
      {"scenes/bad_quoted.cpp", 1, "stb_image.h"},
      {"tools/stray.cpp", 0, ""},
  };
  EXPECT_EQ(got, expected) << Describe(faults);
}

}  // namespace
}  // namespace rr::test
