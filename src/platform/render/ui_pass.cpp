/*
 * Walks the active canvases each frame, turns their widgets into coloured quads and draws them
 * either straight onto the frame or into a kept layer of which only the changed rectangles are
 * drawn again. Init comes first; then each frame Update gathers the quads through DrawObject and
 * Push, which also notes them in the change tiles, and picks the way by estimated pixel cost, and
 * Show puts the result on the frame. FindCover may run before Update: it makes the same walk
 * without drawing, and the index it leaves in cover_ mutes what a full-screen backdrop hides in
 * the next Build. Batches, tiles and the visit counter start afresh with each Build, while glyph
 * atlases and the layer last across frames.
 */
#include "platform/render/ui_pass.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/objects/scene.h"
#include "platform/objects/scenes.h"
#include "platform/services/input.h"
#include "platform/services/time.h"
#include "platform/ui/key_focus.h"
#include "platform/ui/utf8.h"
#include "platform/ui/widget_input.h"

namespace rr {
namespace {

// Positions arrive in canvas units with the origin at the bottom left: x = 640 lands at clip 0 and
// x = 1280 at 1. aLocal runs from the shape's centre and aHalf is half its size, which lets the
// fragment program measure the distance to the rounded edge.
const char* kUiVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aLocal;
layout(location = 4) in vec2 aHalf;
layout(location = 5) in vec4 aShape;  // radius, feather, mode, fill
out vec2 vUv;
out vec4 vColor;
out vec2 vLocal;
out vec2 vHalf;
out vec4 vShape;
void main() {
  vUv = aUv;
  vColor = aColor;
  vLocal = aLocal;
  vHalf = aHalf;
  vShape = aShape;
  gl_Position = vec4(aPosition / vec2(640.0, 360.0) - 1.0, 0.0, 1.0);
}
)";

// One program per kind of shape (UiPass::Kind), each with only its own part of the work: a
// software rasteriser runs every line of a shader for every pixel, branches included.
const char* kUiFragment = R"(
in vec2 vUv;
in vec4 vColor;
in vec2 vLocal;
in vec2 vHalf;
in vec4 vShape;
uniform sampler2D uTexture;
out vec4 oColor;
float RoundBox(vec2 p, vec2 b, float r) {
  vec2 q = abs(p) - b + vec2(r);
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
void main() {
#if defined(WHOLE)  // a square over the whole canvas: no pixel of it is on a softened edge
  oColor = vColor;
#elif defined(TEXT)  // coverage in the red channel
  vec4 t = texture(uTexture, vUv);
  oColor = vec4(vColor.rgb, vColor.a * t.r);
#else
#if defined(PLAIN)  // the white texture: the colour as it is
  vec4 c = vColor;
#else
  vec4 t = texture(uTexture, vUv);
  vec4 c = vColor * t;
#endif
  float d = RoundBox(vLocal, vHalf, min(vShape.x, min(vHalf.x, vHalf.y)));
  float w = max(fwidth(d), vShape.y);
  float a = 1.0 - smoothstep(-0.5 * w, 0.5 * w, d);
#if defined(RADIAL)  // clockwise from the top
  float angle = atan(vLocal.x, vLocal.y);
  if (angle < 0.0) angle += 6.2831853;
  if (angle > vShape.w * 6.2831853) a = 0.0;
#endif
  oColor = vec4(c.rgb, c.a * a);
#endif
}
)";

// The layer's texels as they are, over what is drawn already (the layer holds colour
// multiplied by coverage, as drawing over a clear transparent picture leaves it).
const char* kLayOverVertex = R"(
layout(location = 0) in vec2 aPosition;
uniform vec2 uSize;
void main() {
  gl_Position = vec4(aPosition / uSize * 2.0 - 1.0, 0.0, 1.0);
}
)";
// gl_FragCoord counts from the window's corner, so the viewport's origin is taken off to reach the
// layer's texel: with the viewport at x = 100, the fragment at 100.5 reads texel 0.
const char* kLayOverFragment = R"(
uniform sampler2D uLayer;
uniform ivec2 uOrigin;
out vec4 oColor;
void main() {
  oColor = texelFetch(uLayer, ivec2(gl_FragCoord.xy) - uOrigin, 0);
}
)";

// Indexed by the value of Kind, in Init and through programs_ in DrawBuilt, so the entries must
// stand in the enum's order.
const char* const kKindDefines[] = {"#define PLAIN\n", "", "#define TEXT\n", "#define RADIAL\n",
                                    "#define WHOLE\n"};

// 2 + 2 + 4 + 2 + 2 + 4, the attribute sizes listed in Init. Push writes this many floats per
// vertex and Note steps by it, so all of them change together with the vertex program's inputs.
constexpr int kFloatsPerVertex = 16;
constexpr Color kFocusColour{1.0f, 0.93f, 0.35f, 1};
constexpr std::size_t kMaxAtlases = 12;
// The layer is used when it draws at most this share of the pixels drawing every shape would.
constexpr double kLayerGain = 0.6;

// Brightens or darkens without touching alpha. Channels stop at 1, so 0.9 scaled by 1.18 gives 1
// and not 1.062.
Color Scale(Color c, float k) {
  return {std::min(1.0f, c.r * k), std::min(1.0f, c.g * k), std::min(1.0f, c.b * k), c.a};
}
float Luminance(const Color& c) {
  return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
}
// Goes by size alone, with 3% to spare on each axis; where the rectangle lies, and how it is
// scaled on screen, is for OverWholeCanvas.
bool CoversCanvas(const UiBox::Rect& r) {
  return r.width >= UiBox::kCanvasWidth * 0.97f && r.height >= UiBox::kCanvasHeight * 0.97f;
}

}  // namespace

// Needs the GL context that made the objects to be current. GL ignores the name 0 in these calls,
// so a handle still at 0 after an Init that stopped early does no harm.
UiPass::~UiPass() {
  for (Atlas& a : atlases_) glDeleteTextures(1, &a.texture);
  for (GLuint t : retired_) glDeleteTextures(1, &t);
  glDeleteFramebuffers(1, &layerFramebuffer_);
  glDeleteTextures(1, &layerTexture_);
  glDeleteBuffers(1, &layOverVbo_);
  glDeleteVertexArrays(1, &layOverVao_);
  glDeleteProgram(layOverProgram_);
  glDeleteBuffers(1, &vbo_);
  glDeleteVertexArrays(1, &vao_);
  for (GLuint program : programs_) glDeleteProgram(program);
}

// Returns false as soon as a program fails to build. A missing font is no failure: the pass then
// draws everything but text, as DrawText and DrawTextField check font_.
bool UiPass::Init(std::string& error) {
  for (int kind = 0; kind < kKinds; ++kind) {
    const std::string fragment = std::string(kKindDefines[kind]) + kUiFragment;
    programs_[kind] = BuildProgram(kUiVertex, fragment.c_str(), error);
    if (!programs_[kind]) return false;
    glUseProgram(programs_[kind]);
    // A sampler's unit is kept by its program, so setting it once here serves every later draw on
    // texture unit 0.
    glUniform1i(glGetUniformLocation(programs_[kind], "uTexture"), 0);
  }
  layOverProgram_ = BuildProgram(kLayOverVertex, kLayOverFragment, error);
  if (!layOverProgram_) return false;
  glUseProgram(layOverProgram_);
  glUniform1i(glGetUniformLocation(layOverProgram_, "uLayer"), 0);
  layOverSize_ = glGetUniformLocation(layOverProgram_, "uSize");
  layOverOrigin_ = glGetUniformLocation(layOverProgram_, "uOrigin");
  glGenVertexArrays(1, &layOverVao_);
  glGenBuffers(1, &layOverVbo_);
  glBindVertexArray(layOverVao_);
  glBindBuffer(GL_ARRAY_BUFFER, layOverVbo_);
  glEnableVertexAttribArray(0);
  // The vertex array remembers the buffer bound at this call, so layOverVbo_ has to be bound
  // before it. The same goes for vbo_ below.
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
  glUseProgram(0);
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  constexpr GLsizei kStride = kFloatsPerVertex * sizeof(float);
  // In the order of the vertex program's locations 0 to 5; the running offset assumes the floats
  // are packed without gaps.
  const int sizes[] = {2, 2, 4, 2, 2, 4};
  std::size_t offset = 0;
  for (GLuint i = 0; i < 6; ++i) {
    glEnableVertexAttribArray(i);
    glVertexAttribPointer(i, sizes[i], GL_FLOAT, GL_FALSE, kStride,
                          reinterpret_cast<const void*>(offset * sizeof(float)));
    offset += static_cast<std::size_t>(sizes[i]);
  }
  glBindVertexArray(0);
  font_ = Font::LoadDefault();
  if (font_) {
    auto font = font_;
    // The function captures the font handle by value and not this pass, so it does not depend on
    // font_ staying as it is.
    metrics_.advance = [font](char32_t c) { return font->Advance(c); };
    metrics_.lineHeight = font_->LineGap();
  }
  return true;
}

// Gives the atlas whose glyphs are exactly this many pixels high in size, making one when there is
// none and starting an empty one when the old is full. Replaced textures go to retired_ and are
// deleted in the next Build, because batches gathered earlier in this frame may name them.
UiPass::Atlas& UiPass::AtlasFor(int pixelSize) {
  auto it = std::find_if(atlases_.begin(), atlases_.end(),
                         [&](const Atlas& a) { return a.atlas->pixelSize() == pixelSize; });
  if (it == atlases_.end()) {
    if (atlases_.size() >= kMaxAtlases) {
      auto oldest = std::min_element(atlases_.begin(), atlases_.end(),
                                     [](auto& a, auto& b) { return a.lastUsed < b.lastUsed; });
      retired_.push_back(oldest->texture);  // this frame's batches may read it
      atlases_.erase(oldest);
      // Makes Update see a new look and redraw the whole layer. The shapes' hashes alone would not
      // do: GL may hand a deleted texture's name out again for other glyphs.
      ++textureChanges_;
    }
    Atlas a;
    a.atlas = std::make_unique<FontAtlas>(font_, pixelSize);
    a.texture = CreateCoverageTexture(a.atlas->side());
    atlases_.push_front(std::move(a));
    it = atlases_.begin();
  } else if (it->atlas->full()) {
    // What is gathered so far still reads the old glyphs: they keep their texture this frame.
    retired_.push_back(it->texture);
    it->atlas = std::make_unique<FontAtlas>(font_, pixelSize);
    it->texture = CreateCoverageTexture(it->atlas->side());
    ++textureChanges_;
  }
  it->lastUsed = frame_;
  return *it;
}

// Adds one quad to the batches and to the change tiles. A muted shape stops before both, so hidden
// widgets cost no pixels and cause no redraws when they change.
void UiPass::Push(const Shape& s, const Placement& p, GLuint texture) {
  if (muted_) return;
  const GLuint white = textures_->White();
  // Mode is 0 for boxes, 1 for text and 2 for radial fills, compared halfway between. Text and
  // radial are tested first because their texture may differ from white too, which would make them
  // pictures. Whole skips the edge work, so it needs a square, unfeathered shape that reaches past
  // every canvas edge.
  const Kind kind = s.mode > 1.5f                                ? Kind::Radial
                    : s.mode > 0.5f                              ? Kind::Text
                    : texture != white                           ? Kind::Picture
                    : s.whole && s.radius <= 0 && s.feather <= 0 ? Kind::Whole
                                                                 : Kind::Plain;
  auto tint = [&](Color c) {
    if (p.disabled) {
      // White has luminance 1, so grey is 0.65 and each channel ends at 1 - 0.35 * 0.6 = 0.79,
      // with alpha at 0.8. The flash comes after the greying, so it still shows red on a disabled
      // widget.
      const float grey = 0.45f + 0.2f * Luminance(c);
      c = {c.r + (grey - c.r) * 0.6f, c.g + (grey - c.g) * 0.6f, c.b + (grey - c.b) * 0.6f,
           c.a * 0.8f};
    }
    if (p.flash > 0) {
      const float k = p.flash * 0.45f;
      c = {c.r + (1 - c.r) * k, c.g + (0.22f - c.g) * k, c.b + (0.2f - c.b) * k, c.a};
    }
    c.a *= p.alpha;
    return c;
  };
  const Color top = tint(s.top), bottom = tint(s.bottom);
  const UiBox::Rect& r = s.rect;
  const float hx = r.width / 2, hy = r.height / 2;
  const float cx = r.x + hx, cy = r.y + hy;
  // Corners: bottom-left, bottom-right, top-right, top-left.
  const float lx[4] = {-hx, hx, hx, -hx}, ly[4] = {-hy, -hy, hy, hy};
  const float us[4] = {s.u0, s.u1, s.u1, s.u0}, vs[4] = {s.v0, s.v0, s.v1, s.v1};
  const Bounds placed{(cx - hx) * p.scale + p.x, (cy - hy) * p.scale + p.y,
                      (cx + hx) * p.scale + p.x, (cy + hy) * p.scale + p.y};
  // The reference points into batches_ and holds only until another batch is added, so the quad is
  // written before anything else is pushed.
  std::vector<float>& into = BatchFor(kind, texture, placed).vertices;
  const std::size_t start = into.size();
  const int order[6] = {0, 1, 2, 0, 2, 3};
  for (int i : order) {
    const Color& c = ly[i] > 0 ? top : bottom;
    const float x = (cx + lx[i]) * p.scale + p.x, y = (cy + ly[i]) * p.scale + p.y;
    // Position is placed and scaled, but the local coordinates, half size, radius and feather stay
    // in the shape's own units. Corners and soft edges thus grow and shrink with the shape, and
    // fwidth in the fragment program keeps an edge at least about a pixel wide.
    into.insert(into.end(), {x, y, us[i], vs[i], c.r, c.g, c.b, c.a, lx[i], ly[i], hx, hy, s.radius,
                             s.feather, s.mode, s.fill});
  }
  // The address is taken after the insertions, which may have moved the vector's storage.
  Note(kind, texture, into.data() + start);
}

// With one shape ending at 10, another starting at 10.5 counts as overlapping and one starting at
// 11 does not.
bool UiPass::Bounds::Overlaps(const Bounds& o) const {
  // A canvas pixel of room either way: shapes that only touch may share an edge's pixels once
  // rounded.
  constexpr float kRoom = 1;
  return x0 < o.x1 + kRoom && o.x0 < x1 + kRoom && y0 < o.y1 + kRoom && o.y0 < y1 + kRoom;
}

// Finds a batch the shape can join without changing the picture, to keep draw calls few. It looks
// back from the newest batch for the same kind and texture and stops at the first other batch with
// a shape under this one. A panel pushed after some text joins the earlier panels if it touches
// none of that text, else it opens a new batch over it.
UiPass::Batch& UiPass::BatchFor(Kind kind, GLuint texture, const Bounds& placed) {
  const auto overlaps = [&](const Batch& b) {
    if (!b.all.Overlaps(placed)) return false;
    return std::any_of(b.shapes.begin(), b.shapes.end(),
                       [&](const Bounds& o) { return o.Overlaps(placed); });
  };
  Batch* into = nullptr;
  for (std::size_t i = batches_.size(); i-- > 0;) {
    Batch& b = batches_[i];
    // Tested before the overlap: within its own batch the shape is appended last and so is drawn
    // over the others anyway.
    if (b.kind == kind && b.texture == texture) {
      into = &b;
      break;
    }
    if (overlaps(b)) break;  // drawn over this one: it cannot go before it
  }
  if (!into) {
    into = &batches_.emplace_back();
    into->kind = kind;
    into->texture = texture;
    // Starts the bounds at the shape itself, so the min and max below do not take in whatever a
    // new batch's bounds held.
    into->all = placed;
  }
  into->shapes.push_back(placed);
  into->all = {std::min(into->all.x0, placed.x0), std::min(into->all.y0, placed.y0),
               std::max(into->all.x1, placed.x1), std::max(into->all.y1, placed.y1)};
  return *into;
}

// Hashes the six finished vertices, kind and texture, so anything that alters the quad's look
// (tint, fade, movement, glyph) changes its tiles. The same vertices give its bounds in layer
// pixels: on a canvas 1280 wide and a viewport 1920 wide, x = 100 becomes 150.
void UiPass::Note(Kind kind, GLuint texture, const float* v) {
  constexpr std::size_t kShapeFloats = 6 * kFloatsPerVertex;
  std::uint64_t hash = 0xcbf29ce484222325ull ^ (static_cast<std::uint64_t>(kind) << 32 | texture);
  float x0 = v[0], x1 = v[0], y0 = v[1], y1 = v[1];
  for (std::size_t i = 0; i < kShapeFloats; ++i) {
    std::uint32_t bits = 0;
    // Compares bit patterns, not values: 0 and -0 hash differently, which costs at most a needless
    // redraw.
    std::memcpy(&bits, &v[i], sizeof bits);
    hash = (hash ^ bits) * 0x100000001b3ull;
    if (i % kFloatsPerVertex == 0) x0 = std::min(x0, v[i]), x1 = std::max(x1, v[i]);
    if (i % kFloatsPerVertex == 1) y0 = std::min(y0, v[i]), y1 = std::max(y1, v[i]);
  }
  // Canvas units to the layer's pixels, as the vertex program places them.
  const float kx = static_cast<float>(viewport_.width) / UiBox::kCanvasWidth;
  const float ky = static_cast<float>(viewport_.height) / UiBox::kCanvasHeight;
  tiles_.AddShape(x0 * kx, y0 * ky, x1 * kx, y1 * ky, hash);
  shapePixels_ += static_cast<double>((x1 - x0) * kx) * static_cast<double>((y1 - y0) * ky);
}

void UiPass::Draw(const Viewport& viewport, TextureCache& textures) {
  Update(viewport, textures);
  Show(viewport);
}

// Relies on the choice and the batches of the latest Update, so its viewport must have the size
// given there.
void UiPass::Show(const Viewport& viewport) {
  if (layered_) {
    LayOver(viewport);
  } else {
    glViewport(viewport.x, viewport.y, viewport.width, viewport.height);
    DrawBuilt();
  }
}

void UiPass::Update(const Viewport& viewport, TextureCache& textures) {
  // Must come before Build, since each Push adds its shape to these tiles.
  tiles_.Begin(viewport.width, viewport.height);
  shapePixels_ = 0;
  Build(viewport, textures);
  const bool kept = KeepLayer(viewport.width, viewport.height);
  // Pictures and glyphs that change under shapes already drawn change the whole layer.
  const auto look = static_cast<std::uint64_t>(textures.changes()) * 0x9e3779b97f4a7c15ull ^
                    static_cast<std::uint64_t>(textureChanges_);
  // What changed since the last frame, whether or not the layer was drawn then: the choice
  // below goes by what a layer in use would draw again.
  std::vector<PixelRect> changed = tiles_.Changed(look);
  long changedPixels = 0, usedPixels = 0;
  for (const PixelRect& r : changed) changedPixels += r.Area();
  for (const PixelRect& r : tiles_.Used()) usedPixels += r.Area();
  // The layer pays where the shapes overlap: drawing its changed part again (at the shapes'
  // overlap there) and laying its used tiles over the frame must come to well under drawing
  // every shape. A HUD whose few shapes change every frame is drawn straight onto the frame.
  const double overlap =
      static_cast<double>(shapePixels_) / static_cast<double>(std::max(1L, usedPixels));
  // Say the shapes cover 3,000,000 pixels and the used tiles 1,000,000, an overlap of 3. With
  // 100,000 changed pixels the layer costs 1,300,000, below 0.6 * 3,000,000, and is used; with
  // everything changed it costs 4,000,000 and is not. Even with nothing changed, the overlap has
  // to exceed about 1.67.
  const double layerCost =
      static_cast<double>(usedPixels) + static_cast<double>(changedPixels) * overlap;
  layered_ = layerFramebuffer_ && layerCost < kLayerGain * static_cast<double>(shapePixels_);
  redrawnPixels_ = 0;
  if (!layered_) {
    layerStale_ = true;  // the layer missed this frame's changes
    return;
  }
  if (!kept || layerStale_) {  // the layer missed changes: drawn whole
    changed.assign(1, PixelRect{0, 0, viewport.width, viewport.height});
    changedPixels = changed[0].Area();
  }
  layerStale_ = false;
  // Nothing differs from what the layer holds, so Show can lay it over as it is, without any
  // drawing into it.
  if (changed.empty()) return;
  GLint target = 0;
  // The caller may be drawing into a framebuffer of its own rather than the window's, so the
  // binding is read here and put back at the end.
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
  glBindFramebuffer(GL_FRAMEBUFFER, layerFramebuffer_);
  glViewport(0, 0, viewport.width, viewport.height);
  // Clear and fully transparent, the start from which blending leaves colour already multiplied by
  // coverage, as LayOver expects.
  glClearColor(0, 0, 0, 0);
  glEnable(GL_SCISSOR_TEST);
  // The scissor bounds both the clear and the draws, while the viewport stays whole so that shapes
  // keep their places. Rectangles may overlap after joining; as each one clears and draws all
  // batches again, the shared pixels come out the same.
  for (const PixelRect& r : changed) {
    glScissor(r.x, r.y, r.width, r.height);
    glClear(GL_COLOR_BUFFER_BIT);
    DrawBuilt();
  }
  glDisable(GL_SCISSOR_TEST);
  redrawnPixels_ = changedPixels;
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
}

// True only when the layer of this size was there already. A layer just made returns false like a
// missing one, because its texels are undefined until Update draws it whole; layerFramebuffer_
// tells the two apart.
bool UiPass::KeepLayer(int width, int height) {
  // A size whose layer could not be made is not tried again: its shapes go onto the frame.
  if (width == layerWidth_ && height == layerHeight_) return layerFramebuffer_ != 0;
  if (width <= 0 || height <= 0) return false;
  if (!layerTexture_) glGenTextures(1, &layerTexture_);
  glBindTexture(GL_TEXTURE_2D, layerTexture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // The default minifying filter needs mipmaps, and without them the texture would be incomplete
  // and unreadable even by texelFetch.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  GLint target = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
  if (!layerFramebuffer_) glGenFramebuffers(1, &layerFramebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, layerFramebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, layerTexture_, 0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    glDeleteFramebuffers(1, &layerFramebuffer_);
    layerFramebuffer_ = 0;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
  // Stored after a failure as well, which is what stops the next frame from trying the same size
  // again.
  layerWidth_ = width;
  layerHeight_ = height;
  return false;
}

// Lays only the tiles that hold shapes over the frame, as two triangles for each rectangle, so the
// empty parts of the screen cost nothing.
void UiPass::LayOver(const Viewport& viewport) {
  layOverVertices_.clear();
  for (const PixelRect& r : tiles_.Used()) {
    const auto x0 = static_cast<float>(r.x), y0 = static_cast<float>(r.y);
    const auto x1 = static_cast<float>(r.x + r.width), y1 = static_cast<float>(r.y + r.height);
    layOverVertices_.insert(layOverVertices_.end(),
                            {x0, y0, x1, y0, x1, y1, x0, y0, x1, y1, x0, y1});
  }
  if (layOverVertices_.empty()) return;
  glViewport(viewport.x, viewport.y, viewport.width, viewport.height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // The source factor is one because the layer's colour was multiplied by alpha when it was drawn;
  // multiplying again would darken soft edges and see-through panels.
  glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(layOverProgram_);
  glUniform2f(layOverSize_, static_cast<float>(viewport.width),
              static_cast<float>(viewport.height));
  glUniform2i(layOverOrigin_, viewport.x, viewport.y);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, layerTexture_);
  glBindVertexArray(layOverVao_);
  glBindBuffer(GL_ARRAY_BUFFER, layOverVbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(layOverVertices_.size() * sizeof(float)),
               layOverVertices_.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(layOverVertices_.size() / 2));
  glBindVertexArray(0);
  ++drawCalls_;
}

// Gathers the frame's batches without drawing them. textures_ and viewport_ are set before the
// walk, since Push, Note and DrawText read them, and the time is read once so that all pulses and
// carets agree.
void UiPass::Build(const Viewport& viewport, TextureCache& textures) {
  // The last frame's draws are done: the glyph textures they alone read can go.
  for (GLuint t : retired_) glDeleteTextures(1, &t);
  retired_.clear();
  ++frame_;
  drawCalls_ = 0;
  textures_ = &textures;
  viewport_ = viewport;
  realTime_ = Time::SecondsSinceLaunch();
  batches_.clear();
  uploaded_ = false;

  visited_ = 0;
  for (SceneObject* root : Roots()) DrawObject(*root, {});
  drawCalls_ += static_cast<int>(batches_.size());
  cover_ = -1;  // found again for the next frame
  muted_ = false;
}

// Draws all batches in order under the viewport and scissor the caller has set. Update may call it
// once for each changed rectangle; the vertices go to the GPU on the first call only, until Build
// clears uploaded_.
void UiPass::DrawBuilt() {
  if (batches_.empty()) return;
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha has its own factors so that the layer holds true coverage: a shape of alpha 0.5 over the
  // clear layer leaves 0.5, where the colour's factors would leave 0.25.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  if (!uploaded_) {  // the batches' vertices one after the other
    vertices_.clear();
    for (Batch& b : batches_) {
      // In vertices, as glDrawArrays counts them, not in floats.
      b.first = static_cast<GLsizei>(vertices_.size() / kFloatsPerVertex);
      b.count = static_cast<GLsizei>(b.vertices.size() / kFloatsPerVertex);
      vertices_.insert(vertices_.end(), b.vertices.begin(), b.vertices.end());
    }
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(float)),
                 vertices_.data(), GL_STREAM_DRAW);
    uploaded_ = true;
  }
  glActiveTexture(GL_TEXTURE0);
  for (const Batch& b : batches_) {
    glUseProgram(programs_[static_cast<int>(b.kind)]);
    glBindTexture(GL_TEXTURE_2D, b.texture);
    glDrawArrays(GL_TRIANGLES, b.first, b.count);
  }
  glBindVertexArray(0);
}

// Only active roots with a UiBox count, and one without a Canvas sorts as order 0. Build and
// FindCover both walk this list, which keeps their visit numbers in step.
std::vector<SceneObject*> UiPass::Roots() const {
  // Canvases in sorting order; equal orders keep the scene's order (persistent objects last,
  // so the ad cards cover the running scene).
  struct Root {
    SceneObject* object;
    int order;
  };
  std::vector<Root> roots;
  for (Scene* scene : Scenes::Searched())
    for (SceneObject* o : scene->Roots())
      if (o->ActiveFlag() && o->Get<UiBox>()) {
        auto* canvas = o->Get<Canvas>();
        roots.push_back({o, canvas ? canvas->drawOrder : 0});
      }
  std::stable_sort(roots.begin(), roots.end(),
                   [](const Root& a, const Root& b) { return a.order < b.order; });
  std::vector<SceneObject*> objects;
  for (const Root& root : roots) objects.push_back(root.object);
  return objects;
}

// Walks the tree with finding_ set, which pushes nothing, and leaves in cover_ the visit number of
// the last backdrop that hides all before it. Build must then walk the same tree, as it mutes by
// comparing its own visit numbers with this one.
bool UiPass::FindCover() {
  cover_ = -1;
  if (!Scenes::Available()) return false;
  finding_ = true;
  visited_ = 0;
  for (SceneObject* root : Roots()) DrawObject(*root, {});
  finding_ = false;
  return cover_ >= 0;
}

bool UiPass::HidesCanvas(const Image& image, const UiBox::Rect& r, const Placement& p) {
  // DrawImage's square full-screen backdrop, opaque at every pixel: alpha 1 blends the colour
  // in as it is, whatever was under it. Pictures, fills and buttons have soft or rounded edges.
  if (!image.enabled() || (image.sprite && image.sprite->texture) ||
      image.fillShape != Image::FillShape::None || image.color.a < 1.0f || p.alpha < 1.0f ||
      p.disabled || !CoversCanvas(r))
    return false;
  return OverWholeCanvas(r, p);
}

// Applies the placement first: a canvas-sized rectangle at scale 0.9 and offset 64 starts at 64,
// so it fails. No tolerance is given, because any uncovered strip would show what lies behind.
bool UiPass::OverWholeCanvas(const UiBox::Rect& r, const Placement& p) {
  return r.x * p.scale + p.x <= 0 && r.y * p.scale + p.y <= 0 &&
         (r.x + r.width) * p.scale + p.x >= UiBox::kCanvasWidth &&
         (r.y + r.height) * p.scale + p.y >= UiBox::kCanvasHeight;
}

// Draws an object and then its children over it, depth first. The placement is passed by value, so
// offsets, fades and the disabled state reach the descendants but not the siblings. An inactive
// object takes its whole subtree with it, while one without an enabled UiBox only hands its
// placement on.
void UiPass::DrawObject(SceneObject& object, Placement p) {
  if (!object.ActiveFlag()) return;
  if (auto* rt = object.Get<UiBox>(); rt && rt->enabled()) {
    const UiBox::Rect r = rt->CanvasRect();
    // A panel's full-screen backdrop fades with its panel but stays in place while the
    // panel's content slides or pops.
    Placement backdrop = p;
    if (auto* anim = object.Get<Animator>(); anim && anim->enabled()) {
      const TweenPose pose = EvaluateTween(anim->currentState(), anim->stateRealTime());
      const float cx = r.x + r.width / 2, cy = r.y + r.height / 2;
      // Scales about the rectangle's centre. With cx = 640 and a pose scale of 0.5 the offset
      // grows by 320, so x = 640 stays put and 740 moves to 690. The parent's scale is needed
      // here, so p.scale is multiplied only afterwards.
      p.x += (cx - cx * pose.scale + pose.dx) * p.scale;
      p.y += (cy - cy * pose.scale + pose.dy) * p.scale;
      p.scale *= pose.scale;
      p.alpha *= pose.alpha;
      p.flash = std::max(p.flash, pose.flash);
      backdrop.alpha *= pose.alpha;
    }
    // Too faint to show in 8-bit colour. The subtree is dropped before it takes a visit number, in
    // FindCover's walk and in Build's alike.
    if (p.alpha < 0.004f) return;

    auto* button = object.Get<Button>();
    const bool live = button && button->enabled();
    const bool disabled = p.disabled || (live && !button->interactable);
    const Vector3 pointer = Input::PointerPosition();
    const bool over = r.Contains(pointer.x, pointer.y);
    const bool pressed = live && !disabled && over && Input::PointerHeld();
    // The object's own look is kept apart from p, which goes on to the children: the press offset
    // and onButton are added to p only at the end, so the button's face does not move twice.
    Placement own = p;
    own.disabled = disabled;

    auto* image = object.Get<Image>();
    const int index = visited_++;
    // What is hidden is still laid out, so the glyphs and pictures it would bring are made as
    // always, and its texts' glyphs stay where they would be in their atlases.
    muted_ = index < cover_;
    Component* ringed = finding_ ? nullptr : KeyFocus::Ringed();
    // A slider is left out because DrawSlider puts the ring round its knob instead.
    const bool focusRing = ringed && &ringed->sceneObject() == &object && !object.Get<Slider>();
    if (focusRing) DrawFocusRing(r, own);
    if (image && image->enabled()) {
      Placement ip = own;
      // Only position and scale come from the placement before the tween; the fade stays. Sliding
      // the backdrop along with its panel would uncover an edge of the screen.
      if (CoversCanvas(r) && !live) ip.x = backdrop.x, ip.y = backdrop.y, ip.scale = backdrop.scale;
      if (finding_) {
        // A later backdrop overwrites an earlier one, so the topmost wins. Its own children have
        // higher numbers and stay visible.
        if (!live && image->color.a > 0.002f && HidesCanvas(*image, r, ip)) cover_ = index;
      } else {
        DrawImage(*image, r, ip, live, pressed, over, disabled);
      }
    }
    if (!finding_) {
      if (auto* slider = object.Get<Slider>(); slider && slider->enabled()) {
        Placement sp = own;
        sp.disabled = sp.disabled || !slider->interactable;
        DrawSlider(*slider, r, sp, ringed == slider);
      }
      auto* text = object.Get<Text>();
      if (auto* field = object.Get<TextField>(); field && field->enabled()) {
        // A Text on the field or on a direct child shows the content itself; DrawTextField then
        // draws the box alone, so the text does not appear twice.
        bool hasLabel = text != nullptr;
        for (SceneObject* c : object.children()) hasLabel = hasLabel || c->Get<Text>();
        Placement fp = own;
        fp.disabled = fp.disabled || !field->interactable;
        DrawTextField(*field, r, fp, hasLabel);
      }
      if (text && text->enabled()) {
        // Dark text on a button face needs no shadow; light text anywhere gets one.
        const bool onLightButton = (live || p.onButton) && Luminance(text->color) < 0.45f;
        Placement tp = own;
        // Matches the 4 units by which the children of a pressed button go down, for a button that
        // carries its text itself.
        if (pressed) tp.y -= 4 * tp.scale;
        DrawText(text->text(), text->fontSize, text->color, text->alignment, r, tp, !onLightButton);
      }
    }
    p.disabled = disabled;
    p.onButton = p.onButton || live;
    if (pressed) p.y -= 4 * p.scale;  // the label goes down with its button
  }
  for (SceneObject* child : object.children()) DrawObject(*child, p);
}

// Picks one style by the first test that fits: picture, round gauge, button, full-screen backdrop,
// then plain box or panel. A button with a picture is therefore drawn as the picture, without the
// raised face.
void UiPass::DrawImage(const Image& image, const UiBox::Rect& rect, const Placement& p,
                       bool isButton, bool pressed, bool hovered, bool disabled) {
  if (image.color.a <= 0.002f) return;
  UiBox::Rect r = rect;
  Shape s;
  const GLuint texture =
      image.sprite && image.sprite->texture ? textures_->Get(image.sprite->texture) : 0;
  const float fill = image.fillAmount();
  if (image.fillShape == Image::FillShape::Horizontal) {
    if (fill <= 0) return;
    // The rectangle and the texture coordinate shrink together, so a picture is cut off and not
    // squeezed: a fill of 0.25 on a width of 200 draws 50 units showing the left quarter.
    r.width *= fill;
    s.u1 = fill;
  } else if (image.fillShape == Image::FillShape::Vertical) {
    if (fill <= 0) return;
    r.height *= fill;
    s.v1 = fill;
  } else if (image.fillShape == Image::FillShape::Radial) {
    if (fill <= 0) return;
    // Keeps the full rectangle, as the fragment program cuts the angle: a fill of 0.25 leaves the
    // quarter from the top to the right.
    s.mode = 2;
    s.fill = fill;
  }
  s.rect = r;
  const Color base = image.color;
  s.top = s.bottom = base;

  if (texture) {  // a picture: drawn as it is, corners softened a little
    // A picture 40 high gets corners of 5, and from 48 up they stay at 6. A radial one is rounded
    // to a circle.
    s.radius = image.fillShape == Image::FillShape::Radial ? std::min(r.width, r.height) / 2
                                                           : std::min(6.0f, r.height / 8);
    Push(s, p, texture);
    return;
  }
  const GLuint white = textures_->White();
  if (image.fillShape == Image::FillShape::Radial) {
    // A round gauge: a dark ring behind the part that is filled.
    Shape back = s;
    // Back to an ordinary box shape, so the ring behind is a full disc whatever the fill.
    back.mode = 0;
    back.radius = std::min(r.width, r.height) / 2;
    back.top = back.bottom = {0.05f, 0.06f, 0.09f, 0.55f * base.a};
    Push(back, p, white);
    s.radius = back.radius;
    s.top = Scale(base, 1.15f);
    s.bottom = Scale(base, 0.85f);
    Push(s, p, white);
    return;
  }
  if (isButton) {
    DrawButton(s, p, pressed, hovered, disabled);
    return;
  }
  if (CoversCanvas(r)) {  // a full-screen backdrop: square, a gentle vertical shade
    s.top = Scale(base, 1.12f);
    s.bottom = Scale(base, 0.88f);
    // Size alone is not enough to drop the edge softening: a backdrop that is shifted or shrunk
    // has edges in view and is drawn as a plain shape.
    s.whole = OverWholeCanvas(r, p);
    Push(s, p, white);
    return;
  }
  // A box 20 units on its short side gets a radius of 5, one of 100 gets 12, and one of 200 would
  // get 24 but stops at 20.
  s.radius = std::min({r.width, r.height}) < 24
                 ? std::min(r.width, r.height) * 0.25f
                 : std::min(std::min(r.width, r.height) * 0.12f, 20.0f);
  if (r.width >= 160 && r.height >= 100 && base.a >= 0.5f) {  // a panel: a soft drop shadow
    // Pushed before the panel so that it lies under it, 6 units lower and with a wide feather that
    // lets its blurred edge show round the panel.
    Shape shadow = s;
    shadow.rect.y -= 6;
    shadow.feather = 16;
    shadow.top = shadow.bottom = {0, 0, 0, 0.3f * base.a};
    Push(shadow, p, white);
  }
  s.top = Scale(base, 1.06f);
  s.bottom = Scale(base, 0.94f);
  Push(s, p, white);
}

// A button's face standing up from the panel on its lower edge (pressed: sunk onto it), shaded
// top to bottom, lighter under the pointer, with a soft highlight over its upper half.
void UiPass::DrawButton(const Shape& s, const Placement& p, bool pressed, bool hovered,
                        bool disabled) {
  const UiBox::Rect& r = s.rect;
  const Color base = s.top;
  const GLuint white = textures_->White();
  const float radius = std::min(r.height * 0.32f, 24.0f);
  // For a button 60 high the lip is 4.8 and the corner radius 19.2; the clamp keeps the lip
  // visible on small buttons and modest on tall ones.
  const float lip = std::clamp(r.height * 0.08f, 3.0f, 7.0f);
  Shape shade = s;
  shade.radius = radius;
  if (!pressed) {  // the button's lower edge, so it stands up from the panel
    shade.rect.y -= lip;
    shade.top = shade.bottom = Scale(base, 0.55f);
    Push(shade, p, white);
  }
  Shape face = s;
  face.radius = radius;
  // Sinks most of the way into the space where the lip would have shown; the lip itself is not
  // drawn while pressed.
  if (pressed) face.rect.y -= lip * 0.7f;
  const float light = hovered && !disabled && !pressed ? 1.08f : pressed ? 0.85f : 1.0f;
  face.top = Scale(base, 1.18f * light);
  face.bottom = Scale(base, 0.86f * light);
  Push(face, p, white);
  Shape gloss = face;  // a soft highlight over the upper half
  const float inset = std::min(4.0f, r.height * 0.08f);
  gloss.rect = {face.rect.x + inset, face.rect.y + face.rect.height * 0.52f,
                face.rect.width - 2 * inset, face.rect.height * 0.48f - inset};
  // Less by the inset, so the highlight's corners run parallel to the face's. Without the floor at
  // 0 a small button could get a negative radius.
  gloss.radius = std::max(0.0f, radius - inset);
  gloss.top = {1, 1, 1, 0.16f * base.a};
  gloss.bottom = {1, 1, 1, 0.04f * base.a};
  // A face no wider than twice the inset, 8 units on a tall button, leaves no width for a
  // highlight.
  if (gloss.rect.width > 0 && gloss.rect.height > 0) Push(gloss, p, white);
}

void UiPass::DrawFocusRing(const UiBox::Rect& r, const Placement& p) {
  // A bright band around the control, under its face, pulsing gently so the eye finds it.
  const float grow = 7 + 2 * std::sin(static_cast<float>(realTime_) * 5.0f);
  Shape ring;
  ring.rect = {r.x - grow, r.y - grow, r.width + 2 * grow, r.height + 2 * grow};
  ring.radius = std::min(r.width, r.height) * 0.2f + grow;
  ring.feather = 2;
  ring.top = ring.bottom = kFocusColour;
  Placement rp = p;
  // A ring on a disabled control keeps its full colour instead of being greyed with it.
  rp.disabled = false;
  Push(ring, rp, textures_->White());
}

// The order of the pushes makes the picture: track, filled part, focus ring, the knob's shadow and
// the knob on top.
void UiPass::DrawSlider(const Slider& slider, const UiBox::Rect& r, const Placement& p,
                        bool focused) {
  const GLuint white = textures_->White();
  const float range = slider.highest - slider.lowest;
  // A range that is empty or reversed gives 0 and avoids a division by zero. Otherwise a value of
  // 15 between 10 and 20 gives 0.5, and values outside stop at the ends.
  const float t = range > 0 ? std::clamp((slider.value() - slider.lowest) / range, 0.0f, 1.0f) : 0;
  const float trackH = std::max(8.0f, r.height * 0.3f);
  Shape track;
  track.rect = {r.x, r.y + (r.height - trackH) / 2, r.width, trackH};
  track.radius = trackH / 2;
  track.top = {0.06f, 0.07f, 0.1f, 0.85f};
  track.bottom = {0.12f, 0.13f, 0.17f, 0.85f};
  Push(track, p, white);
  Shape fill = track;
  fill.rect.width = r.width * t;
  fill.top = {1.0f, 0.78f, 0.2f, 1};
  fill.bottom = {0.95f, 0.5f, 0.08f, 1};
  if (fill.rect.width > 0.5f) Push(fill, p, white);
  const float knob = std::min(r.height, 48.0f) * 0.95f;
  Shape k;
  // Centred on the end of the filled part, so at either end of the track half the knob reaches
  // past the slider's rectangle.
  k.rect = {r.x + r.width * t - knob / 2, r.y + (r.height - knob) / 2, knob, knob};
  k.radius = knob / 2;
  if (focused) {  // the focus ring goes round the knob, the part the keys move
    Shape ring = k;
    const float grow = 7 + 2 * std::sin(static_cast<float>(realTime_) * 5.0f);
    ring.rect = {k.rect.x - grow, k.rect.y - grow, knob + 2 * grow, knob + 2 * grow};
    ring.radius = knob / 2 + grow;
    ring.feather = 2;
    ring.top = ring.bottom = kFocusColour;
    Push(ring, p, white);
  }
  Shape kshadow = k;
  kshadow.rect.y -= 3;
  kshadow.feather = 6;
  kshadow.top = kshadow.bottom = {0, 0, 0, 0.35f};
  Push(kshadow, p, white);
  k.top = {1, 1, 1, 1};
  k.bottom = {0.82f, 0.84f, 0.9f, 1};
  Push(k, p, white);
}

// Draws the box as two nested shapes, the outer one showing as a 3-unit border, and, for a field
// without a label, the text and caret too.
void UiPass::DrawTextField(const TextField& field, const UiBox::Rect& r, const Placement& p,
                           bool hasLabel) {
  const GLuint white = textures_->White();
  const bool focused = WidgetInput::focused() == &field;
  Shape border;
  border.rect = r;
  border.radius = std::min(14.0f, r.height * 0.3f);
  border.top = border.bottom = focused ? Color{1, 0.7f, 0.12f, 1} : Color{0.12f, 0.13f, 0.18f, 1};
  Push(border, p, white);
  Shape inner = border;
  inner.rect = {r.x + 3, r.y + 3, r.width - 6, r.height - 6};
  inner.radius = std::max(0.0f, border.radius - 3);
  inner.top = {1, 1, 1, 1};
  inner.bottom = {0.9f, 0.92f, 0.95f, 1};
  Push(inner, p, white);
  if (hasLabel || !font_) return;

  const float size = std::clamp(r.height * 0.48f, 16.0f, 40.0f);
  const float pad = 14;
  UiBox::Rect box{r.x + pad, r.y, r.width - 2 * pad, r.height};
  // While typing, the end of the text (and the caret) stays in view.
  std::vector<char32_t> shown = DecodeUtf8(field.text());
  const float caretRoom = focused ? size * 0.3f : 0;
  // Cuts whole code points, never bytes, so no UTF-8 sequence is split. A focused field loses
  // characters from the front, keeping the caret's end in view; an unfocused one loses them from
  // the back and shows how its text begins.
  while (!shown.empty() && LineWidth(shown, size, metrics_) > box.width - caretRoom)
    focused ? (void)shown.erase(shown.begin()) : shown.pop_back();
  std::string visible;
  for (char32_t c : shown) AppendUtf8(visible, c);
  // DrawText keeps 6 units free on each side of left-aligned text. Widening the box by the same
  // amount cancels that, so the text starts at box.x, where the caret's position is measured from.
  DrawText(visible, size, {0.1f, 0.1f, 0.14f, 1}, Text::Align::Left,
           {box.x - 6, box.y, box.width + 12, box.height}, p, false);
  // Shown for the first 0.55 seconds of every second.
  if (focused && std::fmod(realTime_, 1.0) < 0.55) {
    Shape caret;
    const float x = box.x + LineWidth(shown, size, metrics_) + 2;
    caret.rect = {x, r.y + (r.height - size * 1.1f) / 2, 3, size * 1.1f};
    caret.top = caret.bottom = {0.1f, 0.1f, 0.14f, 1};
    Push(caret, p, white);
  }
}

// Lays the text out, gathers its glyph quads, uploads any new glyphs and only then pushes the
// quads, shadows first. The colour is filled in last, so one set of quads serves both passes.
void UiPass::DrawText(const std::string& text, float fontSize, Color color, Text::Align align,
                      const UiBox::Rect& r, const Placement& p, bool shadow) {
  if (!font_ || text.empty() || color.a <= 0.002f) return;
  const float pad = align == Text::Align::Center ? 2.0f : 6.0f;
  const TextLayout layout = LayoutText(text, fontSize, r.width - 2 * pad, r.height, metrics_);
  if (layout.lines.empty()) return;
  const float size = fontSize * layout.scale;  // reference pixels
  // Glyphs are made at the size they have on screen, to stay sharp: 24 units at a viewport scale
  // of 1.5 take the 36-pixel atlas. Each whole pixel size has an atlas of its own, so text that
  // grows in a tween passes through several.
  const int pixelSize =
      std::clamp(static_cast<int>(std::lround(size * viewport_.scale * p.scale)), 6, 160);
  // Undoes the rounding and clamping of the pixel size, so the quads keep the size the layout
  // reckoned with. For 24 units at 36 pixels it is 0.667.
  const float k = size / static_cast<float>(pixelSize);  // reference pixels per atlas pixel
  Atlas& atlas = AtlasFor(pixelSize);
  const float lineH = metrics_.lineHeight * size;
  const float total = lineH * static_cast<float>(layout.lines.size());
  // Centre the lines' box, nudged down a little: capitals sit above the box's middle.
  float top = r.y + r.height / 2 + total / 2 - size * 0.04f;
  const float ascent = font_->Ascent() * size;
  const float shadowOffset = std::clamp(size * 0.06f, 1.0f, 3.5f);

  std::vector<Shape> glyphs;
  for (const auto& line : layout.lines) {
    const float width = LineWidth(line, size, metrics_);
    float x = align == Text::Align::Left    ? r.x + pad
              : align == Text::Align::Right ? r.x + r.width - pad - width
                                            : r.x + (r.width - width) / 2;
    const float baseline = top - ascent;
    for (char32_t c : line) {
      const Glyph& g = atlas.atlas->Get(c);
      // A glyph without pixels, such as a space, gets no quad but still moves x on below.
      if (g.width > 0) {
        Shape s;
        s.mode = 1;
        // The glyph's y0 is measured downwards from the baseline, while the canvas counts upwards:
        // y0 = -20 with a height of 20 puts the quad's lower edge right on the baseline.
        s.rect = {x + g.x0 * k, baseline - (g.y0 + g.height) * k, g.width * k, g.height * k};
        // The v coordinates are swapped, because Push gives v0 to the lower corners and the
        // glyph's v0 belongs to its top.
        s.u0 = g.u0, s.u1 = g.u1, s.v0 = g.v1, s.v1 = g.v0;
        glyphs.push_back(s);
      }
      x += g.advance * k;
    }
    top -= lineH;
  }
  if (atlas.atlas->dirty) {
    // A frame's draws are sent after all its texts were laid out, so nothing reads the texture
    // yet: the new glyphs go in where they are. The glyphs already there stay as they were.
    glBindTexture(GL_TEXTURE_2D, atlas.texture);
    // Rows hold one byte per pixel with no padding; with GL's default alignment of 4, a side that
    // is not a multiple of 4 would be read askew.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, atlas.atlas->side(), atlas.atlas->side(), GL_RED,
                    GL_UNSIGNED_BYTE, atlas.atlas->pixels().data());
    atlas.atlas->dirty = false;
  }
  // All shadows go before all letters, so no letter's shadow falls on the face of the one before
  // it.
  if (shadow) {
    const Color dark{0.02f, 0.02f, 0.05f, color.a * 0.65f};
    for (Shape s : glyphs) {
      s.rect.x += shadowOffset;
      s.rect.y -= shadowOffset;
      s.top = s.bottom = dark;
      Push(s, p, atlas.texture);
    }
  }
  for (Shape& s : glyphs) {
    s.top = s.bottom = color;
    Push(s, p, atlas.texture);
  }
}

}  // namespace rr
