#pragma once
// What a truck shows of its driving, fed from its vehicle controller every frame while a
// renderer draws it (never in a headless run without pictures): flames at the exhausts while
// nitro burns, skid marks where a wheel slides on the road, dust or sand in the ground's colour
// where wheels run off it, and, for the truck the driving camera follows, that camera's wider
// view on a burn and its shake on a hard landing or a blow.
#include <array>

#include "platform/objects/component.h"
#include "platform/objects/math.h"
#include "platform/objects/object.h"
#include "platform/render/exhaust_flame.h"
#include "platform/render/particle_system.h"
#include "platform/render/skid_marks.h"
#include "platform/vehicle/impact_watch.h"

namespace rr {

class VehicleController;
struct WheelState;

class TruckEffects : public Component {
 public:
  static constexpr float kDustPerSecond = 45;  // per wheel off the road at speed

  std::array<Ref<ExhaustFlame>, 2> flames;
  Ref<SkidMarks> skidMarks;
  std::array<Ref<ParticleSystem>, 2> dust;  // thrown up by the rear wheels

  // Its flames, marks and dust on new children of `truck`, sized to the truck.
  static TruckEffects& AddTo(SceneObject& truck);

  // How hard a grounded wheel slides, 0 .. 1: from the truck's sideways speed, the tyre's lost
  // grip and a handbrake pulled at speed on the rear wheels.
  static float SlideOf(const WheelState& wheel, float sidewaysSpeed, float speed, bool rear,
                       bool handbrake);

  void OnFrame() override;
  void OnDeactivate() override;

 private:
  enum class Surface { Unknown, Road, Ground, Other };
  struct WheelGround {
    Surface surface = Surface::Unknown;
    float checkIn = 0;  // seconds until the surface is looked at again
    Color dust;
    float dustOwed = 0;
  };
  void Nitro(const VehicleController& truck, bool burning);
  void Wheels(const VehicleController& truck, float dt);
  void Ground(const VehicleController& truck, const WheelState& wheel, WheelGround& ground);
  void Dust(int side, const WheelState& wheel, WheelGround& ground, float speed, float dt);
  void DrivingCamera(const VehicleController& truck, bool burning, float dt);

  Ref<VehicleController> truck_;
  std::array<WheelGround, 4> grounds_{};
  ImpactWatch impacts_;
};

}  // namespace rr
