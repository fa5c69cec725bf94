#include "platform/vehicle/on_screen_controls.h"

#include <algorithm>
#include <cmath>

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/input.h"
#include "platform/time.h"
#include "platform/vehicle/vehicle_camera.h"

namespace rr {

DriveInput OnScreenControls::KeyInput() {
  DriveInput in;
  in.throttle = Input::GetKey(Key::Accelerate) ? 1.0f : 0.0f;
  in.brake = Input::GetKey(Key::Brake) ? 1.0f : 0.0f;
  const float keys = (Input::GetKey(Key::SteerRight) ? 1.0f : 0.0f) -
                     (Input::GetKey(Key::SteerLeft) ? 1.0f : 0.0f);
  in.steer = std::clamp(keys + Input::steerAxis(), -1.0f, 1.0f);
  in.handbrake = Input::GetKey(Key::Handbrake);
  in.nitro = Input::GetKey(Key::Nitro);
  return in;
}

bool OnScreenControls::Held(const Ref<Image>& button) const {
  const Image* image = button.get();
  if (!image || !image->isActiveAndEnabled() || !image->raycastTarget || !Input::GetMouseButton())
    return false;
  const auto* rect = image->gameObject().GetComponent<RectTransform>();
  const Vector3 p = Input::mousePosition();
  return rect && rect->CanvasRect().Contains(p.x, p.y);
}

float OnScreenControls::WheelSteer() const {
  const Image* wheel = wheelImage.get();
  if (!Held(wheelImage) || !wheel) return 0;
  const RectTransform::Rect r = wheel->gameObject().GetComponent<RectTransform>()->CanvasRect();
  const float dx = Input::mousePosition().x - (r.x + r.width / 2);
  return std::clamp(dx / std::max(r.width / 2, 1.0f), -1.0f, 1.0f);
}

bool OnScreenControls::nitroPressed() const {
  const Image* button = nitroButton.get();
  if (button && !button->raycastTarget) return false;  // locked while the reserve refills
  return Input::GetKey(Key::Nitro) || Held(nitroButton);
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
  in.nitro = nitroPressed();
  return in;
}

void OnScreenControls::Update() {
  const bool wheel = controlType() == MobileControllerType::SteeringWheel;
  if (GameObject* o = touchSteering.get(); o && o->activeSelf() == wheel) o->SetActive(!wheel);
  if (GameObject* o = steeringWheel.get(); o && o->activeSelf() != wheel) o->SetActive(wheel);
  // The wheel turns with the finger (up to half a turn each way) and springs back.
  if (Image* image = wheelImage.get()) {
    wheelAngle_ = MoveTowards(wheelAngle_, -WheelSteer() * 180, 720 * Time::unscaledDeltaTime());
    image->transform().localRotation = Quaternion::AngleAxis(wheelAngle_, {0, 0, 1});
  }
  if (Input::GetKeyDown(Key::ResetCar))
    if (GameObject* truck = FindWithTag("Player"))
      if (auto* vehicle = truck->GetComponent<VehicleController>()) vehicle->ResetCarImediate();
  if (Input::GetKeyDown(Key::ChangeCamera))
    if (VehicleCamera* camera = VehicleCamera::Active()) camera->ChangeView();
}

}  // namespace rr
