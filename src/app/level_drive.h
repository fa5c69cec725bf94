#pragma once
// Drives one level of a race scene from the start to its finish line: the built-in driver at
// the player's wheel, the opponents on their own lines, and a record of when each truck first
// entered the finish trigger. The level tool and the tests use it to show every level can be
// finished by everyone within its time limit.
#include <functional>
#include <string>
#include <vector>

#include "app/autoplay_driver.h"

namespace rr {

struct LevelDrive {
  int theme = 0;  // -1: the stunt arena has no finish and is not driven
  int level = 0;
  float length = 0;                  // of the centre line, metres
  float limit = 0;                   // seconds of racing allowed
  float playerTime = -1;             // seconds from the start to the finish; -1: not there
  std::vector<float> opponentTimes;  // the same for each opponent, in the level's order
  int coins = 0;                     // collected by the driver
  bool AllFinished() const;
  // The best opponent's time (-1: none finished) and the driver's lead over it (negative: the
  // driver is behind or did not finish).
  float BestOpponent() const;
  float Margin() const;
};

// One race of the campaign: the levels in order, each with the truck a player owns by then.
struct CampaignRace {
  LevelDrive drive;
  int truck = 0;
  int walletBefore = 0;
  int walletAfter = 0;  // the race's reward added
  bool won = false;
  int bought = -1;  // the truck bought after the race, -1: none
};

// Plays every level of every theme in order from an empty wallet with the free truck: each race
// pays what the results would (a win its race-time reward with the clock 5 s past the line, the
// coins and a race bonus from the game's random numbers seeded with `seed`; a loss its
// smaller reward at the best opponent's time), and after each race the best truck the wallet
// covers above the one owned is bought. `onRace` hears of each race as it is done.
std::vector<CampaignRace> DriveCampaign(unsigned seed,
                                        const std::function<void(const CampaignRace&)>& onRace);

// Seconds of racing a level of this length allows: slow enough for a careful driver.
float TimeLimitFor(float lengthMetres);

// The truck a player who won the levels before would have: the best kind among the level's
// opponents.
int MatchingTruck(int theme, int level);

// Races level `level` of theme `theme` with truck `truck` in a fresh engine, headless at 60
// frames per second, until every truck has finished or the limit has run out, with the given
// kind of driver at the player's wheel. `trace` prints where the player's truck is every second
// of the race on stderr, with its speed, its push on a wall and the nearest opponent's distance.
LevelDrive DriveLevel(int theme, int level, int truck, bool trace = false,
                      DriverKind driver = DriverKind::Expert);

}  // namespace rr
