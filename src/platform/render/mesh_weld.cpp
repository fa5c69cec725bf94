/*
 * Makes the copy of a mesh that is uploaded, with fewer vertices. DrawnCopy first adds normals if
 * there are none, then WeldVertices groups vertices by the exact bits of position, colour and uv
 * and merges those in a group whose normals nearly agree. The input is never changed. The result
 * depends on vertex order, because the first vertex of each merged set decides which others may
 * join it.
 */
#include "platform/render/mesh_weld.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace rr {
namespace {

// The bits of what must match exactly: position, colour, uv.
struct Key {
  // Three floats of position, four of colour, two of uv. Comparing bits keeps 0.0 and -0.0 apart,
  // which costs a merge but never joins different values.
  std::uint32_t bits[9];
  bool operator==(const Key&) const = default;
};

// Mixes whole words by xor and multiply, then folds high bits into the low ones. A collision costs
// just time, since Key's == decides.
struct KeyHash {
  std::size_t operator()(const Key& k) const {
    std::uint64_t h = 1469598103934665603ull;
    for (std::uint32_t b : k.bits) h = (h ^ b) * 1099511628211ull;
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};

// Smooth normals from the triangles, for meshes that bring none.
std::vector<Vector3> ComputeNormals(const Mesh& mesh) {
  std::vector<Vector3> normals(mesh.positions.size());
  for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    const auto a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
    // Left unnormalised: its length is twice the triangle's area, so large triangles weigh more in
    // a shared corner's normal.
    const Vector3 n =
        Cross(mesh.positions[b] - mesh.positions[a], mesh.positions[c] - mesh.positions[a]);
    normals[a] += n, normals[b] += n, normals[c] += n;
  }
  for (Vector3& n : normals) {
    const float len = n.Length();
    // Vertices that no triangle uses, or whose faces cancel out, have no direction to normalise.
    n = len > 1e-9f ? n * (1 / len) : Vector3::Up();
  }
  return normals;
}

}  // namespace

Mesh DrawnCopy(const Mesh& mesh) {
  if (!mesh.normals.empty()) return WeldVertices(mesh);
  Mesh withNormals = mesh;
  withNormals.normals = ComputeNormals(mesh);
  return WeldVertices(withNormals);
}

Mesh WeldVertices(const Mesh& mesh, float maxAngleDegrees) {
  // An invalid mesh also comes back unchanged, so the loops below can index without checks.
  if (mesh.normals.empty() || !mesh.Valid()) return mesh;
  // The dot product stands for the angle only between unit normals; 1 degree gives about 0.99985.
  const float minDot = std::cos(maxAngleDegrees * 3.14159265f / 180);
  const std::size_t n = mesh.positions.size();
  const bool hasUv = !mesh.uvs.empty(), hasColor = !mesh.colors.empty();

  Mesh out;
  out.revision = mesh.revision;
  out.pieces = mesh.pieces;  // the triangles keep their order
  out.coarse = mesh.coarse;
  out.coarseFrom = mesh.coarseFrom;
  std::vector<std::uint32_t> remap(n);
  std::vector<Vector3> firstNormal;  // each output vertex's first normal: what others must match
  std::unordered_map<Key, std::vector<std::uint32_t>, KeyHash> groups;
  groups.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Vector3& p = mesh.positions[i];
    const Color c = hasColor ? mesh.colors[i] : Color::White();
    const Vector2 uv = hasUv ? mesh.uvs[i] : Vector2{};
    const Key key{{std::bit_cast<std::uint32_t>(p.x), std::bit_cast<std::uint32_t>(p.y),
                   std::bit_cast<std::uint32_t>(p.z), std::bit_cast<std::uint32_t>(c.r),
                   std::bit_cast<std::uint32_t>(c.g), std::bit_cast<std::uint32_t>(c.b),
                   std::bit_cast<std::uint32_t>(c.a), std::bit_cast<std::uint32_t>(uv.x),
                   std::bit_cast<std::uint32_t>(uv.y)}};
    const Vector3& normal = mesh.normals[i];
    auto& candidates = groups[key];
    std::uint32_t found = UINT32_MAX;
    // Compared with the first normal, not the running sum, so a set cannot drift: at a limit of 1
    // degree, normals at 0 and 0.9 degrees merge, while 1.8 starts a new vertex.
    for (std::uint32_t v : candidates)
      if (Dot(firstNormal[v], normal) >= minDot) {
        found = v;
        break;
      }
    // One key can own several output vertices: a cube's corner keeps three, one for each face
    // direction.
    if (found == UINT32_MAX) {
      found = static_cast<std::uint32_t>(out.positions.size());
      candidates.push_back(found);
      firstNormal.push_back(normal);
      out.positions.push_back(p);
      out.normals.push_back(normal);
      if (hasUv) out.uvs.push_back(uv);
      if (hasColor) out.colors.push_back(c);
    } else {
      out.normals[found] += normal;
    }
    remap[i] = found;
  }
  // Merged normals were summed, so dividing by the length gives their mean direction.
  for (Vector3& normal : out.normals) {
    const float len = normal.Length();
    if (len > 1e-9f) normal = normal * (1 / len);
  }
  out.indices.reserve(mesh.indices.size());
  for (std::uint32_t i : mesh.indices) out.indices.push_back(remap[i]);
  return out;
}

}  // namespace rr
