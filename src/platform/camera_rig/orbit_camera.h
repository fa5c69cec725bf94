#pragma once
// Orbits the camera's object around a target point: a pointer drag turns it, the wheel or a
// pinch zooms. Three switches shape it: zoom on or off, and whether the horizontal (X-axis
// limit) and vertical (Y-axis limit) turns are held within their ranges around the home view.
// Turning zoom off brings the distance back to the home distance; turning a limit on brings
// the view back inside its range, both gently over a few frames.
#include "platform/objects/component.h"
#include "platform/objects/math.h"

namespace rr {

class OrbitCamera : public Component {
 public:
  // Settings from the scene.
  Vector3 target{0, 1, 0};
  float distance = 9;  // home distance, metres
  float minDistance = 5, maxDistance = 16;
  float homeYaw = 200;                  // degrees about the vertical axis, 0 looks along +Z
  float homePitch = 15;                 // degrees above the horizon
  float xLimit = 25;                    // yaw range either side of homeYaw while limitXAxis is on
  float yMinLimit = 5, yMaxLimit = 30;  // pitch range while limitYAxis is on
  float freePitchMin = -5, freePitchMax = 80;
  float dragDegreesPerPixel = 0.3f;
  float zoomMetresPerStep = 1;
  float idleTurnDegreesPerSecond = 6;  // a slow drift while nobody drags
  float settleRate = 6;                // how fast a switch brings the view back, per second

  // The three switches the menu uses.
  bool zoomEnabled = false;
  bool limitXAxis = true;
  bool limitYAxis = true;

  float yaw() const { return yaw_; }
  float pitch() const { return pitch_; }
  float currentDistance() const { return currentDistance_; }
  // Puts the view back on its home pose at once.
  void ResetView();

  void OnCreate() override;
  void OnAfterFrame() override;
  void Inspect(Readout& out) const override;

  // Backend side: zoom steps from the wheel (one notch = 1) or a pinch (spread > 0 zooms in).
  static void AddZoomInput(float steps);

 private:
  void ApplyPose();
  float yaw_ = 0, pitch_ = 0, currentDistance_ = 0;
  float idleSign_ = 1;
  bool dragging_ = false;
  Vector3 lastPointer_;
};

}  // namespace rr
