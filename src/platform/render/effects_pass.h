#pragma once
// The race's effects in the 3D pass: skid marks on the road (drawn after the opaque scene, before
// anything transparent), then the glowing ones over everything (nitro flames, coin glints). All
// are camera-facing or road-hugging quads in one vertex stream with one small program.
#include <memory>
#include <string>
#include <vector>

#include "platform/objects/math.h"
#include "platform/render/gl.h"
#include "platform/render/mat4.h"

namespace rr {

// Whether anything sees the effects: a renderer that draws them (or a check that reads them).
// Without one (headless, no screenshot) the game skips feeding them.
bool EffectsDrawn();
// Effects are seen while one of these lives.
class EffectsViewer {
 public:
  EffectsViewer();
  ~EffectsViewer();
  EffectsViewer(const EffectsViewer&) = delete;
  EffectsViewer& operator=(const EffectsViewer&) = delete;
};

struct EffectsView {
  Mat4 viewProj;
  Vector3 eye, right, up;
  float focalPixels = 1;  // pixels per unit of size at one metre
  double seconds = 0;     // the game's clock, for flicker
};

class EffectsPass {
 public:
  bool Init(std::string& error);
  ~EffectsPass();
  // Both leave blending on and depth writes off, as the transparent pass wants them.
  int DrawMarks(const EffectsView& view);
  int DrawGlows(const EffectsView& view);

 private:
  void Quad(const Vector3& centre, const Vector3& right, const Vector3& up, const Color& c,
            float glow, bool roundEnds = true);
  void Billboard(const EffectsView& view, const Vector3& at, float size, const Color& c,
                 float glow);
  void Flames(const EffectsView& view);
  void Glints(const EffectsView& view);
  int Submit(const Mat4& viewProj);

  GLuint program_ = 0, vao_ = 0, vbo_ = 0;
  std::vector<float> vertices_;
  std::unique_ptr<EffectsViewer> viewer_;
};

}  // namespace rr
