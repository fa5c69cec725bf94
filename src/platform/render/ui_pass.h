#pragma once
// The UI part of a frame: every canvas in sorting order, each widget drawn from its own data on
// the 1280x720 reference canvas, with the animator tweens of its panel applied.
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/gl.h"
#include "platform/render/gl_util.h"
#include "platform/render/letterbox.h"
#include "platform/ui/font.h"
#include "platform/ui/text_layout.h"
#include "platform/ui/tween.h"
#include "platform/ui/widgets.h"

namespace rr {

class UiPass {
 public:
  bool Init(std::string& error);
  ~UiPass();
  // Looks for this frame's topmost layer that hides the whole canvas (an opaque full-screen
  // backdrop): what would be drawn under it, the 3D scene included, cannot show and is left out
  // of the next Draw. True when there is one. Reads the same state Draw does, so nothing may
  // change in between.
  bool FindCover();
  void Draw(const Viewport& viewport, TextureCache& textures);
  int drawCalls() const { return drawCalls_; }
  // What a shape is drawn as, each kind with a program of its own: a plain shape in one colour
  // or a gradient, a picture, a text's glyphs, a radial fill, and a plain square over the whole
  // canvas (whose every pixel is inside it, so nothing is softened).
  enum class Kind { Plain, Picture, Text, Radial, Whole };
  static constexpr int kKinds = 5;
  // The programs (by Kind) and the vertex array (refilled for every batch) they draw with, for
  // the warm-up.
  struct Handles {
    GLuint programs[kKinds] = {};
    GLuint vao = 0, vbo = 0;
  };
  Handles handles() const {
    return {{programs_[0], programs_[1], programs_[2], programs_[3], programs_[4]}, vao_, vbo_};
  }

 private:
  // Canvas point p on screen is p * scale + offset (the accumulated panel tweens).
  struct Placement {
    float scale = 1, x = 0, y = 0;
    float alpha = 1;
    float flash = 0;
    bool disabled = false;
    bool onButton = false;  // inside a button: its face is behind the texts
  };
  struct Shape {
    UiBox::Rect rect;
    Color top, bottom;
    float radius = 0, feather = 0;
    float mode = 0, fill = 1;
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    bool whole = false;  // placed over the whole canvas
  };
  struct Atlas {
    std::unique_ptr<FontAtlas> atlas;
    GLuint texture = 0;
    long lastUsed = 0;
    long drawnInFrame = -1;  // the last frame whose draws read the texture
  };

  std::vector<SceneObject*> Roots() const;
  // Walks an object and its children in drawing order: draws them (those under the cover
  // without a pixel), or while `finding_` only notes the last object whose image hides the
  // canvas.
  void DrawObject(SceneObject& object, Placement placement);
  static bool HidesCanvas(const Image& image, const UiBox::Rect& r, const Placement& p);
  static bool OverWholeCanvas(const UiBox::Rect& r, const Placement& p);
  void DrawImage(const Image& image, const UiBox::Rect& r, const Placement& p, bool isButton,
                 bool pressed, bool hovered, bool disabled);
  void DrawSlider(const Slider& slider, const UiBox::Rect& r, const Placement& p, bool focused);
  // The key focus's ring around a control.
  void DrawFocusRing(const UiBox::Rect& r, const Placement& p);
  void DrawTextField(const TextField& field, const UiBox::Rect& r, const Placement& p,
                     bool hasLabel);
  void DrawText(const std::string& text, float fontSize, Color color, Text::Align align,
                const UiBox::Rect& r, const Placement& p, bool shadow);
  void DrawButton(const Shape& s, const Placement& p, bool pressed, bool hovered, bool disabled);
  // Queues a shape into this frame's batches: into the last one of its program and texture that
  // nothing queued after it overlaps (so every pixel is blended in the order it was pushed),
  // else into a new one.
  void Push(const Shape& s, const Placement& p, GLuint texture);
  // Draws the queued batches, one draw call each, from one upload of their vertices.
  void Flush();
  struct Batch;
  struct Bounds;
  Batch& BatchFor(Kind kind, GLuint texture, const Bounds& placed);
  Atlas& AtlasFor(int pixelSize);

  GLuint programs_[kKinds] = {};
  GLuint vao_ = 0, vbo_ = 0;
  struct Bounds {
    float x0, y0, x1, y1;  // on the canvas, placed
    bool Overlaps(const Bounds& o) const;
  };
  struct Batch {
    Kind kind = Kind::Plain;
    GLuint texture = 0;
    std::vector<float> vertices;
    std::vector<Bounds> shapes;
    Bounds all{};
  };
  std::vector<Batch> batches_;  // the first `queued_` are this frame's, the rest kept for reuse
  std::size_t queued_ = 0;
  std::vector<float> vertices_;  // the queued batches' vertices, in one upload
  std::shared_ptr<Font> font_;
  TextMetrics metrics_;
  std::list<Atlas> atlases_;
  TextureCache* textures_ = nullptr;
  Viewport viewport_;
  long frame_ = 0;
  int drawCalls_ = 0;
  // Objects in drawing order this frame; those before `cover_` draw nothing (-1: no cover).
  int visited_ = 0, cover_ = -1;
  bool finding_ = false;
  bool muted_ = false;  // drawing an object under the cover: nothing is pushed
  double realTime_ = 0;
};

}  // namespace rr
