#pragma once
// The driving camera, on the race's main camera: it follows the player's truck in one of four
// modes, cycled in this order by the change-view button: chase (behind and above), top-down,
// hood (on the truck ahead of its cab, looking ahead) and far (further back and higher). Moves
// are smoothed on real time, so slow motion does not make the camera lag. Where a wall stands
// between the truck and the camera's place, the camera comes in in front of it.
#include "platform/objects/component.h"
#include "platform/objects/object.h"

namespace rr {

class VehicleController;

enum class CameraMode { Chase, TopDown, Hood, Far };

class VehicleCamera : public Component {
 public:
  Ref<SceneObject> target;  // empty: the object tagged "Player"
  CameraMode mode = CameraMode::Chase;
  float followRate = 5;  // share of the way closed per second, roughly

  // Next mode in the cycle.
  void ChangeView();
  void SetMode(CameraMode next);

  // The driving camera shown now (the last enabled), or null.
  static VehicleCamera* Active() { return active_; }

  void OnActivate() override { active_ = this; }
  void OnDeactivate() override {
    if (active_ == this) active_ = nullptr;
  }
  void OnAfterFrame() override;
  void Inspect(Readout& out) const override;

 private:
  // The target's controller, looked up again when the target changes or the controller goes.
  Ref<SceneObject> vehicleOf_;
  Ref<VehicleController> vehicle_;
  bool placed_ = false;
  float heading_ = 0;
  float height_ = 0;  // the truck's height, smoothed
  float pull_ = 0;    // how far from the truck the camera is let out now
  static inline VehicleCamera* active_ = nullptr;
};

const char* CameraModeName(CameraMode mode);

}  // namespace rr
