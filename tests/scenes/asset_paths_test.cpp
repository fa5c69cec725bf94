// Whether the game has its data: a folder without every theme's levels is no game to play.
#include "scenes/level/asset_paths.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace rr {
namespace {

namespace fs = std::filesystem;

TEST(MissingAssets, NamesWhatIsMissingUntilEveryThemeIsThere) {
  test::TempDir dir;
  SetAssetsDir(dir.str());
  EXPECT_EQ(MissingAssets(), "the game's data is missing: no levels folder in " + dir.str());
  fs::create_directory(dir.path() / "levels");
  const char* const themes[] = {"mountain", "castle", "stadium", "city", "stunt"};
  for (const char* theme : themes) {
    const std::string missing = MissingAssets();
    EXPECT_NE(missing.find("levels/" + std::string(theme) + " is missing"), std::string::npos)
        << missing;
    fs::create_directories(dir.path() / "levels" / theme);
  }
  EXPECT_EQ(MissingAssets(), "");
  SetAssetsDir("");
  EXPECT_EQ(MissingAssets(), "") << "the build folder finds the tree's data: " << AssetsDir();
}

}  // namespace
}  // namespace rr
