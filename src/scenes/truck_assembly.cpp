/*
 * Assembles a garage truck from its kind's build and ready-made meshes, and rates the kinds
 * against each other for the garage's bars. BuildTruck makes the controller first, then hangs the
 * drawn parts on the root and gives the controller its wheel objects. AddOpponentTruck places a
 * new object, runs BuildTruck on it and adds the driver that follows a line.
 */
#include "scenes/truck_assembly.h"

#include <algorithm>
#include <array>

#include "platform/vehicle/driving_line.h"
#include "platform/vehicle/line_follower.h"
#include "race/truck_effects.h"
#include "race/wall_sparks.h"
#include "scenes/garage_data.h"

namespace rr {

// Finds the lowest and highest value of each figure over all kinds, then maps this kind's value to
// 0.2..1, so the weakest still shows a short bar. With a low of 20 and a high of 40, a 30 gives
// 0.2 + 0.8 * 10 / 20 = 0.6. When all kinds are equal the bar is full, which also avoids dividing
// by zero.
GarageBars GarageBarsOf(int kind) {
  float low[3] = {1e9f, 1e9f, 1e9f}, high[3] = {-1e9f, -1e9f, -1e9f};
  auto values = [](int k) {
    const TruckBuild b = TruckSpecOf(k);
    return std::array<float, 3>{b.topSpeed, b.accelerationFromRest(), b.cornerLimit()};
  };
  for (int k = 0; k < kTruckCount; ++k) {
    const auto v = values(k);
    for (std::size_t i = 0; i < 3; ++i) {
      low[i] = std::min(low[i], v[i]);
      high[i] = std::max(high[i], v[i]);
    }
  }
  const auto v = values(std::clamp(kind, 0, kTruckCount - 1));
  float bar[3];
  for (std::size_t i = 0; i < 3; ++i)
    bar[i] = high[i] > low[i] ? 0.2f + 0.8f * (v[i] - low[i]) / (high[i] - low[i]) : 1.0f;
  return {bar[0], bar[1], bar[2]};
}

namespace {

MeshDrawer& AddRenderer(SceneObject& object, std::shared_ptr<const Mesh> mesh) {
  auto& renderer = object.Add<MeshDrawer>();
  renderer.mesh = std::move(mesh);
  renderer.material.baseColor = Color::White();  // the parts carry their colours
  // Boxes and cylinders, closed and wound counter-clockwise around their outward normals.
  renderer.material.doubleSided = false;
  return renderer;
}

}  // namespace

// Reads the paint back from the finished mesh, so it holds for a kind's own paint and for an
// opponent's. It depends on the name "Body" that BuildTruck gives. Transparent means there was no
// colour to read.
Color DrawnPaintOf(const SceneObject& truck) {
  const SceneObject* body = truck.Find("Body");
  const MeshDrawer* renderer = body ? body->Get<MeshDrawer>() : nullptr;
  // The chassis box comes first (24 corners), the cab second.
  if (!renderer || !renderer->mesh || renderer->mesh->colors.size() <= 24)
    return Color::Transparent();
  return renderer->mesh->colors[24];
}

VehicleController& BuildTruck(SceneObject& root, int kind, VehicleController::Driver driver,
                              int paint) {
  // Clamped before any lookup. A paint of -1 passes through and keeps the kind's own paint.
  kind = std::clamp(kind, 0, kTruckCount - 1);
  paint = std::clamp(paint, -1, kOpponentPaintCount - 1);
  const TruckBuild build = TruckSpecOf(kind);
  auto& controller = VehicleController::Build(root, build, driver);
  const TruckMeshes& meshes = TruckMeshesOf(kind, paint);
  Scene& scene = root.scene();
  AddRenderer(scene.CreateObject("Body", &root), meshes.body);
  // A separate object because lit belongs to the material: the lamps are drawn unlit while the
  // body is shaded.
  AddRenderer(scene.CreateObject("Lights", &root), meshes.lights).material.lit = false;
  // The wheel centre with the spring at its rest length: a mount at 0.45 and a rest length of 0.5
  // give -0.05.
  const float wheelY = build.mountHeight - build.suspensionRestLength;
  const std::array<Vector3, 4> at{{{-build.halfTrack, wheelY, build.frontAxle},
                                   {build.halfTrack, wheelY, build.frontAxle},
                                   {-build.halfTrack, wheelY, build.rearAxle},
                                   {build.halfTrack, wheelY, build.rearAxle}}};
  const char* names[4] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
  // Positions, names and wheelObjects share one index order: front left, front right, rear left,
  // rear right. Change them together.
  for (std::size_t i = 0; i < 4; ++i) {
    SceneObject& wheel = scene.CreateObject(names[i], &root);
    wheel.transform().SetLocalPosition(at[i]);
    AddRenderer(wheel, meshes.wheel);  // tyre and rim
    controller.wheelObjects[i] = &wheel;
  }
  AddTruckSound(root);
  WallSparks::AddTo(root);
  TruckEffects::AddTo(root);
  return controller;
}

SceneObject& AddOpponentTruck(Scene& scene, SceneObject* parent, const std::string& name, int kind,
                              const Vector3& localPosition, float headingDegrees, DrivingLine* line,
                              const FollowerTuning& tuning, int paint) {
  SceneObject& truck = scene.CreateObject(name, parent);
  truck.SetTag("AITruck");
  truck.transform().SetLocalPosition(localPosition);
  truck.transform().SetLocalRotation(Quaternion::FromAxisAngle(headingDegrees, Vector3::Up()));
  auto& controller = BuildTruck(truck, kind, VehicleController::Driver::Opponent, paint);
  controller.resetLine = line;
  auto& driver = truck.Add<OpponentDriver>();
  // The controller and the driver hold the same line by pointer, so it has to live as long as they
  // use it.
  driver.line = line;
  driver.tuning = tuning;
  return truck;
}

}  // namespace rr
