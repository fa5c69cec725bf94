#pragma once
// What the renderer draws, as plain data: meshes built by our own code (track builder, truck and
// prop makers) and the materials they are drawn with. Nothing here touches a graphics API; the
// desktop backend uploads a mesh once per revision and draws every live MeshDrawer, headless
// runs keep the data for the game and the inspector.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/objects/component.h"
#include "platform/objects/math.h"
#include "platform/ui/texture.h"

namespace rr {

struct Vector2 {
  float x = 0, y = 0;
  constexpr bool operator==(const Vector2&) const = default;
};

// CPU-side triangle mesh in the local space of the object that draws it. Three indices per
// triangle, counter-clockwise seen from the front. Normals, uvs and colours are either empty or
// as long as positions. Shared between objects that look alike (std::shared_ptr<const Mesh>).
struct Mesh {
  std::vector<Vector3> positions;
  std::vector<Vector3> normals;
  std::vector<Vector2> uvs;
  std::vector<Color> colors;
  std::vector<std::uint32_t> indices;
  // Bumped by whoever edits the mesh after it was first drawn, so the renderer uploads it again.
  int revision = 0;
  // Optional, for big meshes of many separate pieces (a level's props): where each piece starts
  // in `indices`, in order. The renderer keeps a piece whole when it splits the mesh into areas.
  std::vector<std::uint32_t> pieces;
  // Optional level of detail: a simpler version with the same pieces in the same order (each
  // piece's first corner where this one's is), drawn instead of this one for the areas at least
  // `coarseFrom` metres from the camera. Merged scenery (StaticBatch) also draws the coarse
  // level's own coarse level of detail from its `coarseFrom` on.
  std::shared_ptr<const Mesh> coarse;
  float coarseFrom = 0;

  bool Valid() const {
    if (indices.size() % 3 != 0) return false;
    const std::size_t n = positions.size();
    if ((!normals.empty() && normals.size() != n) || (!uvs.empty() && uvs.size() != n) ||
        (!colors.empty() && colors.size() != n))
      return false;
    for (std::uint32_t i : indices)
      if (i >= n) return false;
    for (std::size_t p = 0; p < pieces.size(); ++p)
      if (pieces[p] % 3 != 0 || pieces[p] >= indices.size() ||
          (p > 0 && pieces[p] <= pieces[p - 1]))
        return false;
    return true;
  }
  std::size_t TriangleCount() const { return indices.size() / 3; }
};

struct Material {
  Color baseColor = Color::White();
  TextureRef texture;          // optional; multiplied with the base and vertex colours
  Vector2 textureOffset;       // scrolled by props that move their texture
  Vector2 textureScale{1, 1};  // repeats across the mesh's uvs
  bool lit = true;             // false: drawn in its own colour, no light or fog
  bool transparent = false;    // drawn after the opaque meshes, blended by alpha
  bool castsShadow = true;
  // false for closed meshes wound counter-clockwise around their outward normals (as
  // level::MeshBuilder makes them): the faces turned away from the camera are not drawn.
  bool doubleSided = true;
};

// Draws a mesh at its object's transform (position, rotation and scale through the hierarchy).
class MeshDrawer : public Component {
 public:
  std::shared_ptr<const Mesh> mesh;
  Material material;
  // Set by builders of scenery that stays where it was built (a level's road, ground, props):
  // the renderer may draw it merged with the other static scenery of its look. Moving, hiding or
  // changing such an object later is still drawn right (it is then drawn on its own), only
  // without the saving.
  bool staticScenery = false;
};

}  // namespace rr
