#pragma once
// The driving camera, on the race's main camera: it follows the player's truck in one of four
// modes, cycled in this order by the change-view button: chase (behind and above), top-down,
// hood (on the truck, looking ahead) and far (further back and higher). Moves are smoothed on
// real time, so slow motion does not make the camera lag.
#include "platform/component.h"
#include "platform/object.h"

namespace rr {

enum class CameraMode { Chase, TopDown, Hood, Far };

class VehicleCamera : public Component {
 public:
  Ref<GameObject> target;  // empty: the object tagged "Player"
  CameraMode mode = CameraMode::Chase;
  float followRate = 5;  // share of the way closed per second, roughly

  // Next mode in the cycle.
  void ChangeView();
  void SetMode(CameraMode next);

  void LateUpdate() override;
  void Inspect(Readout& out) const override;

 private:
  bool placed_ = false;
  float heading_ = 0;
};

const char* CameraModeName(CameraMode mode);

}  // namespace rr
