#pragma once
// Puts a truck of the garage together in a scene: its controller, the drawn parts, its wheels
// and sound, from the kind's build and meshes (content/truck_model.h).
#include <string>

#include "content/truck_model.h"
#include "platform/objects/scene.h"
#include "platform/objects/scene_object.h"
#include "platform/vehicle/vehicle_controller.h"

namespace rr {

class DrivingLine;
struct FollowerTuning;

// The colour a built truck's cab is drawn in.
Color DrawnPaintOf(const SceneObject& truck);

// Turns `root` into a truck of `kind`: body, controller, the drawn parts and four wheels, in the
// kind's own paint or (paint 0..) one of kOpponentPaints.
VehicleController& BuildTruck(SceneObject& root, int kind, VehicleController::Driver driver,
                              int paint = -1);
// The truck's sound: its engine, tyres, knocks and nitro on sources of their own (TruckSound).
void AddTruckSound(SceneObject& root);
// An opponent truck (tag "AITruck") that follows `line`, in kOpponentPaints[paint].
SceneObject& AddOpponentTruck(Scene& scene, SceneObject* parent, const std::string& name, int kind,
                              const Vector3& localPosition, float headingDegrees, DrivingLine* line,
                              const FollowerTuning& tuning, int paint);

}  // namespace rr
