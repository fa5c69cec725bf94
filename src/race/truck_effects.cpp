/*
 * Turns a truck's driving state into flames, skid marks, dust and camera effects. AddTo builds the
 * emitters as children of the truck, and OnFrame then drives them: one burning flag feeds both the
 * flames and the camera, while a grounded wheel goes through a surface lookup and a slide estimate
 * before it leaves a mark or throws dust. The records in grounds_ keep, between frames, a wheel's
 * last surface, its dust colour and the fraction of a particle still owed. OnDeactivate switches
 * off the flames and the camera's boost.
 */
#include "race/truck_effects.h"

#include <algorithm>
#include <cmath>

#include "platform/objects/scene.h"
#include "platform/objects/scene_object.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera_effects.h"
#include "platform/render/effects_pass.h"
#include "platform/render/mesh.h"
#include "platform/services/time.h"
#include "platform/vehicle/vehicle_camera.h"
#include "platform/vehicle/vehicle_controller.h"

namespace rr {
namespace {

float Clamp01(float v) {
  return std::clamp(v, 0.0f, 1.0f);
}

constexpr float kSurfaceCheck = 0.12f;  // seconds between looks at what a wheel runs on
constexpr float kMarkFrom = 0.25f;      // slides lighter than this leave no mark
const Color kSand{0.86f, 0.8f, 0.68f, 1};

// Dust is the ground's colour, paler: what the wheels throw up is dry and catches the sun.
Color DustOf(const SceneObject& ground) {
  const MeshDrawer* look = ground.Get<MeshDrawer>();
  Color c = kSand;
  if (look && look->mesh && !look->mesh->colors.empty()) c = look->mesh->colors.front();
  // Without mesh colours c is still kSand and the mix leaves it unchanged. Otherwise each channel
  // moves 45% of the way to sand: a red of 0.36 becomes 0.36 + 0.5 * 0.45 = 0.585.
  const float pale = 0.45f;
  return {c.r + (kSand.r - c.r) * pale, c.g + (kSand.g - c.g) * pale, c.b + (kSand.b - c.b) * pale,
          1};
}

}  // namespace

// The controller has to be on the truck already for its own sizes to count; without one the pipes
// are placed from a default TruckBuild.
TruckEffects& TruckEffects::AddTo(SceneObject& truck) {
  Scene& scene = truck.scene();
  auto& effects = truck.Add<TruckEffects>();
  const VehicleController* controller = truck.Get<VehicleController>();
  const TruckBuild build = controller ? controller->build : TruckBuild{};
  // Two pipes under the rear bumper, pointing back.
  const float low = build.chassisLift - build.chassisSize.y * 0.5f + 0.2f;
  for (int i = 0; i < 2; ++i) {
    SceneObject& pipe = scene.CreateObject(i == 0 ? "NitroFlameL" : "NitroFlameR", &truck);
    pipe.transform().SetLocalPosition(
        {(i == 0 ? -0.45f : 0.45f), low, -build.chassisSize.z * 0.5f - 0.15f});
    pipe.transform().SetLocalRotation(Quaternion::FromAxisAngle(180, Vector3::Up()));
    effects.flames[static_cast<std::size_t>(i)] = &pipe.Add<ExhaustFlame>();
  }
  effects.skidMarks = &scene.CreateObject("SkidMarks", &truck).Add<SkidMarks>();
  for (int i = 0; i < 2; ++i) {
    SceneObject& holder = scene.CreateObject(i == 0 ? "DustL" : "DustR", &truck);
    auto& dust = holder.Add<ParticleSystem>();
    dust.emitColor = {kSand.r, kSand.g, kSand.b, 0.5f};
    dust.endColor = {kSand.r, kSand.g, kSand.b, 0};
    dust.emitSize = 1.3f;
    dust.emitSpeed = 2.2f;
    dust.lifetime = 1.2f;
    dust.spreadDegrees = 55;
    dust.gravity = 0.08f;
    dust.burstCount = 0;
    effects.dust[static_cast<std::size_t>(i)] = &dust;
  }
  return effects;
}

float TruckEffects::SlideOf(const WheelState& wheel, float sidewaysSpeed, float speed, bool rear,
                            bool handbrake) {
  if (!wheel.grounded || std::fabs(speed) < 3) return 0;
  float slide =
      std::max(Clamp01((std::fabs(sidewaysSpeed) - 2.5f) / 5), Clamp01((0.7f - wheel.grip) / 0.5f));
  if (rear && handbrake && std::fabs(speed) > 5) slide = std::max(slide, 0.7f);
  return slide;
}

void TruckEffects::OnFrame() {
  if (!EffectsDrawn()) return;  // nobody would see them
  VehicleController* truck = truck_.get();
  if (!truck) truck_ = truck = sceneObject().Get<VehicleController>();
  if (!truck) return;
  // The time scale puts out the flames and the boost while the game is paused, even with nitro
  // still held.
  const bool burning = truck->canControl && truck->appliedInput().nitro && Time::Scale() > 0;
  Nitro(*truck, burning);
  Wheels(*truck, Time::FrameSeconds());
  DrivingCamera(*truck, burning, Time::FrameSeconds());
}

void TruckEffects::OnDeactivate() {
  for (auto& flame : flames)
    if (ExhaustFlame* f = flame.get()) f->burning = false;
  // A truck that goes while it burns leaves the view wide no longer.
  if (VehicleCamera* camera = VehicleCamera::Active())
    if (auto* effects = camera->sceneObject().Get<CameraEffects>())
      if (camera->target.get() == &sceneObject()) effects->boosting = false;
}

void TruckEffects::Nitro(const VehicleController&, bool burning) {
  for (auto& flame : flames)
    if (ExhaustFlame* f = flame.get()) f->burning = burning;
}

void TruckEffects::Wheels(const VehicleController& truck, float dt) {
  const std::vector<WheelState>& wheels = truck.wheels();
  const RigidBody* body = truck.body();
  if (!body || dt <= 0) return;
  const Vector3 velocity = body->velocity();
  const float sideways = Dot(velocity, transform().rotation() * Vector3{1, 0, 0});
  const float speed = velocity.Length();
  const bool handbrake = truck.canControl && truck.appliedInput().handbrake;
  SkidMarks* marks = skidMarks.get();
  for (std::size_t i = 0; i < wheels.size() && i < grounds_.size(); ++i) {
    const WheelState& wheel = wheels[i];
    WheelGround& ground = grounds_[i];
    const int index = static_cast<int>(i);
    if (!wheel.grounded) {
      // Unknown forces a new lookup at the next touchdown, whatever is left of checkIn, as the
      // wheel may come down on another surface.
      ground.surface = Surface::Unknown;
      if (marks) marks->Lift(index);
      continue;
    }
    if ((ground.checkIn -= dt) <= 0 || ground.surface == Surface::Unknown)
      Ground(truck, wheel, ground);
    // Wheels 2 and 3 are the rear ones. The loop stops at the four entries of grounds_, so index -
    // 2 stays within the two dust emitters.
    const bool rear = i >= 2;
    const float slide = SlideOf(wheel, sideways, truck.speed(), rear, handbrake);
    if (marks && ground.surface == Surface::Road && slide >= kMarkFrom)
      marks->Lay(index, wheel.contactPoint, wheel.contactNormal, truck.build.wheelWidth * 0.9f,
                 0.4f + 0.6f * slide);
    else if (marks)
      marks->Lift(index);
    if (rear && ground.surface == Surface::Ground) Dust(index - 2, wheel, ground, speed, dt);
  }
}

// What the wheel runs on: the road (tarmac, where marks are left), the open ground (dust), or
// anything else (ramps, decks, obstacles: neither).
void TruckEffects::Ground(const VehicleController& truck, const WheelState& wheel,
                          WheelGround& ground) {
  // Set before the lookup, so that a miss also waits out kSurfaceCheck as Other instead of casting
  // a ray again every frame.
  ground.checkIn = kSurfaceCheck;
  ground.surface = Surface::Other;
  PhysicsWorld* world = PhysicsWorld::Current();
  if (!world) return;
  const Vector3 down = wheel.contactNormal * -1.0f;
  RaycastHit hit;
  // The ray starts 0.4 off the surface along the contact normal and reaches 0.6 past the contact
  // point, so it works on slopes too.
  if (!world->Raycast(wheel.contactPoint - down * 0.4f, down, 1.0f, hit, truck.body()) ||
      !hit.gameObject)
    return;
  const std::string& name = hit.gameObject->name();
  // Surfaces are told apart by the object's exact name: a renamed road or ground would count as
  // Other and show neither marks nor dust.
  if (name == "Road") {
    ground.surface = Surface::Road;
  } else if (name == "Ground") {
    ground.surface = Surface::Ground;
    ground.dust = DustOf(*hit.gameObject);
  }
}

void TruckEffects::Dust(int side, const WheelState& wheel, WheelGround& ground, float speed,
                        float dt) {
  ParticleSystem* system = dust[static_cast<std::size_t>(side)].get();
  if (!system || speed < 4) return;
  // The rate climbs from 0 at speed 4 to kDustPerSecond at 20. At speed 12 and 60 frames a second
  // a frame owes 45 * 0.5 / 60 = 0.375, so the third reaches 1.125, emits one and carries 0.125
  // over. Without the carry, truncation would drop every such fraction.
  ground.dustOwed += kDustPerSecond * Clamp01((speed - 4) / 16) * dt;
  const int whole = static_cast<int>(ground.dustOwed);
  if (whole <= 0) return;
  ground.dustOwed -= static_cast<float>(whole);
  const Color& c = ground.dust;
  system->emitColor = {c.r, c.g, c.b, 0.5f};
  system->endColor = {c.r, c.g, c.b, 0};
  Transform& t = system->transform();
  t.SetPosition(wheel.contactPoint + Vector3::Up() * 0.3f);
  // Up and back from the wheel, the way the truck leaves it.
  const Vector3 back = transform().rotation() * Vector3{0, 1, -1.2f};
  const Vector3 dir = back * (1 / back.Length());
  // This turn carries world up onto dir, about 50 degrees on a level truck. When dir is nearly
  // vertical the axis shrinks towards zero and cannot be normalised, so the last rotation stays.
  const Vector3 axis = Cross(Vector3::Up(), dir);
  if (axis.Length() > 1e-4f) {
    const float degrees = std::acos(std::clamp(dir.y, -1.0f, 1.0f)) * 57.29578f;
    t.SetRotation(Quaternion::FromAxisAngle(degrees, axis * (1 / axis.Length())));
  }
  system->Emit(whole);
}

void TruckEffects::DrivingCamera(const VehicleController& truck, bool burning, float dt) {
  const RigidBody* body = truck.body();
  // Watched ahead of the camera checks, so impacts_ keeps following the motion while the camera is
  // on another truck.
  const float impact = body ? impacts_.Watch(body->velocity(), transform().position(),
                                             truck.groundedWheels() > 0, dt)
                            : 0.0f;
  VehicleCamera* camera = VehicleCamera::Active();
  if (!camera || camera->target.get() != &sceneObject()) return;
  CameraEffects* effects = camera->sceneObject().Get<CameraEffects>();
  if (!effects) return;
  effects->boosting = burning;
  effects->Kick(impact);
}

}  // namespace rr
