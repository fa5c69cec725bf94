#pragma once
// The on-screen driving controls of a race: pedals, steering (two touch buttons or a steering
// wheel, as the control type says) and the nitro button, plus the keyboard and game pad, which
// the engine's input service maps onto the same controls. The player's truck reads its driving
// input here.
//
// On a touch screen every finger counts: a thumb on a pedal and one on the wheel drive together.
#include <optional>

#include "platform/objects/component.h"
#include "platform/objects/object.h"
#include "platform/ui/widgets.h"
#include "platform/vehicle/drive_input.h"
#include "platform/vehicle/vehicle_controller.h"

namespace rr {

class OnScreenControls : public Component {
 public:
  // Filled by the scene; any may be empty.
  Ref<SceneObject> touchSteering;  // the left and right buttons, shown for the touch type
  Ref<SceneObject> steeringWheel;  // the wheel, shown for the steering-wheel type
  Ref<Image> leftButton, rightButton, wheelImage;
  Ref<Image> accelerateButton, brakeButton, handbrakeButton;
  Ref<Image> nitroButton;  // its touch acceptance decides whether nitro can be used

  MobileControllerType controlType() const { return VehicleSettings::controllerType(); }
  // The nitro button is held (touch or the nitro key) and accepts touches.
  bool nitroPressed() const;
  // The driving input of this moment: keys and pad merged with the touch controls.
  DriveInput input() const;
  // The keyboard and pad alone (no on-screen controls in the scene).
  static DriveInput KeyInput();
  // The controls shown now (the last enabled), or null: asked every frame, so no scene search.
  static OnScreenControls* Active() { return active_; }

  void OnActivate() override { active_ = this; }
  void OnDeactivate() override {
    if (active_ == this) active_ = nullptr;
  }
  void OnFrame() override;

 private:
  // Where the pointer or a finger is on the button, if one is.
  std::optional<Vector3> PressOn(const Ref<Image>& button) const;
  bool Held(const Ref<Image>& button) const;
  float WheelSteer() const;
  float wheelAngle_ = 0;
  static inline OnScreenControls* active_ = nullptr;
};

}  // namespace rr
