/*
 * Turns skid marks, flames and glints into quads on the CPU at each draw and sends them to GL as
 * one vertex stream. DrawMarks and DrawGlows both clear the shared vertices_, fill it through
 * Quad, set the blend state and hand it to Submit, so neither sees what the other left there. The
 * fragment shader writes premultiplied colour, and a glow value in each vertex chooses between
 * covering and adding light, so one blend function serves both kinds. Init has to succeed before
 * either draw, and from then on the pass counts as a viewer of the effects.
 */
#include "platform/render/effects_pass.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/objects/object_lookup.h"
#include "platform/objects/scene_object.h"
#include "platform/render/exhaust_flame.h"
#include "platform/render/gl_util.h"
#include "platform/render/glint.h"
#include "platform/render/skid_marks.h"

namespace rr {
namespace {

// A count rather than a flag: with two viewers alive, the end of one leaves EffectsDrawn true
// until the other goes as well.
std::atomic<int> viewers{0};

// Position, corner (-1..1 across the quad; the edge fades with its distance from the middle),
// premultiplied-ready colour and how much of it adds light (1) rather than covers (0).
constexpr int kFloats = 10;

const char* kEffectsVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aCorner;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aGlow;
uniform mat4 uViewProj;
out vec2 vCorner;
out vec4 vColor;
out float vGlow;
void main() {
  vCorner = aCorner;
  vColor = aColor;
  vGlow = aGlow;
  gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

// Full strength up to 0.2 from the middle and nothing from 1 outwards, so the quad's corners, at
// about 1.41, vanish and it shows as a disc. The alpha written is what the blend takes away from
// the picture behind: with glow 1 it is 0, so the colour is purely added, and with glow 0 it
// covers.
const char* kEffectsFragment = R"(
in vec2 vCorner;
in vec4 vColor;
in float vGlow;
out vec4 oColor;
void main() {
  float r = length(vCorner);
  float a = vColor.a * (1.0 - smoothstep(0.2, 1.0, r));
  oColor = vec4(vColor.rgb * a, a * (1.0 - vGlow));
}
)";

// The product of the two sines stays within -1..1, so the factor stays within 0.6..1. The seed
// shifts the phases so that flames in different places do not pulse together.
float Flicker(double t, float seed) {
  return 0.8f + 0.2f * static_cast<float>(std::sin(t * 61.0 + seed * 7.1) *
                                          std::sin(t * 23.0 + seed * 3.3));
}

Color Mix(const Color& a, const Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

}  // namespace

bool EffectsDrawn() {
  return viewers.load() > 0;
}

EffectsViewer::EffectsViewer() {
  ++viewers;
}
EffectsViewer::~EffectsViewer() {
  --viewers;
}

bool EffectsPass::Init(std::string& error) {
  program_ = BuildProgram(kEffectsVertex, kEffectsFragment, error);
  if (!program_) return false;
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // The attributes start at floats 0, 3, 5 and 9 of each ten; Quad must append them in that same
  // order.
  constexpr GLsizei kStride = kFloats * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kStride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, kStride,
                        reinterpret_cast<const void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, kStride,
                        reinterpret_cast<const void*>(5 * sizeof(float)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, kStride,
                        reinterpret_cast<const void*>(9 * sizeof(float)));
  glBindVertexArray(0);
  // Made last, so a pass whose program failed to build is not counted as a viewer.
  viewer_ = std::make_unique<EffectsViewer>();
  return true;
}

// Needs the GL context still current. GL ignores the zero names left when Init failed.
EffectsPass::~EffectsPass() {
  glDeleteVertexArrays(1, &vao_);
  glDeleteBuffers(1, &vbo_);
  if (program_) glDeleteProgram(program_);
}

// `right` and `up` are half extents, so the quad spans c ± right ± up, as two triangles. Without
// roundEnds the second corner coordinate is 0 throughout: the fade then depends only on the
// distance across, and strips laid end to end show no gap.
void EffectsPass::Quad(const Vector3& c, const Vector3& right, const Vector3& up,
                       const Color& color, float glow, bool roundEnds) {
  const float corners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
  for (auto& k : corners) {
    const Vector3 v = c + right * k[0] + up * k[1];
    vertices_.insert(vertices_.end(), {v.x, v.y, v.z, k[0], roundEnds ? k[1] : 0.0f, color.r,
                                       color.g, color.b, color.a, glow});
  }
}

void EffectsPass::Billboard(const EffectsView& view, const Vector3& at, float size, const Color& c,
                            float glow) {
  const float half = size * 0.5f;
  Quad(at, view.right * half, view.up * half, c, glow);
}

// Returns the number of quads, at six vertices each. The buffer's store is specified anew each
// time, so vertices sent for an earlier draw are not disturbed.
int EffectsPass::Submit(const Mat4& viewProj) {
  if (vertices_.empty()) return 0;
  glUseProgram(program_);
  glUniformMatrix4fv(glGetUniformLocation(program_, "uViewProj"), 1, GL_FALSE, viewProj.m.data());
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(float)),
               vertices_.data(), GL_STREAM_DRAW);
  const auto count = static_cast<GLsizei>(vertices_.size() / kFloats);
  glDrawArrays(GL_TRIANGLES, 0, count);
  return count / 6;
}

int EffectsPass::DrawMarks(const EffectsView& view) {
  vertices_.clear();
  for (SkidMarks* marks : FindAll<SkidMarks>()) {
    if (!marks->enabled()) continue;
    for (const SkidMark& m : marks->marks()) {
      // A fresh mark at opacity 1 gets 0.55, so the road still shows through; one faded to almost
      // nothing costs no vertices.
      const float a = 0.55f * marks->Opacity(m);
      if (a <= 0.01f) continue;
      const Vector3 mid = (m.from + m.to) * 0.5f;
      // Soft across the strip, joined end to end along it.
      Quad(mid, m.side * (m.width * 0.5f), (m.to - m.from) * 0.5f, {0.05f, 0.05f, 0.06f, a}, 0,
           false);
    }
  }
  if (vertices_.empty()) return 0;
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  // Pulls the marks slightly nearer in depth, so they do not flicker against the road they lie on.
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(-1, -1);
  // A quad's winding depends on its axes and on where the eye is, so both sides have to be drawn.
  glDisable(GL_CULL_FACE);
  const int drawn = Submit(view.viewProj);
  glDisable(GL_POLYGON_OFFSET_FILL);
  return drawn;
}

// A tongue of overlapping glows along the pipe's axis: a white-blue core at the pipe turning
// orange and thinning towards the tip, flickering in length.
void EffectsPass::Flames(const EffectsView& view) {
  constexpr int kPuffs = 7;
  const Color core{0.75f, 0.85f, 1.0f, 1}, hot{1.0f, 0.55f, 0.12f, 0.9f}, tip{0.9f, 0.2f, 0.05f, 0};
  for (ExhaustFlame* flame : FindAll<ExhaustFlame>()) {
    const float level = flame->level();
    if (!flame->enabled() || level <= 0.01f) continue;
    const Transform& t = flame->transform();
    const Vector3 at = t.position(), along = t.forward();
    // Taken from the place, so two pipes side by side usually flicker out of step.
    const float seed = at.x * 0.37f + at.z * 0.11f;
    const float length = flame->length * level * Flicker(view.seconds, seed);
    for (int i = 0; i < kPuffs; ++i) {
      const float u = static_cast<float>(i) / (kPuffs - 1);
      // Two ramps meeting at 0.35 of the length. Puff 2 has u = 0.33 and is 95% of the way from
      // core to hot; puff 3 has u = 0.5 and is 23% of the way from hot to tip. The tip's alpha is
      // 0, so the last puff adds nothing.
      const Color c = u < 0.35f ? Mix(core, hot, u / 0.35f) : Mix(hot, tip, (u - 0.35f) / 0.65f);
      // At full level and the default radius of 0.22 the puffs shrink from 0.57 m across at the
      // pipe to 0.26 m at the tip.
      const float size = flame->radius * 2 * (1.3f - 0.7f * u) * (0.6f + 0.4f * level);
      Billboard(view, at + along * (length * u), size, {c.r, c.g, c.b, c.a * level}, 1);
    }
    // The glow the burner throws around the pipe.
    Billboard(view, at + along * (length * 0.2f), flame->radius * 6 * level,
              {1.0f, 0.45f, 0.15f, 0.25f * level}, 1);
  }
}

void EffectsPass::Glints(const EffectsView& view) {
  for (Glint* glint : FindAll<Glint>()) {
    if (!glint->enabled()) continue;
    const Transform& t = glint->transform();
    const Vector3 at = t.position();
    const Vector3 toEye = view.eye - at;
    const float distance = toEye.Length();
    // Skips a glint almost touching the eye, which also keeps the division by distance below
    // finite.
    if (distance < 0.5f) continue;
    const Vector3 normal = t.rotation() * glint->face;
    // The cosine between face and eye direction, 0..1. The absolute value makes both sides shine,
    // and dividing by the normal's length lets `face` be other than unit length.
    const float facing =
        std::fabs(Dot(normal, toEye * (1 / distance))) / std::max(normal.Length(), 1e-4f);
    // With sharpness 30 a cosine of 0.95 still gives 0.21 but 0.9 only 0.04, so the star shows
    // only while the face points nearly at the eye.
    const float flash = std::pow(facing, glint->sharpness);
    // Never under minPixels across, so it still shows far down the road.
    const float floor = glint->minPixels * distance / std::max(view.focalPixels, 1.0f);
    const Color& c = glint->color;
    // With the default size the halo is 1.44 m across; at 1000 focal pixels, the 7 pixel minimum
    // takes over beyond about 206 m.
    const float haloSize = std::max(glint->size * 0.9f, floor);
    Billboard(view, at, haloSize, {c.r, c.g, c.b, glint->halo}, 1);
    if (flash < 0.02f) continue;
    // The star grows from about half its size at the faintest flash to all of it at the full one.
    const float star = std::max(glint->size, floor * 1.4f) * (0.5f + 0.5f * flash);
    const Color white{1, 0.97f, 0.85f, flash};
    // A four-pointed star: two thin crossed streaks and a hot centre.
    Quad(at, view.right * (star * 0.5f), view.up * (star * 0.07f), white, 1);
    Quad(at, view.right * (star * 0.07f), view.up * (star * 0.5f), white, 1);
    Billboard(view, at, star * 0.35f, white, 1);
  }
}

// Flames and glints go out in one draw call. Their quads all have glow 1 and only add light, so
// they need no sorting by depth.
int EffectsPass::DrawGlows(const EffectsView& view) {
  vertices_.clear();
  Flames(view);
  Glints(view);
  if (vertices_.empty()) return 0;
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  return Submit(view.viewProj);
}

}  // namespace rr
