#pragma once
// The physics world: rigid bodies, colliders and trigger volumes, stepped once per engine fixed
// step (0.02 s of game time, one simulation substep each), so a scene fed the same inputs
// moves the same way on every run and stands still while the time scale is 0.
//
// One step, in this order: the world catches up with the scene (bodies and colliders that
// became live, colliders that changed, transforms the game moved), the simulation advances,
// dynamic bodies write their pose back to their transforms, then trigger volumes raise
// OnTriggerContact for the bodies that started overlapping them.
//
// The engine owns one world (Engine::physics()); the components in rigidbody.h and colliders.h
// join it while they are live.
#include <functional>
#include <memory>
#include <vector>

#include "platform/objects/math.h"
#include "platform/services/work_beside.h"

namespace rr {

class Collider;
class SceneObject;
class RigidBody;

struct RaycastHit {
  Vector3 point;
  Vector3 normal;                     // unit length, facing the ray
  float distance = 0;                 // from the ray origin to the point
  SceneObject* gameObject = nullptr;  // the object the hit collider sits on
  RigidBody* rigidbody = nullptr;     // the body that collider moves with; null for static ones
};

// A raycast vehicle riding on a dynamic RigidBody: each wheel is a ray cast down from its
// suspension mount every step, pushing the body up with a spring and damper and passing
// engine, brake and grip impulses to it at the contact. Suspension, damping and grip scale with
// the body's mass, so one tuning suits light and heavy trucks.
struct VehicleSetup {
  struct Wheel {
    Vector3 connection;  // suspension mount in the body's local space (x right, y up, z forward)
    bool front = false;  // steered
  };
  std::vector<Wheel> wheels;
  float wheelRadius = 0.5f;
  float suspensionRestLength = 0.6f;   // metres from mount to wheel centre at rest
  float maxSuspensionTravel = 0.4f;    // metres either side of rest
  float suspensionStiffness = 20;      // per kilogram of body
  float dampingRelaxation = 2.3f;      // per kilogram, while extending
  float dampingCompression = 4.4f;     // per kilogram, while compressing
  float frictionSlip = 1.5f;           // grip: the sideways impulse a wheel holds per unit load
  float rollInfluence = 0.1f;          // how far grip forces tip the body (0: at its centre)
  float maxSuspensionForcePerKg = 60;  // newtons per kilogram of body, per wheel
};

// What the wheels do during the next steps, until changed.
struct VehicleControls {
  float steering = 0;               // radians, applied to the front wheels; + turns right
  std::vector<float> engineForce;   // newtons per wheel (missing entries: 0)
  std::vector<float> brakeImpulse;  // newton-seconds per wheel and step
};

// A wheel as the last step left it.
struct WheelState {
  Vector3 position;      // centre, world space
  Vector3 contactPoint;  // where the ray met the ground (valid while grounded)
  Vector3 contactNormal;
  float spin = 0;      // radians rolled since the vehicle was built
  float steering = 0;  // radians
  float suspensionLength = 0;
  float grip = 1;  // 1 holding, towards 0 sliding
  bool grounded = false;
};

// Where a body touched something solid at the end of the last step (one entry per contact
// point).
struct BodyContact {
  Vector3 point;             // on the body's surface, world space
  Vector3 normal;            // unit, pointing from the other thing towards the body
  float impulse = 0;         // newton-seconds the solver pushed with in that step
  bool otherStatic = false;  // scenery (or a kinematic body), not another moving body
};

class PhysicsWorld {
 public:
  // The running engine's world; nullptr without an engine.
  static PhysicsWorld* Current();

  static constexpr Vector3 kGravity{0, -9.81f, 0};
  // Rays are cut at this length, so an "infinite" ray still has a usable end point.
  static constexpr float kMaxRayDistance = 10000;

  PhysicsWorld();
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // Advances the world by one fixed step of dt seconds (the engine calls this).
  void Step(float dt);

  // The closest collider along the ray within maxDistance, skipping trigger volumes and, when
  // given, the colliders of `ignore` (a vehicle casting from inside its own body). The
  // direction need not be unit length; a zero direction or a distance <= 0 hits nothing.
  // Rays see the world as the last step left it, plus the bodies and colliders that joined or
  // left since; transforms moved since then are picked up by the next step.
  bool Raycast(Vector3 from, Vector3 direction, float maxDistance, RaycastHit& hit,
               const RigidBody* ignore = nullptr);

  // Vehicles. A vehicle lives with its body's entry in this world: it is built on the next
  // step, rebuilt when the body is, and gone when the body leaves (attach it again then).
  // Attaching to a body that already has one replaces its setup.
  void AttachVehicle(RigidBody& chassis, const VehicleSetup& setup);
  bool HasVehicle(const RigidBody& chassis) const;
  void SetVehicleControls(RigidBody& chassis, const VehicleControls& controls);
  // Empty until the vehicle has stepped once.
  const std::vector<WheelState>& VehicleWheels(const RigidBody& chassis) const;
  // The body's touching contacts as the last step left them, appended to `out` (cleared first).
  void BodyContacts(const RigidBody& body, std::vector<BodyContact>& out) const;
  // How wheels' rays walk the static batch's search tree: by the ray's bounds, through each
  // vehicle's cache of the tree's leaves around its wheels (the default), or by the general ray
  // walk, which finds the same hits with more work (kept for comparison).
  enum class WheelRayWalk { kBounds, kGeneral };
  static void SetWheelRayWalk(WheelRayWalk walk);

  // The static scenery a scene being loaded will bring, preloaded on any thread: its
  // triangle meshes (vertices in their objects' space, three indices per triangle) in the order
  // their colliders will join, each with its object's world pose. A world whose static batch
  // turns out to hold exactly these triangles takes the search tree and edge data made here
  // instead of making them in the step that needs them (waiting for them if they are still
  // being made); anything else is made as before. `listed` (may be empty) is called once such a
  // world would find them, before they are made. The last few are kept for the run.
  struct StaticMesh {
    const std::vector<Vector3>* vertices;
    const std::vector<int>* indices;
    Vector3 position;
    Quaternion rotation;
  };
  static void PrepareStaticBatch(const std::vector<StaticMesh>& meshes,
                                 const std::function<void()>& listed = {});
  // The same in two steps (the search tree, then the edge data), for slices between frames;
  // the meshes are taken from `meshes` in the first step, and the batch is listed once the
  // second is done.
  static WorkSteps PrepareStaticBatchInSteps(std::function<std::vector<StaticMesh>()> meshes);
  // How many static batches of the process were taken from what PrepareStaticBatch made.
  static long PreparedBatchesTaken();

 private:
  friend class RigidBody;
  friend class Collider;
  struct Impl;
  struct BodyEntry;
  struct ColliderEntry;
  struct VehicleEntry;

  // Components join while live; their Bullet objects are built on the next step or query, so
  // the fields set right after Add are the ones used.
  void AddBody(RigidBody& body);
  void RemoveBody(RigidBody& body);
  void AddCollider(Collider& collider);
  void RemoveCollider(Collider& collider);

  Vector3 LinearVelocity(const RigidBody& body) const;
  Vector3 AngularVelocity(const RigidBody& body) const;
  void SetVelocities(RigidBody& body, const Vector3* linear, const Vector3* angular);
  void ApplyImpulse(RigidBody& body, const Vector3& impulse);

  std::unique_ptr<Impl> impl_;
};

}  // namespace rr
