/*
 * Joins a body to the engine's physics world while enabled and routes its motion requests. The
 * setters keep velocities locally and also forward them once entry_ is set, when the getters
 * switch to the world's values. Forces and torques add up in fields.
 */
#include "platform/physics/rigidbody.h"

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/readout.h"

namespace rr {

void Rigidbody::OnEnable() {
  if (Engine::Exists()) Engine::Current().physics().AddBody(*this);
}

void Rigidbody::OnDisable() {
  // Leaves through the stored world_, so this needs no running engine and does nothing while
  // world_ is null.
  if (world_) world_->RemoveBody(*this);
}

Vector3 Rigidbody::velocity() const {
  return entry_ ? world_->LinearVelocity(*this) : velocity_;
}

Vector3 Rigidbody::angularVelocity() const {
  return entry_ ? world_->AngularVelocity(*this) : angularVelocity_;
}

void Rigidbody::SetVelocity(const Vector3& velocity) {
  velocity_ = velocity;
  if (entry_) world_->SetVelocities(*this, &velocity, nullptr);
}

void Rigidbody::SetAngularVelocity(const Vector3& velocity) {
  angularVelocity_ = velocity;
  if (entry_) world_->SetVelocities(*this, nullptr, &velocity);
}

void Rigidbody::AddForce(const Vector3& force) {
  force_ += force;
}

void Rigidbody::AddForceAtPosition(const Vector3& force, const Vector3& point) {
  force_ += force;
  torque_ += Cross(point - transform().position(), force);
}

void Rigidbody::AddTorque(const Vector3& torque) {
  torque_ += torque;
}

void Rigidbody::AddImpulse(const Vector3& impulse) {
  if (isKinematic) return;
  if (entry_) {
    world_->ApplyImpulse(*this, impulse);
  } else {
    // With no entry yet, the impulse goes into the stored velocity: 10 newton-seconds on 2 kg adds
    // 5 m/s.
    velocity_ += impulse * (1.0f / (mass > kMinMass ? mass : kMinMass));
  }
}

void Rigidbody::MovePosition(const Vector3& position) {
  // Unlike forces, moves don't add up: a later call replaces a waiting one.
  pendingMove_ = position;
}

void Rigidbody::Inspect(Readout& out) const {
  out.Set("position", transform().position());
  out.Set("velocity", velocity());
}

}  // namespace rr
