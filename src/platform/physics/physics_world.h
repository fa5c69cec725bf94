#pragma once
// The physics world: rigid bodies, colliders and trigger volumes, stepped once per engine fixed
// step (0.02 s of game time, one simulation substep each), so a scene fed the same inputs
// moves the same way on every run and stands still while the time scale is 0.
//
// One step, in this order: the world catches up with the scene (bodies and colliders that
// became live, colliders that changed, transforms the game moved), the simulation advances,
// dynamic bodies write their pose back to their transforms, then trigger volumes raise
// OnTriggerEnter for the bodies that started overlapping them.
//
// The engine owns one world (Engine::physics()); the components in rigidbody.h and colliders.h
// join it while they are live.
#include <memory>

#include "platform/math.h"

namespace rr {

class Collider;
class GameObject;
class Rigidbody;

struct RaycastHit {
  Vector3 point;
  Vector3 normal;                    // unit length, facing the ray
  float distance = 0;                // from the ray origin to the point
  GameObject* gameObject = nullptr;  // the object the hit collider sits on
  Rigidbody* rigidbody = nullptr;    // the body that collider moves with; null for static ones
};

class PhysicsWorld {
 public:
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
               const Rigidbody* ignore = nullptr);

 private:
  friend class Rigidbody;
  friend class Collider;
  struct Impl;
  struct BodyEntry;
  struct ColliderEntry;

  // Components join while live; their Bullet objects are built on the next step or query, so
  // the fields set right after AddComponent are the ones used.
  void AddBody(Rigidbody& body);
  void RemoveBody(Rigidbody& body);
  void AddCollider(Collider& collider);
  void RemoveCollider(Collider& collider);

  Vector3 LinearVelocity(const Rigidbody& body) const;
  Vector3 AngularVelocity(const Rigidbody& body) const;
  void SetVelocities(Rigidbody& body, const Vector3* linear, const Vector3* angular);
  void ApplyImpulse(Rigidbody& body, const Vector3& impulse);

  std::unique_ptr<Impl> impl_;
};

}  // namespace rr
