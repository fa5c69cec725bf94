#pragma once
// The on-screen driving controls of a race: pedals, steering (two touch buttons or a steering
// wheel, as the control type says) and the nitro button, plus the keyboard and game pad, which
// the engine's input service maps onto the same controls. The player's truck reads its driving
// input here.
//
// On a touch screen every finger counts: a thumb on a pedal and one on the wheel drive together.
//
// Without a touch screen the controls are in the way: after kFadeAfterSeconds of driving by
// keyboard or controller they fade out, and they come back at once when the pointer presses
// where one of them is (the press works the control as well). With a touch screen they stay.
#include <optional>
#include <utility>
#include <vector>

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

  static constexpr float kFadeAfterSeconds = 3;
  static constexpr float kFadeSeconds = 0.4f;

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

  // How much of the controls shows: 1 in full, 0 faded out.
  float shown() const { return shown_; }

 private:
  // Where the pointer or a finger is on the button, if one is.
  std::optional<Vector3> PressOn(const Ref<Image>& button) const;
  // Every control's image and its labels with the alpha each was made with.
  struct Faded {
    Ref<Image> image;
    std::vector<std::pair<Ref<Text>, float>> labels;
    float alpha = 1;
  };
  void FadeStep();
  bool PointerOnAControl() const;
  void ApplyShown();
  std::vector<Faded> faded_;
  bool collected_ = false;
  float keyDriving_ = 0;
  float shown_ = 1;
  float applied_ = 1;
  bool Held(const Ref<Image>& button) const;
  float WheelSteer() const;
  float wheelAngle_ = 0;
  static inline OnScreenControls* active_ = nullptr;
};

}  // namespace rr
