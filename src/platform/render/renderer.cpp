/*
 * Puts a frame together from two passes, the 3D scene and the UI over it, with their shared state
 * kept in Impl. Create sets up the passes and the warm-up; after that Update moves the particles,
 * and Draw or Capture makes a picture. Both go through DrawInto and differ in the framebuffer they
 * hand it, so a capture also counts as a frame and replaces the stats. Drawing never steps the
 * particles.
 */
#include "platform/render/renderer.h"

#include <algorithm>
#include <vector>

#include "platform/objects/scenes.h"
#include "platform/render/gl.h"
#include "platform/render/gl_util.h"
#include "platform/render/letterbox.h"
#include "platform/render/particles.h"
#include "platform/render/png_file.h"
#include "platform/render/scene_pass.h"
#include "platform/render/ui_pass.h"
#include "platform/render/warm_up.h"

namespace rr {

struct Renderer::Impl {
  TextureCache textures;
  ScenePass scene;
  UiPass ui;
  ParticleField particles;
  // Null once the warm-up has nothing left to draw, so later loading bars skip it.
  std::unique_ptr<WarmUp> warmUp;
  long frames = 0;
};

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl to destroy it.
Renderer::~Renderer() = default;

// The warm-up is made last because it takes the handles of both passes, which must be initialised
// first. If either Init fails, the half-built renderer is destroyed on return.
std::unique_ptr<Renderer> Renderer::Create(std::string& error) {
  std::unique_ptr<Renderer> r(new Renderer());
  if (!r->impl_->scene.Init(error) || !r->impl_->ui.Init(error)) return nullptr;
  r->impl_->warmUp = std::make_unique<WarmUp>(r->impl_->scene.handles(), r->impl_->ui.handles());
  return r;
}

void Renderer::Update(float gameDelta) {
  impl_->particles.Step(gameDelta);
}

void Renderer::DrawInto(unsigned framebuffer, int width, int height) {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, width, height);
  // While a loading bar runs, what the next scene will draw with is drawn once ahead (see
  // warm_up.h), never in the very first frame.
  constexpr double kWarmUpBudgetMs = 4;
  int warmedUp = 0;
  if (impl_->warmUp && impl_->frames > 0 && Scenes::Available() && Scenes::Loading()) {
    const int before = impl_->warmUp->drawn();
    const bool more = impl_->warmUp->Step(impl_->textures, kWarmUpBudgetMs);
    // The counter runs on from frame to frame, so the difference is this frame's share.
    warmedUp = impl_->warmUp->drawn() - before;
    if (!more) impl_->warmUp.reset();
  }
  // The next scene's merged scenery, preloaded, goes to the GPU while the bar runs.
  constexpr double kUploadBudgetMs = 3;
  if (impl_->frames > 0 && Scenes::Available() && Scenes::Loading())
    impl_->scene.UploadPreloaded(kUploadBudgetMs);
  const Viewport viewport = LetterboxViewport(width, height);
  // Under a layer that hides the whole canvas (a loading screen) the 3D scene cannot show.
  const bool covered = impl_->ui.FindCover();
  impl_->ui.Update(viewport, impl_->textures);
  // The target is set again rather than relied on after the steps above. The scissor test must be
  // off, as glClear touches only the scissor rectangle and the bars would keep old pixels.
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, width, height);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 1);  // the bars beside the 16:9 picture
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (!covered) impl_->scene.Draw(viewport, impl_->textures, impl_->particles);
  impl_->ui.Show(viewport);
  // A covered scene was not drawn, and its pass still holds numbers from before, hence the zeros.
  const SceneStats s = covered ? SceneStats{} : impl_->scene.stats();
  // Filled by position: the order must match the fields of FrameStats, from meshes to
  // gatheredDraws.
  stats_ = {s.meshesDrawn, s.culled,    s.uploads, s.shadows,   s.particles, impl_->ui.drawCalls(),
            s.merged,      s.triangles, warmedUp,  s.drawCalls, s.gathered};
  stats_.uiLayered = impl_->ui.layered();
  stats_.uiRedrawnPixels = impl_->ui.redrawnPixels();
  if (++impl_->frames % 300 == 0) impl_->textures.Sweep();
}

void Renderer::GatherRanges(bool on) {
  impl_->scene.GatherRanges(on);
}

void Renderer::Draw(int width, int height) {
  DrawInto(0, width, height);
}

// An empty size is turned down before any GL object exists; a later failure still runs through the
// clean-up at the end.
bool Renderer::Capture(int width, int height, const std::string& path, std::string& error) {
  if (width <= 0 || height <= 0) {
    error = "no picture to take";
    return false;
  }
  GLuint fbo = 0, color = 0, depth = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glGenRenderbuffers(1, &color);
  glBindRenderbuffer(GL_RENDERBUFFER, color);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
  glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
  bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  std::vector<std::uint8_t> pixels;
  if (ok) {
    DrawInto(fbo, width, height);
    pixels.resize(static_cast<std::size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL reads the bottom row first; a PNG starts at the top.
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> line(row);
    // Rows are swapped in pairs from the outside in: of 5 rows, 0 with 4, then 1 with 3, and the
    // middle one stays.
    for (int y = 0; y < height / 2; ++y) {
      auto* a = &pixels[static_cast<std::size_t>(y) * row];
      auto* b = &pixels[static_cast<std::size_t>(height - 1 - y) * row];
      std::swap_ranges(a, a + row, b);
    }
    for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;  // an opaque picture
  } else {
    error = "no off-screen framebuffer";
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteRenderbuffers(1, &color);
  glDeleteRenderbuffers(1, &depth);
  glDeleteFramebuffers(1, &fbo);
  // Without a complete framebuffer WritePng is not called, so the error set above stands.
  return ok && WritePng(path, width, height, pixels, error);
}

}  // namespace rr
