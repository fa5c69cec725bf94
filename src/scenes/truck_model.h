#pragma once
// The trucks of the garage: how each kind is built, drives and looks. Kind = truck index
// (garage order): 0 the modest free truck, each later one bigger, stronger and faster.
#include <memory>
#include <string>

#include "platform/game_object.h"
#include "platform/render/mesh.h"
#include "platform/scene.h"
#include "platform/vehicle/truck_spec.h"
#include "platform/vehicle/vehicle_controller.h"

namespace rr {

class DrivingLine;
struct FollowerTuning;

TruckSpec TruckSpecOf(int kind);
// Turns `root` into a truck of `kind`: body, controller, the drawn parts and four wheels.
VehicleController& BuildTruck(GameObject& root, int kind, VehicleController::Driver driver);
// An opponent truck (tag "AITruck") that follows `line`.
GameObject& AddOpponentTruck(Scene& scene, GameObject* parent, const std::string& name, int kind,
                             const Vector3& localPosition, float headingDegrees, DrivingLine* line,
                             const FollowerTuning& tuning);

// Mesh makers: an axis-aligned box around `center`, and a cylinder lying along the x axis.
std::shared_ptr<Mesh> BoxMesh(const Vector3& size, const Vector3& center = {});
std::shared_ptr<Mesh> CylinderMesh(float radius, float width, int segments = 16);

}  // namespace rr
