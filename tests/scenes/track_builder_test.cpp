// The tracks of the race scenes, built from the shipped level files: every level reads cleanly
// and carries what a race needs; a broken file costs one log line and a plain road, not the
// scene.
#include "scenes/track_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

#include "content/track/track_geometry.h"
#include "platform/physics/colliders.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh.h"
#include "platform/services/log.h"
#include "platform/vehicle/vehicle_controller.h"
#include "race/game_manager.h"
#include "scenes/game_content.h"
#include "scenes/level/asset_paths.h"
#include "scenes/level/level_reader.h"
#include "scenes/scene_builders.h"
#include "scenes/truck_assembly.h"
#include "support/harness.h"
#include "support/temp_dir.h"

namespace rr {
namespace {

namespace fs = std::filesystem;

// Checks the race tracks at two depths. One plain test reads the level and theme files straight
// through the level reader, while the fixture tests start whole scenes and look into the object
// trees built from those files. The kThemes table drives most of the loops: its theme number picks
// the level folder and, added to kFirstThemeScene, the scene. Each scene runs one frame before its
// GameManager is looked up, and that object's levelsArr and startPointArr share one index per
// level.
struct ThemeCase {
  int theme;
  int levels;
};
// The counts are exact: a scene must hold just this many levels, so a level added to a theme needs
// its number raised here. {2, 5} stands for theme 2 with levels 0 to 4.
constexpr ThemeCase kThemes[] = {{0, 10}, {1, 10}, {2, 5}, {3, 5}};

// Looks at the object's own components only; a trigger on a child does not count.
bool HasTrigger(const SceneObject& o) {
  for (auto& c : o.components())
    if (auto* collider = dynamic_cast<Collider*>(c.get()); collider && collider->trigger())
      return true;
  return false;
}

// Counts the root too and keeps going below a match, so the result does not depend on how deep the
// named objects sit.
int CountNamed(const SceneObject& root, const std::string& name) {
  int n = root.name() == name ? 1 : 0;
  for (SceneObject* child : root.children()) n += CountNamed(*child, name);
  return n;
}

TEST(TrackBuilderTest, EveryShippedLevelReadsCleanlyAndGrowsWithinItsTheme) {
  for (auto [theme, count] : kThemes) {
    // Starts again at zero for each theme, so lengths are compared within a theme and never across
    // two.
    float previous = 0;
    std::set<int> lengths;
    for (int i = 0; i < count; ++i) {
      SCOPED_TRACE(LevelFilePath(theme, i));
      level::Level data;
      std::string error;
      ASSERT_TRUE(level::ReadLevelFile(LevelFilePath(theme, i), data, error)) << error;
      const level::TrackGeometry track(data);
      EXPECT_GT(track.length(), previous) << "later levels are longer";
      previous = track.length();
      // Lengths are cut to whole units here: 812.3 followed by 812.9 passes the check for growth
      // but fails this one, as both become 812.
      EXPECT_TRUE(lengths.insert(static_cast<int>(track.length())).second) << "a copy";
      EXPECT_GE(data.opponents.size(), 1u);
      EXPECT_LE(data.opponents.size(), 5u);
      EXPECT_GT(data.finishStation, 0);
      EXPECT_FALSE(data.coins.empty());
      for (const level::Ramp& r : data.ramps)
        if (r.bigJump) {
          bool warned = false;  // a slow-motion view changer shortly before every big jump
          // Both ends are left out: for a jump at station 300 a changer at 241 or 299 counts, one
          // at 240 or 300 does not. The |= keeps a match found earlier in the list.
          for (const level::ViewChanger& v : data.viewChangers)
            warned |= v.place.station < r.place.station && v.place.station > r.place.station - 60;
          EXPECT_TRUE(warned) << "jump at " << r.place.station;
        }
    }
    // After the loop this still holds the length of the theme's last level.
    EXPECT_GT(previous, 2000) << "the last level of a theme is a long race";
    level::Theme look;
    std::string error;
    EXPECT_TRUE(level::ReadThemeFile(AssetsDir() + "/levels/" + ThemeFolder(theme) + "/theme.json",
                                     look, error))
        << error;
    EXPECT_FALSE(look.props.empty());
  }
  level::Level arena;
  std::string error;
  // Theme -1 names the stunt arena's file. Its ten starts are the ten start points that the stunt
  // scene test expects.
  ASSERT_TRUE(level::ReadLevelFile(LevelFilePath(-1, 0), arena, error)) << error;
  EXPECT_EQ(arena.starts.size(), 10u);
  EXPECT_FALSE(arena.ramps.empty());
  EXPECT_FALSE(arena.obstacles.empty());
}

// The harness is a member, so its engine exists before SetUp registers the content that belongs to
// it. TearDown sets the assets directory again, so that a path chosen by one test does not carry
// over to the next.
class RaceScenesTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterGameContent(); }
  void TearDown() override { SetAssetsDir(""); }
  test::Harness h;
};

TEST_F(RaceScenesTest, EachLevelHasARoadAFinishTriggerCoinsAndOpponentsOnItsTrack) {
  for (auto [theme, count] : kThemes) {
    SCOPED_TRACE(theme);
    h.engine().StartScene(kFirstThemeScene + theme);
    h.Frame();
    GameManager& race = *FindFirst<GameManager>();
    ASSERT_EQ(static_cast<int>(race.levelsArr.size()), count);
    for (int i = 0; i < count; ++i) {
      SCOPED_TRACE(i);
      SceneObject& level = *race.levelsArr[i];
      EXPECT_EQ(level.parent()->name(), "Levels");
      // Only the raced level is shown, and only a shown level has made its meshes.
      EXPECT_EQ(level.ActiveFlag(), i == 0);
      const auto* drawn = level.Find("Road")->Get<MeshDrawer>();
      ASSERT_NE(drawn, nullptr);
      EXPECT_EQ(drawn->mesh != nullptr, i == 0);
      // Showing the level makes its meshes, which the validity check below needs. It must come
      // after the checks of the hidden state above. Levels shown in earlier passes stay active,
      // which does no harm as each level's own flag is read.
      level.SetActive(true);
      auto* road = level.Find("Road")->Get<MeshShape>();
      ASSERT_NE(road, nullptr);
      // At three indices a triangle, this asks for more than 100 triangles.
      EXPECT_GT(road->indices().size(), 300u);
      const auto* mesh = level.Find("Road")->Get<MeshDrawer>();
      ASSERT_NE(mesh, nullptr);
      EXPECT_TRUE(mesh->mesh->Valid());
      SceneObject* finish = level.Find("Finish");
      ASSERT_NE(finish, nullptr);
      EXPECT_TRUE(HasTrigger(*finish));
      EXPECT_GT(CountNamed(level, "Coin"), 0);
      EXPECT_NE(level.Find("FireWorksTrigger"), nullptr);
      SceneObject* opponents = level.Find("Opponents");
      ASSERT_NE(opponents, nullptr);
      for (SceneObject* o : opponents->children()) {
        EXPECT_EQ(o->tag(), "AITruck");
        auto* truck = o->Get<VehicleController>();
        ASSERT_NE(truck, nullptr);
        EXPECT_EQ(truck->driver, VehicleController::Driver::Opponent);
        // On the road, just above it, near the player's start.
        EXPECT_LT(
            Distance(o->transform().position(), race.startPointArr[i]->transform().position()), 20);
      }
    }
  }
}

// Straight-line distance between the red, green and blue values; alpha is ignored. (1, 0, 0) and
// (0.8, 0.2, 0) lie about 0.28 apart, too close for the limit of 0.3 used below.
float ColourDistance(Color a, Color b) {
  return std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) +
                   (a.b - b.b) * (a.b - b.b));
}

TEST_F(RaceScenesTest, EveryOpponentIsPaintedApartFromEveryPlayerTruckAndFromTheOthers) {
  for (auto [theme, count] : kThemes) {
    h.engine().StartScene(kFirstThemeScene + theme);
    h.Frame();
    GameManager& race = *FindFirst<GameManager>();
    for (int i = 0; i < count; ++i) {
      SCOPED_TRACE("theme " + std::to_string(theme) + " level " + std::to_string(i));
      std::vector<Color> paints;
      // The levels are not switched on here, so the paint has to be readable from opponents whose
      // level is still hidden.
      for (SceneObject* o : race.levelsArr[i]->Find("Opponents")->children())
        paints.push_back(DrawnPaintOf(*o));
      // Without an opponent the loops below would compare nothing and pass.
      ASSERT_FALSE(paints.empty());
      for (std::size_t a = 0; a < paints.size(); ++a) {
        for (int kind = 0; kind < kTruckCount; ++kind)
          EXPECT_GT(ColourDistance(paints[a], PaintOf(kind)), 0.3f) << "opponent " << a;
        // Starting at a + 1 takes each pair once and never sets a paint against itself: five
        // opponents make ten pairs.
        for (std::size_t b = a + 1; b < paints.size(); ++b)
          EXPECT_GT(ColourDistance(paints[a], paints[b]), 0.3f) << a << " and " << b;
      }
    }
  }
}

TEST_F(RaceScenesTest, TheStuntArenaGivesTenStartPointsInsideItsFence) {
  h.engine().StartScene(kStuntScene);
  h.Frame();
  GameManager& race = *FindFirst<GameManager>();
  ASSERT_EQ(race.startPointArr.size(), 10u);
  std::set<std::pair<int, int>> spots;
  for (auto& start : race.startPointArr) {
    const Vector3 at = start->transform().position();
    EXPECT_LT(std::fabs(at.x), 190);
    EXPECT_LT(std::fabs(at.z), 190);
    // Height is left out and the position is cut to whole units, so starts at x 12.3 and 12.9 with
    // the same z would count as one place.
    spots.insert({static_cast<int>(at.x), static_cast<int>(at.z)});
  }
  EXPECT_EQ(spots.size(), 10u) << "ten different places";
  SceneObject* arena = h.Find("Levels/Arena");
  ASSERT_NE(arena, nullptr);
  EXPECT_TRUE(arena->IsActive());
  EXPECT_NE(arena->Find("Ramps"), nullptr);
  EXPECT_NE(arena->Find("Obstacles"), nullptr);
}

TEST_F(RaceScenesTest, ABrokenLevelFileIsReplacedByAPlainRoadWithOneLogLine) {
  test::TempDir dir;
  const fs::path levels = dir.path() / "levels";
  fs::create_directories(levels);
  // The whole theme is copied so that only the two files changed below are bad. This has to run
  // before SetAssetsDir, while AssetsDir() still gives the shipped files.
  fs::copy(AssetsDir() + "/levels/stadium", levels / "stadium", fs::copy_options::recursive);
  {
    // The inner block closes the stream, so the text is on disk before the scene reads it.
    std::ofstream broken(levels / "stadium" / "2.json", std::ios::trunc);
    // Well-formed JSON with a wrong type: the third value of the second track point is a string.
    // Counted from zero that is track[1][2], the path the log line must name.
    broken << R"({"version": 1, "track": [[0,0,0,12,0],[0,0,"far",12,0]]})";
  }
  fs::remove(levels / "stadium" / "4.json");
  SetAssetsDir(dir.str());

  // Made before the scene starts, since the lines are logged while its levels are built.
  LogCapture log;
  h.engine().StartScene(kFirstThemeScene + 2);
  h.Frame();
  GameManager& race = *FindFirst<GameManager>();
  // A replaced level keeps its place in the array, so the indices of its neighbours do not shift.
  ASSERT_EQ(race.levelsArr.size(), 5u);

  std::vector<std::string> lines;
  for (const std::string& line : log.lines())
    if (line.find("Level file") != std::string::npos) lines.push_back(line);
  ASSERT_EQ(lines.size(), 2u);
  // The order matters too: level 2 is reported before level 4, one for a wrong value and the other
  // for a missing file.
  EXPECT_NE(lines[0].find("stadium/2.json"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("\"track[1][2]\" must be a number"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("stadium/4.json"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find("cannot be read"), std::string::npos) << lines[1];

  // The replacement is raceable: a road, a start, a finish and an opponent.
  for (int i : {2, 4}) {
    SceneObject& level = *race.levelsArr[i];
    EXPECT_NE(level.Find("Road"), nullptr);
    EXPECT_NE(level.Find("Finish"), nullptr);
    EXPECT_NE(level.Find("Opponents/Opponent0"), nullptr);
    EXPECT_EQ(race.startPointArr[i]->parent(), &level);
  }
  // The good files around them are untouched.
  EXPECT_NE(race.levelsArr[3]->Find("Opponents/Opponent2"), nullptr);
}

TEST_F(RaceScenesTest, EachThemeHasItsOwnSkyAndSun) {
  std::set<std::tuple<float, float, float>> skies;
  // Runs through every scene number from the first theme to the arena, so a scene added between
  // them changes the five expected below. Skies are compared exactly; a difference in one channel
  // is enough.
  for (int scene = kFirstThemeScene; scene <= kStuntScene; ++scene) {
    h.engine().StartScene(scene);
    h.Frame();
    auto* camera = h.Get("Cameras/MainCamera").Get<Camera>();
    skies.insert({camera->skyColor.r, camera->skyColor.g, camera->skyColor.b});
    EXPECT_NE(FindFirst<Light>(), nullptr);
  }
  EXPECT_EQ(skies.size(), 5u);
}

}  // namespace
}  // namespace rr
