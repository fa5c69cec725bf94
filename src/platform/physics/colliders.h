#pragma once
// Collision shapes. A collider on an object (or below an object) with a RigidBody is part of
// that body; any other collider is static scenery. A collider marked trigger is a trigger
// volume instead: it follows its object, nothing collides with it, rays pass through it, and
// when a body starts overlapping it every live component of the trigger's object gets
// OnTriggerContact(other) once per entry. `other` is the object carrying the entering body's
// RigidBody, which for a body built from child colliders is its root (where the truck's
// "Player" tag sits), not the child the collider is on.
//
// Colliders follow the object's position and rotation; scale is not applied. A static collider
// may be moved now and then (it wakes the bodies resting anywhere); scenery that keeps moving
// wants a kinematic RigidBody.
//
// A collider's own values are set through setters, so that the physics world can tell from one
// count (ShapeChanges) that no collider anywhere changed and pass over the settled ones.
#include <cstdint>
#include <vector>

#include "platform/objects/component.h"
#include "platform/objects/math.h"
#include "platform/physics/physics_world.h"

namespace rr {

class Collider : public Component {
 public:
  enum class Shape { Box, Sphere, Mesh };
  explicit Collider(Shape shape) : shape_(shape) {}
  bool trigger() const { return trigger_; }
  void SetTrigger(bool trigger);
  Shape shape() const { return shape_; }
  // Counts the changes of every collider's own values (trigger, centre, size, radius, mesh), in
  // every scene: the same count, the same shapes.
  static std::uint64_t ShapeChanges();

  void OnActivate() override;
  void OnDeactivate() override;

 protected:
  static void CountShapeChange();

 private:
  friend class PhysicsWorld;
  PhysicsWorld* world_ = nullptr;
  PhysicsWorld::ColliderEntry* entry_ = nullptr;
  const Shape shape_;
  bool trigger_ = false;
};

class BoxShape : public Collider {
 public:
  BoxShape() : Collider(Shape::Box) {}
  const Vector3& center() const { return center_; }  // in the object's local space
  void SetCenter(const Vector3& center);
  const Vector3& size() const { return size_; }  // full edge lengths
  void SetSize(const Vector3& size);

 private:
  Vector3 center_;
  Vector3 size_{1, 1, 1};
};

class SphereShape : public Collider {
 public:
  SphereShape() : Collider(Shape::Sphere) {}
  const Vector3& center() const { return center_; }
  void SetCenter(const Vector3& center);
  float radius() const { return radius_; }
  void SetRadius(float radius);

 private:
  Vector3 center_;
  float radius_ = 0.5f;
};

// A fixed triangle mesh (track surfaces, walls), vertices in the object's local space and three
// indices per triangle. Meshes are static scenery or trigger volumes: on a RigidBody a mesh is
// left out of the body (with a log line).
class MeshShape : public Collider {
 public:
  MeshShape() : Collider(Shape::Mesh) {}
  // Replaces the mesh. An index list that is not whole triangles or points past the vertices
  // is refused: the mesh is left empty and false returned.
  bool SetMesh(std::vector<Vector3> vertices, std::vector<int> indices);
  const std::vector<Vector3>& vertices() const { return vertices_; }
  const std::vector<int>& indices() const { return indices_; }

 private:
  friend class PhysicsWorld;
  std::vector<Vector3> vertices_;
  std::vector<int> indices_;
  int revision_ = 0;  // bumped by SetMesh so the world rebuilds the shape
};

}  // namespace rr
