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
#include <vector>

#include "platform/objects/component.h"
#include "platform/objects/math.h"
#include "platform/physics/physics_world.h"

namespace rr {

class Collider : public Component {
 public:
  enum class Shape { Box, Sphere, Mesh };
  explicit Collider(Shape shape) : shape_(shape) {}
  bool trigger = false;
  Shape shape() const { return shape_; }

  void OnActivate() override;
  void OnDeactivate() override;

 private:
  friend class PhysicsWorld;
  PhysicsWorld* world_ = nullptr;
  PhysicsWorld::ColliderEntry* entry_ = nullptr;
  const Shape shape_;
};

class BoxShape : public Collider {
 public:
  BoxShape() : Collider(Shape::Box) {}
  Vector3 center;         // in the object's local space
  Vector3 size{1, 1, 1};  // full edge lengths
};

class SphereShape : public Collider {
 public:
  SphereShape() : Collider(Shape::Sphere) {}
  Vector3 center;
  float radius = 0.5f;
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
