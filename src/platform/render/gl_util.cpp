/*
 * Compiles shader programs, shrinks images into mipmap levels and keeps GPU copies of engine
 * textures. TextureCache::Get uploads a texture when it is first asked for, flipped and with
 * levels from MipmapLevels, and afterwards returns the stored id. The cache holds only weak
 * references, so it does not keep a texture alive; Sweep deletes the copies of those that are
 * gone. Everything but MipmapLevels calls GL and needs a current context, the cache's destructor
 * included.
 */
#include "platform/render/gl_util.h"

#include <algorithm>
#include <vector>

namespace rr {
namespace {

#if defined(RR_GLES)
constexpr const char* kVersionLine = "#version 300 es\nprecision highp float;\n";
#else
constexpr const char* kVersionLine = "#version 330 core\n";
#endif

GLuint Compile(GLenum type, const char* source, std::string& error) {
  GLuint shader = glCreateShader(type);
  // GLSL wants #version ahead of everything else, so it goes in as the first of two strings, which
  // GL joins; the sources must not carry one themselves.
  const char* parts[] = {kVersionLine, source};
  glShaderSource(shader, 2, parts, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    error = std::string("shader does not compile: ") + log;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// Get does not upload a texture with a longer side, and returns 0 for it.
constexpr int kMaxTextureSide = 4096;

}  // namespace

// The result leaves out the full-size level, so a 1 x 1 image gives an empty list. A 5 x 3 image
// gives 2 x 1 and then 1 x 1. `rgba` must hold width * height * 4 bytes.
std::vector<TextureLevel> MipmapLevels(int width, int height,
                                       const std::vector<std::uint8_t>& rgba) {
  std::vector<TextureLevel> levels;
  const std::vector<std::uint8_t>* from = &rgba;
  int w = width, h = height;
  while (w > 1 || h > 1) {
    TextureLevel next;
    next.width = std::max(1, w / 2);
    next.height = std::max(1, h / 2);
    next.rgba.resize(static_cast<std::size_t>(next.width) * next.height * 4);
    for (int y = 0; y < next.height; ++y)
      for (int x = 0; x < next.width; ++x) {
        // The clamp matters once a side is down to 1: both samples then take the same texel, and
        // the mean stays right. On an odd side the last column or row is left out: of 5 columns, 0
        // to 3 are read.
        const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
        const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
        const auto texel = [&](int tx, int ty) {
          return &(*from)[(static_cast<std::size_t>(ty) * w + tx) * 4];
        };
        const std::uint8_t* a = texel(x0, y0);
        const std::uint8_t* b = texel(x1, y0);
        const std::uint8_t* c = texel(x0, y1);
        const std::uint8_t* d = texel(x1, y1);
        std::uint8_t* out = &next.rgba[(static_cast<std::size_t>(y) * next.width + x) * 4];
        // The sum is made in int, so four bytes cannot overflow; the 2 added rounds to nearest, so
        // 0, 0, 1, 1 gives 1 and not 0.
        for (int k = 0; k < 4; ++k)
          out[k] = static_cast<std::uint8_t>((a[k] + b[k] + c[k] + d[k] + 2) / 4);
      }
    levels.push_back(std::move(next));
    // Set again after every push, because a growing vector moves its levels and would leave the
    // old pointer dangling.
    from = &levels.back().rgba;
    w = levels.back().width;
    h = levels.back().height;
  }
  return levels;
}

GLuint CreateCoverageTexture(int size, const std::uint8_t* texels) {
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  // Rows are `size` single bytes with no padding; at GL's default alignment of 4, a size not
  // divisible by 4 would be read skewed.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, size, size, 0, GL_RED, GL_UNSIGNED_BYTE, texels);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return id;
}

GLuint BuildProgram(const char* vertexSource, const char* fragmentSource, std::string& error) {
  GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource, error);
  if (!vs) return 0;
  GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource, error);
  if (!fs) {
    glDeleteShader(vs);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // An attached shader is only marked for deletion here and goes when the program does, so this
  // covers both outcomes of the link.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    error = std::string("shader program does not link: ") + log;
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

TextureCache::~TextureCache() {
  for (auto& [key, e] : entries_) glDeleteTextures(1, &e.id);
  if (white_) glDeleteTextures(1, &white_);
}

// Made on first use and kept until the cache goes. The filters are set because GL's default one
// expects mipmaps, and without them the texture would be incomplete.
GLuint TextureCache::White() {
  if (!white_) {
    const unsigned char pixel[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
  return white_;
}

GLuint TextureCache::Get(const TextureRef& texture) {
  if (!texture) return 0;
  auto it = entries_.find(texture.get());
  if (it != entries_.end()) {
    // The key is a bare address, which a later texture may reuse; only the weak reference tells
    // whether the entry still belongs to this one.
    if (it->second.texture.lock() == texture) return it->second.id;
    glDeleteTextures(1, &it->second.id);  // a new texture at a freed address
    entries_.erase(it);
  }
  const Texture& t = *texture;
  // The byte count must match exactly, since the row copies below rely on it.
  const bool good = t.width > 0 && t.height > 0 && t.width <= kMaxTextureSide &&
                    t.height <= kMaxTextureSide &&
                    t.rgba.size() == static_cast<std::size_t>(t.width) * t.height * 4;
  GLuint id = 0;
  if (good) {
    // Rows come top to bottom; GL wants the bottom row first, so flip the rows on upload.
    std::vector<std::uint8_t> flipped(t.rgba.size());
    const std::size_t row = static_cast<std::size_t>(t.width) * 4;
    for (int y = 0; y < t.height; ++y)
      std::copy_n(&t.rgba[static_cast<std::size_t>(y) * row], row,
                  &flipped[static_cast<std::size_t>(t.height - 1 - y) * row]);
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width, t.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 flipped.data());
    // Built from the flipped rows, so every level has the same way up as level 0.
    const std::vector<TextureLevel> levels = MipmapLevels(t.width, t.height, flipped);
    for (std::size_t i = 0; i < levels.size(); ++i)
      glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i + 1), GL_RGBA8, levels[i].width,
                   levels[i].height, 0, GL_RGBA, GL_UNSIGNED_BYTE, levels[i].rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  }
  // A malformed texture is stored too, with id 0, so later calls return at the lookup without
  // checking it again.
  entries_[texture.get()] = {texture, id};
  ++changes_;
  return id;
}

// An entry with id 0 needs no special case, as GL ignores deleting texture 0.
void TextureCache::Sweep() {
  std::erase_if(entries_, [this](auto& entry) {
    if (!entry.second.texture.expired()) return false;
    glDeleteTextures(1, &entry.second.id);
    ++changes_;
    return true;
  });
}

}  // namespace rr
