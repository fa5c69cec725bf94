#pragma once
// Shares vertices between the triangles of a mesh where that does not change the picture. Our
// mesh makers give every face its own corners (flat faces, a colour per face), so a long road or a
// row of barriers carries each corner two or more times; the software rasterisers of CI machines
// and low-end laptops pay per vertex, so the renderer uploads the welded copy.
#include "platform/render/mesh.h"

namespace rr {

// Vertices with the same position, colour and uv whose normals are at most `maxAngleDegrees`
// apart become one; its normal is the mean of theirs. Triangles keep their order and corners
// (only the indices change). A mesh without normals is returned as it is.
Mesh WeldVertices(const Mesh& mesh, float maxAngleDegrees = 1.0f);

// What the GPU gets of a mesh: smooth normals from its triangles when it brings none, then
// welded.
Mesh DrawnCopy(const Mesh& mesh);

}  // namespace rr
