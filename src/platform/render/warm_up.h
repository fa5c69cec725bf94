#pragma once
// Draws once, ahead, with every program, blend and depth setting, texture kind and vertex layout
// the render passes use, so that a software GL driver (which compiles machine code for each
// such combination the first time it meets it, taking a frame's time or more per combination)
// has them all made before a scene needs them. It runs while a loading bar shows, a few
// combinations per frame, each drawn into one pixel of the frame that the frame's own clear
// then covers; the first frame of the next scene then compiles nothing.
//
// The combinations are those of ScenePass::Draw and UiPass::Draw: when either draws with a new
// one, it belongs in the list in warm_up.cpp as well.
#include <memory>

#include "platform/render/gl.h"
#include "platform/render/gl_util.h"
#include "platform/render/scene_pass.h"
#include "platform/render/ui_pass.h"

namespace rr {

class WarmUp {
 public:
  WarmUp(ScenePass::Handles scene, UiPass::Handles ui);
  ~WarmUp();
  WarmUp(const WarmUp&) = delete;

  // Draws the next combinations into the framebuffer that is bound, for about `budgetMs` of the
  // frame (always at least one; in the browser, whose GL draws later, exactly one), leaving the
  // GL state the passes start from. False once every
  // combination has been drawn.
  bool Step(TextureCache& textures, double budgetMs);
  bool done() const;
  int drawn() const { return next_; }
  static int Count();

 private:
  void Draw(int index, TextureCache& textures);
  GLuint TextureOf(int textureKind, TextureCache& textures);
  void DrawUi(int program);
  void DrawMesh(int program, bool transparent, bool fogged);
  void DrawGrouped();
  void DrawShadow();
  void DrawParticles();
  void Release();

  ScenePass::Handles scene_;
  UiPass::Handles ui_;
  GLuint meshVao_ = 0, meshVbo_ = 0, meshIbo_ = 0;
  GLuint groupVao_ = 0, groupVbo_ = 0, groupIbo_ = 0;
  GLuint coverage_ = 0;
  TextureRef potTexture_, npotTexture_;
  int next_ = 0;
};

}  // namespace rr
