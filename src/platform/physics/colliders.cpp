#include "platform/physics/colliders.h"

#include "platform/engine.h"

namespace rr {

void Collider::OnActivate() {
  if (Engine::Exists()) Engine::Current().physics().AddCollider(*this);
}

void Collider::OnDeactivate() {
  if (world_) world_->RemoveCollider(*this);
}

bool MeshShape::SetMesh(std::vector<Vector3> vertices, std::vector<int> indices) {
  ++revision_;
  bool valid = indices.size() % 3 == 0;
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
