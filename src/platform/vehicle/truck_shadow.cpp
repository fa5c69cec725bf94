// The truck's blob shadow: laid on the ground straight below it, as wide and long as the meshes
// that make it up, fainter the higher it flies.
#include <algorithm>
#include <vector>

#include "platform/objects/scene_object.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/mesh.h"
#include "platform/vehicle/vehicle_controller.h"

namespace rr {
namespace {

// The horizontal extent of the meshes that cast a shadow, in the truck's space (scaled, not
// turned); false when there is none.
bool Footprint(SceneObject& truck, Vector3& lo, Vector3& hi) {
  bool any = false;
  std::vector<SceneObject*> stack{&truck};
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    if (!o->ActiveFlag()) continue;
    for (SceneObject* c : o->children()) stack.push_back(c);
    auto* r = o->Get<MeshDrawer>();
    if (!r || !r->mesh || !r->material.castsShadow || r->mesh->positions.empty()) continue;
    Vector3 meshLo = r->mesh->positions.front(), meshHi = meshLo;
    for (const Vector3& v : r->mesh->positions) {
      meshLo = {std::min(meshLo.x, v.x), 0, std::min(meshLo.z, v.z)};
      meshHi = {std::max(meshHi.x, v.x), 0, std::max(meshHi.z, v.z)};
    }
    const Vector3 p = o->transform().position() - truck.transform().position();
    const Vector3 s = o->transform().localScale();
    const Vector3 a{p.x + meshLo.x * s.x, 0, p.z + meshLo.z * s.z};
    const Vector3 b{p.x + meshHi.x * s.x, 0, p.z + meshHi.z * s.z};
    if (!any) lo = a, hi = b, any = true;
    lo = {std::min(lo.x, a.x), 0, std::min(lo.z, a.z)};
    hi = {std::max(hi.x, b.x), 0, std::max(hi.z, b.z)};
  }
  return any;
}

}  // namespace

void VehicleController::CastBlobShadows(std::vector<BlobShadow>& shadows) {
  PhysicsWorld* physics = PhysicsWorld::Current();
  if (!physics) return;
  SceneObject& object = sceneObject();
  BlobShadow shadow;
  Vector3 lo{}, hi{};
  if (Footprint(object, lo, hi)) {
    shadow.halfWidth = std::clamp((hi.x - lo.x) * 0.55f, 0.5f, 6.0f);
    shadow.halfLength = std::clamp((hi.z - lo.z) * 0.55f, 0.5f, 10.0f);
  }
  const Vector3 from = object.transform().position() + Vector3{0, 1.5f, 0};
  RaycastHit hit;
  if (!physics->Raycast(from, {0, -1, 0}, 25, hit, object.Get<RigidBody>())) return;
  const float height = std::max(0.0f, hit.distance - 1.5f);
  shadow.strength = 0.55f * std::clamp(1 - height / 12, 0.15f, 1.0f);
  shadow.point = hit.point;
  shadow.normal = hit.normal;
  shadow.heading = object.transform().rotation().Heading();
  shadows.push_back(shadow);
}

}  // namespace rr
