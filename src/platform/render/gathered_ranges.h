#pragma once
// Several index ranges of one vertex array drawn with one draw call: their indices copied, in
// their order, into an index buffer of their own, which is sent again only when the ranges
// change. Desktop GL draws the ranges with one multi-draw call; GLES has none, and there each
// range would be a draw of its own, which the browser's software GL pays for dearly (tens of
// microseconds a draw, however small) while copying a few thousand indices costs next to nothing.
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "platform/render/gl.h"

namespace rr {

using IndexRanges = std::vector<std::pair<GLsizei, GLsizei>>;  // first, count (indices)

struct GatheredRanges {
  GLuint ibo = 0;
  IndexRanges ranges;  // what the buffer holds now, in its order
  GLsizei count = 0;
  GLsizeiptr capacity = 0;  // bytes

  // Draws `ranges` of `indices` (the copy of what `vao`'s own index buffer `ownIbo` holds) as
  // triangles in one call. Leaves `vao` bound with its own index buffer.
  void Draw(GLuint vao, GLuint ownIbo, std::span<const std::uint32_t> indices,
            const IndexRanges& drawn);
  // The array's indices changed: the next draw gathers them again.
  void Forget() { ranges.clear(); }
  void Release();
};

}  // namespace rr
