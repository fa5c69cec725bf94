#pragma once
// Small pieces the render passes share: shader programs with the one switched #version line,
// and the GPU copies of engine textures.
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/render/gl.h"
#include "platform/ui/texture.h"

namespace rr {

// Compiles and links a program from sources written in the common subset of GLSL 330 core and
// GLSL ES 300; returns 0 and sets error on failure.
GLuint BuildProgram(const char* vertexSource, const char* fragmentSource, std::string& error);

// Uploads each engine texture once and drops the copy when the texture is gone.
class TextureCache {
 public:
  ~TextureCache();
  // 0 for an empty or malformed texture (drawn as plain colour).
  GLuint Get(const TextureRef& texture);
  GLuint White();
  void Sweep();

 private:
  struct Entry {
    std::weak_ptr<const Texture> texture;
    GLuint id = 0;
  };
  std::unordered_map<const Texture*, Entry> entries_;
  GLuint white_ = 0;
};

}  // namespace rr
