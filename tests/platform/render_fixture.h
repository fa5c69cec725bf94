/*
 * Fills a given scene with fixed objects and hands back pointers to the truck, the particle system
 * and the camera. BuildRenderFixture creates all of its objects in the caller's scene and keeps
 * nothing itself, and BoxMesh supplies the geometry for the ground, the truck's two parts and the
 * box behind the camera. Nothing here activates the scene, runs a frame or plays the burst, so
 * those steps are left to the caller.
 */
#pragma once
// A small scene for the renderer's tests: a lit ground, a truck-sized box with a vehicle
// controller, a particle burst, a camera with sky and fog, and a canvas with every widget.
#include <memory>

#include "platform/engine.h"
#include "platform/physics/colliders.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh.h"
#include "platform/render/particle_system.h"
#include "platform/ui/builtin_sprites.h"
#include "platform/ui/widgets.h"
#include "platform/vehicle/vehicle_controller.h"

namespace rr::test {

// Each face gets four vertices of its own, 24 in all, because the three faces that meet at a
// corner need different normals there. The box is centred on the origin, so size {2.2, 1.4, 4.6}
// reaches from -1.1 to 1.1 in x.
inline std::shared_ptr<Mesh> BoxMesh(Vector3 size, Color color) {
  auto mesh = std::make_shared<Mesh>();
  const Vector3 h = size * 0.5f;
  const Vector3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const Vector3& n : normals) {
    // Two axes across the face.
    const Vector3 u = n.y != 0 ? Vector3{1, 0, 0} : Vector3{0, 1, 0};
    // Since u is at right angles to n, Cross(u, v) gives n again, so the index order 0, 1, 2 winds
    // the same way around the outward normal on all six faces.
    const Vector3 v = Cross(n, u);
    const auto base = static_cast<std::uint32_t>(mesh->positions.size());
    const float su[4] = {-1, 1, 1, -1}, sv[4] = {-1, -1, 1, 1};
    for (int i = 0; i < 4; ++i) {
      // This is a corner of a cube from -1 to 1, which the next line scales by the half size. For
      // n = +x, u is +y and v is +z, so corner 0 is (1, -1, -1).
      const Vector3 p = n + u * su[i] + v * sv[i];
      mesh->positions.push_back({p.x * h.x, p.y * h.y, p.z * h.z});
      mesh->normals.push_back(n);
      mesh->uvs.push_back({su[i] * 0.5f + 0.5f, sv[i] * 0.5f + 0.5f});
      mesh->colors.push_back(color);
    }
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) mesh->indices.push_back(base + i);
  }
  return mesh;
}

// The pointers are borrowed from the scene and must not be used once it has dropped the objects.
struct RenderFixture {
  SceneObject* truck = nullptr;
  ParticleSystem* sparks = nullptr;
  Camera* camera = nullptr;
};

inline RenderFixture BuildRenderFixture(Scene& scene) {
  RenderFixture f;
  SceneObject& sun = scene.CreateObject("Sun");
  sun.transform().SetLocalRotation(Quaternion::FromEuler(50, 30, 0));
  sun.Add<Light>();

  SceneObject& cam = scene.CreateObject("Camera");
  cam.transform().SetLocalPosition({0, 5, -11});
  cam.transform().SetLocalRotation(Quaternion::FromEuler(18, 0, 0));
  f.camera = &cam.Add<Camera>();
  f.camera->skyColor = {0.4f, 0.65f, 0.95f, 1};

  SceneObject& ground = scene.CreateObject("Ground");
  // Half the box's height of 1 below zero, which puts the ground's top at y = 0.
  ground.transform().SetLocalPosition({0, -0.5f, 20});
  auto& groundMesh = ground.Add<MeshDrawer>();
  groundMesh.mesh = BoxMesh({60, 1, 80}, {0.3f, 0.7f, 0.3f, 1});
  ground.Add<BoxShape>().SetSize({60, 1, 80});

  SceneObject& truck = scene.CreateObject("Truck");
  truck.transform().SetLocalPosition({0, 1.2f, 0});
  truck.transform().SetLocalRotation(Quaternion::FromEuler(0, 25, 0));
  truck.Add<VehicleController>().canControl = false;
  SceneObject& body = scene.CreateObject("Body", &truck);
  body.Add<MeshDrawer>().mesh = BoxMesh({2.2f, 1.4f, 4.6f}, {0.9f, 0.15f, 0.1f, 1});
  SceneObject& glass = scene.CreateObject("Glass", &truck);
  glass.transform().SetLocalPosition({0, 1.0f, 0.8f});
  auto& glassMesh = glass.Add<MeshDrawer>();
  // White vertices leave the tint and the half opacity to the material's base colour.
  glassMesh.mesh = BoxMesh({2.0f, 0.8f, 1.6f}, Color::White());
  glassMesh.material.baseColor = {0.6f, 0.85f, 1, 0.5f};
  glassMesh.material.transparent = true;
  f.truck = &truck;

  SceneObject& behind = scene.CreateObject("BehindTheCamera");
  // The camera stands at z = -11 with the truck ahead of it at z = 0, so this box is 29 units
  // behind and does not belong in the picture.
  behind.transform().SetLocalPosition({0, 5, -40});
  behind.Add<MeshDrawer>().mesh = BoxMesh({4, 4, 4}, Color::White());

  SceneObject& burst = scene.CreateObject("Sparks");
  burst.transform().SetLocalPosition({4, 2, 4});
  f.sparks = &burst.Add<ParticleSystem>();
  f.sparks->emitColor = {1, 0.85f, 0.2f, 1};
  f.sparks->burstCount = 60;
  f.sparks->lifetime = 3;
  f.sparks->gravity = 0.1f;

  SceneObject& canvas = scene.CreateObject("Canvas");
  auto& root = canvas.Add<UiBox>();
  // Attached from corner to corner with no size of its own, the root covers the whole canvas.
  root.attachFrom = {0, 0, 0};
  root.attachTo = {1, 1, 0};
  root.size = {0, 0, 0};
  canvas.Add<Canvas>();
  auto widget = [&](const char* name, Vector3 at, Vector3 size) -> SceneObject& {
    SceneObject& o = scene.CreateObject(name, &canvas);
    auto& rect = o.Add<UiBox>();
    rect.offset = at;
    rect.size = size;
    return o;
  };
  SceneObject& button = widget("Button", {-420, -250, 0}, {300, 100, 0});
  button.Add<Image>().color = {0.2f, 0.75f, 0.3f, 1};
  button.Add<Button>();
  auto& label = widget("Label", {-420, 280, 0}, {380, 60, 0}).Add<Text>();
  // The two broken bytes decode to one replacement character each, so this label exercises both
  // the decoder and the fitting of long text.
  label.SetText("Broken \xff\xfe text that is far too long for its box");
  auto& gauge = widget("Gauge", {500, -230, 0}, {160, 160, 0}).Add<Image>();
  gauge.color = {0.2f, 0.7f, 1, 1};
  gauge.fillShape = Image::FillShape::Radial;
  gauge.SetFillAmount(0.65f);
  widget("Coin", {-60, 280, 0}, {64, 64, 0}).Add<Image>().sprite = CoinSprite();
  widget("Lock", {40, 280, 0}, {64, 64, 0}).Add<Image>().sprite = LockSprite();
  widget("Slider", {0, -300, 0}, {400, 40, 0}).Add<Slider>().SetValue(0.4f);
  widget("Field", {420, 280, 0}, {340, 70, 0}).Add<TextField>().SetText("Trucker");
  return f;
}

}  // namespace rr::test
