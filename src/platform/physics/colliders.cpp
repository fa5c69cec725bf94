/*
 * Setters store a new value and raise one shared count, which the physics world's sync compares
 * with that of its last full pass before skipping settled colliders. Activation enters a collider
 * into the current world, if there is one. Shapes are built later, when that world syncs.
 */
#include "platform/physics/colliders.h"

#include <atomic>

namespace rr {

namespace {
std::atomic<std::uint64_t> shapeChanges{0};
}  // namespace

std::uint64_t Collider::ShapeChanges() {
  return shapeChanges.load(std::memory_order_relaxed);
}

void Collider::CountShapeChange() {
  shapeChanges.fetch_add(1, std::memory_order_relaxed);
}

// A setter counts a change even when the value is the same: the count only has to move
// whenever a value may have changed.
void Collider::SetTrigger(bool trigger) {
  trigger_ = trigger;
  CountShapeChange();
}

void BoxShape::SetCenter(const Vector3& center) {
  center_ = center;
  CountShapeChange();
}

void BoxShape::SetSize(const Vector3& size) {
  size_ = size;
  CountShapeChange();
}

void SphereShape::SetCenter(const Vector3& center) {
  center_ = center;
  CountShapeChange();
}

void SphereShape::SetRadius(float radius) {
  radius_ = radius;
  CountShapeChange();
}

void Collider::OnActivate() {
  if (PhysicsWorld* world = PhysicsWorld::Current()) world->AddCollider(*this);
}

// Goes by the world that took the collider in; world_ is null if none did or that world was
// destroyed first.
void Collider::OnDeactivate() {
  if (world_) world_->RemoveCollider(*this);
}

bool MeshShape::SetMesh(std::vector<Vector3> vertices, std::vector<int> indices) {
  // Counted before the check because a refused mesh changes the shape too: it empties the old one.
  ++revision_;
  CountShapeChange();
  bool valid = indices.size() % 3 == 0;
  // With 4 vertices, {0, 1, 4} is refused, as 3 is the last valid index.
  for (int i : indices) valid = valid && i >= 0 && static_cast<std::size_t>(i) < vertices.size();
  if (!valid) {
    vertices_.clear();
    indices_.clear();
    return false;
  }
  vertices_ = std::move(vertices);
  indices_ = std::move(indices);
  return true;
}

}  // namespace rr
