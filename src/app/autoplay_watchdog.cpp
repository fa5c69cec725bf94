#include "app/autoplay_watchdog.h"

#include <cmath>

#include "core/prefs_keys.h"
#include "platform/engine.h"
#include "platform/objects/scenes.h"
#include "platform/objects/templates.h"
#include "platform/prefs/prefs.h"
#include "platform/services/time.h"
#include "scenes/game_content.h"

namespace rr {
namespace {

bool IsRaceScene(int buildIndex) {
  return buildIndex >= kFirstThemeScene && buildIndex <= kStuntScene;
}

std::string Seconds(double s) {
  return std::to_string(static_cast<long>(std::lround(s))) + " s";
}

}  // namespace

std::optional<std::string> AutoplayWatchdog::Check() {
  const double now = Time::SecondsSinceLaunch();
  const int scene = Engine::Current().runningScene().buildIndex();
  bool progress = false;
  if (!watching_) {
    watching_ = true;
    // Counts every scene the engine builds from now on, restarts of the same scene included.
    Engine::Current().AddSceneLoadedHook([loaded = scenesLoaded_](Scene&) { ++*loaded; });
    scene_ = scene;
    progress = true;
  }
  // A new scene is progress when it is another one than before, or a race (a restart); a menu
  // that only reloads itself is not.
  if (*scenesLoaded_ != scenesSeen_) {
    scenesSeen_ = *scenesLoaded_;
    progress |= scene != scene_ || IsRaceScene(scene);
    scene_ = scene;
  }
  // truck_ may point at an object that is gone: it is compared, never followed.
  const SceneObject* truck = FindTagged("Player");
  if (truck != truck_) {
    truck_ = truck;
    if (truck) truckMark_ = truck->transform().position();
  } else if (truck && (truck->transform().position() - truckMark_).Length() >= kProgressMetres) {
    progress = true;
  }
  if (progress) {
    lastProgressAt_ = now;
    if (truck) truckMark_ = truck->transform().position();
  }

  const double idle = now - lastProgressAt_;
  if (idle >= kDeadEndSeconds)
    if (auto reason = DeadEnd()) return reason;
  if (idle >= kNoProgressSeconds) return Stalled();
  return std::nullopt;
}

std::optional<std::string> AutoplayWatchdog::DeadEnd() const {
  const int scene = Engine::Current().runningScene().buildIndex();
  if (!IsRaceScene(scene)) {
    const int theme = Prefs::ReadInt(prefs::kCurrentTheme, 0);
    if (theme < 0 || theme >= prefs::kThemeCount || !Scenes::IsRegistered(kFirstThemeScene + theme))
      return "autoplay: cannot reach a race: saved theme \"" + std::string(prefs::kCurrentTheme) +
             "\" " + std::to_string(theme) + " has no race scene";
    return std::nullopt;
  }
  if (truck_) return std::nullopt;
  const int truck = Prefs::ReadInt(prefs::kSelectedTruck, 0);
  if (!Templates::Find("PlayerTrucks/Player" + std::to_string(truck)))
    return "autoplay: cannot reach a race: saved truck \"" + std::string(prefs::kSelectedTruck) +
           "\" " + std::to_string(truck) + " has no truck template";
  return "autoplay: cannot race: scene " + std::to_string(scene) + " has no player truck";
}

std::string AutoplayWatchdog::Stalled() const {
  const int scene = Engine::Current().runningScene().buildIndex();
  return "autoplay: no progress for " + Seconds(kNoProgressSeconds) + " (still in scene " +
         std::to_string(scene) + (truck_ ? ", the truck has not moved)" : ", no truck to drive)");
}

}  // namespace rr
