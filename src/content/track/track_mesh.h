#pragma once
// Turns a level into triangle meshes: the road with its kerbs, sides and barriers, bridge
// pillars, ramps, obstacles, the ground, the finish banner and the theme's scenery props. All
// meshes are in level space (their objects sit at the level's origin) and carry their colours
// per vertex, so one mesh per kind is drawn with a plain white material; the same triangles
// serve the static colliders.
#include <vector>

#include "content/track/track_geometry.h"
#include "platform/render/mesh.h"

namespace rr::level {

// Appends shapes to a mesh. Faces are wound counter-clockwise around their outward normal.
class MeshBuilder {
 public:
  explicit MeshBuilder(Mesh& mesh) : mesh_(mesh) {}

  void Triangle(Vector3 a, Vector3 b, Vector3 c, Vector3 outward, Color color);
  // a, b, c, d in order around the quad; `outward` picks its front side.
  void Quad(Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector3 outward, Color color);
  // A box with edges along the given axes (unit vectors), half-extents along each.
  void Box(Vector3 centre, Vector3 right, Vector3 up, Vector3 forward, Vector3 half, Color color);
  void UprightBox(Vector3 base, float heading, Vector3 size, Color color);  // base: bottom centre
  // The four upright sides of that box, without its top and bottom.
  void UprightWalls(Vector3 base, float heading, Vector3 size, Color color);
  // `capped` false leaves out the top, for one that ends inside or under something else.
  void Cylinder(Vector3 base, float radius, float height, int sides, Color color,
                bool capped = true);
  // `closed` false leaves out the base, for one that is never seen from below.
  void Cone(Vector3 base, float radius, float height, int sides, Color color, bool closed = true);
  // A triangle of no size at `at`: holds a piece's place in a look that draws nothing of it.
  void Marker(Vector3 at);

 private:
  std::uint32_t Vertex(Vector3 p, Vector3 n, Color c);
  Mesh& mesh_;
};

struct TrackMeshes {
  Mesh road;      // surface, centre dashes, kerbs and the sides down to the ground (drawn)
  Mesh surface;   // what the wheels drive on: road and kerb tops (collider only)
  Mesh barriers;  // barriers, bridge railings (drawn)
  // What the trucks meet at the road's edges and ends (collider only): the barriers and railings
  // as walls taller than a truck's body stands, so the body slides along them instead of the
  // wheels riding up onto them.
  Mesh walls;
  Mesh supports;  // bridge pillars (drawn and collider)
  // The road's and the barriers' look from far away (Mesh::coarse): one piece per stretch of
  // nearly straight track instead of a few faces per track point, the kerbs in one colour,
  // without the centre dashes. `road` and `barriers` are split into the same pieces.
  Mesh roadCoarse, barriersCoarse;
};

TrackMeshes BuildTrackMeshes(const TrackGeometry& track, const Theme& theme, float groundY);
// The height the ground sits at under this track: below every part of the road, edges of
// banked bends included, so grass and road never meet in one plane. `belowEdges` false: below
// the centre line only (the stunt arena, whose field is driven on and whose ring may dip in).
float GroundHeight(const TrackGeometry& track, bool belowEdges = true);

void AddRamp(Mesh& mesh, const TrackGeometry& track, const Ramp& ramp, Color color);
// A stunt piece in the theme's ramp colour, its deck edges striped in the kerb colours.
void AddStuntPiece(Mesh& mesh, const TrackGeometry& track, const StuntPiece& piece,
                   const Theme& theme);
void AddObstacle(Mesh& mesh, const TrackGeometry& track, const Obstacle& obstacle, Color color);
// How far the ground reaches beyond the track on every side.
constexpr float kGroundMargin = 160;
// The flat field covering the track and a margin around it: its centre and size (y 0).
void GroundBounds(const TrackGeometry& track, float groundY, float margin, Vector3& centre,
                  Vector3& size);
// That field as a mesh of tiles; returns its centre and size.
void AddGround(Mesh& mesh, const TrackGeometry& track, float groundY, float margin, Color color,
               Vector3& centre, Vector3& size);
// A square field of edge `size` around the origin, fenced.
void AddArena(Mesh& ground, Mesh& fence, float size, float groundY, const Theme& theme);
// Two posts and a chequered banner across the road at `station`.
void AddFinishBanner(Mesh& mesh, const TrackGeometry& track, float station);
// The theme's props along both sides of the track, kept clear of the road everywhere; each prop
// is one of the mesh's pieces. With `coarse`, their look from far away goes there (see
// Mesh::coarse), with `far` their look from farther still (the coarse level of detail's own coarse
// one).
void AddScenery(Mesh& mesh, const TrackGeometry& track, const Level& level, const Theme& theme,
                float groundY, Mesh* coarse = nullptr, Mesh* far = nullptr);
// From how far away the props are drawn in their coarse level of detail, and in their far one.
constexpr float kCoarseSceneryFrom = 250;
constexpr float kFarSceneryFrom = 600;
// From how far away the road and the barriers are: there a kerb is about two pixels wide and
// the centre line's dashes a fraction of one.
constexpr float kCoarseTrackFrom = 300;

// A coin: an upright disc in its own local space, facing +z.
Mesh CoinMesh(Color color);

// Index list for a MeshShape.
std::vector<int> ColliderIndices(const Mesh& mesh);

}  // namespace rr::level
