#pragma once
// Tells the built-in driver when to give up: when saved progress sends it where no race can be
// reached (a theme without a race scene, a truck without a template), or when nothing has
// happened for a minute (no change to another scene or into a race, no movement of its truck).
#include <memory>
#include <optional>
#include <string>

#include "platform/objects/math.h"

namespace rr {

class SceneObject;

class AutoplayWatchdog {
 public:
  // Unscaled seconds without progress after which the driver gives up in any case.
  static constexpr double kNoProgressSeconds = 60;
  // Unscaled seconds without progress after which a known dead end (the saved theme or truck
  // names nothing) is reported: long enough for the menus to rewrite the saved choice first.
  static constexpr double kDeadEndSeconds = 10;
  // How far the truck has to move to count as progress, in metres.
  static constexpr float kProgressMetres = 1.0f;

  // Called once per frame while the driver plays. Returns the one line to stop with (prefixed
  // "autoplay: "), or nothing while the run is getting somewhere.
  std::optional<std::string> Check();

 private:
  std::optional<std::string> DeadEnd() const;
  std::string Stalled() const;

  bool watching_ = false;
  std::shared_ptr<long> scenesLoaded_ = std::make_shared<long>(0);
  long scenesSeen_ = 0;
  int scene_ = -1;
  double lastProgressAt_ = 0;
  const SceneObject* truck_ = nullptr;  // the truck last seen: compared, never followed
  Vector3 truckMark_{};
};

}  // namespace rr
