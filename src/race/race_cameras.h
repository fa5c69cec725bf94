#pragma once
// The race's two set-piece cameras and the places they take on each level.
//
// A level says where its cameras stand with CameraSpots (the level builder puts one of each kind
// on every level); the cameras look for the live spot of their kind when they are shown, so the
// raced level's spots are the ones they use.
// - StartLineCamera (the countdown's camera) frames every truck on the grid and circles slowly
//   around them while it is shown.
// - FinishCamera stands beside the finish line and keeps the player's truck in view as it
//   crosses and rolls out.
#include "platform/objects/component.h"
#include "platform/objects/math.h"
#include "platform/objects/object.h"

namespace rr {

class CameraSpot : public Component {
 public:
  enum class Kind { Start, Finish };
  Kind kind = Kind::Start;
  // The point the camera looks at when there is nothing to follow, in the spot's parent's space
  // (the level's): the centre of the grid, the middle of the finish line.
  Vector3 focus;

  Vector3 WorldFocus() const;
  // The first live spot of a kind in the running scene, or null.
  static CameraSpot* Find(Kind kind);
};

class StartLineCamera : public Component {
 public:
  // Of game time (the countdown's clock); turning this way the camera swings in over the road
  // rather than out among the scenery beside it.
  float orbitDegreesPerSecond = -5;
  float lookHeight = 1.2f;  // above the trucks' middle

  void OnActivate() override;
  void OnAfterFrame() override;

 private:
  float turned_ = 0;  // degrees circled since shown
};

class FinishCamera : public Component {
 public:
  float followRate = 8;  // share of the turn towards the truck closed per second, roughly

  void OnActivate() override;
  void OnAfterFrame() override;

 private:
  bool placed_ = false;
  Vector3 looking_;
  Ref<SceneObject> truck_;  // the point looked at, smoothed
};

}  // namespace rr
