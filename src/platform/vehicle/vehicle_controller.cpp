#include "platform/vehicle/vehicle_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/internal/facility_state.h"
#include "platform/objects/object_lookup.h"
#include "platform/objects/readout.h"
#include "platform/objects/scene.h"
#include "platform/objects/scene_object.h"
#include "platform/physics/colliders.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/services/log.h"
#include "platform/services/time.h"
#include "platform/vehicle/driving_line.h"
#include "platform/vehicle/on_screen_controls.h"
#include "platform/vehicle/traffic.h"
#include "platform/vehicle/vehicle_math.h"

namespace rr {
namespace {

struct SettingsState {
  MobileControllerType controllerType = MobileControllerType::TouchScreen;
};

using vehicle::Normalized;
constexpr float kGravity = 9.81f;
constexpr const char* kWheelNames[4] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
// A wall takes this share of the speed it is hit with (the push it gives the body) off the
// speed along it: a glancing brush costs a little, a scrape round a bend costs steadily, and a
// square hit nearly stops the truck.
constexpr float kWallFriction = 0.55f;
constexpr float kSafePlaceInterval = 0.5f;
constexpr std::size_t kSafePlaces = 6;

float Clamp01(float v) {
  return std::clamp(v, 0.0f, 1.0f);
}

}  // namespace

MobileControllerType VehicleSettings::controllerType() {
  return internal::StateOf<SettingsState>().controllerType;
}
void VehicleSettings::SetControllerType(MobileControllerType type) {
  internal::StateOf<SettingsState>().controllerType = type;
}

VehicleController& VehicleController::Build(SceneObject& root, const TruckBuild& build,
                                            Driver driver) {
  auto& rb = root.Add<RigidBody>();
  rb.mass = build.mass;
  rb.linearDamping = 0;  // air drag is the controller's, growing with the square of speed
  rb.angularDamping = 0.1f;
  // The chassis slides along barriers and walls instead of gripping them and rolling over.
  rb.friction = 0.08f;
  // One box from the body's top down to a little above the wheels' centres, as wide as the
  // wheels' outer faces: its lower part is what meets a barrier, near the centre of mass, so a
  // knock from the side pushes the truck away rather than rolling it over.
  const float top = build.chassisLift + build.chassisSize.y / 2;
  const float bottom = build.chassisLift - build.chassisSize.y / 2 - 0.45f;
  SceneObject& chassis = root.scene().CreateObject("ChassisCollider", &root);
  chassis.transform().SetLocalPosition({0, (top + bottom) / 2, 0});
  chassis.Add<BoxShape>().SetSize(
      {std::max(build.chassisSize.x, 2 * build.halfTrack + build.wheelWidth), top - bottom,
       build.chassisSize.z});
  auto& controller = root.Add<VehicleController>();
  controller.build = build;
  controller.driver = driver;
  return controller;
}

RigidBody* VehicleController::body() const {
  RigidBody* rb = body_.get();
  if (!rb) {  // asked many times a step: looked up once
    rb = sceneObject().Get<RigidBody>();
    body_ = rb;
  }
  return rb;
}

const std::vector<WheelState>& VehicleController::wheels() const {
  static const std::vector<WheelState> none;
  const RigidBody* rb = body();
  return rb && PhysicsWorld::Current() ? PhysicsWorld::Current()->VehicleWheels(*rb) : none;
}

namespace {
int Grounded(const std::vector<WheelState>& wheels) {
  int n = 0;
  for (const WheelState& w : wheels) n += w.grounded ? 1 : 0;
  return n;
}
}  // namespace

int VehicleController::groundedWheels() const {
  return Grounded(wheels());
}

bool VehicleController::upsideDown() const {
  return Dot(transform().rotation() * Vector3::Up(), Vector3::Up()) < 0.3f;
}

float VehicleController::MaxSteerAngle() const {
  const float t = Clamp01(std::fabs(speed_) / std::max(build.topSpeed * 0.85f, 1.0f));
  const float byTaper = build.steerAtRest + (build.steerAtTopSpeed - build.steerAtRest) * t;
  // Full lock turns the truck as tightly as its tyres hold at this speed and no tighter, so
  // the yaw follows the wheel instead of the tyres letting go and catching again.
  const float v2 = std::max(speed_ * speed_, 1.0f);
  const float byGrip = std::atan(build.wheelBase() * build.cornerLimit() / v2);
  return std::min(byTaper, byGrip);
}

VehicleSetup VehicleController::MakeSetup() const {
  VehicleSetup s;
  const float y = build.mountHeight;
  s.wheels = {{{-build.halfTrack, y, build.frontAxle}, true},
              {{build.halfTrack, y, build.frontAxle}, true},
              {{-build.halfTrack, y, build.rearAxle}, false},
              {{build.halfTrack, y, build.rearAxle}, false}};
  s.wheelRadius = build.wheelRadius;
  s.suspensionRestLength = build.suspensionRestLength;
  s.maxSuspensionTravel = build.suspensionTravel;
  s.suspensionStiffness = build.suspensionStiffness;
  s.dampingRelaxation = build.dampingRelaxation;
  s.dampingCompression = build.dampingCompression;
  s.frictionSlip = build.grip;
  s.rollInfluence = build.rollInfluence;
  return s;
}

void VehicleController::OnCreate() {
  FindWheelObjects();
}

void VehicleController::FindWheelObjects() {
  for (std::size_t i = 0; i < wheelObjects.size(); ++i)
    if (!wheelObjects[i])
      if (SceneObject* wheel = sceneObject().Find(kWheelNames[i])) wheelObjects[i] = wheel;
}

void VehicleController::OnActivate() {
  Traffic::Join(*this);
}

void VehicleController::OnDeactivate() {
  Traffic::Leave(*this);
}

void VehicleController::OnFirstFrame() {
  FindWheelObjects();  // a template may add them after the controller
  SettleOnGround();
}

// The truck starts with its wheels on the ground below it rather than dropping or popping up.
void VehicleController::SettleOnGround() {
  RigidBody* rb = body();
  if (!rb || !PhysicsWorld::Current() ||
      Dot(transform().rotation() * Vector3::Up(), Vector3::Up()) < 0.9f)
    return;
  const Vector3 at = transform().position();
  RaycastHit hit;
  if (!PhysicsWorld::Current()->Raycast(at + Vector3{0, 2, 0}, {0, -1, 0}, 6, hit, rb)) return;
  const float sag =
      std::min(kGravity / (4 * std::max(build.suspensionStiffness, 1.0f)), build.suspensionTravel);
  const float rideHeight = build.wheelRadius + build.suspensionRestLength - sag - build.mountHeight;
  transform().SetPosition({at.x, hit.point.y + rideHeight + 0.02f, at.z});
}

void VehicleController::EnsureVehicle(RigidBody& rb) {
  PhysicsWorld& world = *PhysicsWorld::Current();
  if (!world.HasVehicle(rb)) world.AttachVehicle(rb, MakeSetup());
}

DriveInput VehicleController::ReadInput() {
  if (driver == Driver::Opponent) return driverInput_;
  if (OnScreenControls* controls = OnScreenControls::Active()) return controls->input();
  return OnScreenControls::KeyInput();
}

void VehicleController::OnPhysicsStep() {
  RigidBody* rb = body();
  if (!rb || !rb->IsLive() || !PhysicsWorld::Current()) return;
  EnsureVehicle(*rb);
  const float dt = Time::StepSeconds();
  speed_ = Dot(rb->velocity(), transform().forward());
  applied_ = canControl ? ReadInput() : DriveInput{};
  // The wheels as the last step left them: what this step's driving works from.
  const std::vector<WheelState>& wheelState = wheels();
  const int grounded = Grounded(wheelState);
  Drive(*rb, applied_, dt, grounded);
  ScrapeWalls(*rb, dt);
  Assist(*rb, dt, wheelState, grounded);
  WatchForReset(dt, rb);
  RememberSafePlace();
}

void VehicleController::Drive(RigidBody& rb, const DriveInput& in, float dt, int grounded) {
  const float v = speed_;
  PedalState pedals;
  pedals.throttle = in.throttle;
  pedals.brake = in.brake;
  pedals.handbrake = in.handbrake;
  pedals.nitro = in.nitro;
  pedals.speed = v;
  pedals.gear = gear_;
  pedals.control = canControl;
  const PedalForces forces = Pedals(pedals, build);
  gear_ = forces.gear;
  wheelControls_.engineForce.assign(4, 0);
  wheelControls_.brakeImpulse.assign(4, 0);
  for (std::size_t i = 0; i < 4; ++i) {
    const bool front = i < 2;
    wheelControls_.engineForce[i] = (front ? forces.frontEngine : forces.rearEngine) / 2;
    wheelControls_.brakeImpulse[i] = (front ? forces.frontBrake : forces.rearBrake) / 2 * dt;
  }

  // Steering narrows with speed and turns at a wheel's pace, back to centre a little faster.
  const float target = std::clamp(in.steer, -1.0f, 1.0f) * MaxSteerAngle();
  const float rate = std::fabs(target) < std::fabs(steering_) ? 4.0f : 2.5f;
  steering_ = MoveTowards(steering_, target, rate * dt);
  wheelControls_.steering = steering_;
  PhysicsWorld::Current()->SetVehicleControls(rb, wheelControls_);

  // Air drag, rolling resistance and, on the ground, a little downforce that keeps the tyres
  // pressed on at speed.
  const Vector3 velocity = rb.velocity();
  Vector3 force = velocity * (-build.airDrag * velocity.Length());
  if (grounded > 0) {
    const float rolling =
        build.rollingResistance * rb.mass * kGravity * Clamp01(std::fabs(v) / 0.5f);
    force += transform().forward() * (v > 0 ? -rolling : rolling);
  }
  if (grounded >= 2) {
    const Vector3 up = transform().rotation() * Vector3::Up();
    force += up * (-build.downforce * std::fabs(v) * rb.mass);
  }
  rb.AddForce(force);
}

// Walls cost speed: the push a wall gives the body over the last step, taken off the speed
// along the wall at the body's centre (no turning from it, so a scrape does not roll the truck).
void VehicleController::ScrapeWalls(RigidBody& rb, float dt) {
  WallScrape scrape;
  PhysicsWorld::Current()->BodyContacts(rb, contacts_);
  float push = 0, heaviest = -1;
  Vector3 normal;
  for (const BodyContact& c : contacts_) {
    if (!c.otherStatic || std::fabs(c.normal.y) > 0.6f) continue;  // ground, a body, a roof
    push += c.impulse;
    normal += Vector3{c.normal.x, 0, c.normal.z} * c.impulse;
    if (c.impulse > heaviest) {
      heaviest = c.impulse;
      scrape.point = c.point;
    }
  }
  if (heaviest >= 0) {
    scrape.touching = true;
    scrape.normal = normal.Length() > 1e-6f ? Normalized(normal) : Vector3{};
    const Vector3 velocity = rb.velocity();
    Vector3 along{velocity.x, 0, velocity.z};
    along = along - scrape.normal * Dot(along, scrape.normal);
    const float sliding = along.Length();
    const float mass = std::max(rb.mass, 1.0f);
    if (sliding > 0.05f) {
      const float lost = std::min(kWallFriction * push / mass, sliding);
      rb.AddForce(along * (-lost / sliding * mass / dt));
      scrape.speedLost = lost;
    }
    // Pressed on with the truck's weight or more while sliding at 10 m/s or more, or a hit
    // that takes 5 m/s off the speed into the wall in one step: full strength.
    const float pressed = Clamp01(push / dt / (mass * kGravity));
    const float hit = Clamp01(push / mass / 5);
    scrape.strength = std::max(pressed * Clamp01(sliding / 10), hit);
  }
  scrape_ = scrape;
}

// Driving help: on the ground, a truck does not spin faster about its vertical axis than its
// steering asks for (a wheel that loses the ground would otherwise slew it round); in the air
// it levels out, so that a jump lands on the wheels.
void VehicleController::Assist(RigidBody& rb, float dt, const std::vector<WheelState>& wheelState,
                               int grounded) {
  const Quaternion rotation = transform().rotation();
  const Vector3 up = rotation * Vector3::Up();
  const Vector3 spin = rb.angularVelocity();
  const Vector3 size = build.chassisSize;
  const float inertia = rb.mass * (size.x * size.x + size.z * size.z) / 12;
  airborne_ = grounded == 0 ? airborne_ + dt : 0;

  if (grounded >= 3 && std::fabs(speed_) > 3) {
    const float wanted = speed_ * std::tan(steering_) / std::max(build.wheelBase(), 0.5f);
    const float excess = Dot(spin, up) - wanted;
    const float allowed = 0.6f;
    if (std::fabs(excess) > allowed) {
      const float over = excess - std::copysign(allowed, excess);
      rb.AddTorque(up * (-over * inertia * 6));
    }
  }
  if (grounded >= 2) KeepUpright(rb, wheelState);
  if (grounded < 4) {
    // A side lifted (a ramp under one side's wheels, a kerb, a wheel off an edge) or all of
    // them: the roll is damped at once, and in the air the truck rolls back level, so it comes
    // down on its wheels rather than on its side.
    const Vector3 forward = rotation * Vector3::Forward();
    const float rollInertia = rb.mass * (size.x * size.x + size.y * size.y) / 12;
    float roll = -Dot(spin, forward) * build.rollDamping;
    if (grounded == 0) roll += Dot(Cross(up, Vector3::Up()), forward) * build.airLevelling;
    rb.AddTorque(forward * (roll * rollInertia));
  }
  if (airborne_ > 0.15f && std::fabs(rb.velocity().y) > 0.5f) {
    const Vector3 tilt = Cross(up, Vector3::Up());  // axis that turns the truck upright
    const Vector3 tumble = spin - Vector3::Up() * Dot(spin, Vector3::Up());
    rb.AddTorque(tilt * (inertia * 4) - tumble * (inertia * 1.5f));
  }
}

// Roll resistance of an arcade truck: with wheels on the ground it leans in turns and over kerbs
// but is held towards the ground's own tilt, so a kerb or a barrier does not tip it over.
void VehicleController::KeepUpright(RigidBody& rb, const std::vector<WheelState>& wheelState) {
  Vector3 ground;
  for (const WheelState& w : wheelState)
    if (w.grounded) ground += w.contactNormal;
  if (ground.Length() < 0.5f) return;
  ground = Normalized(ground);
  const Quaternion rotation = transform().rotation();
  const Vector3 up = rotation * Vector3::Up(), forward = rotation * Vector3::Forward();
  const float lean = Dot(Cross(up, ground), forward);  // sine of the roll off the ground's tilt
  const float rollRate = Dot(rb.angularVelocity(), forward);
  const Vector3 size = build.chassisSize;
  const float rollInertia = rb.mass * (size.x * size.x + size.y * size.y) / 12;
  rb.AddTorque(forward * (rollInertia * (build.uprightStiffness * lean - 5 * rollRate)));
}

void VehicleController::WatchForReset(float dt, const RigidBody* rb) {
  const float moving = rb ? rb->velocity().Length() : 0;
  const Vector3 up = transform().rotation() * Vector3::Up();
  // On its roof, or on its side (or hanging at a steep lean) and hardly moving.
  const bool flipped = (up.y < 0.3f && moving < 3) || (up.y < 0.6f && moving < 1);
  const bool stuck =
      canControl && (applied_.throttle > 0.1f || applied_.brake > 0.1f) && moving < 0.6f;
  // Far below the track: it fell off, and waiting will not bring it back.
  bool fallen = false, offTrack = false;
  const Vector3 at = transform().position();
  DrivingLine* line = LineForReset();
  // Where it is on the road, every other step (what opponents plan by, as often as they plan).
  const bool findOnRoad = (roadSteps_++ & 1) == 0;
  if (findOnRoad) onRoad_.place.known = false;
  if (line && line->Valid()) {
    const DrivingLine::Place place = line->Locate(at, lineHint_);
    lineHint_ = place.segment;
    if (findOnRoad) FindOnRoad(*line, place, rb);
    fallen = place.point.y - at.y > 12;
    offTrack = line->keepWithin > 0 && place.offset > line->keepWithin;
  } else if (!safePlaces_.empty()) {
    fallen = safePlaces_.back().position.y - at.y > 25;
  }
  sinceAutoReset_ += dt;
  if (flipped || stuck || offTrack) {
    resetTimer += dt;
  } else if (fallen) {
    resetTimer += dt * 4;  // under a second
  } else {
    resetTimer = 0;
  }
  if (resetTimer >= kAutoResetSeconds) AutoReset();
}

void VehicleController::FindOnRoad(const DrivingLine& line, const DrivingLine::Place& place,
                                   const RigidBody* rb) {
  onRoad_.place = line.OnRoad(place, transform().position());
  if (!onRoad_.place.known) return;
  const Vector3 along = place.direction;
  const Vector3 forward = transform().forward();
  const float lengthwise = std::fabs(Dot(forward, along));
  const float crosswise = std::sqrt(std::max(0.0f, 1 - lengthwise * lengthwise));
  const float halfLength = build.chassisSize.z / 2;
  const float halfWidth = build.halfTrack + build.wheelWidth / 2;
  onRoad_.halfAcross = crosswise * halfLength + lengthwise * halfWidth;
  onRoad_.halfAlong = lengthwise * halfLength + crosswise * halfWidth;
  const Vector3 velocity = rb ? rb->velocity() : Vector3{};
  onRoad_.speed = Dot(velocity, along);
  const float flat = std::sqrt(along.x * along.x + along.z * along.z);
  onRoad_.drift = flat > 1e-6f ? (velocity.x * along.z - velocity.z * along.x) / flat : 0;
}

DrivingLine* VehicleController::LineForReset() {
  if (DrivingLine* own = resetLine.get()) return own;
  if (driver != Driver::Player) return nullptr;
  DrivingLine* line = playerLine_.get();
  if (line && !line->IsLive()) line = nullptr;  // a level that was switched off
  if (!line && (lineSearchClock_ -= Time::StepSeconds()) <= 0) {
    lineSearchClock_ = 1;  // searching the scene is not free: once a second at most
    for (DrivingLine* candidate : FindAll<DrivingLine>())
      if (candidate->forPlayer && candidate->Valid()) line = candidate;
    playerLine_ = line;
  }
  return line;
}

float VehicleController::ResetFade() const {
  const float before = Clamp01((resetTimer - (kAutoResetSeconds - kFadeBefore)) / kFadeBefore);
  const float after = Clamp01(1 - sinceAutoReset_ / kFadeAfter);
  return std::max(before, after);
}

void VehicleController::AutoReset() {
  sinceAutoReset_ = 0;
  const Vector3 at = transform().position();
  DrivingLine* line = LineForReset();
  RigidBody* rb = body();
  if (line && line->Valid() && PhysicsWorld::Current()) {
    // The nearest point of the line, or a little way back where there is no ground under it
    // (a gap after a jump).
    const DrivingLine::Place place = line->Locate(at, lineHint_);
    for (int attempt = 0; attempt < 8; ++attempt) {
      const float d = std::max(place.distance - 6.0f * static_cast<float>(attempt), 0.0f);
      const Vector3 p = line->PointAt(d);
      RaycastHit hit;
      if (PhysicsWorld::Current()->Raycast(p + Vector3{0, 4, 0}, {0, -1, 0}, 12, hit, rb) &&
          hit.normal.y > 0.6f) {
        PlaceAt(hit.point, vehicle::HeadingOf(line->DirectionAt(d)));
        return;
      }
      if (d == 0) break;
    }
  }
  if (safePlaces_.size() >= 2) {
    const SafePlace place = safePlaces_.front();
    safePlaces_.clear();
    const float sag = std::min(kGravity / (4 * std::max(build.suspensionStiffness, 1.0f)),
                               build.suspensionTravel);
    const float rideHeight =
        build.wheelRadius + build.suspensionRestLength - sag - build.mountHeight;
    PlaceAt(place.position - Vector3{0, rideHeight, 0}, place.heading);
    return;
  }
  PlaceAt(at + Vector3{0, 1, 0}, transform().rotation().Heading());
}

void VehicleController::PlaceAt(const Vector3& ground, float headingDegrees) {
  ++placements_;
  const float sag =
      std::min(kGravity / (4 * std::max(build.suspensionStiffness, 1.0f)), build.suspensionTravel);
  const float rideHeight = build.wheelRadius + build.suspensionRestLength - sag - build.mountHeight;
  transform().SetRotation(vehicle::HeadingRotation(headingDegrees));
  transform().SetPosition(ground + Vector3{0, rideHeight + 0.3f, 0});
  if (RigidBody* rb = body()) {
    rb->SetVelocity({});
    rb->SetAngularVelocity({});
  }
  steering_ = 0;
  resetTimer = 0;
}

void VehicleController::ResetCarImediate() {
  Log("outt");
  Log("out");
  Log("in");
  ++placements_;
  Transform& t = transform();
  t.SetRotation(vehicle::HeadingRotation(t.rotation().Heading()));
  t.SetPosition(t.position() + Vector3{0, 3, 0});
  // The velocity is kept; the spin is not, or a truck that was rolling over would come down
  // rolling still.
  if (RigidBody* rb = body()) rb->SetAngularVelocity({});
  resetTimer = 0;
}

void VehicleController::AddVelocityToTruck() {}

void VehicleController::RememberSafePlace() {
  safeClock_ += Time::StepSeconds();
  if (safeClock_ < kSafePlaceInterval) return;
  safeClock_ = 0;
  if (groundedWheels() < 4 || Dot(transform().rotation() * Vector3::Up(), Vector3::Up()) < 0.85f)
    return;
  safePlaces_.push_back({transform().position(), transform().rotation().Heading()});
  if (safePlaces_.size() > kSafePlaces) safePlaces_.erase(safePlaces_.begin());
}

void VehicleController::OnAfterFrame() {
  const std::vector<WheelState>& state = wheels();
  if (state.empty()) return;
  const Quaternion chassis = transform().rotation();
  const Quaternion toLocal = vehicle::Inverse(chassis);
  const Vector3 origin = transform().position();
  for (std::size_t i = 0; i < wheelObjects.size() && i < state.size(); ++i) {
    SceneObject* wheel = wheelObjects[i].get();
    if (!wheel) continue;
    const WheelState& w = state[i];
    const Quaternion roll = vehicle::AboutX(w.spin * vehicle::kRadToDeg);
    // Rear wheels never steer: no turn to work out for them.
    const Quaternion turn =
        w.steering == 0 ? roll : vehicle::AboutY(w.steering * vehicle::kRadToDeg) * roll;
    Transform& t = wheel->transform();
    if (wheel->parent() == &sceneObject()) {  // the usual case: straight in the truck's space
      t.SetLocalPosition(toLocal * (w.position - origin));
      t.SetLocalRotation(turn);
    } else {
      t.SetPosition(w.position);
      t.SetRotation(chassis * turn);
    }
  }
}

void VehicleController::Inspect(Readout& out) const {
  out.Set("control", canControl);
  out.Set("position", transform().position());
  out.Set("heading", static_cast<double>(transform().rotation().Heading()));
  out.Set("speed", static_cast<double>(speed_));
  out.Set("groundedWheels", static_cast<double>(groundedWheels()));
  out.Set("scrape", static_cast<double>(scrape_.strength));
  // 1 upright, 0 on its side, -1 on its roof.
  out.Set("upright",
          static_cast<double>(Dot(transform().rotation() * Vector3::Up(), Vector3::Up())));
}

}  // namespace rr
