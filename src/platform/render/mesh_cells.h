#pragma once
// Which area of a horizontal grid each triangle of a mesh belongs to, for splitting big meshes
// into pieces that are left out when out of view.
#include <vector>

#include "platform/render/mesh.h"

namespace rr {

// The cell of each triangle: that of its centre, or for a mesh of pieces, that of its piece's
// first corner (so a piece is never split, and its coarse level of detail lands in the same cell).
template <class Grid>
std::vector<int> TriangleCells(const Mesh& mesh, const Grid& grid) {
  const std::size_t triangles = mesh.indices.size() / 3;
  std::vector<int> cells(triangles);
  if (!mesh.pieces.empty()) {
    for (std::size_t p = 0; p < mesh.pieces.size(); ++p) {
      const std::size_t end = p + 1 < mesh.pieces.size() ? mesh.pieces[p + 1] : mesh.indices.size();
      const int cell = grid.CellOf(mesh.positions[mesh.indices[mesh.pieces[p]]]);
      for (std::size_t t = mesh.pieces[p] / 3; t < end / 3; ++t) cells[t] = cell;
    }
    return cells;
  }
  for (std::size_t t = 0; t < triangles; ++t)
    cells[t] =
        grid.CellOf((mesh.positions[mesh.indices[t * 3]] + mesh.positions[mesh.indices[t * 3 + 1]] +
                     mesh.positions[mesh.indices[t * 3 + 2]]) *
                    (1.0f / 3));
  return cells;
}

}  // namespace rr
