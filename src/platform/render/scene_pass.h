#pragma once
// The 3D part of a frame: every live MeshDrawer from the camera with the highest depth, lit by
// the scene's light, faded into its fog, with blob shadows under the trucks and the particles.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/blob_shadow.h"
#include "platform/render/effects_pass.h"
#include "platform/render/gathered_ranges.h"
#include "platform/render/gl.h"
#include "platform/render/gl_util.h"
#include "platform/render/letterbox.h"
#include "platform/render/mat4.h"
#include "platform/render/mesh.h"
#include "platform/render/particles.h"
#include "platform/render/static_batch.h"

namespace rr {

class Camera;

// Points the bound vertex array at the parts of StaticBatch::Vertex, where the mesh programs
// read them (the buffer holding the vertices bound as GL_ARRAY_BUFFER).
void SetMeshVertexLayout();

// Small opaque meshes drawn on their own (a truck's parts, the coins) are drawn in groups of up
// to kGroupSlots drawers: one vertex array holds the meshes of a group, each vertex naming its
// drawer's slot, and a frame sends every slot's pose and colours in one uniform array, so that
// the drawers of a group in view take one draw call. The array is kept small: with three times
// as many slots the software driver's vertex code made the leak checker of sanitizer builds
// crash at exit, and eight already draw the trucks' parts and the coins in a sixth of the calls.
constexpr int kGroupSlots = 8;
struct GroupVertex {
  StaticBatch::Vertex vertex;
  float slot;
};
// Like SetMeshVertexLayout, for GroupVertex (the slot read at location 4).
void SetGroupVertexLayout();

// Makes a vertex array and its two buffers when `vao` is 0, then fills them: the vertices, the
// 32-bit indices and the layout `setLayout` points the array at. Leaves no array bound.
void FillVertexArray(GLuint& vao, GLuint& vbo, GLuint& ibo, const void* vertices,
                     std::size_t vertexBytes, std::span<const std::uint32_t> indices,
                     void (*setLayout)());
template <class V>
void FillVertexArray(GLuint& vao, GLuint& vbo, GLuint& ibo, std::span<const V> vertices,
                     std::span<const std::uint32_t> indices, void (*setLayout)()) {
  FillVertexArray(vao, vbo, ibo, vertices.data(), vertices.size_bytes(), indices, setLayout);
}

struct SceneStats {
  int meshesDrawn = 0;  // a look of the merged scenery counts as one
  int drawCalls = 0;
  int culled = 0;  // outside the camera's view
  long triangles = 0;
  int uploads = 0;  // meshes sent to the GPU this frame (a group's copies not counted again)
  int shadows = 0;
  int particles = 0;
  int merged = 0;    // static meshes drawn through the merged batch
  int effects = 0;   // quads of skid marks, flames and glints
  int gathered = 0;  // draws of several ranges gathered into one index buffer
};

class ScenePass {
 public:
  bool Init(std::string& error);
  ~ScenePass();
  // Clears the viewport to the camera's sky and draws the scene into it. False when no camera
  // is live (the viewport is then cleared to a dark grey).
  bool Draw(const Viewport& viewport, TextureCache& textures, const ParticleField& particles);
  const SceneStats& stats() const { return stats_; }
  // Whether a mesh's several ranges in view are drawn with one call through GatheredRanges (on
  // by default where GL has no multi-draw) or each range apart (one multi-draw call on desktop GL).
  void GatherRanges(bool on) { gather_ = on; }
  std::size_t MeshesOnGpu() const { return meshes_.size(); }
  // While a scene loads: sends the static batch preloaded for it to the GPU, a look at a time
  // for about `budgetMs` (always at least one), so the scene's first frame finds it there.
  void UploadPreloaded(double budgetMs);
  // The programs and fixed vertex arrays the pass draws with, for the warm-up (warm_up.h).
  struct Handles {
    GLuint mesh[2] = {0, 0};  // untextured, textured
    GLuint shadow = 0, particle = 0;
    GLuint fogged = 0;                        // surfaces wholly past the fog's end
    GLuint grouped = 0;                       // the groups of small meshes (GroupVertex)
    GLuint quadVao = 0;                       // the blob shadow's square
    GLuint particleVao = 0, particleVbo = 0;  // refilled every frame
  };
  Handles handles() const {
    return {{meshPrograms_[0].id, meshPrograms_[1].id},
            shadowProgram_,
            particleProgram_,
            foggedProgram_,
            groupProgram_,
            quadVao_,
            particleVao_,
            particleVbo_};
  }

 private:
  struct GpuMesh {
    std::weak_ptr<const Mesh> mesh;
    int revision = 0;
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    std::size_t vertexCount = 0;  // after welding
    Vector3 boundsMin, boundsMax;
    // Big meshes (a whole track's road or scenery) are kept in pieces of one area each, so the
    // pieces out of view are not drawn.
    struct Chunk {
      GLsizei first = 0, count = 0;  // indices
      Vector3 lo, hi;
      int cell = 0;
      int coarse = -1;  // the coarse level of detail's chunk of the same area
    };
    std::vector<Chunk> chunks;
    // The horizontal grid the chunks are cells of.
    struct Grid {
      Vector3 origin;
      float cell = 1;
      int columns = 1;
      int CellOf(const Vector3& p) const;
    } grid;
    // The mesh's simpler version (Mesh::coarse), split on the same grid.
    std::unique_ptr<GpuMesh> coarse;
    float coarseFrom = 0;
    // With more than one chunk: the indices as sent, and the chunks in view gathered.
    std::vector<std::uint32_t> indices;
    GatheredRanges gathered;
  };
  // The static scenery in view, merged (StaticBatch) and uploaded. A member found moved, hidden,
  // disabled or changed leaves it for good and is drawn on its own; static scenery drawn that is
  // not in it (a level just shown) makes a new one.
  struct GpuBatch {
    std::shared_ptr<const StaticBatch> batch;
    struct Look {
      GLuint vao = 0, vbo = 0, ibo = 0;
      GatheredRanges gathered;  // of the StaticBatch look's indices
    };
    std::vector<Look> looks;
    struct Member {
      Ref<MeshDrawer> drawer;
      const MeshDrawer* key = nullptr;
      std::uint64_t generation = 0;
      bool detached = false;
    };
    std::vector<Member> members;  // by the batch's member index
  };
  static GpuBatch::Look UploadLook(const StaticBatch::Look& look);
  static void ReleaseLooks(std::vector<GpuBatch::Look>& looks);
  void KeepBatch(const std::vector<MeshDrawer*>& drawers);
  bool Merged(const MeshDrawer* drawer) const;
  void ReleaseBatch();
  static StaticBatch::Member MemberOf(const MeshDrawer& drawer, const Mat4& world);

  // The drawers drawn in groups, in their order; the groups are remade where they changed.
  struct Group {
    struct Slot {
      const MeshDrawer* drawer = nullptr;
      std::weak_ptr<const Mesh> mesh;
      int revision = 0;
      GLsizei first = 0, count = 0;  // its indices
    };
    std::vector<Slot> slots;
    GLuint vao = 0, vbo = 0, ibo = 0;
    std::vector<float> uniforms;         // 7 vec4 a slot, this frame's
    std::vector<std::uint32_t> indices;  // as sent
    GatheredRanges gathered;
  };
  static bool Groupable(const MeshDrawer& drawer, const GpuMesh& gpu);
  void KeepGroups(const std::vector<MeshDrawer*>& drawers);
  static void Release(Group& g);

  GpuMesh* Upload(const std::shared_ptr<const Mesh>& mesh);
  // Welds, splits (on `grid` when given, else on a grid over the mesh's own bounds) and uploads.
  void Fill(GpuMesh& g, const Mesh& mesh, const GpuMesh::Grid* grid);
  static void Release(GpuMesh& g);
  // The steps of Draw (scene_pass.cpp says what each type holds).
  struct View;
  struct Item;
  struct DrawLists;
  struct DrawState;
  static View ViewOf(const Viewport& viewport, const Camera& camera);
  static EffectsView EffectsViewOf(const View& view);
  void SetLightAndFog(const View& view);
  static void AddRange(Item& to, GLsizei first, GLsizei count);
  void CullScenery(const View& view, std::vector<Item>& scenery);
  void CullMeshes(const View& view, const std::vector<MeshDrawer*>& drawers, DrawLists& lists);
  void FillGroupSlot(const MeshDrawer& drawer, const Mat4& world, int group, int slot);
  void GroupItems(DrawLists& lists);
  static void SortItems(DrawLists& lists);
  void DrawAll(const DrawLists& lists, const View& view, TextureCache& textures,
               const ParticleField& particles);
  void DrawItem(const Item& item, TextureCache& textures, DrawState& state);
  void SubmitRanges(const Item& item);
  void ReleaseUnheldMeshes();
  void DrawShadows(const Mat4& viewProj);
  void DrawParticles(const Mat4& viewProj, const Camera& camera, const ParticleField& particles);
  const Mat4& WorldOf(const SceneObject& object);

  struct MeshProgram {
    GLuint id = 0;
    GLint model = -1, normal = -1, base = -1, lit = -1, offset = -1, scale = -1;
  };
  MeshProgram meshPrograms_[2];  // untextured, textured
  GLuint shadowProgram_ = 0, particleProgram_ = 0;
  GLuint foggedProgram_ = 0;  // surfaces wholly past the fog's end
  GLint foggedModel_ = -1;
  GLuint groupProgram_ = 0;
  GLint groupSlots_ = -1;
  std::vector<Group> groups_;
  std::unordered_map<const MeshDrawer*, std::pair<int, int>> slotOf_;  // group, slot
  GLuint quadVao_ = 0, quadVbo_ = 0;
  GLuint particleVao_ = 0, particleVbo_ = 0;
  EffectsPass effects_;
  std::unordered_map<const Mesh*, GpuMesh> meshes_;
  std::unordered_map<const SceneObject*, Mat4> worlds_;  // this frame's world matrices
  std::unique_ptr<GpuBatch> batch_;
  // The batch preloaded for a scene being loaded, and those of its looks sent so far.
  std::shared_ptr<const StaticBatch> ahead_;
  std::vector<GpuBatch::Look> preloadedLooks_;
  std::vector<float> particleVertices_;
  std::vector<BlobShadow> shadows_;  // this frame's, from the casters
  std::vector<GLsizei> counts_;      // the index ranges of one draw
  std::vector<const void*> offsets_;
  SceneStats stats_;
  long frame_ = 0;
#if defined(RR_GLES)
  bool gather_ = true;
#else
  bool gather_ = false;
#endif
};

}  // namespace rr
