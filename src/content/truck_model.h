#pragma once
// The trucks of the garage: how each kind is built, drives and looks (its build and meshes;
// scenes/truck_assembly.h puts one together in a scene). Kind = truck index
// (garage order): 0 the modest free truck, each later one bigger, stronger and faster.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/mesh.h"
#include "platform/vehicle/truck_build.h"

namespace rr {

inline constexpr int kTruckCount = 6;

TruckBuild TruckSpecOf(int kind);

// The opponents' paints: none is the paint of a truck the player can drive, and each differs
// from the others, so a race's opponents are told apart from the player and from each other
// whichever truck the player chose.
inline constexpr int kOpponentPaintCount = 5;
inline constexpr std::array<Color, kOpponentPaintCount> kOpponentPaints{{
    {0.95f, 0.95f, 0.92f, 1},  // white
    {0.1f, 0.78f, 0.82f, 1},   // cyan
    {1.0f, 0.42f, 0.68f, 1},   // pink
    {0.7f, 1.0f, 0.2f, 1},     // lime
    {0.62f, 0.64f, 0.7f, 1},   // silver
}};
// The paint of a kind as the player drives it.
Color PaintOf(int kind);

// The names of the parts a truck of `kind` is drawn from (chassis, cab, bed or box, bumpers,
// lights, extras). A truck draws them as two meshes, "Body" and the unlit "Lights", and each
// wheel (tyre and rim) as one: a few objects per truck keep the scene cheap to walk.
std::vector<std::string> TruckPartNames(int kind);

// Mesh makers, appending to `mesh` in one colour: an axis-aligned box around `center`, and a
// cylinder around the x axis.
void AppendBox(Mesh& mesh, const Vector3& size, const Vector3& center, Color color);
void AppendCylinder(Mesh& mesh, float radius, float width, int segments, Color color);

// The meshes a truck of `kind` is drawn with, in the kind's own paint (-1) or one of
// kOpponentPaints: made once and shared by every such truck (safe from any thread).
struct TruckMeshes {
  std::shared_ptr<const Mesh> body, lights, wheel;
};
const TruckMeshes& TruckMeshesOf(int kind, int paint);

}  // namespace rr
