#pragma once
// The vehicle package's controller on each truck: a raycast vehicle on the truck's RigidBody,
// driven by the player's controls or by an opponent's driver.
//
// The race freezes and releases every truck through its control flag: a truck whose flag is
// clear gets no input, from the player or from its driver, and brakes to a stop.
//
// The reset timer counts the seconds a truck has been stuck (driven but not moving), lying on its
// side or roof, or off the track; after kAutoResetSeconds the truck is put back on its driving
// line at the nearest point, facing along it. The screen darkens over the last moments before
// and clears just after (ResetFade), so the jump is not seen.
#include <array>
#include <limits>
#include <vector>

#include "platform/objects/component.h"
#include "platform/objects/math.h"
#include "platform/objects/object.h"
#include "platform/physics/physics_world.h"
#include "platform/render/blob_shadow.h"
#include "platform/vehicle/drive_input.h"
#include "platform/vehicle/driving_line.h"
#include "platform/vehicle/pedals.h"
#include "platform/vehicle/truck_build.h"

namespace rr {

class RigidBody;

enum class MobileControllerType { TouchScreen, SteeringWheel };

// Package-wide settings of the on-screen driving controls (kept by the running engine).
class VehicleSettings {
 public:
  static MobileControllerType controllerType();
  static void SetControllerType(MobileControllerType type);
};

// A truck's body against a wall or barrier (anything solid that does not move and stands
// upright) over the last step: where, and how hard.
struct WallScrape {
  bool touching = false;
  Vector3 point;   // where the body meets it (the heaviest contact), world space
  Vector3 normal;  // flat, pointing away from the wall
  // 0 .. 1: how hard the body is pressed on and slides along it (a light brush towards 0, a
  // hard scrape at speed or a square hit at 1).
  float strength = 0;
  float speedLost = 0;  // metres per second the wall took off the truck in that step
};

// A truck on the road as its controller found it at the start of its last step: where, how
// fast along the road, and how much road its body covers across and along (a truck turned
// across the road covers more of its width). Known on a line that knows its road (RoadSpan).
struct TruckOnRoad {
  DrivingLine::RoadPlace place;
  float speed = 0;  // metres per second along the road, - going back
  float drift = 0;  // metres per second across it, + to the right
  // The offset its driver steers for (an opponent's racecraft says so); NaN: not known.
  float aim = std::numeric_limits<float>::quiet_NaN();
  float halfAcross = 1.2f, halfAlong = 2.3f;
};

class VehicleController : public Component, public BlobShadowCaster {
 public:
  enum class Driver { Player, Opponent };
  static constexpr float kAutoResetSeconds = 2;
  static constexpr float kFadeBefore = 0.3f, kFadeAfter = 0.4f;  // seconds of the reset's fade

  bool canControl = true;
  Driver driver = Driver::Player;
  TruckBuild build;
  float resetTimer = 0;  // seconds stuck or upside down
  // The line the automatic reset puts the truck back on (an opponent's own line). Empty: the
  // player's line of the running level, if there is one.
  Ref<DrivingLine> resetLine;
  // The objects drawn as the wheels, front left, front right, rear left, rear right; they
  // follow the physics every frame. Empty: the children named WheelFL, WheelFR, WheelRL, WheelRR.
  std::array<Ref<SceneObject>, 4> wheelObjects;

  // Makes `root` a truck: its RigidBody, the chassis collision box (a child, lifted so the
  // centre of mass stays low) and the controller itself.
  static VehicleController& Build(SceneObject& root, const TruckBuild& build, Driver driver);

  // The reset button: upright on the current heading, 3 units up, velocity kept.
  void ResetCarImediate();
  // Left without effect.
  void AddVelocityToTruck();
  // Counts every time the game put the truck somewhere (a reset, an automatic reset): what
  // follows one is no drive of the truck's own, and a jump that seems to start then is none.
  int placements() const { return placements_; }
  // Upright at `position` facing `headingDegrees`, at rest (the automatic reset).
  void PlaceAt(const Vector3& position, float headingDegrees);
  // How dark the view of this truck is around an automatic reset: 0 clear, 1 black.
  float ResetFade() const;

  // Input from an opponent's driver for the next steps; the player's truck reads the on-screen
  // controls (touch, keyboard, pad) itself.
  void SetInput(const DriveInput& input) { driverInput_ = input; }
  const DriveInput& appliedInput() const { return applied_; }

  RigidBody* body() const;
  float speed() const { return speed_; }  // metres per second along the truck, - in reverse
  int groundedWheels() const;
  bool upsideDown() const;
  // The front wheel angle at full lock at the current speed, radians.
  float MaxSteerAngle() const;
  const std::vector<WheelState>& wheels() const;
  const WallScrape& scrape() const { return scrape_; }
  const TruckOnRoad& onRoad() const { return onRoad_; }
  void AimOnRoad(float offset) { onRoad_.aim = offset; }
  Gear gear() const { return gear_; }

  void OnCreate() override;
  void OnActivate() override;
  void OnDeactivate() override;
  void OnFirstFrame() override;
  void OnPhysicsStep() override;
  void OnAfterFrame() override;
  void Inspect(Readout& out) const override;
  // The truck's shadow on the ground under it, as wide and long as its meshes (truck_shadow.cpp).
  void CastBlobShadows(std::vector<BlobShadow>& shadows) override;

 private:
  DriveInput ReadInput();
  void EnsureVehicle(RigidBody& rb);
  // `grounded` of the wheels in `wheelState`, as the last step left them.
  void Drive(RigidBody& rb, const DriveInput& input, float dt, int grounded);
  void ScrapeWalls(RigidBody& rb, float dt);
  void Assist(RigidBody& rb, float dt, const std::vector<WheelState>& wheelState, int grounded);
  void KeepUpright(RigidBody& rb, const std::vector<WheelState>& wheelState);
  void WatchForReset(float dt, const RigidBody* rb);
  void FindOnRoad(const DrivingLine& line, const DrivingLine::Place& place, const RigidBody* rb);
  void AutoReset();
  void RememberSafePlace();
  void SettleOnGround();
  void FindWheelObjects();
  DrivingLine* LineForReset();
  VehicleSetup MakeSetup() const;

  mutable Ref<RigidBody> body_;
  DriveInput driverInput_;
  DriveInput applied_;
  VehicleControls wheelControls_;
  float speed_ = 0;
  float steering_ = 0;  // current front wheel angle, radians
  float airborne_ = 0;  // seconds without a wheel on the ground
  struct SafePlace {
    Vector3 position;
    float heading = 0;
  };
  std::vector<SafePlace> safePlaces_;  // recent places with all wheels down, oldest first
  float safeClock_ = 0;
  int lineHint_ = -1;
  Ref<DrivingLine> playerLine_;
  float lineSearchClock_ = 0;
  float sinceAutoReset_ = 1e6f;  // seconds since the last automatic reset
  int placements_ = 0;
  Gear gear_ = Gear::Forward;
  WallScrape scrape_;
  TruckOnRoad onRoad_;
  unsigned roadSteps_ = 0;
  std::vector<BodyContact> contacts_;
};

}  // namespace rr
