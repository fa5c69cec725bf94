// The whole campaign from a fresh save, played headless by the built-in driver as a player
// would: every level of the four themes won within 45 races, each theme's completion opening
// map selection, saved progress within its rules after every race, and every coin of the
// wallet accounted for by the races' rewards, the trucks bought and the ads' grants.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "race/game_manager.h"
#include "support/process.h"

namespace rr {
namespace {

using test::RunGameBinary;
using test::TempDir;

constexpr int kRaces = 45;
constexpr int kLevels = 30;

struct Campaign {
  int races = 0;
  int racedToAllWon = 0;  // the race that won the last level not won before; 0: never
  int grants = 0;         // coins the ads granted, as the driver logged them
  int wallet = 0;         // after the last line, by the lines' accounts
  std::set<std::pair<int, int>> won;
  std::map<std::string, std::string> prefs;  // the save afterwards, as `prefs dump` shows it
};

int LastLevel(int theme) {
  return theme < 2 ? 9 : 4;
}

// Checks the driver's lines of one run of `races` races and adds them to the campaign.
void Read(const std::string& err, int races, Campaign& c) {
  const std::regex raceLine(
      R"(autoplay: finished the race in scene (\d): (won|lost) \((\d+) of (\d+)\): )"
      R"(theme (\d) level (\d), race time 0(\d+) :(\d+), coins (\d+), wallet (-?\d+), truck (.+))");
  const std::regex bought(R"(autoplay: unlocked (.+) for (\d+) coins \(wallet (-?\d+)\))");
  const std::regex granted(R"(autoplay: granted (\d+) coins for the double reward)");
  const std::regex pressed(R"(autoplay: pressed (\w+) \()");
  int grant = 0;  // granted during the results of the race whose line comes next
  bool expectMapSelection = false;
  std::istringstream lines(err);
  int race = 0;
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    EXPECT_EQ(line.find("saved progress broken"), std::string::npos) << line;
    if (std::regex_match(line, m, bought)) {
      EXPECT_EQ(std::stoi(m[3]), c.wallet - std::stoi(m[2])) << line;
      c.wallet = std::stoi(m[3]);
    } else if (std::regex_search(line, m, granted)) {
      EXPECT_EQ(std::stoi(m[1]), 250) << line;
      grant += 250;
    } else if (std::regex_search(line, m, pressed) && expectMapSelection) {
      // The first press in the menu after a theme is completed is one of map selection's.
      const std::string button = m[1];
      EXPECT_TRUE(std::regex_match(button, std::regex("Theme\\dButton|MapBackButton"))) << line;
      expectMapSelection = false;
    } else if (std::regex_match(line, m, raceLine)) {
      ++c.races;
      EXPECT_EQ(std::stoi(m[3]), ++race) << "one line per race, in order: " << line;
      EXPECT_EQ(std::stoi(m[4]), races);
      const int theme = std::stoi(m[5]), level = std::stoi(m[6]);
      EXPECT_EQ(std::stoi(m[1]), 2 + theme) << line;
      // The results pay the race-time reward, the coins and, for a win, a bonus of 100 to
      // 149; a grant during the results is logged before the line and already in its wallet.
      const bool win = m[2] == "won";
      EXPECT_TRUE(win || grant == 0) << line;
      const int paid = RaceTimeReward(win, std::stoi(m[7]), std::stof(m[8])) + std::stoi(m[9]);
      const int now = std::stoi(m[10]);
      EXPECT_GE(now - c.wallet - grant, paid + (win ? 100 : 0)) << line;
      EXPECT_LE(now - c.wallet - grant, paid + (win ? 149 : 0)) << line;
      c.wallet = now;
      c.grants += grant;
      grant = 0;
      if (win) {
        const bool firstTime = c.won.insert({theme, level}).second;
        if (c.won.size() == kLevels && c.racedToAllWon == 0) c.racedToAllWon = c.races;
        expectMapSelection = firstTime && level == LastLevel(theme) && theme < 3;
      }
    }
  }
  // (A run that ends with a theme's completion quits before the menu comes.)
  EXPECT_FALSE(expectMapSelection && race < races)
      << "the menu never came after the theme's completion";
}

// Plays the campaign with the ad settings given and checks what holds with any ads. A run of
// 30 races first (a campaign won without a loss needs no more), then, while levels are left, the
// rest of the 45 in a second run on the same save.
Campaign Play(const std::string& ads) {
  Campaign c;
  TempDir dir;
  for (int runs = 0, left = kRaces; left > 0 && c.racedToAllWon == 0; ++runs) {
    const int races = runs == 0 ? kLevels : left;
    left -= races;
    const auto run = RunGameBinary({"--headless", "--autoplay=" + std::to_string(races),
                                    "--ads=" + ads, "--seed", "11", "--data-dir", dir.str()});
    EXPECT_EQ(run.status, 0) << run.err;
    Read(run.err, races, c);
  }

  const auto dump = RunGameBinary({"prefs", "dump", "--data-dir", dir.str()});
  std::istringstream entries(dump.out);
  for (std::string key, type, value; entries >> key >> type >> value;) c.prefs[key] = value;
  EXPECT_EQ(c.prefs["totalCoins"], std::to_string(c.wallet)) << "coins no line accounts for";
  return c;
}

// The same progress with any ads: every level open, the last race a win of the last level.
void ExpectTheCampaignWon(const Campaign& c) {
  EXPECT_GT(c.racedToAllWon, 0) << "not every level was won";
  EXPECT_LE(c.racedToAllWon, kRaces);
  auto pref = [&](const char* key) {
    auto it = c.prefs.find(key);
    return it == c.prefs.end() ? std::string("absent") : it->second;
  };
  EXPECT_EQ(pref("FinalTheme"), "3");
  EXPECT_EQ(pref("CurTheme"), "3");
  EXPECT_EQ(pref("CurLevel"), "0");  // the last level of the last theme won last
  EXPECT_EQ(pref("Theme0FLevel"), "9");
  EXPECT_EQ(pref("Theme1FLevel"), "9");
  EXPECT_EQ(pref("Theme2FLevel"), "4");
  EXPECT_EQ(pref("Theme3FLevel"), "4");
}

TEST(Campaign, WithoutAdsTheDriverWinsEveryLevelWithin45Races) {
  const Campaign c = Play("off");
  ExpectTheCampaignWon(c);
  EXPECT_EQ(c.grants, 0);
}

TEST(Campaign, WithAdsThatFillAndAreWatchedTheSameProgressAndTheGrantsOnTop) {
  const Campaign withAds = Play("fill=1,fail=0,watch=complete");
  ExpectTheCampaignWon(withAds);
  EXPECT_GT(withAds.grants, 0) << "the double reward was never taken";
}

}  // namespace
}  // namespace rr
