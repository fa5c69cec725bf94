#pragma once
// A small test track for the trucks: a flat ground mesh (a grid of triangles, so wheels and
// chassis cross inner edges), a take-off ramp across the straight with a landing beyond, and a
// driving line that runs straight, turns right through a quarter circle and runs on.
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/objects/scene.h"
#include "platform/objects/scene_object.h"
#include "platform/physics/colliders.h"
#include "platform/vehicle/driving_line.h"
#include "platform/vehicle/vehicle_controller.h"

namespace rr::test {

struct FixtureTrack {
  static constexpr float kRampStart = 120, kRampLength = 14, kRampHeight = 2.5f;
  static constexpr float kTurnStart = 80, kTurnRadius = 35;
  DrivingLine* line = nullptr;

  explicit FixtureTrack(Scene& scene) {
    SceneObject& ground = scene.CreateObject("Ground");
    std::vector<Vector3> v;
    std::vector<int> idx;
    const int cells = 24;
    const float cell = 20, origin = -cells * cell / 2;
    for (int i = 0; i <= cells; ++i)
      for (int j = 0; j <= cells; ++j)
        v.push_back(
            {origin + static_cast<float>(i) * cell, 0, origin + static_cast<float>(j) * cell});
    for (int i = 0; i < cells; ++i)
      for (int j = 0; j < cells; ++j) {
        const int a = i * (cells + 1) + j, b = a + cells + 1;
        idx.insert(idx.end(), {a, a + 1, b, b, a + 1, b + 1});
      }
    ground.Add<MeshShape>().SetMesh(v, idx);

    // The ramp: a wedge across x -6..6, rising from z = kRampStart, with a sheer back.
    SceneObject& ramp = scene.CreateObject("Ramp");
    const float z0 = kRampStart, z1 = kRampStart + kRampLength, h = kRampHeight;
    ramp.Add<MeshShape>().SetMesh(
        {{-6, 0, z0}, {6, 0, z0}, {-6, h, z1}, {6, h, z1}, {-6, 0, z1}, {6, 0, z1}},
        {0, 2, 1, 1, 2, 3, 2, 4, 3, 3, 4, 5});
  }

  // Straight along +z from the origin to kTurnStart, a right quarter turn, then along +x.
  DrivingLine& AddTurningLine(Scene& scene) {
    auto& l = scene.CreateObject("TurningLine").Add<DrivingLine>();
    std::vector<Vector3> points;
    for (float z = 0; z < kTurnStart; z += 5) points.push_back({0, 0, z});
    for (int i = 0; i <= 12; ++i) {
      const float a = static_cast<float>(i) / 12 * std::numbers::pi_v<float> / 2;
      points.push_back(
          {kTurnRadius - kTurnRadius * std::cos(a), 0, kTurnStart + kTurnRadius * std::sin(a)});
    }
    for (float x = kTurnRadius + 5; x <= kTurnRadius + 100; x += 5)
      points.push_back({x, 0, kTurnStart + kTurnRadius});
    l.SetPoints(std::move(points));
    line = &l;
    return l;
  }
};

// A truck of the default build on `scene`, at `at` facing +z, with its four wheel objects.
inline VehicleController& AddTestTruck(
    Scene& scene, const std::string& name, Vector3 at,
    VehicleController::Driver driver = VehicleController::Driver::Player, TruckBuild build = {}) {
  SceneObject& root = scene.CreateObject(name);
  root.transform().SetLocalPosition(at);
  auto& truck = VehicleController::Build(root, build, driver);
  for (const char* wheel : {"WheelFL", "WheelFR", "WheelRL", "WheelRR"})
    scene.CreateObject(wheel, &root);
  return truck;
}

inline Vector3 UpOf(const VehicleController& truck) {
  return truck.transform().rotation() * Vector3::Up();
}

}  // namespace rr::test
