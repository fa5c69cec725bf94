#include "platform/physics/colliders.h"

#include "platform/engine.h"

namespace rr {

void Collider::OnEnable() {
  if (Engine::Exists()) Engine::Current().physics().AddCollider(*this);
}

void Collider::OnDisable() {
  if (world_) world_->RemoveCollider(*this);
}

bool MeshCollider::SetMesh(std::vector<Vector3> vertices, std::vector<int> indices) {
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
