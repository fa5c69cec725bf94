#pragma once
// Scenery that never moves once it is built (a level's road, barriers, ground and props), merged
// per look (texture, colour and drawing state) into a few large meshes in world space, split into
// areas of one horizontal grid. The renderer draws each look's areas in view with one program and
// one vertex array instead of mesh by mesh. Plain data, made on any thread: a scene being loaded
// can have it preloaded (Prepare), and the renderer only uploads it.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/render/mat4.h"
#include "platform/render/mesh.h"

namespace rr {

struct StaticBatch {
  // One mesh drawn with its material at a world pose.
  struct Member {
    std::shared_ptr<const Mesh> mesh;
    int revision = 0;  // the mesh's, when the member was listed
    Material material;
    Mat4 world;
  };
  // The GPU's vertex: what the scene pass's mesh programs read.
  struct Vertex {
    float position[3];
    float normal[3];
    float uv[2];
    float color[4];
  };
  // One member's triangles in one area: a run of its look's indices. A member with coarse
  // levels of detail (Mesh::coarse, and the coarse level of detail's own) has a run of each, drawn
  // while the area is between `from` and `to` metres away: each coarser level of detail takes over
  // from its mesh's `coarseFrom` on. One that has nothing in an area leaves it to the finer one.
  struct Run {
    std::uint32_t member = 0;
    std::uint32_t first = 0, count = 0;  // indices
    float from = -1e30f, to = 1e30f;
    Vector3 lo, hi;      // the bounds of its triangles
    bool floor = false;  // of the floor under the rest (its indices come after all others)
  };
  // An area of the grid: the runs of its members (anywhere in the indices) and the bounds of all
  // of them.
  struct Area {
    Vector3 lo, hi;
    std::uint32_t firstRun = 0, runCount = 0;
  };
  struct Look {
    Material material;  // texture, colours and state its members share
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<Area> areas;
    std::vector<Run> runs;
    Vector3 lo, hi;
  };
  std::vector<Member> members;  // as given; those that cannot be merged have no runs
  std::vector<Look> looks;

  // Whether a member can be merged: an opaque material and a mesh with triangles that is valid.
  static bool Mergeable(const Member& member);
  // Whether two materials draw alike (every field the programs read, and the face culling).
  static bool SameLook(const Material& a, const Material& b);
  // Whether a member drawn alone now would look as it does in the batch.
  static bool SameMember(const Member& a, const Member& b);

  static std::shared_ptr<const StaticBatch> Make(std::vector<Member> members);

  // Makes the batch of these members ahead, on any thread, for a renderer that will find the
  // same members (in any order) drawing. Does nothing where no renderer was made in this
  // process. The last two are kept.
  static void Prepare(std::vector<Member> members);
  // The batch preloaded for exactly these members (waiting for it while it is being made),
  // else one made now.
  static std::shared_ptr<const StaticBatch> Get(const std::vector<Member>& members);
  // A batch preloaded and not yet taken by Get, once it is made (never waiting for it); null
  // when there is none. The renderer sends it to the GPU while the load's bar runs.
  static std::shared_ptr<const StaticBatch> Untaken();
  // How many batches Get took from those preloaded, in this process.
  static long PreparedTaken();
  // Said by a renderer when it starts: batches are worth making ahead from then on.
  static void RendererStarted();
};

}  // namespace rr
