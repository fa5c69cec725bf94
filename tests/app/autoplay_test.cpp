// The built-in driver's stop conditions: a finished race, a dead end in saved progress, and a
// run that gets nowhere.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/autoplay_watchdog.h"
#include "platform/engine.h"
#include "platform/engine_test_kit.h"
#include "platform/prefs/prefs.h"
#include "scenes/game_content.h"
#include "support/harness.h"
#include "support/process.h"

namespace rr {
namespace {

using test::RunGameBinary;
using test::TempDir;

// Checks when the built-in driver ends a run, and with what words. The first tests seed a save
// through the binary's own prefs command, run the game on the same data directory and read its
// exit status and error output, where the closing line carries the verdict. The rest call the
// watchdog in process, alternating its check with one frame of the test harness, so that its
// limits can be measured on the game clock. The watchdog returns nothing while the run may go on
// and a line of text once it should stop.
std::string LastLine(const std::string& text) {
  const auto end = text.find_last_not_of('\n');
  if (end == std::string::npos) return "";
  const auto start = text.rfind('\n', end);
  return text.substr(start == std::string::npos ? 0 : start + 1,
                     end - (start == std::string::npos ? 0 : start + 1) + 1);
}

TEST(Autoplay, EndsAfterItsRaceOrWithOneLineAndStatusOneAtADeadEnd) {
  const struct {
    const char* key;
    const char* value;
    int status;
    // Compared as a prefix, so the race case can stop before the part that depends on the result.
    std::string lastLine;
  } cases[] = {
      {"STruck", "6", 1,
       R"(autoplay: cannot reach a race: saved truck "STruck" 6 has no truck template)"},
      {"STruck", "5", 0, "autoplay: finished the race in scene 2: "},  // won or lost
  };
  for (const auto& c : cases) {
    TempDir dir;
    ASSERT_EQ(
        RunGameBinary({"prefs", "set", c.key, "int", c.value, "--data-dir", dir.str()}).status, 0);
    // An inspection at 40 s shows up only if the run was still going then.
    auto run =
        RunGameBinary({"--headless", "--data-dir", dir.str(), "--autoplay", "--inspect-at", "40"});
    EXPECT_EQ(run.status, c.status) << c.key << " " << c.value << "\n" << run.err;
    EXPECT_EQ(LastLine(run.err).substr(0, c.lastLine.size()), c.lastLine)
        << c.key << " " << c.value;
    // Empty standard output shows that the run ended before the inspection was due. The first and
    // last place of the message being the same means it was printed once; its absence would also
    // pass here, but the last-line check above catches that.
    if (c.status != 0) {
      EXPECT_EQ(run.out, "") << "still running at 40 s: " << c.key << " " << c.value;
      EXPECT_EQ(run.err.find("autoplay: cannot"), run.err.rfind("autoplay: cannot")) << run.err;
    }
  }
}

TEST(Autoplay, AfterTwoLossesInARowAtTheFurthestLevelItReplaysAnEarlierOneThenTriesAgain) {
  TempDir dir;
  // The free truck against the mountains' last level, which wants a better one.
  for (const char* key : {"Theme0FLevel", "CurLevel"})
    ASSERT_EQ(RunGameBinary({"prefs", "set", key, "int", "9", "--data-dir", dir.str()}).status, 0);
  ASSERT_EQ(
      RunGameBinary({"prefs", "set", "nickname", "string", "Ann", "--data-dir", dir.str()}).status,
      0);
  // The fixed seed keeps the race results repeatable, since the expected order depends on which
  // races are lost.
  auto run = RunGameBinary(
      {"--headless", "--data-dir", dir.str(), "--autoplay=4", "--ads=off", "--seed", "2"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> raced;
  std::istringstream lines(run.err);
  // Keeps 15 characters from "theme " on, the exact length of "theme 0 level 9", so theme and
  // level must both have one digit.
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("autoplay: finished the race", 0) == 0)
      raced.push_back(line.substr(line.find("theme "), 15));
  EXPECT_EQ(raced, (std::vector<std::string>{"theme 0 level 9", "theme 0 level 9",
                                             "theme 0 level 8", "theme 0 level 9"}))
      << run.err;
  EXPECT_NE(run.err.find("autoplay: lost twice at theme 0 level 9; replaying theme 0 level 8"),
            std::string::npos);
}

// Light stand-ins for the menu and a race scene (the watchdog goes by build index), so that
// minutes of game time stay cheap: a race scene with or without a player truck.
class WatchdogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterGameContent();  // the truck templates
    menu.emplace(kMenuScene, [](Scene& s) { s.CreateObject("Canvas"); });
    race.emplace(kFirstThemeScene, [](Scene& s) { s.CreateObject("Truck").SetTag("Player"); });
    truckless.emplace(kStuntScene, [](Scene& s) { s.CreateObject("Road"); });
  }
  // Runs frames until the watchdog speaks or `seconds` have passed; returns what it said.
  std::optional<std::string> RunFor(double seconds) {
    // The end is counted from the current clock, so calls in a row add up: two of 50 s reach 100
    // s, with the same watchdog carrying its state across them.
    const double until = Time::SecondsSinceLaunch() + seconds;
    while (Time::SecondsSinceLaunch() < until) {
      // Checking before the frame and returning at once leaves the clock at the moment the
      // watchdog spoke, which the tests then compare with its limit.
      if (auto said = watchdog.Check()) return said;
      h.Frame();
    }
    return std::nullopt;
  }
  // Members are destroyed in reverse order, so the scenes declared ahead of the harness outlast
  // it.
  std::optional<test::ScopedScene> menu, race, truckless;
  test::Harness h;
  AutoplayWatchdog watchdog;
};

TEST_F(WatchdogTest, SavedProgressThatLeadsNowhereStopsTheDriverAfterTenIdleSeconds) {
  // Theme 4 and truck 6 are the first values past the valid ones, as the test of a valid save
  // passes with theme 3 and truck 5. The last case has a valid truck but a scene without one,
  // which gives a different message.
  const struct {
    const char* key;
    int value;
    int scene;
    std::string line;
  } cases[] = {
      {"CurTheme", 99, kMenuScene,
       R"(autoplay: cannot reach a race: saved theme "CurTheme" 99 has no race scene)"},
      {"CurTheme", -1, kMenuScene,
       R"(autoplay: cannot reach a race: saved theme "CurTheme" -1 has no race scene)"},
      {"CurTheme", 4, kMenuScene,
       R"(autoplay: cannot reach a race: saved theme "CurTheme" 4 has no race scene)"},
      {"STruck", 6, kStuntScene,
       R"(autoplay: cannot reach a race: saved truck "STruck" 6 has no truck template)"},
      {"STruck", -1, kStuntScene,
       R"(autoplay: cannot reach a race: saved truck "STruck" -1 has no truck template)"},
      {"STruck", 0, kStuntScene, "autoplay: cannot race: scene 6 has no player truck"},
  };
  for (const auto& c : cases) {
    // Without this a bad theme from an earlier case would still be saved when the truck cases run.
    Prefs::EraseAll();
    Prefs::WriteInt(c.key, c.value);
    h.engine().StartScene(c.scene);
    // A new watchdog for each case, as idle time gathered in the one before must not count. The
    // clock does run on between cases, hence the start time taken below.
    AutoplayWatchdog fresh;
    const double start = Time::SecondsSinceLaunch();
    std::optional<std::string> said;
    while (!said && Time::SecondsSinceLaunch() < start + 30) {
      // One more frame passes after the watchdog speaks, which the tolerance of 0.05 s below has
      // to cover.
      said = fresh.Check();
      h.Frame();
    }
    ASSERT_TRUE(said.has_value()) << c.key << " " << c.value;
    EXPECT_EQ(*said, c.line);
    EXPECT_NEAR(Time::SecondsSinceLaunch() - start, AutoplayWatchdog::kDeadEndSeconds, 0.05)
        << *said;
  }
}

TEST_F(WatchdogTest, AValidSaveIsNoDeadEnd) {
  Prefs::WriteInt("CurTheme", 3);
  Prefs::WriteInt("STruck", 5);
  h.engine().StartScene(kMenuScene);
  // 59 s is well past the dead-end limit of ten seconds but just short of the 60 s at which lack
  // of progress would end the run anyway.
  EXPECT_FALSE(RunFor(59).has_value());
}

TEST_F(WatchdogTest, ATruckThatNeverMovesStopsTheDriverAfterAMinute) {
  h.engine().StartScene(kFirstThemeScene);
  auto said = RunFor(90);
  ASSERT_TRUE(said.has_value());
  EXPECT_EQ(*said, "autoplay: no progress for 60 s (still in scene 2, the truck has not moved)");
  EXPECT_NEAR(Time::SecondsSinceLaunch(), AutoplayWatchdog::kNoProgressSeconds, 0.05);
}

TEST_F(WatchdogTest, HalfAMetreOfDriftIsNoProgress) {
  h.engine().StartScene(kFirstThemeScene);
  EXPECT_FALSE(RunFor(50).has_value());
  SceneObject* truck = FindTagged("Player");
  ASSERT_NE(truck, nullptr);
  truck->transform().SetPosition(truck->transform().position() + Vector3{0, 0, 0.5f});
  // The drift comes at 50 s. If it counted, the limit would move to 110 s and this call, which
  // ends at 70 s, would return nothing.
  EXPECT_TRUE(RunFor(20).has_value()) << "half a metre is not progress";
}

TEST_F(WatchdogTest, MovingTheTruckOrEnteringAnotherSceneIsProgressAReloadedMenuIsNot) {
  h.engine().StartScene(kFirstThemeScene);
  EXPECT_FALSE(RunFor(50).has_value());
  SceneObject* truck = FindTagged("Player");
  ASSERT_NE(truck, nullptr);
  // Three metres at 50 s restart the count, so the limit moves from 60 s to 110 s and the next 50
  // s pass in silence.
  truck->transform().SetPosition(truck->transform().position() + Vector3{0, 0, 3});
  EXPECT_FALSE(RunFor(50).has_value());  // 100 s in, 50 s after the move
  h.engine().StartScene(kMenuScene);
  EXPECT_FALSE(RunFor(50).has_value());  // 50 s after the scene change
  h.engine().StartScene(kMenuScene);     // the same menu again
  // The menu was first entered at 100 s, so the limit stands at 160 s. Had the reload at 150 s
  // counted, it would be 210 s and this call would end silent at 170 s.
  auto said = RunFor(20);
  ASSERT_TRUE(said.has_value());
  EXPECT_EQ(*said, "autoplay: no progress for 60 s (still in scene 1, no truck to drive)");
  EXPECT_NEAR(Time::SecondsSinceLaunch(), 160, 0.05);
}

}  // namespace
}  // namespace rr
