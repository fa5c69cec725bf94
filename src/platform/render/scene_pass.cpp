#include "platform/render/scene_pass.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <span>
#include <tuple>

#include "platform/objects/object_lookup.h"
#include "platform/render/blob_shadow.h"
#include "platform/render/camera.h"
#include "platform/render/camera_effects.h"
#include "platform/render/light.h"
#include "platform/render/mesh_cells.h"
#include "platform/render/mesh_weld.h"
#include "platform/services/time.h"

namespace rr {
namespace {

// Lighting and fog are worked out per vertex: the meshes are low-poly with flat faces, where
// that looks the same as per pixel, and the software rasteriser of CI machines is bound by its
// per-vertex and per-triangle work. Untextured meshes (nearly all) pass one colour with the
// fog already mixed in; textured ones pass what the texture is multiplied with and what is
// added on top: mix(c * t + add, fog, f) = (1 - f) c * t + ((1 - f) add + f fog).
const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 3) in vec4 aColor;
uniform mat4 uViewProj;
#ifdef GROUPED
// Each vertex names its drawer's slot: the rows of its model matrix, the columns of its normal
// matrix with the base colour's red, green and blue beside them, then its alpha and the lit flag.
layout(location = 4) in float aSlot;
uniform vec4 uSlots[7 * SLOTS];
#else
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform vec4 uBaseColor;
uniform float uLit;
#endif
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPosition;
uniform vec3 uFog;  // start, end, on
uniform vec3 uFogColor;
#ifdef TEXTURED
layout(location = 2) in vec2 aUv;
uniform vec2 uTexOffset;
uniform vec2 uTexScale;
out vec2 vUv;
out vec3 vAdd;
#endif
out vec4 vColor;
void main() {
#ifdef GROUPED
  int s = int(aSlot + 0.5) * 7;
  vec4 local = vec4(aPosition, 1.0);
  vec4 world = vec4(dot(uSlots[s], local), dot(uSlots[s + 1], local), dot(uSlots[s + 2], local), 1.0);
  mat3 uNormalMatrix = mat3(uSlots[s + 3].xyz, uSlots[s + 4].xyz, uSlots[s + 5].xyz);
  vec4 uBaseColor = vec4(uSlots[s + 3].w, uSlots[s + 4].w, uSlots[s + 5].w, uSlots[s + 6].x);
  float uLit = uSlots[s + 6].y;
#else
  vec4 world = uModel * vec4(aPosition, 1.0);
#endif
  vec4 color = uBaseColor * aColor;
  vec3 add = vec3(0.0);
  float fog = 0.0;
  if (uLit > 0.5) {
    vec3 n = normalize(uNormalMatrix * aNormal);
    float diffuse = max(dot(n, uToLight), 0.0);
    // Sky above, ground bounce below: the ambient is a little brighter on upward faces.
    vec3 ambient = uAmbient * (0.85 + 0.15 * n.y);
    vec3 toCamera = uCameraPosition - world.xyz;
    float distance = length(toCamera);
    vec3 toEye = toCamera / max(distance, 1e-6);
    float edge = 1.0 - max(dot(n, toEye), 0.0);
    float rim = edge * edge * edge * 0.12;
    float s = max(dot(reflect(-uToLight, n), toEye), 0.0);
    s *= s;
    s *= s;
    s *= s;
    float shine = s * s * 0.15 * diffuse;
    color.rgb *= ambient + uLightColor * diffuse;
    add = vec3(shine + rim) * uLightColor;
    if (uFog.z > 0.5)
      fog = clamp((distance - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);
  }
#ifdef TEXTURED
  vUv = aUv * uTexScale + uTexOffset;
  vColor = vec4(color.rgb * (1.0 - fog), color.a);
  vAdd = add * (1.0 - fog) + uFogColor * fog;
#else
  vColor = vec4(mix(color.rgb + add, uFogColor, fog), color.a);
#endif
  gl_Position = uViewProj * world;
}
)";

// The texture multiplies vColor but not vAdd, which carries shine, rim light and fog, so a dark
// texel cannot darken the fog. With vColor 0.8, a texel of 0.5 and vAdd 0.1 the result is 0.5.
const char* kMeshFragment = R"(
in vec4 vColor;
#ifdef TEXTURED
in vec2 vUv;
in vec3 vAdd;
uniform sampler2D uTexture;
#endif
out vec4 oColor;
void main() {
#ifdef TEXTURED
  vec4 t = texture(uTexture, vUv);
  oColor = vec4(vColor.rgb * t.rgb + vAdd, vColor.a * t.a);
#else
  oColor = vColor;
#endif
}
)";

// Surfaces wholly past the fog's end: every fragment is the fog's colour, whatever the light.
const char* kFoggedVertex = R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uViewProj;
uniform mat4 uModel;
void main() {
  gl_Position = uViewProj * uModel * vec4(aPosition, 1.0);
}
)";

// Needs no normals, light or camera position, which is what makes it cheaper than the mesh
// programs. Draw uses it for merged scenery whose area starts at or beyond the fog's end.
const char* kFoggedFragment = R"(
uniform vec3 uFogColor;
out vec4 oColor;
void main() {
  oColor = vec4(uFogColor, 1.0);
}
)";

// vLocal is taken before uModel is applied, so it stays within -1 to 1 however the square is
// stretched, and the round fade becomes an ellipse that fits the truck.
const char* kShadowVertex = R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uViewProj;
uniform mat4 uModel;
out vec2 vLocal;
void main() {
  vLocal = aPosition.xz;
  gl_Position = uViewProj * uModel * vec4(aPosition, 1.0);
}
)";

// Full strength up to r = 0.45, half of it at 0.725, nothing from 1 on. The corners of the square
// lie at r = 1.41 and so stay invisible, which makes the square look like a disc.
const char* kShadowFragment = R"(
in vec2 vLocal;
uniform float uStrength;
out vec4 oColor;
void main() {
  float r = length(vLocal);
  float a = uStrength * (1.0 - smoothstep(0.45, 1.0, r));
  oColor = vec4(0.0, 0.0, 0.02, a);
}
)";

// aPosition is already a corner in world space, worked out by DrawParticles, so there is no model
// matrix. aCorner runs from -1 to 1 and tells the fragment shader how far it is from the centre.
const char* kParticleVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aCorner;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vCorner;
out vec4 vColor;
void main() {
  vCorner = aCorner;
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

// The colour is multiplied by the alpha here because DrawParticles blends with GL_ONE for the
// source. Changing one without the other would make the soft edges too bright or too dark.
const char* kParticleFragment = R"(
in vec2 vCorner;
in vec4 vColor;
out vec4 oColor;
void main() {
  float r = length(vCorner);
  float a = vColor.a * (1.0 - smoothstep(0.25, 1.0, r));
  oColor = vec4(vColor.rgb * a, a);
}
)";

using Vertex = StaticBatch::Vertex;

// A fragment wholly in the fog is drawn in the fog's colour: it can be left out only where the
// sky it would leave showing is that colour too.
bool FogHidesWhatIsPastIt(const Camera& camera) {
  // Half a step of an 8-bit channel, about 0.00196. Fog at 0.500 and sky at 0.501 count as the
  // same colour; 0.500 and 0.503 do not, and distant meshes are then kept.
  constexpr float kHalfStep = 0.5f / 255;
  const Color &fog = camera.fogColor, &sky = camera.skyColor;
  return camera.fog && camera.fogEnd > camera.fogStart && std::fabs(fog.r - sky.r) <= kHalfStep &&
         std::fabs(fog.g - sky.g) <= kHalfStep && std::fabs(fog.b - sky.b) <= kHalfStep;
}

// glUniform writes to the program in use, so the caller must have called glUseProgram with this
// same program first. A name the linked program lacks gives location -1, which GL ignores.
void SetMat4(GLuint program, const char* name, const Mat4& m) {
  glUniformMatrix4fv(glGetUniformLocation(program, name), 1, GL_FALSE, m.m.data());
}
void Set3(GLuint program, const char* name, float x, float y, float z) {
  glUniform3f(glGetUniformLocation(program, name), x, y, z);
}

// The six planes of the view volume (a x + b y + c z + d >= 0 inside), from the matrix.
struct Frustum {
  // Two planes for each clip axis, +axis then -axis. With normals of unit length, the plane
  // equation gives a distance in world units that can be compared with a radius.
  float planes[6][4];
  // GL keeps a point when -w <= x <= w, and likewise for y and z. Written as w + x >= 0 and w - x
  // >= 0, each condition is the matrix's last row plus or minus row i, which is the sum taken
  // below.
  explicit Frustum(const Mat4& m) {
    for (int i = 0; i < 3; ++i)
      for (int sign = 0; sign < 2; ++sign) {
        float* p = planes[i * 2 + sign];
        const float k = sign ? -1.0f : 1.0f;
        for (int c = 0; c < 4; ++c) p[c] = m.at(3, c) + k * m.at(i, c);
        const float len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        // A plane with no normal cannot be normalised; it is left as it is rather than divided by
        // zero.
        if (len > 0)
          for (float& v : std::span<float>(p, 4)) v /= len;
      }
  }
  // True as soon as no single plane has the whole sphere behind it. A sphere near a corner of the
  // view may pass although it is out of sight: that costs a draw but never loses a visible mesh.
  bool SphereVisible(const Vector3& c, float radius) const {
    for (const auto& p : planes)
      if (p[0] * c.x + p[1] * c.y + p[2] * c.z + p[3] < -radius) return false;
    return true;
  }
};

// Meshes with more triangles than this are split into chunks that are culled one by one. Each
// range drawn has a cost too, so smaller meshes stay whole unless they have a coarse look.
constexpr std::size_t kChunkTriangles = 3000;
constexpr float kChunkCell = 64;      // metres; small enough to leave out what is out of view
// Makes the cells grow with the mesh: 1000 units long gives 1000 / 40 = 25, so the minimum of 64
// holds, while 4000 long gives cells of 100.
constexpr float kMaxChunkCells = 40;  // along the longer side

// The engine's space is left-handed (x right, y up, z forward) and GL's is right-handed, so a
// face wound counter-clockwise around its outward normal turns clockwise on screen.
constexpr GLenum kFrontFace = GL_CW;

// Sorts the triangles by cell; each cell's run of indices is one chunk with its own bounds.
template <class Chunk>
std::vector<std::uint32_t> SortIntoChunks(const Mesh& mesh, const std::vector<int>& cells,
                                          std::vector<Chunk>& chunks) {
  // `cells` holds one cell number per triangle. For cells {2, 0, 2} the order becomes triangles 1,
  // 0, 2, giving a chunk for cell 0 (first 0, count 3) and one for cell 2 (first 3, count 6).
  std::vector<std::pair<int, std::uint32_t>> order(cells.size());  // cell, triangle
  for (std::size_t t = 0; t < cells.size(); ++t)
    order[t] = {cells[t], static_cast<std::uint32_t>(t)};
  // Ascending cells are a promise to Upload, which pairs fine and coarse chunks in one forward
  // walk. The stable sort keeps the mesh's own triangle order inside a cell.
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  chunks.clear();
  std::vector<std::uint32_t> indices;
  indices.reserve(mesh.indices.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i == 0 || order[i].first != order[i - 1].first) {
      // The bounds start at a real corner of the chunk's first triangle. Starting at zero would
      // stretch them to the origin and spoil the culling.
      const Vector3& p = mesh.positions[mesh.indices[order[i].second * 3]];
      // The fields are first index, index count, low and high bounds, cell and the matching coarse
      // chunk, where -1 means none until Upload pairs them.
      chunks.push_back({static_cast<GLsizei>(indices.size()), 0, p, p, order[i].first, -1});
    }
    auto& chunk = chunks.back();
    for (int k = 0; k < 3; ++k) {
      const std::uint32_t index = mesh.indices[order[i].second * 3 + static_cast<std::size_t>(k)];
      const Vector3& p = mesh.positions[index];
      chunk.lo = {std::min(chunk.lo.x, p.x), std::min(chunk.lo.y, p.y), std::min(chunk.lo.z, p.z)};
      chunk.hi = {std::max(chunk.hi.x, p.x), std::max(chunk.hi.y, p.y), std::max(chunk.hi.z, p.z)};
      indices.push_back(index);
    }
    chunk.count += 3;
  }
  return indices;
}

// The driving camera's moment of feel: a wider view on a burn, a shake after a blow.
void ApplyCameraEffects(const Camera& camera, Vector3& eye, Quaternion& rotation, float& fov) {
  const CameraEffects* effects = camera.sceneObject().Get<CameraEffects>();
  if (!effects || !effects->enabled()) return;
  const CameraFeel& feel = effects->feel();
  fov += feel.widenDegrees();
  if (feel.shake() <= 0) return;
  const double t = Time::SecondsSinceLaunch();
  eye += rotation * feel.Offset(t);
  rotation = rotation * Quaternion::FromAxisAngle(feel.RollDegrees(t), Vector3::Forward());
}

// A streak's middle and half axes: back along the particle's travel, its width across the view.
void StreakAxes(const Particle& p, float seconds, const Vector3& eye, Vector3& at, Vector3& across,
                Vector3& along) {
  const Vector3 trail = p.velocity * (seconds * 0.5f);
  const float length = trail.Length();
  if (length < p.size * 0.5f) return;  // too slow to streak: a dot
  const Vector3 side = Cross(trail, eye - p.position);
  const float sideLength = side.Length();
  if (sideLength < 1e-5f) return;
  at = p.position - trail;
  along = trail;
  across = side * (p.size * 0.5f / sideLength);
}

Camera* DrawingCamera() {
  return Camera::Drawing();
}

// Index ranges of the bound vertex array, in this order, in one call where GL has one.
void DrawRanges(const std::vector<GLsizei>& counts, const std::vector<const void*>& offsets) {
#if defined(RR_GLES)
  for (std::size_t i = 0; i < counts.size(); ++i)
    glDrawElements(GL_TRIANGLES, counts[i], GL_UNSIGNED_INT, offsets[i]);
#else
  if (counts.size() == 1)
    glDrawElements(GL_TRIANGLES, counts[0], GL_UNSIGNED_INT, offsets[0]);
  else if (!counts.empty())
    glMultiDrawElements(GL_TRIANGLES, counts.data(), GL_UNSIGNED_INT, offsets.data(),
                        static_cast<GLsizei>(counts.size()));
#endif
}

}  // namespace

// The attribute pointers are recorded in the bound vertex array and refer to the buffer bound to
// GL_ARRAY_BUFFER at that moment, so both must be bound before the call. Locations 0 to 3 must
// match the layout numbers in kMeshVertex.
void SetMeshVertexLayout() {
  const auto attrib = [](GLuint index, GLint size, std::size_t offset) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offset));
  };
  attrib(0, 3, offsetof(Vertex, position));
  attrib(1, 3, offsetof(Vertex, normal));
  attrib(2, 2, offsetof(Vertex, uv));
  attrib(3, 4, offsetof(Vertex, color));
}

// Creates the three GL objects when vao is 0 and otherwise refills the existing ones, whose
// storage glBufferData replaces, so a changed mesh may have another size. setLayout runs while the
// vertex array and its vertex buffer are bound.
void FillVertexArray(GLuint& vao, GLuint& vbo, GLuint& ibo, const void* vertices,
                     std::size_t vertexBytes, std::span<const std::uint32_t> indices,
                     void (*setLayout)()) {
  if (!vao) {
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
  }
  // Bound before the index buffer, because the GL_ELEMENT_ARRAY_BUFFER binding is part of the
  // vertex array's state. Binding the indices first would attach them to whichever array was bound
  // before.
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexBytes), vertices, GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size_bytes()),
               indices.data(), GL_STATIC_DRAW);
  setLayout();
  // Unbound so that an index buffer bound later cannot replace the one recorded here.
  glBindVertexArray(0);
}

// The same four attributes as SetMeshVertexLayout, with the stride and offsets of GroupVertex,
// plus the slot at location 4, which only the GROUPED variant of the shader reads.
void SetGroupVertexLayout() {
  const auto attrib = [](GLuint index, GLint size, std::size_t offset) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, sizeof(GroupVertex),
                          reinterpret_cast<const void*>(offset));
  };
  attrib(0, 3, offsetof(GroupVertex, vertex.position));
  attrib(1, 3, offsetof(GroupVertex, vertex.normal));
  attrib(2, 2, offsetof(GroupVertex, vertex.uv));
  attrib(3, 4, offsetof(GroupVertex, vertex.color));
  attrib(4, 1, offsetof(GroupVertex, slot));
}

// Numbers the cells row by row: with cells of 64 and 16 columns, a point 130 right and 70 forward
// of the origin is in column 2, row 1, so cell 18.
int ScenePass::GpuMesh::Grid::CellOf(const Vector3& p) const {
  // A coarse mesh is sorted with the fine mesh's grid and may reach beyond it. Unclamped, column
  // 16 of row 0 would get the same number as column 0 of row 1. Rows need no upper limit, since a
  // higher row still gets numbers of its own.
  const int cx = std::clamp(static_cast<int>((p.x - origin.x) / cell), 0, columns - 1);
  const int cz = std::max(0, static_cast<int>((p.z - origin.z) / cell));
  return cz * columns + cx;
}

void ScenePass::Release(GpuMesh& g) {
  g.gathered.Release();
  glDeleteVertexArrays(1, &g.vao);
  glDeleteBuffers(1, &g.vbo);
  glDeleteBuffers(1, &g.ibo);
  g.vao = g.vbo = g.ibo = 0;
  if (g.coarse) Release(*g.coarse);
}

ScenePass::~ScenePass() {
  for (auto& [key, g] : meshes_) Release(g);
  ReleaseBatch();
  ReleaseLooks(preloadedLooks_);
  for (Group& g : groups_) Release(g);
  glDeleteProgram(groupProgram_);
  glDeleteVertexArrays(1, &quadVao_);
  glDeleteBuffers(1, &quadVbo_);
  glDeleteVertexArrays(1, &particleVao_);
  glDeleteBuffers(1, &particleVbo_);
  for (const MeshProgram& p : meshPrograms_) glDeleteProgram(p.id);
  glDeleteProgram(shadowProgram_);
  glDeleteProgram(foggedProgram_);
  glDeleteProgram(particleProgram_);
}

bool ScenePass::Init(std::string& error) {
  StaticBatch::RendererStarted();
  for (bool textured : {false, true}) {
    const std::string define = std::string(textured ? "#define TEXTURED\n" : "");
    MeshProgram& p = meshPrograms_[textured ? 1 : 0];
    p.id = BuildProgram((define + kMeshVertex).c_str(), (define + kMeshFragment).c_str(), error);
    if (!p.id) return false;
    p.model = glGetUniformLocation(p.id, "uModel");
    p.normal = glGetUniformLocation(p.id, "uNormalMatrix");
    p.base = glGetUniformLocation(p.id, "uBaseColor");
    p.lit = glGetUniformLocation(p.id, "uLit");
    p.offset = glGetUniformLocation(p.id, "uTexOffset");
    p.scale = glGetUniformLocation(p.id, "uTexScale");
  }
  const std::string grouped =
      "#define GROUPED\n#define SLOTS " + std::to_string(kGroupSlots) + "\n";
  groupProgram_ = BuildProgram((grouped + kMeshVertex).c_str(), kMeshFragment, error);
  if (!groupProgram_) return false;
  groupSlots_ = glGetUniformLocation(groupProgram_, "uSlots");
  foggedProgram_ = BuildProgram(kFoggedVertex, kFoggedFragment, error);
  if (!foggedProgram_) return false;
  shadowProgram_ = BuildProgram(kShadowVertex, kShadowFragment, error);
  particleProgram_ = BuildProgram(kParticleVertex, kParticleFragment, error);
  if (!shadowProgram_ || !particleProgram_ || !effects_.Init(error)) return false;

  // The blob shadow: a unit disc's square in the XZ plane, two triangles.
  const float quad[] = {-1, 0, -1, 1, 0, -1, 1, 0, 1, -1, 0, -1, 1, 0, 1, -1, 0, 1};
  glGenVertexArrays(1, &quadVao_);
  glGenBuffers(1, &quadVbo_);
  glBindVertexArray(quadVao_);
  glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
  glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);

  glGenVertexArrays(1, &particleVao_);
  glGenBuffers(1, &particleVbo_);
  glBindVertexArray(particleVao_);
  glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
  constexpr GLsizei kStride = 9 * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kStride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, kStride,
                        reinterpret_cast<const void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, kStride,
                        reinterpret_cast<const void*>(5 * sizeof(float)));
  glBindVertexArray(0);
  return true;
}

// Returns the GPU copy of a mesh, sending it again when its revision has changed, or null when it
// is empty or not valid. Draw holds several returned pointers while it uploads further meshes, so
// meshes_ must be a container that does not move its values as it grows.
ScenePass::GpuMesh* ScenePass::Upload(const std::shared_ptr<const Mesh>& mesh) {
  auto it = meshes_.find(mesh.get());
  // The key is an address, which a new mesh may reuse after the old one is freed. Comparing the
  // locked weak pointer catches that case, even if the revisions happen to be equal.
  if (it != meshes_.end() && it->second.mesh.lock() == mesh &&
      it->second.revision == mesh->revision)
    return &it->second;
  if (mesh->positions.empty() || mesh->indices.empty() || !mesh->Valid()) return nullptr;

  GpuMesh& g = meshes_[mesh.get()];
  g.mesh = mesh;
  g.revision = mesh->revision;
  Fill(g, *mesh, nullptr);
  const Mesh* coarse = mesh->coarse.get();
  if (coarse && !coarse->positions.empty() && !coarse->indices.empty() && coarse->Valid()) {
    if (!g.coarse) g.coarse = std::make_unique<GpuMesh>();
    // The coarse look is cut with the fine mesh's grid, so equal cell numbers mean the same area
    // in both. That is why the fine mesh has to be filled first.
    Fill(*g.coarse, *coarse, &g.grid);
    g.coarseFrom = mesh->coarseFrom;
    // Pair the chunks of each area; a chunk's bounds hold both levels of detail.
    std::size_t k = 0;
    for (auto& chunk : g.chunks) {
      while (k < g.coarse->chunks.size() && g.coarse->chunks[k].cell < chunk.cell) ++k;
      // Fine cells 0, 1, 3 against coarse cells 0, 3: cell 1 finds nothing and keeps coarse = -1,
      // so it is drawn fine at any distance; cell 3 is paired with coarse chunk 1.
      if (k == g.coarse->chunks.size() || g.coarse->chunks[k].cell != chunk.cell) continue;
      const auto& other = g.coarse->chunks[k];
      chunk.coarse = static_cast<int>(k);
      chunk.lo = {std::min(chunk.lo.x, other.lo.x), std::min(chunk.lo.y, other.lo.y),
                  std::min(chunk.lo.z, other.lo.z)};
      chunk.hi = {std::max(chunk.hi.x, other.hi.x), std::max(chunk.hi.y, other.hi.y),
                  std::max(chunk.hi.z, other.hi.z)};
    }
  } else if (g.coarse) {
    // The mesh has lost its coarse look. Its GL objects are deleted before the pointer that holds
    // their names is dropped.
    Release(*g.coarse);
    g.coarse.reset();
  }
  ++stats_.uploads;
  return &g;
}

void ScenePass::Fill(GpuMesh& g, const Mesh& mesh, const GpuMesh::Grid* grid) {
  // The GPU copy shares the corners its faces repeat (see mesh_weld.h).
  Mesh drawn = DrawnCopy(mesh);
  std::vector<Vertex> vertices(drawn.positions.size());
  g.boundsMin = g.boundsMax = drawn.positions[0];
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    const Vector3& p = drawn.positions[i];
    const Vector3& n = drawn.normals[i];
    const Vector2 uv = drawn.uvs.empty() ? Vector2{} : drawn.uvs[i];
    const Color c = drawn.colors.empty() ? Color::White() : drawn.colors[i];
    vertices[i] = {{p.x, p.y, p.z}, {n.x, n.y, n.z}, {uv.x, uv.y}, {c.r, c.g, c.b, c.a}};
    g.boundsMin = {std::min(g.boundsMin.x, p.x), std::min(g.boundsMin.y, p.y),
                   std::min(g.boundsMin.z, p.z)};
    g.boundsMax = {std::max(g.boundsMax.x, p.x), std::max(g.boundsMax.y, p.y),
                   std::max(g.boundsMax.z, p.z)};
  }
  // Big meshes, and those with a coarse level of detail, are split into areas of a horizontal grid.
  std::vector<std::uint32_t> indices;
  if (grid) {
    g.grid = *grid;
  } else {
    const Vector3 extent = g.boundsMax - g.boundsMin;
    g.grid.origin = g.boundsMin;
    g.grid.cell = std::max(kChunkCell, std::max(extent.x, extent.z) / kMaxChunkCells);
    g.grid.columns = std::max(1, static_cast<int>(extent.x / g.grid.cell) + 1);
  }
  if (drawn.TriangleCount() > kChunkTriangles || grid || mesh.coarse) {
    indices = SortIntoChunks(drawn, TriangleCells(drawn, g.grid), g.chunks);
  } else {
    g.chunks = {{0, static_cast<GLsizei>(drawn.indices.size()), g.boundsMin, g.boundsMax, 0, -1}};
    indices = std::move(drawn.indices);
  }
  g.vertexCount = vertices.size();
  FillVertexArray<Vertex>(g.vao, g.vbo, g.ibo, vertices, indices, SetMeshVertexLayout);
  g.indexCount = static_cast<GLsizei>(indices.size());
  g.gathered.Forget();
  if (g.chunks.size() > 1)
    g.indices = std::move(indices);
  else
    g.indices.clear();
}

void ScenePass::ReleaseLooks(std::vector<GpuBatch::Look>& looks) {
  for (GpuBatch::Look& l : looks) {
    l.gathered.Release();
    glDeleteVertexArrays(1, &l.vao);
    glDeleteBuffers(1, &l.vbo);
    glDeleteBuffers(1, &l.ibo);
  }
  looks.clear();
}

void ScenePass::ReleaseBatch() {
  if (!batch_) return;
  ReleaseLooks(batch_->looks);
  batch_.reset();
}

ScenePass::GpuBatch::Look ScenePass::UploadLook(const StaticBatch::Look& look) {
  GpuBatch::Look g;
  FillVertexArray<Vertex>(g.vao, g.vbo, g.ibo, look.vertices, look.indices, SetMeshVertexLayout);
  return g;
}

void ScenePass::UploadPreloaded(double budgetMs) {
  std::shared_ptr<const StaticBatch> next = StaticBatch::Untaken();
  if (!next) return;
  if (next != ahead_) {  // a batch for another load: what was sent of the old one goes
    ReleaseLooks(preloadedLooks_);
    ahead_ = std::move(next);
  }
  using Clock = std::chrono::steady_clock;
  const Clock::time_point began = Clock::now();
  while (preloadedLooks_.size() < ahead_->looks.size()) {
    preloadedLooks_.push_back(UploadLook(ahead_->looks[preloadedLooks_.size()]));
    if (std::chrono::duration<double, std::milli>(Clock::now() - began).count() >= budgetMs) break;
  }
}

// Decides whether a mesh may share a buffer with others. It reads the chunks, coarse look and
// vertex count of the GPU copy, so Upload has to run first. The alpha limit of 0.999 is the one
// Draw uses to tell opaque from transparent.
bool ScenePass::Groupable(const MeshDrawer& drawer, const GpuMesh& gpu) {
  // Big meshes keep their areas and coarse levels of detail; textured and see-through ones their
  // own draws.
  constexpr std::size_t kMaxVertices = 4096;
  const Material& m = drawer.material;
  return !m.texture && !m.transparent && m.baseColor.a >= 0.999f && gpu.chunks.size() == 1 &&
         !gpu.coarse && gpu.vertexCount <= kMaxVertices;
}

void ScenePass::Release(Group& g) {
  g.gathered.Release();
  glDeleteVertexArrays(1, &g.vao);
  glDeleteBuffers(1, &g.vbo);
  glDeleteBuffers(1, &g.ibo);
  g.vao = g.vbo = g.ibo = 0;
}

void ScenePass::KeepGroups(const std::vector<MeshDrawer*>& drawers) {
  // One face culling a group: the double-sided drawers first, then the closed ones, each in the
  // order they were found, kGroupSlots to a group.
  std::vector<std::vector<const MeshDrawer*>> wanted;
  for (bool doubleSided : {true, false}) {
    std::size_t inGroup = kGroupSlots;
    for (const MeshDrawer* d : drawers) {
      if (d->material.doubleSided != doubleSided) continue;
      if (inGroup == kGroupSlots) wanted.emplace_back(), inGroup = 0;
      wanted.back().push_back(d);
      ++inGroup;
    }
  }
  while (groups_.size() > wanted.size()) {
    Release(groups_.back());
    groups_.pop_back();
  }
  groups_.resize(wanted.size());
  slotOf_.clear();
  for (std::size_t gi = 0; gi < wanted.size(); ++gi) {
    Group& g = groups_[gi];
    const auto& list = wanted[gi];
    bool same = g.slots.size() == list.size();
    for (std::size_t i = 0; same && i < list.size(); ++i)
      same = g.slots[i].drawer == list[i] && g.slots[i].mesh.lock() == list[i]->mesh &&
             g.slots[i].revision == list[i]->mesh->revision;
    for (std::size_t i = 0; i < list.size(); ++i)
      slotOf_[list[i]] = {static_cast<int>(gi), static_cast<int>(i)};
    g.uniforms.resize(list.size() * 28);
    if (same) continue;
    // Each drawer's mesh as the renderer sends it alone (mesh_weld.h), tagged with its slot.
    std::vector<GroupVertex> vertices;
    std::vector<std::uint32_t> indices;
    g.slots.clear();
    for (std::size_t i = 0; i < list.size(); ++i) {
      const Mesh drawn = DrawnCopy(*list[i]->mesh);
      const auto base = static_cast<std::uint32_t>(vertices.size());
      for (std::size_t v = 0; v < drawn.positions.size(); ++v) {
        const Vector3& p = drawn.positions[v];
        const Vector3& n = drawn.normals[v];
        const Vector2 uv = drawn.uvs.empty() ? Vector2{} : drawn.uvs[v];
        const Color c = drawn.colors.empty() ? Color::White() : drawn.colors[v];
        vertices.push_back({{{p.x, p.y, p.z}, {n.x, n.y, n.z}, {uv.x, uv.y}, {c.r, c.g, c.b, c.a}},
                            static_cast<float>(i)});
      }
      const auto first = static_cast<GLsizei>(indices.size());
      for (std::uint32_t index : drawn.indices) indices.push_back(base + index);
      g.slots.push_back({list[i], list[i]->mesh, list[i]->mesh->revision, first,
                         static_cast<GLsizei>(indices.size()) - first});
    }
    FillVertexArray<GroupVertex>(g.vao, g.vbo, g.ibo, vertices, indices, SetGroupVertexLayout);
    g.indices = std::move(indices);
    g.gathered.Forget();
  }
}

StaticBatch::Member ScenePass::MemberOf(const MeshDrawer& drawer, const Mat4& world) {
  return {drawer.mesh, drawer.mesh ? drawer.mesh->revision : 0, drawer.material, world};
}

// True while the batch draws this drawer, so that Draw does not draw it a second time. KeepBatch
// must have run in the same frame: it detaches the members whose drawer is gone, before their old
// address is compared here.
bool ScenePass::Merged(const MeshDrawer* drawer) const {
  if (!batch_) return false;
  for (const GpuBatch::Member& m : batch_->members)
    if (m.key == drawer && !m.detached) return true;
  return false;
}

void ScenePass::KeepBatch(const std::vector<MeshDrawer*>& drawers) {
  // Members still drawn as they were merged stay in; the others leave for good. `drawers` holds
  // only those of active objects.
  if (batch_) {
    for (std::size_t i = 0; i < batch_->members.size(); ++i) {
      GpuBatch::Member& m = batch_->members[i];
      if (m.detached) continue;
      const MeshDrawer* d = m.drawer.get();
      m.detached = !d || !d->enabled() || !d->staticScenery ||
                   std::find(drawers.begin(), drawers.end(), d) == drawers.end() ||
                   d->sceneObject().transform().poseGeneration() != m.generation ||
                   !StaticBatch::SameMember(MemberOf(*d, batch_->batch->members[i].world),
                                            batch_->batch->members[i]);
    }
  }
  // Static scenery the batch has never held: merge what is shown now.
  std::vector<MeshDrawer*> scenery;
  bool unseen = false;
  for (MeshDrawer* d : drawers) {
    if (!d->staticScenery || !d->enabled() || !d->mesh) continue;
    scenery.push_back(d);
    bool held = false;
    if (batch_)
      for (const GpuBatch::Member& m : batch_->members) held = held || m.drawer.get() == d;
    unseen = unseen || !held;
  }
  if (!unseen) {
    if (batch_ && std::all_of(batch_->members.begin(), batch_->members.end(),
                              [](const GpuBatch::Member& m) { return m.detached; }))
      ReleaseBatch();
    return;
  }
  ReleaseBatch();
  std::vector<StaticBatch::Member> members;
  std::vector<MeshDrawer*> from;
  for (MeshDrawer* d : scenery) {
    StaticBatch::Member m = MemberOf(*d, WorldOf(d->sceneObject()));
    if (!StaticBatch::Mergeable(m)) continue;
    members.push_back(std::move(m));
    from.push_back(d);
  }
  if (members.empty()) return;
  batch_ = std::make_unique<GpuBatch>();
  batch_->batch = StaticBatch::Get(members);
  // A batch preloaded lists the members in its own order.
  const StaticBatch& made = *batch_->batch;
  batch_->members.resize(made.members.size());
  std::vector<bool> taken(from.size());
  for (std::size_t i = 0; i < made.members.size(); ++i)
    for (std::size_t k = 0; k < from.size(); ++k)
      if (!taken[k] && StaticBatch::SameMember(made.members[i], members[k])) {
        taken[k] = true;
        batch_->members[i] = {from[k], from[k], from[k]->sceneObject().transform().poseGeneration(),
                              false};
        break;
      }
  for (GpuBatch::Member& m : batch_->members) m.detached = !m.key;
  // The looks sent ahead while the scene loaded are taken as they are; the rest are sent now.
  if (ahead_ == batch_->batch) {
    batch_->looks = std::move(preloadedLooks_);
    preloadedLooks_.clear();
    ahead_.reset();
  }
  const bool sending = batch_->looks.size() < made.looks.size();
  while (batch_->looks.size() < made.looks.size())
    batch_->looks.push_back(UploadLook(made.looks[batch_->looks.size()]));
  if (sending) ++stats_.uploads;
}

// Computes a world matrix once a frame and keeps it in worlds_, the parent's first. Draw stores
// pointers to the results, so worlds_ must not move its values as it grows and must not be cleared
// before the frame is drawn.
const Mat4& ScenePass::WorldOf(const SceneObject& object) {
  if (auto it = worlds_.find(&object); it != worlds_.end()) return it->second;
  const Transform& t = object.transform();
  Mat4 local = Mat4::Trs(t.localPosition(), t.localRotation(), t.localScale());
  Mat4 world = object.parent() ? WorldOf(*object.parent()) * local : local;
  return worlds_[&object] = world;
}

// This frame's view through the drawing camera.
struct ScenePass::View {
  const Camera* camera = nullptr;
  Vector3 eye;
  Mat4 viewProj;
  Frustum frustum{Mat4{}};
  float fogLimit = 0;     // lit surfaces wholly beyond it are hidden by the fog
  float focalPixels = 0;  // pixels across a metre at a metre's distance
  Quaternion rotation;    // the view's, a shake included
};

// One draw: the ranges of one vertex array in view, with the material they are drawn in.
struct ScenePass::Item {
  const Material* material;
  GLuint vao;
  const Mat4* world;
  float distance;
  IndexRanges ranges;   // the chunks in view
  bool fogged = false;  // wholly past the fog's end: drawn in its colour
  int group = -1;       // drawn with the group program: the slots of groups_[group] in view
  int meshes = 1;
  // Where the ranges can be drawn gathered: the array's own index buffer and what it holds.
  GLuint ibo = 0;
  std::span<const std::uint32_t> indices = {};
  GatheredRanges* gathered = nullptr;
};

// What a frame draws, as the culling leaves it.
struct ScenePass::DrawLists {
  std::vector<Item> opaque, transparent, scenery;
  // The drawers of each group in view, this frame: slot and distance.
  std::vector<std::vector<std::pair<int, float>>> groupSlots;
};

// What the last draw left bound, so that the next one changes only what differs.
struct ScenePass::DrawState {
  const MeshProgram* program = nullptr;
  int culling = -1;
};

namespace {
constexpr float kNoLimit = 1e30f;
}  // namespace

// Culls, groups, sorts and draws: the merged scenery and the meshes drawn on their own are
// culled against the view, the small meshes in view are gathered into their groups' items, the
// opaque items are sorted near to far and the transparent ones far to near, and then drawn:
// opaque, scenery, shadows, transparent, particles.
bool ScenePass::Draw(const Viewport& viewport, TextureCache& textures,
                     const ParticleField& particles) {
  stats_ = {};
  worlds_.clear();
  glViewport(viewport.x, viewport.y, viewport.width, viewport.height);
  glScissor(viewport.x, viewport.y, viewport.width, viewport.height);
  glEnable(GL_SCISSOR_TEST);

  Camera* camera = DrawingCamera();
  const Color sky = camera ? camera->skyColor : Color{0.06f, 0.07f, 0.09f, 1};
  glClearColor(sky.r, sky.g, sky.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (!camera) {
    glDisable(GL_SCISSOR_TEST);
    return false;
  }

  const View view = ViewOf(viewport, *camera);
  SetLightAndFog(view);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // Back faces are skipped only for meshes whose material says they are closed and wound
  // outward; meshes come from several makers, the rest are drawn from both sides.
  glFrontFace(kFrontFace);
  glCullFace(GL_BACK);

  DrawLists lists;
  const std::vector<MeshDrawer*> drawers = FindAll<MeshDrawer>();
  KeepBatch(drawers);
  CullScenery(view, lists.scenery);
  CullMeshes(view, drawers, lists);
  GroupItems(lists);
  SortItems(lists);
  DrawAll(lists, view, textures, particles);

  glDepthMask(GL_TRUE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_SCISSOR_TEST);
  glBindVertexArray(0);
  ReleaseUnheldMeshes();
  return true;
}

EffectsView ScenePass::EffectsViewOf(const View& view) {
  return {view.viewProj,
          view.eye,
          view.rotation * Vector3{1, 0, 0},
          view.rotation * Vector3::Up(),
          view.focalPixels,
          Time::GameSeconds()};
}

ScenePass::View ScenePass::ViewOf(const Viewport& viewport, const Camera& camera) {
  const Transform& ct = camera.sceneObject().transform();
  Vector3 eye = ct.position();
  Quaternion rotation = ct.rotation();
  float fov = camera.verticalFov;
  ApplyCameraEffects(camera, eye, rotation, fov);
  const float aspect = static_cast<float>(viewport.width) / std::max(1, viewport.height);
  const float nearPlane = std::max(0.01f, camera.nearPlane);
  fov = std::clamp(fov, 1.0f, 170.0f);
  const Mat4 viewProj =
      Mat4::Perspective(fov, aspect, nearPlane, std::max(nearPlane + 0.1f, camera.farPlane)) *
      Mat4::View(eye, rotation);
  View view{&camera, eye, viewProj, Frustum(viewProj), 0, 0, rotation};
  view.fogLimit = FogHidesWhatIsPastIt(camera) ? camera.fogEnd : kNoLimit;
  view.focalPixels = static_cast<float>(viewport.height) / (2 * std::tan(fov * 3.14159265f / 360));
  return view;
}

// The scene's light (the first enabled one, else a default sun) and the camera's fog, into
// every program that shades.
void ScenePass::SetLightAndFog(const View& view) {
  const Camera& camera = *view.camera;
  Light* light = nullptr;
  for (Light* l : FindAll<Light>())
    if (l->enabled()) {
      light = l;
      break;
    }
  const Vector3 toLight = light
                              ? -(light->sceneObject().transform().rotation() * Vector3::Forward())
                              : Vector3{0.35f, 0.85f, -0.4f};
  const float len = std::max(1e-6f, toLight.Length());
  const Color lightColor = light ? light->color : Color{1, 0.97f, 0.9f, 1};
  const float intensity = light ? light->intensity : 1.0f;
  const Color ambient = light ? light->ambient : Color{0.35f, 0.38f, 0.45f, 1};
  const Vector3& eye = view.eye;

  glUseProgram(foggedProgram_);
  SetMat4(foggedProgram_, "uViewProj", view.viewProj);
  Set3(foggedProgram_, "uFogColor", camera.fogColor.r, camera.fogColor.g, camera.fogColor.b);
  foggedModel_ = glGetUniformLocation(foggedProgram_, "uModel");
  for (GLuint id : {meshPrograms_[0].id, meshPrograms_[1].id, groupProgram_}) {
    glUseProgram(id);
    SetMat4(id, "uViewProj", view.viewProj);
    Set3(id, "uToLight", toLight.x / len, toLight.y / len, toLight.z / len);
    Set3(id, "uLightColor", lightColor.r * intensity, lightColor.g * intensity,
         lightColor.b * intensity);
    Set3(id, "uAmbient", ambient.r, ambient.g, ambient.b);
    Set3(id, "uCameraPosition", eye.x, eye.y, eye.z);
    Set3(id, "uFogColor", camera.fogColor.r, camera.fogColor.g, camera.fogColor.b);
    Set3(id, "uFog", camera.fogStart, camera.fogEnd, camera.fog ? 1.0f : 0.0f);
    if (id != groupProgram_) glUniform1i(glGetUniformLocation(id, "uTexture"), 0);
  }
}

void ScenePass::AddRange(Item& to, GLsizei first, GLsizei count) {
  if (!to.ranges.empty() && to.ranges.back().first + to.ranges.back().second == first)
    to.ranges.back().second += count;  // next to the last one: one draw
  else
    to.ranges.emplace_back(first, count);
}

// The merged scenery: the runs of its areas in view, each look in one item, area by area from
// the nearest to the farthest (the floor under the rest last), each area's runs in the order of
// their indices so that neighbouring runs are one range. It is drawn after the other opaque
// meshes (the trucks near the camera stand in front of it): what is nearer hides what is behind
// it before that is shaded.
void ScenePass::CullScenery(const View& view, std::vector<Item>& scenery) {
  if (!batch_) return;
  static const Mat4 kIdentity;
  const Camera& camera = *view.camera;
  const StaticBatch& made = *batch_->batch;
  struct Range {
    bool floor;
    float distance;  // of its area
    GLsizei first, count;
    bool operator<(const Range& o) const {
      return std::tie(floor, distance, first) < std::tie(o.floor, o.distance, o.first);
    }
  };
  std::vector<Range> near, fogged;
  for (std::size_t l = 0; l < made.looks.size(); ++l) {
    const StaticBatch::Look& look = made.looks[l];
    const float fogEnd = look.material.lit ? view.fogLimit : kNoLimit;
    // Beyond this, an area of a lit look is only a silhouette in the fog's colour.
    const float foggedFrom = look.material.lit && camera.fog && camera.fogEnd > camera.fogStart
                                 ? camera.fogEnd
                                 : kNoLimit;
    const auto visible = [&](const Vector3& lo, const Vector3& hi, float& nearest) {
      const Vector3 centre = (lo + hi) * 0.5f;
      const float radius = (hi - lo).Length() * 0.5f;
      nearest = Distance(centre, view.eye) - radius;
      return view.frustum.SphereVisible(centre, radius) && nearest < fogEnd;
    };
    float nearest = 0;
    if (!visible(look.lo, look.hi, nearest)) {
      ++stats_.culled;
      continue;
    }
    near.clear();
    fogged.clear();
    float closest = kNoLimit;
    for (const StaticBatch::Area& area : look.areas) {
      float distance = 0;
      if (!visible(area.lo, area.hi, distance)) continue;
      closest = std::min(closest, distance);
      for (std::uint32_t r = area.firstRun; r < area.firstRun + area.runCount; ++r) {
        const StaticBatch::Run& run = look.runs[r];
        if (batch_->members[run.member].detached) continue;
        // The level of detail is chosen by the area's distance, so that an area is never half
        // and half.
        if (distance < run.from || distance >= run.to) continue;
        float nearestOfRun = 0;
        if (!visible(run.lo, run.hi, nearestOfRun)) continue;
        (distance >= foggedFrom ? fogged : near)
            .push_back({run.floor, distance, static_cast<GLsizei>(run.first),
                        static_cast<GLsizei>(run.count)});
      }
    }
    for (auto* ranges : {&near, &fogged}) {
      if (ranges->empty()) continue;
      std::sort(ranges->begin(), ranges->end());
      GpuBatch::Look& sent = batch_->looks[l];
      Item item{&look.material, sent.vao, &kIdentity, closest, {}};
      item.fogged = ranges == &fogged;
      item.ibo = sent.ibo;
      item.indices = look.indices;
      item.gathered = &sent.gathered;
      for (const Range& range : *ranges) AddRange(item, range.first, range.count);
      scenery.push_back(std::move(item));
    }
  }
  for (const GpuBatch::Member& m : batch_->members) stats_.merged += m.detached ? 0 : 1;
}

// The meshes drawn on their own or in groups: each is culled by its bounding sphere in the
// world; a grouped one in view writes its slot's pose and colours, the others become items of
// their chunks in view (the far ones in their coarse level of detail).
void ScenePass::CullMeshes(const View& view, const std::vector<MeshDrawer*>& drawers,
                           DrawLists& lists) {
  std::vector<std::pair<MeshDrawer*, GpuMesh*>> own;
  std::vector<MeshDrawer*> grouped;
  for (MeshDrawer* r : drawers) {
    if (!r->enabled() || !r->mesh || Merged(r)) continue;
    GpuMesh* gpu = Upload(r->mesh);
    if (!gpu) continue;
    own.emplace_back(r, gpu);
    if (Groupable(*r, *gpu)) grouped.push_back(r);
  }
  KeepGroups(grouped);
  lists.groupSlots.assign(groups_.size(), {});
  // A mesh drawn on its own (a coin far down the road) that would cover less than a pixel and
  // a half across is left out: a speck that flickers from frame to frame anyway, and a draw
  // call saved.
  constexpr float kTinyPixels = 1.5f;
  const auto tiny = [&](const Vector3& centre, float radius) {
    const float distance = Distance(centre, view.eye);
    return distance > radius && 2 * radius * view.focalPixels < kTinyPixels * distance;
  };
  for (auto [r, gpu] : own) {
    const Mat4& world = WorldOf(r->sceneObject());
    // Each piece's bounding sphere in the world: off screen, it is not sent at all.
    float scale = 0;
    for (int c = 0; c < 3; ++c)
      scale = std::max(scale, Vector3{world.at(0, c), world.at(1, c), world.at(2, c)}.Length());
    // Lit surfaces wholly beyond the fog's far end would be drawn in the plain fog colour: they
    // are left out like those off screen.
    const float fogEnd = r->material.lit ? view.fogLimit : kNoLimit;
    const auto visible = [&](const Vector3& lo, const Vector3& hi) {
      const Vector3 centre = world.TransformPoint((lo + hi) * 0.5f);
      const float radius = (hi - lo).Length() * 0.5f * scale;
      return view.frustum.SphereVisible(centre, radius) &&
             Distance(centre, view.eye) - radius < fogEnd;
    };
    if (!visible(gpu->boundsMin, gpu->boundsMax) ||
        tiny(world.TransformPoint((gpu->boundsMin + gpu->boundsMax) * 0.5f),
             (gpu->boundsMax - gpu->boundsMin).Length() * 0.5f * scale)) {
      ++stats_.culled;
      continue;
    }
    const float distance = Distance(world.TransformPoint({}), view.eye);
    if (auto slot = slotOf_.find(r); slot != slotOf_.end()) {
      const auto [gi, si] = slot->second;
      FillGroupSlot(*r, world, gi, si);
      lists.groupSlots[static_cast<std::size_t>(gi)].emplace_back(si, distance);
      continue;
    }
    Item item{&r->material, gpu->vao, &world, distance, {}};
    item.ibo = gpu->ibo, item.indices = gpu->indices, item.gathered = &gpu->gathered;
    Item far{&r->material, gpu->coarse ? gpu->coarse->vao : 0, &world, distance, {}};
    if (gpu->coarse)
      far.ibo = gpu->coarse->ibo, far.indices = gpu->coarse->indices,
      far.gathered = &gpu->coarse->gathered;
    for (const auto& chunk : gpu->chunks) {
      if (gpu->chunks.size() > 1 && !visible(chunk.lo, chunk.hi)) continue;
      if (chunk.coarse >= 0) {
        const Vector3 centre = world.TransformPoint((chunk.lo + chunk.hi) * 0.5f);
        const float radius = (chunk.hi - chunk.lo).Length() * 0.5f * scale;
        if (Distance(centre, view.eye) - radius >= gpu->coarseFrom) {
          const auto& other = gpu->coarse->chunks[static_cast<std::size_t>(chunk.coarse)];
          AddRange(far, other.first, other.count);
          continue;
        }
      }
      AddRange(item, chunk.first, chunk.count);
    }
    auto& list = r->material.transparent || r->material.baseColor.a < 0.999f ? lists.transparent
                                                                             : lists.opaque;
    if (!item.ranges.empty()) list.push_back(std::move(item));
    if (!far.ranges.empty()) list.push_back(std::move(far));
  }
}

// A grouped drawer's slot of its group's uniforms: its pose (3 rows), its normal matrix with
// its base colour, its alpha and whether it is lit.
void ScenePass::FillGroupSlot(const MeshDrawer& drawer, const Mat4& world, int group, int slot) {
  Group& g = groups_[static_cast<std::size_t>(group)];
  float* u = &g.uniforms[static_cast<std::size_t>(slot) * 28];
  const auto normal = world.NormalMatrix();
  const Color& c = drawer.material.baseColor;
  const float base[3] = {c.r, c.g, c.b};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 4; ++col) u[row * 4 + col] = world.at(row, col);
  for (int col = 0; col < 3; ++col) {
    for (int row = 0; row < 3; ++row)
      u[12 + col * 4 + row] = normal[static_cast<std::size_t>(col * 3 + row)];
    u[12 + col * 4 + 3] = base[col];
  }
  u[24] = c.a, u[25] = drawer.material.lit ? 1.0f : 0.0f, u[26] = u[27] = 0;
}

// A group in view is drawn as one item, its slots in the order of their indices so that
// neighbours (the parts of one truck) are one range, at the distance of its nearest.
void ScenePass::GroupItems(DrawLists& lists) {
  static const Mat4 kNoPose;
  for (std::size_t gi = 0; gi < groups_.size(); ++gi) {
    auto& slots = lists.groupSlots[gi];
    if (slots.empty()) continue;
    std::sort(slots.begin(), slots.end());
    const Group& g = groups_[gi];
    Item item{&g.slots[static_cast<std::size_t>(slots[0].first)].drawer->material,
              g.vao,
              &kNoPose,
              slots[0].second,
              {}};
    item.group = static_cast<int>(gi);
    item.meshes = static_cast<int>(slots.size());
    item.ibo = g.ibo, item.indices = g.indices, item.gathered = &groups_[gi].gathered;
    for (const auto& [si, distance] : slots) {
      const Group::Slot& slot = g.slots[static_cast<std::size_t>(si)];
      AddRange(item, slot.first, slot.count);
      item.distance = std::min(item.distance, distance);
    }
    lists.opaque.push_back(std::move(item));
  }
}

// Near to far: hidden surfaces fail the depth test before they are shaded. Far to near for
// what is blended over the rest.
void ScenePass::SortItems(DrawLists& lists) {
  std::sort(lists.opaque.begin(), lists.opaque.end(),
            [](const Item& a, const Item& b) { return a.distance < b.distance; });
  std::sort(lists.transparent.begin(), lists.transparent.end(),
            [](const Item& a, const Item& b) { return a.distance > b.distance; });
}

void ScenePass::DrawAll(const DrawLists& lists, const View& view, TextureCache& textures,
                        const ParticleField& particles) {
  DrawState state;
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  for (const Item& item : lists.opaque) DrawItem(item, textures, state);
  for (const Item& item : lists.scenery) DrawItem(item, textures, state);

  DrawShadows(view.viewProj);
  stats_.effects = effects_.DrawMarks(EffectsViewOf(view));
  state.culling = -1;

  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  state.program = nullptr;
  for (const Item& item : lists.transparent) DrawItem(item, textures, state);
  glDisable(GL_CULL_FACE);

  DrawParticles(view.viewProj, *view.camera, particles);
  stats_.effects += effects_.DrawGlows(EffectsViewOf(view));
}

void ScenePass::SubmitRanges(const Item& item) {
  for (const auto& range : item.ranges) stats_.triangles += range.second / 3;
  ++stats_.drawCalls;
  stats_.meshesDrawn += item.meshes;
  if (gather_ && item.ranges.size() > 1 && item.gathered && !item.indices.empty()) {
    item.gathered->Draw(item.vao, item.ibo, item.indices, item.ranges);
    ++stats_.gathered;
    return;
  }
  glBindVertexArray(item.vao);
  counts_.clear();
  offsets_.clear();
  for (const auto& [first, count] : item.ranges) {
    counts_.push_back(count);
    offsets_.push_back(
        reinterpret_cast<const void*>(static_cast<std::size_t>(first) * sizeof(std::uint32_t)));
  }
  DrawRanges(counts_, offsets_);
}

void ScenePass::DrawItem(const Item& item, TextureCache& textures, DrawState& state) {
  const Material& m = *item.material;
  if (state.culling != (m.doubleSided ? 0 : 1)) {
    state.culling = m.doubleSided ? 0 : 1;
    if (state.culling)
      glEnable(GL_CULL_FACE);
    else
      glDisable(GL_CULL_FACE);
  }
  if (item.group >= 0) {
    glUseProgram(groupProgram_);
    state.program = nullptr;
    const Group& g = groups_[static_cast<std::size_t>(item.group)];
    glUniform4fv(groupSlots_, static_cast<GLsizei>(g.uniforms.size() / 4), g.uniforms.data());
    SubmitRanges(item);
    return;
  }
  if (item.fogged) {
    glUseProgram(foggedProgram_);
    state.program = nullptr;
    glUniformMatrix4fv(foggedModel_, 1, GL_FALSE, item.world->m.data());
    SubmitRanges(item);
    return;
  }
  const GLuint tex = textures.Get(m.texture);
  const MeshProgram& p = meshPrograms_[tex ? 1 : 0];
  if (state.program != &p) glUseProgram(p.id), state.program = &p;
  glUniformMatrix4fv(p.model, 1, GL_FALSE, item.world->m.data());
  glUniformMatrix3fv(p.normal, 1, GL_FALSE, item.world->NormalMatrix().data());
  glUniform4f(p.base, m.baseColor.r, m.baseColor.g, m.baseColor.b, m.baseColor.a);
  glUniform1f(p.lit, m.lit ? 1.0f : 0.0f);
  if (tex) {
    glUniform2f(p.offset, m.textureOffset.x, m.textureOffset.y);
    glUniform2f(p.scale, m.textureScale.x, m.textureScale.y);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex);
  }
  SubmitRanges(item);
}

// Meshes nobody holds any more leave the GPU, every 120 frames.
void ScenePass::ReleaseUnheldMeshes() {
  if (++frame_ % 120 != 0) return;
  for (auto it = meshes_.begin(); it != meshes_.end();) {
    if (!it->second.mesh.expired()) {
      ++it;
      continue;
    }
    Release(it->second);
    it = meshes_.erase(it);
  }
}

void ScenePass::DrawShadows(const Mat4& viewProj) {
  shadows_.clear();
  for (BlobShadowCaster* caster : FindAll<BlobShadowCaster>()) caster->CastBlobShadows(shadows_);
  if (shadows_.empty()) return;
  glUseProgram(shadowProgram_);
  SetMat4(shadowProgram_, "uViewProj", viewProj);
  const GLint uModel = glGetUniformLocation(shadowProgram_, "uModel");
  const GLint uStrength = glGetUniformLocation(shadowProgram_, "uStrength");
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(-2, -2);
  // The disc is seen from above whichever way it was wound, whatever the last mesh drawn left.
  glDisable(GL_CULL_FACE);
  glBindVertexArray(quadVao_);
  for (const BlobShadow& shadow : shadows_) {
    // Lay the disc on the ground, turned with its caster.
    const Vector3 up = shadow.normal;
    Vector3 fwd = Quaternion::FromAxisAngle(shadow.heading, Vector3::Up()) * Vector3::Forward();
    fwd = fwd - up * Dot(fwd, up);
    const float fl = std::max(1e-5f, fwd.Length());
    fwd = fwd * (1 / fl);
    const Vector3 right = Cross(up, fwd);
    Mat4 m;
    const Vector3 cols[3] = {right * shadow.halfWidth, up, fwd * shadow.halfLength};
    for (int c = 0; c < 3; ++c)
      m.at(0, c) = cols[c].x, m.at(1, c) = cols[c].y, m.at(2, c) = cols[c].z;
    const Vector3 at = shadow.point + up * 0.04f;
    m.at(0, 3) = at.x, m.at(1, 3) = at.y, m.at(2, 3) = at.z;
    glUniformMatrix4fv(uModel, 1, GL_FALSE, m.m.data());
    glUniform1f(uStrength, shadow.strength);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    ++stats_.shadows;
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
}

void ScenePass::DrawParticles(const Mat4& viewProj, const Camera& camera,
                              const ParticleField& field) {
  const Quaternion rotation = camera.sceneObject().transform().rotation();
  const Vector3 right = rotation * Vector3{1, 0, 0}, up = rotation * Vector3{0, 1, 0};
  const Vector3 eye = camera.sceneObject().transform().position();
  particleVertices_.clear();
  const float corners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
  for (auto& [key, emitter] : field.emitters()) {
    const ParticleSystem* system = emitter.system.get();
    if (!system || !system->sceneObject().IsActive()) continue;
    for (const Particle& p : emitter.particles) {
      const Color c = ParticleColor(*system, p);
      const float half = p.size * 0.5f;
      Vector3 across = right * half, along = up * half, at = p.position;
      if (system->streakSeconds > 0) StreakAxes(p, system->streakSeconds, eye, at, across, along);
      for (auto& corner : corners) {
        const Vector3 v = at + across * corner[0] + along * corner[1];
        particleVertices_.insert(particleVertices_.end(),
                                 {v.x, v.y, v.z, corner[0], corner[1], c.r, c.g, c.b, c.a});
      }
      ++stats_.particles;
    }
  }
  if (particleVertices_.empty()) return;
  glUseProgram(particleProgram_);
  SetMat4(particleProgram_, "uViewProj", viewProj);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // premultiplied: bright sparks on any sky
  glDepthMask(GL_FALSE);
  glBindVertexArray(particleVao_);
  glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(particleVertices_.size() * sizeof(float)),
               particleVertices_.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(particleVertices_.size() / 9));
}

}  // namespace rr
