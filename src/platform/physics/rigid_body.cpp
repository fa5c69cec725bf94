/*
 * Splits changes to a body by timing: forces, torques and move targets collect in fields for the
 * next step, while velocities and impulses reach the world at once if entry_ is set, and otherwise
 * alter the stored starting velocity.
 */
#include "platform/physics/rigid_body.h"

#include "platform/objects/readout.h"
#include "platform/objects/scene_object.h"

namespace rr {

void RigidBody::OnActivate() {
  if (PhysicsWorld* world = PhysicsWorld::Current()) world->AddBody(*this);
}

void RigidBody::OnDeactivate() {
  if (world_) world_->RemoveBody(*this);
}

Vector3 RigidBody::velocity() const {
  return entry_ ? world_->LinearVelocity(*this) : velocity_;
}

Vector3 RigidBody::angularVelocity() const {
  return entry_ ? world_->AngularVelocity(*this) : angularVelocity_;
}

void RigidBody::SetVelocity(const Vector3& velocity) {
  velocity_ = velocity;
  if (entry_) world_->SetVelocities(*this, &velocity, nullptr);
}

void RigidBody::SetAngularVelocity(const Vector3& velocity) {
  angularVelocity_ = velocity;
  if (entry_) world_->SetVelocities(*this, nullptr, &velocity);
}

void RigidBody::AddForce(const Vector3& force) {
  force_ += force;
}

// The lever arm runs from the object's origin: 10 N along +z, 2 m out along +x, adds (0, -20, 0)
// to the torque.
void RigidBody::AddForceAt(const Vector3& force, const Vector3& point) {
  force_ += force;
  torque_ += Cross(point - transform().position(), force);
}

void RigidBody::AddTorque(const Vector3& torque) {
  torque_ += torque;
}

void RigidBody::AddImpulse(const Vector3& impulse) {
  if (followsTransform) return;
  if (entry_) {
    world_->ApplyImpulse(*this, impulse);
  } else {
    // The kMinMass floor prevents division by zero; 10 N s on 2 kg adds 5 m/s.
    velocity_ += impulse * (1.0f / (mass > kMinMass ? mass : kMinMass));
  }
}

// Targets don't add up as forces do: a later call replaces the earlier one.
void RigidBody::MoveTo(const Vector3& position) {
  pendingMove_ = position;
}

void RigidBody::Inspect(Readout& out) const {
  out.Set("position", transform().position());
  out.Set("velocity", velocity());
}

}  // namespace rr
