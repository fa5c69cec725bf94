/*
 * Merges keys, stick and touches into one DriveInput on request, and once a frame fades the
 * controls, swaps the steering widgets and turns the wheel picture. The driving input is sampled
 * afresh at each call and not stored, so input() does not depend on OnFrame having run. Touch hits
 * go through PressOn, which ignores alpha: a faded control still works when pressed. The fade
 * keeps its own state: FadeStep moves shown_, and ApplyShown writes it to the widgets when it
 * differs from applied_.
 */
#include "platform/vehicle/on_screen_controls.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/objects/object_lookup.h"
#include "platform/objects/scene.h"
#include "platform/objects/scene_object.h"
#include "platform/objects/scenes.h"
#include "platform/services/input.h"
#include "platform/services/time.h"
#include "platform/vehicle/vehicle_camera.h"

namespace rr {

DriveInput OnScreenControls::KeyInput() {
  DriveInput in;
  in.throttle = Input::Held(Key::Accelerate) ? 1.0f : 0.0f;
  in.brake = Input::Held(Key::Brake) ? 1.0f : 0.0f;
  const float keys =
      (Input::Held(Key::SteerRight) ? 1.0f : 0.0f) - (Input::Held(Key::SteerLeft) ? 1.0f : 0.0f);
  // Keys and stick add up before the clamp: right key plus half stick gives 1, both keys together
  // give 0.
  in.steer = std::clamp(keys + Input::SteerAxis(), -1.0f, 1.0f);
  in.handbrake = Input::Held(Key::Handbrake);
  in.nitro = Input::Held(Key::Nitro);
  return in;
}

std::optional<Vector3> OnScreenControls::PressOn(const Ref<Image>& button) const {
  // Asked of every button every step: cheapest first.
  if (!Input::PointerHeld() && Input::Touches().empty()) return std::nullopt;
  const Image* image = button.get();
  if (!image || !image->IsLive() || !image->acceptsTouches) return std::nullopt;
  const auto* rect = image->sceneObject().Get<UiBox>();
  if (!rect) return std::nullopt;
  const UiBox::Rect r = rect->CanvasRect();
  // The pointer is tried first, then the fingers in order; the first one inside the box wins.
  if (Input::PointerHeld())
    if (const Vector3 p = Input::PointerPosition(); r.Contains(p.x, p.y)) return p;
  for (const Vector3& t : Input::Touches())
    if (r.Contains(t.x, t.y)) return t;
  return std::nullopt;
}

bool OnScreenControls::Held(const Ref<Image>& button) const {
  return PressOn(button).has_value();
}

// Only the sideways distance from the wheel's centre counts: on a box 200 wide, a finger 50 right
// of centre gives 0.5. A finger that leaves the box gives 0.
float OnScreenControls::WheelSteer() const {
  const Image* wheel = wheelImage.get();
  const std::optional<Vector3> at = PressOn(wheelImage);
  if (!at || !wheel) return 0;
  // PressOn returned a point, so the image has a UiBox and the pointer can be used unchecked.
  const UiBox::Rect r = wheel->sceneObject().Get<UiBox>()->CanvasRect();
  const float dx = at->x - (r.x + r.width / 2);
  // The floor of 1 keeps a box of no width from dividing by zero.
  return std::clamp(dx / std::max(r.width / 2, 1.0f), -1.0f, 1.0f);
}

bool OnScreenControls::nitroPressed() const {
  const Image* button = nitroButton.get();
  if (button && !button->acceptsTouches) return false;  // locked while the reserve refills
  return Input::Held(Key::Nitro) || Held(nitroButton);
}

DriveInput OnScreenControls::input() const {
  DriveInput in = KeyInput();
  if (Held(accelerateButton)) in.throttle = 1;
  if (Held(brakeButton)) in.brake = 1;
  if (Held(handbrakeButton)) in.handbrake = true;
  float touch = 0;
  if (controlType() == MobileControllerType::SteeringWheel) {
    touch = WheelSteer();
  } else {
    touch = (Held(rightButton) ? 1.0f : 0.0f) - (Held(leftButton) ? 1.0f : 0.0f);
  }
  in.steer = std::clamp(in.steer + touch, -1.0f, 1.0f);
  // Replaces the value from KeyInput, so a locked button blocks the nitro key too.
  in.nitro = nitroPressed();
  return in;
}

// Unlike PressOn this skips acceptsTouches, so a press on a locked nitro button also brings the
// controls back.
bool OnScreenControls::PointerOnAControl() const {
  for (const Ref<Image>* button : {&leftButton, &rightButton, &wheelImage, &accelerateButton,
                                   &brakeButton, &handbrakeButton, &nitroButton}) {
    const Image* image = button->get();
    if (!image || !image->IsLive()) continue;
    const auto* rect = image->sceneObject().Get<UiBox>();
    const Vector3 p = Input::PointerPosition();
    if (rect && rect->CanvasRect().Contains(p.x, p.y)) return true;
  }
  return false;
}

void OnScreenControls::FadeStep() {
  const float dt = Time::UnscaledFrameSeconds();
  if (Input::TouchScreen() || (Input::PointerPressed() && PointerOnAControl())) {
    keyDriving_ = 0;
    shown_ = 1;
  } else {
    const DriveInput keys = KeyInput();
    const bool driving =
        keys.throttle > 0 || keys.brake > 0 || keys.steer != 0 || keys.nitro || keys.handbrake;
    // Adds up driving time across pauses between key presses; only the branch above clears it.
    // Time at scale 0 does not count.
    if (driving && Time::Scale() > 0) keyDriving_ += dt;
    // Once the total is reached the fade runs on even with the keys released. At 0.02 s a frame it
    // drops 0.05 each time, gone in 20 frames.
    if (keyDriving_ >= kFadeAfterSeconds) shown_ = std::max(0.0f, shown_ - dt / kFadeSeconds);
  }
  if (shown_ != applied_) ApplyShown();
}

void OnScreenControls::ApplyShown() {
  // Runs at the first change of shown_, before any alpha is altered here, so the alphas stored are
  // the original ones. An image missing then is left out for good.
  if (!collected_) {
    collected_ = true;
    for (const Ref<Image>* button : {&leftButton, &rightButton, &wheelImage, &accelerateButton,
                                     &brakeButton, &handbrakeButton, &nitroButton}) {
      Image* image = button->get();
      if (!image) continue;
      Faded f{*button, {}, image->color.a};
      for (SceneObject* child : image->sceneObject().children())
        if (auto* text = child->Get<Text>()) f.labels.emplace_back(text, text->color.a);
      faded_.push_back(std::move(f));
    }
  }
  applied_ = shown_;
  for (Faded& f : faded_) {
    // Scaled from the stored alpha, not the current one, so repeated fades don't add up and full
    // show restores it exactly.
    if (Image* image = f.image.get()) image->color.a = f.alpha * shown_;
    for (auto& [label, alpha] : f.labels)
      if (Text* text = label.get()) text->color.a = alpha * shown_;
  }
}

void OnScreenControls::OnFrame() {
  FadeStep();
  const bool wheel = controlType() == MobileControllerType::SteeringWheel;
  // The flag is compared first so SetActive is called only on a change of control type.
  if (SceneObject* o = touchSteering.get(); o && o->ActiveFlag() == wheel) o->SetActive(!wheel);
  if (SceneObject* o = steeringWheel.get(); o && o->ActiveFlag() != wheel) o->SetActive(wheel);
  // The wheel turns with the finger (up to half a turn each way) and springs back.
  if (Image* image = wheelImage.get()) {
    // Steering right turns the angle negative; at 720 degrees a second the full 180 takes a
    // quarter of a second.
    wheelAngle_ = MoveTowards(wheelAngle_, -WheelSteer() * 180, 720 * Time::UnscaledFrameSeconds());
    image->transform().SetLocalRotation(Quaternion::FromAxisAngle(wheelAngle_, {0, 0, 1}));
  }
  if (Input::Pressed(Key::ResetCar))
    if (SceneObject* truck = FindTagged("Player"))
      if (auto* vehicle = truck->Get<VehicleController>()) vehicle->ResetCarImediate();
  if (Input::Pressed(Key::ChangeCamera))
    if (VehicleCamera* camera = VehicleCamera::Active()) camera->ChangeView();
}

}  // namespace rr
