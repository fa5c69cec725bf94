#pragma once
// Small pieces the render passes share: shader programs with the one switched #version line,
// and the GPU copies of engine textures.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/gl.h"
#include "platform/ui/texture.h"

namespace rr {

// Compiles and links a program from sources written in the common subset of GLSL 330 core and
// GLSL ES 300; returns 0 and sets error on failure.
GLuint BuildProgram(const char* vertexSource, const char* fragmentSource, std::string& error);

// The smaller levels of a texture's mipmap chain, each half the one before (rounded down, at
// least 1) down to 1 x 1, as GL sizes them; each texel the mean of the up to four it covers.
// Made here rather than by the driver: a software driver builds its mipmap blit the first time
// one is asked for, which stalls that frame for longer than a frame lasts.
struct TextureLevel {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};
std::vector<TextureLevel> MipmapLevels(int width, int height,
                                       const std::vector<std::uint8_t>& rgba);

// An 8-bit coverage texture of size x size texels as the font atlases use, filled from `texels`
// (size x size bytes) or, without them, undefined.
GLuint CreateCoverageTexture(int size, const std::uint8_t* texels = nullptr);

// Uploads each engine texture once and drops the copy when the texture is gone.
class TextureCache {
 public:
  ~TextureCache();
  // 0 for an empty or malformed texture (drawn as plain colour).
  GLuint Get(const TextureRef& texture);
  GLuint White();
  void Sweep();
  // Counts the textures uploaded and dropped, so that a picture drawn from them can tell when
  // one it read may have changed.
  long changes() const { return changes_; }

 private:
  struct Entry {
    std::weak_ptr<const Texture> texture;
    GLuint id = 0;
  };
  std::unordered_map<const Texture*, Entry> entries_;
  GLuint white_ = 0;
  long changes_ = 0;
};

}  // namespace rr
