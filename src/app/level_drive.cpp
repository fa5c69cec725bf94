#include "app/level_drive.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>

#include "app/autoplay_driver.h"
#include "content/track/track_geometry.h"
#include "core/prefs_keys.h"
#include "platform/audio/audio_mixer.h"
#include "platform/engine.h"
#include "platform/prefs/prefs.h"
#include "platform/services/input.h"
#include "platform/services/time.h"
#include "platform/vehicle/vehicle_controller.h"
#include "race/endpoint.h"
#include "race/game_manager.h"
#include "scenes/game_content.h"
#include "scenes/garage_data.h"
#include "scenes/level/level_reader.h"
#include "scenes/scene_builders.h"
#include "scenes/track_builder.h"

namespace rr {
namespace {

constexpr double kFrame = 1.0 / 60;

// Notes the game time at which each truck first enters the finish trigger it sits on.
class FinishRecorder : public Component {
 public:
  std::map<const SceneObject*, double> arrivals;
  void OnTriggerContact(SceneObject& other) override {
    if (other.Get<VehicleController>()) arrivals.emplace(&other, Time::GameSeconds());
  }
};

}  // namespace

float LevelDrive::BestOpponent() const {
  float best = -1;
  for (float t : opponentTimes)
    if (t >= 0 && (best < 0 || t < best)) best = t;
  return best;
}

float LevelDrive::Margin() const {
  if (playerTime < 0) return -limit;
  const float best = BestOpponent();
  return (best < 0 ? limit : best) - playerTime;
}

bool LevelDrive::AllFinished() const {
  return playerTime >= 0 &&
         std::all_of(opponentTimes.begin(), opponentTimes.end(), [](float t) { return t >= 0; });
}

int MatchingTruck(int theme, int level) {
  level::Level data;
  std::string error;
  int best = 0;
  if (level::ReadLevelFile(LevelFilePath(theme, level), data, error))
    for (const level::Opponent& o : data.opponents) best = std::max(best, o.truck);
  return best;
}

float TimeLimitFor(float lengthMetres) {
  return 30 + lengthMetres / 9;  // 9 m/s on average is a slow race
}

namespace {

// One line of a drive's trace: where the player's truck is, how fast, how hard it presses on a
// wall and how near the nearest opponent is.
void PrintTrace(double t, const SceneObject& player, const VehicleController& vehicle,
                const SceneObject* opponents) {
  const Vector3 at = player.transform().position();
  float nearest = -1;
  if (opponents)
    for (const SceneObject* o : opponents->children()) {
      const Vector3 d = o->transform().position() - at;
      const float metres = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
      if (nearest < 0 || metres < nearest) nearest = metres;
    }
  std::fprintf(stderr,
               "t=%5.1f player %.1f %.1f %.1f speed %.1f reset %.1f scrape %.2f nearest "
               "opponent %.1f m\n",
               t, at.x, at.y, at.z, vehicle.speed(), vehicle.resetTimer, vehicle.scrape().strength,
               nearest);
}

}  // namespace

LevelDrive DriveLevel(int theme, int level, int truck, bool trace, DriverKind kind) {
  LevelDrive out;
  out.theme = theme;
  out.level = level;
  {
    level::Level data;
    std::string error;
    if (level::ReadLevelFile(LevelFilePath(theme, level), data, error))
      out.length = level::TrackGeometry(data).length();
  }
  out.limit = TimeLimitFor(out.length);

  {
    // A fresh engine starts every clock, the input, an in-memory store and the scene table anew;
    // the game's content and the race's progress are set up in it.
    auto engine = std::make_unique<Engine>();
    RegisterGameContent();
    Prefs::WriteInt(prefs::kCurrentTheme, theme);
    Prefs::WriteInt(prefs::kCurrentLevel, level);
    Prefs::WriteInt(prefs::kSelectedTruck, truck);
    engine->AddFrameEndHook(
        [] { AudioMixer::Instance().AdvanceHeadless(Time::UnscaledFrameSeconds()); });
    AutoplayDriver driver(kind, static_cast<unsigned>(1 + theme * 16 + level));
    engine->AddFrameStartHook([&] {
      SceneObject* player = FindTagged("Player");
      auto* vehicle = player ? player->Get<VehicleController>() : nullptr;
      if (!vehicle || !vehicle->canControl) return AutoplayDriver::Release();
      driver.Steer(*vehicle);
    });
    engine->StartScene(kFirstThemeScene + theme);
    engine->Frame(kFrame);

    auto* race = FindFirst<GameManager>();
    SceneObject* finish =
        race && level < static_cast<int>(race->levelsArr.size()) && race->levelsArr[level]
            ? race->levelsArr[level]->Find("Finish")
            : nullptr;
    SceneObject* opponents =
        finish ? race->levelsArr[level]->Find("Opponents") : static_cast<SceneObject*>(nullptr);
    SceneObject* player = FindTagged("Player");
    if (finish && player) {
      // The race ends at the first arrival and stops every truck; here every truck races on
      // to the line, so the finish only records.
      if (auto* rule = finish->Get<endpoint>()) rule->SetEnabled(false);
      auto& recorder = finish->Add<FinishRecorder>();
      // Wait for the countdown to hand over control, then race.
      auto* vehicle = player->Get<VehicleController>();
      while (!vehicle->canControl && Time::GameSeconds() < 20) engine->Frame(kFrame);
      const double start = Time::GameSeconds();
      const std::size_t trucks = 1 + (opponents ? opponents->children().size() : 0);
      double nextTrace = start;
      while (Time::GameSeconds() - start < out.limit && recorder.arrivals.size() < trucks) {
        engine->Frame(kFrame);
        if (trace && Time::GameSeconds() >= nextTrace) {
          nextTrace += 1;
          PrintTrace(Time::GameSeconds() - start, *player, *vehicle, opponents);
        }
      }
      auto timeOf = [&](const SceneObject* truckObject) {
        auto it = recorder.arrivals.find(truckObject);
        return it == recorder.arrivals.end() ? -1.0f : static_cast<float>(it->second - start);
      };
      out.playerTime = timeOf(player);
      out.coins = race->coinsCounter;
      if (opponents)
        for (SceneObject* o : opponents->children()) out.opponentTimes.push_back(timeOf(o));
    }
    AutoplayDriver::Release();
  }
  return out;
}

}  // namespace rr

namespace rr {

std::vector<CampaignRace> DriveCampaign(unsigned seed,
                                        const std::function<void(const CampaignRace&)>& onRace) {
  std::vector<CampaignRace> races;
  int wallet = 0, truck = 0;
  // The bonus draws come from a generator of their own: every drive builds a fresh engine.
  std::mt19937 bonus(seed);
  for (int theme = 0; theme < 4; ++theme)
    for (int level = 0; level < LevelCount(theme); ++level) {
      CampaignRace race;
      race.truck = truck;
      race.walletBefore = wallet;
      race.drive = DriveLevel(theme, level, truck);
      race.won = race.drive.Margin() > 0;
      // The clock runs on 5 s past the player's line to the victory panel; a loss stops it
      // at the opponent's line.
      const double clock = race.won ? race.drive.playerTime + 5.0 : race.drive.BestOpponent();
      const int minutes = static_cast<int>(clock / 60);
      const auto seconds = static_cast<float>(clock - minutes * 60);
      int paid = RaceTimeReward(race.won, minutes, seconds) + race.drive.coins;
      if (race.won) paid += std::uniform_int_distribution<int>(100, 149)(bonus);
      wallet += paid;
      race.walletAfter = wallet;
      for (int better = kTruckCount - 1; better > truck; --better)
        if (kGarageTrucks[static_cast<std::size_t>(better)].price <= wallet) {
          wallet -= kGarageTrucks[static_cast<std::size_t>(better)].price;
          truck = race.bought = better;
          break;
        }
      races.push_back(race);
      if (onRace) onRace(race);
    }
  return races;
}

}  // namespace rr
