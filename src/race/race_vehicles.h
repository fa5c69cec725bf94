#pragma once
// How the race reaches the vehicle package: the on-screen nitro button, the camera modes, and
// stopping a truck at the end of a race.
namespace rr {

class VehicleController;

// Whether the on-screen nitro button (or its key) is held down this frame.
bool NitroButtonPressed();
// The vehicle camera's next mode (chase, top-down, hood, far, then chase again).
void NextCameraMode();
void ShowTopDownCamera();
void ShowChaseCamera();
// A truck at the end of a race: its body's drag goes to 1.2 and it takes no more input.
void StopTruck(VehicleController& vehicle);
// Every truck in the scene, the player's and the opponents'.
void StopAllTrucks();

}  // namespace rr
