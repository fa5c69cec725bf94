/*
 * Draws several index ranges in one call by copying their indices into a buffer of its own, and
 * reuses that copy for as long as the same ranges are asked for.
 */
#include "platform/render/gathered_ranges.h"

namespace rr {
namespace {
std::vector<std::uint32_t>& Scratch() {
  static std::vector<std::uint32_t> scratch;  // the renderer draws on one thread
  return scratch;
}
}  // namespace

void GatheredRanges::Draw(GLuint vao, GLuint ownIbo, std::span<const std::uint32_t> indices,
                          const IndexRanges& drawn) {
  if (!ibo) glGenBuffers(1, &ibo);
  glBindVertexArray(vao);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
  // The comparison includes order, and Forget empties `ranges` so that the next non-empty request
  // differs and is gathered again.
  if (drawn != ranges) {
    std::vector<std::uint32_t>& gathered = Scratch();
    gathered.clear();
    for (const auto& [first, n] : drawn) {
      const auto from =
          indices.subspan(static_cast<std::size_t>(first), static_cast<std::size_t>(n));
      gathered.insert(gathered.end(), from.begin(), from.end());
    }
    const auto bytes = static_cast<GLsizeiptr>(gathered.size() * sizeof(std::uint32_t));
    // The store only grows; a smaller set overwrites its start and `count` limits the draw.
    if (bytes > capacity) {
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, bytes, gathered.data(), GL_DYNAMIC_DRAW);
      capacity = bytes;
    } else {
      glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, bytes, gathered.data());
    }
    ranges = drawn;
    count = static_cast<GLsizei>(gathered.size());
  }
  glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr);
  // The index buffer binding is part of the vertex array's state, so leaving ours would misdirect
  // later draws.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ownIbo);
}

void GatheredRanges::Release() {
  if (ibo) glDeleteBuffers(1, &ibo);
  *this = {};
}

}  // namespace rr
