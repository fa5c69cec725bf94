#pragma once
// The trucks of the garage: how each kind is built, drives and looks. Kind = truck index
// (garage order): 0 the modest free truck, each later one bigger, stronger and faster.
#include <memory>
#include <string>
#include <vector>

#include "platform/objects/scene.h"
#include "platform/objects/scene_object.h"
#include "platform/render/mesh.h"
#include "platform/vehicle/truck_build.h"
#include "platform/vehicle/vehicle_controller.h"

namespace rr {

class DrivingLine;
struct FollowerTuning;

TruckBuild TruckSpecOf(int kind);
// Turns `root` into a truck of `kind`: body, controller, the drawn parts and four wheels.
VehicleController& BuildTruck(SceneObject& root, int kind, VehicleController::Driver driver);
// An opponent truck (tag "AITruck") that follows `line`.
SceneObject& AddOpponentTruck(Scene& scene, SceneObject* parent, const std::string& name, int kind,
                              const Vector3& localPosition, float headingDegrees, DrivingLine* line,
                              const FollowerTuning& tuning);

// The names of the parts a truck of `kind` is drawn from (chassis, cab, bed or box, bumpers,
// lights, extras). A truck draws them as two meshes, "Body" and the unlit "Lights", and each
// wheel (tyre and rim) as one: a few objects per truck keep the scene cheap to walk.
std::vector<std::string> TruckPartNames(int kind);

// Mesh makers, appending to `mesh` in one colour: an axis-aligned box around `center`, and a
// cylinder around the x axis.
void AppendBox(Mesh& mesh, const Vector3& size, const Vector3& center, Color color);
void AppendCylinder(Mesh& mesh, float radius, float width, int segments, Color color);

}  // namespace rr
