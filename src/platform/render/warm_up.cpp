#include "platform/render/warm_up.h"

#include <chrono>
#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/render/mat4.h"

namespace rr {
namespace {

enum class Pass { Ui, Opaque, Transparent, Shadow, Particles, Fogged, Grouped };
constexpr std::uint32_t kTriangle[3] = {0, 1, 2};  // the one triangle a mesh pass draws
enum class Kind { None, White, Coverage, Pot, Npot };

struct Combination {
  Pass pass;
  int program;   // which mesh program (0 untextured, 1 textured), or UI one (UiPass::Kind)
  Kind texture;  // what is bound on unit 0
};
constexpr int kPlain = static_cast<int>(UiPass::Kind::Plain);
constexpr int kPicture = static_cast<int>(UiPass::Kind::Picture);
constexpr int kText = static_cast<int>(UiPass::Kind::Text);
constexpr int kRadial = static_cast<int>(UiPass::Kind::Radial);
constexpr int kWhole = static_cast<int>(UiPass::Kind::Whole);

// The texture kinds differ in what the driver compiles into a shader: format, filtering, wrap,
// mipmaps, and whether the sides are powers of two. The menu's 3D view and its panels come
// first, as the boot screen hands over to them. No material of the game has a texture, so the
// textured mesh program is left out, and the UI draws plain shapes and radial fills with the
// white texture only: each combination costs a software driver tens of milliseconds the first
// time it meets it.
// In the browser WebGL only queues the draws (they run later, in the browser's GPU process),
// so the frame's clock cannot see what a combination costs: one per frame there.
#if defined(__EMSCRIPTEN__)
constexpr bool kOnePerFrame = true;
#else
constexpr bool kOnePerFrame = false;
#endif

constexpr Combination kCombinations[] = {
    {Pass::Opaque, 0, Kind::None},     {Pass::Grouped, 0, Kind::None},
    {Pass::Shadow, 0, Kind::None},     {Pass::Ui, kPicture, Kind::Pot},
    {Pass::Ui, kPicture, Kind::Npot},  {Pass::Ui, kPlain, Kind::White},
    {Pass::Ui, kText, Kind::Coverage}, {Pass::Ui, kRadial, Kind::White},
    {Pass::Ui, kWhole, Kind::White},   {Pass::Transparent, 0, Kind::None},
    {Pass::Particles, 0, Kind::None},  {Pass::Fogged, 0, Kind::None},
};

TextureRef SolidTexture(int width, int height) {
  auto t = std::make_shared<Texture>();
  t->width = width;
  t->height = height;
  t->rgba.assign(static_cast<std::size_t>(width) * height * 4, 255);
  return t;
}

void Identity(GLuint program, const char* name) {
  const Mat4 identity;
  glUniformMatrix4fv(glGetUniformLocation(program, name), 1, GL_FALSE, identity.m.data());
}

}  // namespace

int WarmUp::Count() {
  return static_cast<int>(std::size(kCombinations));
}

WarmUp::WarmUp(ScenePass::Handles scene, UiPass::Handles ui) : scene_(scene), ui_(ui) {}

WarmUp::~WarmUp() {
  Release();
}

void WarmUp::Release() {
  if (meshVao_) glDeleteVertexArrays(1, &meshVao_);
  if (meshVbo_) glDeleteBuffers(1, &meshVbo_);
  if (meshIbo_) glDeleteBuffers(1, &meshIbo_);
  if (groupVao_) glDeleteVertexArrays(1, &groupVao_);
  if (groupVbo_) glDeleteBuffers(1, &groupVbo_);
  if (groupIbo_) glDeleteBuffers(1, &groupIbo_);
  if (coverage_) glDeleteTextures(1, &coverage_);
  meshVao_ = meshVbo_ = meshIbo_ = coverage_ = 0;
  groupVao_ = groupVbo_ = groupIbo_ = 0;
  potTexture_.reset();  // the texture cache lets its copies go at its next sweep
  npotTexture_.reset();
}

bool WarmUp::done() const {
  return next_ >= Count();
}

bool WarmUp::Step(TextureCache& textures, double budgetMs) {
  if (done()) return false;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point began = Clock::now();
  // One pixel of the framebuffer; the frame clears it before drawing.
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 1, 1);
  do {
    Draw(next_++, textures);
  } while (!kOnePerFrame && !done() &&
           std::chrono::duration<double, std::milli>(Clock::now() - began).count() < budgetMs);
  // The state the passes start from.
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
  glUseProgram(0);
  glBindTexture(GL_TEXTURE_2D, 0);
  if (done()) Release();
  return !done();
}

// One combination of program and state, over the whole viewport (the scissor keeps one pixel).
void WarmUp::Draw(int index, TextureCache& textures) {
  const Combination& c = kCombinations[index];
  const GLuint texture = TextureOf(static_cast<int>(c.texture), textures);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  switch (c.pass) {
    case Pass::Ui:
      DrawUi(c.program);
      break;
    case Pass::Opaque:
    case Pass::Transparent:
    case Pass::Fogged:
      DrawMesh(c.program, c.pass == Pass::Transparent, c.pass == Pass::Fogged);
      break;
    case Pass::Grouped:
      DrawGrouped();
      break;
    case Pass::Shadow:
      DrawShadow();
      break;
    case Pass::Particles:
      DrawParticles();
      break;
  }
}

GLuint WarmUp::TextureOf(int textureKind, TextureCache& textures) {
  const auto kind = static_cast<Kind>(textureKind);
  GLuint texture = 0;
  switch (kind) {
    case Kind::None:
      break;
    case Kind::White:
      texture = textures.White();
      break;
    case Kind::Coverage:
      if (!coverage_) coverage_ = CreateCoverageTexture(4);
      texture = coverage_;
      break;
    case Kind::Pot:
      if (!potTexture_) potTexture_ = SolidTexture(4, 4);
      texture = textures.Get(potTexture_);
      break;
    case Kind::Npot:
      if (!npotTexture_) npotTexture_ = SolidTexture(3, 3);
      texture = textures.Get(npotTexture_);
      break;
  }
  return texture;
}

void WarmUp::DrawUi(int program) {
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_TRUE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(ui_.programs[program]);
  // Position, uv, colour, local, half size, shape: UiPass::Push's vertex.
  const float mode = program == kText ? 1.0f : program == kRadial ? 2.0f : 0.0f;
  std::vector<float> vertices;
  const float corners[6][2] = {{0, 0}, {1280, 0}, {1280, 720}, {0, 0}, {1280, 720}, {0, 720}};
  for (const auto& p : corners)
    vertices.insert(vertices.end(), {p[0], p[1], p[0] / 1280, p[1] / 720, 1, 1, 1, 1, p[0] - 640,
                                     p[1] - 360, 640, 360, 0, 0, mode, 1});
  glBindVertexArray(ui_.vao);
  glBindBuffer(GL_ARRAY_BUFFER, ui_.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)),
               vertices.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, 6);
}

void WarmUp::DrawMesh(int program, bool transparent, bool fogged) {
  if (!meshVao_) {
    const StaticBatch::Vertex vertices[3] = {{{-1, -1, 0}, {0, 1, 0}, {0, 0}, {1, 1, 1, 1}},
                                             {{3, -1, 0}, {0, 1, 0}, {1, 0}, {1, 1, 1, 1}},
                                             {{-1, 3, 0}, {0, 1, 0}, {0, 1}, {1, 1, 1, 1}}};
    FillVertexArray<StaticBatch::Vertex>(meshVao_, meshVbo_, meshIbo_, vertices, kTriangle,
                                         SetMeshVertexLayout);
  }
  const GLuint id = fogged ? scene_.fogged : scene_.mesh[program];
  glUseProgram(id);
  Identity(id, "uViewProj");
  Identity(id, "uModel");
  const float normal[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  glUniformMatrix3fv(glGetUniformLocation(id, "uNormalMatrix"), 1, GL_FALSE, normal);
  glUniform4f(glGetUniformLocation(id, "uBaseColor"), 1, 1, 1, 1);
  glUniform1f(glGetUniformLocation(id, "uLit"), 1);
  glUniform1i(glGetUniformLocation(id, "uTexture"), 0);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  if (!transparent) {
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
  } else {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
  }
  glBindVertexArray(meshVao_);
  glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, nullptr);
}

void WarmUp::DrawGrouped() {
  if (!groupVao_) {
    const GroupVertex vertices[3] = {{{{-1, -1, 0}, {0, 1, 0}, {0, 0}, {1, 1, 1, 1}}, 0},
                                     {{{3, -1, 0}, {0, 1, 0}, {1, 0}, {1, 1, 1, 1}}, 0},
                                     {{{-1, 3, 0}, {0, 1, 0}, {0, 1}, {1, 1, 1, 1}}, 0}};
    FillVertexArray<GroupVertex>(groupVao_, groupVbo_, groupIbo_, vertices, kTriangle,
                                 SetGroupVertexLayout);
  }
  glUseProgram(scene_.grouped);
  Identity(scene_.grouped, "uViewProj");
  // Slot 0: no turn, white, lit.
  const float slot[28] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0,
                          0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 0, 0};
  glUniform4fv(glGetUniformLocation(scene_.grouped, "uSlots"), 7, slot);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glBindVertexArray(groupVao_);
  glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, nullptr);
}

void WarmUp::DrawShadow() {
  glUseProgram(scene_.shadow);
  Identity(scene_.shadow, "uViewProj");
  Mat4 flat;  // the square lies in x and z: turn z into y
  flat.at(1, 1) = 0, flat.at(1, 2) = 1, flat.at(2, 1) = 1, flat.at(2, 2) = 0;
  glUniformMatrix4fv(glGetUniformLocation(scene_.shadow, "uModel"), 1, GL_FALSE, flat.m.data());
  glUniform1f(glGetUniformLocation(scene_.shadow, "uStrength"), 0.5f);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(-2, -2);
  glBindVertexArray(scene_.quadVao);
  glDrawArrays(GL_TRIANGLES, 0, 6);
  glDisable(GL_POLYGON_OFFSET_FILL);
}

void WarmUp::DrawParticles() {
  glUseProgram(scene_.particle);
  Identity(scene_.particle, "uViewProj");
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  // Position, corner, colour: ScenePass::DrawParticles' vertex.
  const float vertices[3][9] = {{-1, -1, 0, -1, -1, 1, 1, 1, 1},
                                {3, -1, 0, 1, -1, 1, 1, 1, 1},
                                {-1, 3, 0, -1, 1, 1, 1, 1, 1}};
  glBindVertexArray(scene_.particleVao);
  glBindBuffer(GL_ARRAY_BUFFER, scene_.particleVbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof vertices, vertices, GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, 3);
}

}  // namespace rr
