#include "platform/vehicle/on_screen_controls.h"
#include "platform/vehicle/vehicle_camera.h"
#include "race/game_manager.h"
#include "scenes/scene_builders.h"
#include "scenes/ui_builder.h"

namespace rr {

void AddDrivingControls(Scene& scene, GameObject& gameplayPanel, GameManager& race) {
  GameObject& root = ui::Rect(scene, gameplayPanel, "DrivingControls", {0, 0, 1280, 720});
  auto& controls = root.AddComponent<OnScreenControls>();
  const Color key{1, 1, 1, 0.35f};

  GameObject& touch = ui::Rect(scene, root, "TouchSteering", {0, 0, 1280, 720});
  controls.touchSteering = &touch;
  controls.leftButton = &ui::Picture(scene, touch, "LeftButton", {110, 110, 150, 150, 0, 0}, key);
  controls.rightButton = &ui::Picture(scene, touch, "RightButton", {290, 110, 150, 150, 0, 0}, key);

  GameObject& wheel = ui::Rect(scene, root, "SteeringWheel", {0, 0, 1280, 720});
  wheel.SetActive(false);
  controls.steeringWheel = &wheel;
  controls.wheelImage = &ui::Picture(scene, wheel, "WheelImage", {200, 170, 300, 300, 0, 0}, key);

  controls.accelerateButton =
      &ui::Picture(scene, root, "AccelerateButton", {-280, 110, 130, 180, 1, 0}, key);
  controls.brakeButton = &ui::Picture(scene, root, "BrakeButton", {-440, 90, 130, 130, 1, 0}, key);
  controls.handbrakeButton =
      &ui::Picture(scene, root, "HandbrakeButton", {-440, 240, 110, 90, 1, 0}, key);
  controls.nitroButton = race.nosButton;

  if (GameObject* camera = race.mainCamera.get()) camera->AddComponent<VehicleCamera>();
}

}  // namespace rr
