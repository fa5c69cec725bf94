#pragma once
// A simulated body. It is made from the colliders on its object and on its children (down to
// a child with a RigidBody of its own), with its origin at the object's origin, and joins the
// physics world while the component is live.
//
// Dynamic bodies are moved by the simulation and write their pose to the transform after each
// step; moving such an object through its Transform teleports the body (velocity is kept).
// Kinematic bodies follow their transform (or MoveTo) and push dynamic bodies aside.
#include <optional>

#include "platform/objects/component.h"
#include "platform/objects/math.h"
#include "platform/physics/physics_world.h"

namespace rr {

class RigidBody : public Component {
 public:
  static constexpr float kMinMass = 0.001f;

  float mass = 1;                // kilograms; at least kMinMass for a dynamic body
  float linearDamping = 0;       // free-flight speed decays as exp(-linearDamping * seconds)
  float angularDamping = 0.05f;  // the same for spin
  bool followsTransform = false;
  bool affectedByGravity = true;
  // Of its surfaces against other bodies and static colliders (the two are multiplied).
  float friction = 0.5f;

  // Metres per second, world axes. Set before the body has joined the world, the velocity is
  // the one it starts with; a body that leaves the world and comes back starts at rest.
  Vector3 velocity() const;
  void SetVelocity(const Vector3& velocity);
  // Radians per second about world axes.
  Vector3 angularVelocity() const;
  void SetAngularVelocity(const Vector3& velocity);

  // Newtons, acting during the next step (call it every OnPhysicsStep for a steady push).
  void AddForce(const Vector3& force);
  // A force at a world point, which also turns the body about its origin.
  void AddForceAt(const Vector3& force, const Vector3& point);
  // Newton-metres about world axes through the body's origin, during the next step.
  void AddTorque(const Vector3& torque);
  // Newton-seconds, changing the velocity at once.
  void AddImpulse(const Vector3& impulse);
  // Moves the body to `position` during the next step; the transform follows after it. For a
  // kinematic body that is a move with the matching velocity, for a dynamic one a teleport.
  void MoveTo(const Vector3& position);

  void OnActivate() override;
  void OnDeactivate() override;
  void Inspect(Readout& out) const override;

 private:
  friend class PhysicsWorld;
  PhysicsWorld* world_ = nullptr;
  PhysicsWorld::BodyEntry* entry_ = nullptr;
  // Waiting for the next step.
  Vector3 force_, torque_;
  std::optional<Vector3> pendingMove_;
  // Used until the body is built.
  Vector3 velocity_, angularVelocity_;
};

}  // namespace rr
