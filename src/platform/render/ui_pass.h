#pragma once
// The UI part of a frame: every canvas in sorting order, each widget drawn from its own data on
// the 1280x720 reference canvas, with the animator tweens of its panel applied. Where shapes lie
// over shapes (a pop-up over a dimmed screen), they are drawn into the UI layer instead, a
// picture of the viewport's size kept from frame to frame and drawn again only in the tiles
// whose shapes changed (TileChanges); every frame then lays the layer's tiles that hold any
// shape over the 3D scene. A still pop-up so costs one copy of its used tiles a frame, where a
// software rasteriser would otherwise draw every shape again.
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/gl.h"
#include "platform/render/gl_util.h"
#include "platform/render/letterbox.h"
#include "platform/render/tile_changes.h"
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
  // Draw in two steps: Update lays the frame's shapes out and draws the layer's changed tiles
  // again (best before the frame itself is begun: a software driver then draws the two
  // pictures one after the other, not the frame in two goes); Show lays the layer over what
  // the framebuffer bound holds.
  void Update(const Viewport& viewport, TextureCache& textures);
  void Show(const Viewport& viewport);
  int drawCalls() const { return drawCalls_; }
  // Whether the last frame's UI was shown through the layer, and how many of its pixels it
  // drew again.
  bool layered() const { return layered_; }
  long redrawnPixels() const { return redrawnPixels_; }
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
  };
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
    GLsizei first = 0, count = 0;  // in vbo_'s vertices, once uploaded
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
  Batch& BatchFor(Kind kind, GLuint texture, const Bounds& placed);
  // Lays the frame's shapes out and gathers their vertices, telling tiles_ where each lies.
  void Build(const Viewport& viewport, TextureCache& textures);
  // Draws what Build gathered into the framebuffer bound (the layer, inside what the scissor
  // leaves, or the frame).
  void DrawBuilt();
  // Tells tiles_ where the shape of these vertices lies, and what it looks like.
  void Note(Kind kind, GLuint texture, const float* vertices);
  // A layer of this size (made or made anew: then false, and its picture is to be drawn whole).
  bool KeepLayer(int width, int height);
  // The layer's used tiles over the framebuffer bound, at the viewport.
  void LayOver(const Viewport& viewport);
  Atlas& AtlasFor(int pixelSize);

  GLuint programs_[kKinds] = {};
  GLuint vao_ = 0, vbo_ = 0;
  std::vector<Batch> batches_;   // this frame's, one draw call each
  std::vector<float> vertices_;  // the batches' vertices, as uploaded
  bool uploaded_ = false;        // vertices_ is in vbo_
  std::vector<GLuint> retired_;  // glyph textures this frame's batches may still read
  long textureChanges_ = 0;      // glyph textures made anew or dropped: glyphs drawn changed
  TileChanges tiles_;
  GLuint layerTexture_ = 0, layerFramebuffer_ = 0;
  int layerWidth_ = 0, layerHeight_ = 0;
  GLuint layOverProgram_ = 0, layOverVao_ = 0, layOverVbo_ = 0;
  GLint layOverSize_ = -1, layOverOrigin_ = -1;
  std::vector<float> layOverVertices_;
  long redrawnPixels_ = 0;
  double shapePixels_ = 0;  // the frame's shapes' areas, overlaps counted again
  bool layered_ = false;    // this frame's UI is shown through the layer
  bool layerStale_ = true;  // the layer misses changes: drawn whole when next used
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
