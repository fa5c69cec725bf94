/*
 * Builds the on-screen driving controls inside the gameplay panel and hands each piece to one
 * OnScreenControls component, whose object also holds two steering layouts and the pedal buttons.
 * The nitro button is taken from the race instead of being made here. Last, the main camera, where
 * the race has one, gets its driving components.
 */
#include <string>

#include "platform/render/camera_effects.h"
#include "platform/ui/builtin_sprites.h"
#include "platform/vehicle/on_screen_controls.h"
#include "platform/vehicle/vehicle_camera.h"
#include "race/game_manager.h"
#include "scenes/scene_builders.h"
#include "scenes/ui_builder.h"

namespace rr {

namespace {

// The label's box repeats the button's width and height at offset 0, so the text covers the whole
// button. What comes back is the picture, not the label.
Image& ControlButton(Scene& scene, SceneObject& parent, const std::string& name,
                     const std::string& label, ui::Box box) {
  Image& image = ui::Picture(scene, parent, name, box, {1, 1, 1, 0.35f});
  ui::Label(scene, image.sceneObject(), "Label", label, {0, 0, box.width, box.height}, 30).color = {
      1, 1, 1, 0.9f};
  return image;
}

}  // namespace

void AddDrivingControls(Scene& scene, SceneObject& gameplayPanel, GameManager& race) {
  SceneObject& root = ui::Rect(scene, gameplayPanel, "DrivingControls", {0, 0, 1280, 720});
  auto& controls = root.Add<OnScreenControls>();

  SceneObject& touch = ui::Rect(scene, root, "TouchSteering", {0, 0, 1280, 720});
  controls.touchSteering = &touch;
  controls.leftButton = &ControlButton(scene, touch, "LeftButton", "<", {110, 110, 150, 150, 0, 0});
  controls.rightButton =
      &ControlButton(scene, touch, "RightButton", ">", {290, 110, 150, 150, 0, 0});

  SceneObject& wheel = ui::Rect(scene, root, "SteeringWheel", {0, 0, 1280, 720});
  // Both steering layouts fill the same 1280 by 720 area, so the wheel starts switched off and the
  // arrow buttons show first.
  wheel.SetActive(false);
  controls.steeringWheel = &wheel;
  Image& wheelImage =
      ui::Picture(scene, wheel, "WheelImage", {200, 170, 300, 300, 0, 0}, {1, 1, 1, 0.85f});
  wheelImage.sprite = SteeringWheelSprite();
  controls.wheelImage = &wheelImage;

  controls.accelerateButton =
      &ControlButton(scene, root, "AccelerateButton", "GAS", {-280, 110, 130, 180, 1, 0});
  controls.brakeButton =
      &ControlButton(scene, root, "BrakeButton", "BRAKE", {-440, 90, 130, 130, 1, 0});
  controls.handbrakeButton =
      &ControlButton(scene, root, "HandbrakeButton", "HAND", {-440, 240, 110, 90, 1, 0});
  // Read once, here: race.nosButton has to be set before this call.
  controls.nitroButton = race.nosButton;

  if (SceneObject* camera = race.mainCamera.get()) {
    camera->Add<VehicleCamera>();
    camera->Add<CameraEffects>();  // the driving camera's nitro view and shake
  }
}

}  // namespace rr
