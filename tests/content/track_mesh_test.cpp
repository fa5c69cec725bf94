// The road as the builder makes it: banked the right way, facing up, with bridge pillars kept
// off the road that passes under the bridge, and closed where a camera can look into it.
#include "content/track/track_mesh.h"

#include <gtest/gtest.h>

#include <cmath>

namespace rr::level {
namespace {

// A right-hand quarter bend of radius 50 from the origin heading +z, banked `bank` degrees.
Level Bend(float bank) {
  Level level;
  for (int i = 0; i <= 30; ++i) {
    const float a = 3.14159265f / 2 * i / 30;
    level.track.push_back({{50 - 50 * std::cos(a), 0, 50 * std::sin(a)}, 12, bank, false});
  }
  return level;
}

Vector3 Normal(const Mesh& mesh, std::size_t triangle) {
  const Vector3 a = mesh.positions[mesh.indices[triangle * 3]];
  const Vector3 b = mesh.positions[mesh.indices[triangle * 3 + 1]];
  const Vector3 c = mesh.positions[mesh.indices[triangle * 3 + 2]];
  return Normalized(Cross(b - a, c - a));
}

Vector3 Centre(const Mesh& mesh, std::size_t triangle) {
  return (mesh.positions[mesh.indices[triangle * 3]] +
          mesh.positions[mesh.indices[triangle * 3 + 1]] +
          mesh.positions[mesh.indices[triangle * 3 + 2]]) *
         (1.0f / 3);
}

// Grass and road never share a plane or cross: the ground sits below the lowest point of the
// driven surface, the low edge of a banked bend on flat land included.
TEST(TrackMeshTest, TheGroundStaysBelowTheLowEdgeOfABankedBend) {
  Level level;
  for (int i = 0; i <= 30; ++i) {
    const float a = static_cast<float>(i) * 0.05f;
    level.track.push_back({{40 - 40 * std::cos(a), 0, 40 * std::sin(a)}, 14, 14, false});
  }
  const TrackGeometry track(level);
  const TrackMeshes meshes = BuildTrackMeshes(track, Theme{}, GroundHeight(track));
  float lowest = 1e9f;
  for (const Vector3& p : meshes.surface.positions) lowest = std::min(lowest, p.y);
  ASSERT_LT(lowest, -1) << "the bank lowers the inner edge";
  EXPECT_LT(GroundHeight(track), lowest - 0.1f);
  EXPECT_GT(GroundHeight(track, false), lowest) << "the centre line alone would not do";
}

// The renderer draws level meshes from the front only: a climbing road's barriers are closed
// underneath once they stand high enough to be seen from below, and an open track's ends are
// closed from the ground up to the barrier tops. None of it is in the colliders.
TEST(TrackMeshTest, ARaisedRoadIsClosedUnderItsBarriersAndAtItsEnds) {
  Level level;
  for (int i = 0; i <= 40; ++i) level.track.push_back({{0, i * 0.3f, i * 3.0f}, 12, 0, false});
  const TrackGeometry track(level);
  const float groundY = GroundHeight(track);
  const TrackMeshes meshes = BuildTrackMeshes(track, Theme{}, groundY);
  float lowestUnderside = 1e9f, endLow = 1e9f, endHigh = -1e9f;
  int startFaces = 0;
  for (std::size_t t = 0; t < meshes.road.TriangleCount(); ++t) {
    const Vector3 n = Normal(meshes.road, t), c = Centre(meshes.road, t);
    if (n.y < -0.9f) {
      EXPECT_GT(std::fabs(c.x), 6 + 0.9f) << "only under the barriers, outside the kerbs";
      lowestUnderside = std::min(lowestUnderside, c.y - groundY);
    }
    if (n.z < -0.9f && c.z < 0.5f) ++startFaces;
    if (n.z > 0.9f && c.z > 119.5f)
      for (int k = 0; k < 3; ++k) {
        const float y = meshes.road.positions[meshes.road.indices[t * 3 + k]].y;
        endLow = std::min(endLow, y), endHigh = std::max(endHigh, y);
      }
  }
  // (One 0.3 m step of the climb may start below 1 m.)
  EXPECT_GT(lowestUnderside, 1 - 0.3f) << "none low down, where no camera gets under them";
  EXPECT_LT(lowestUnderside, 2) << "but from where they can be seen";
  EXPECT_GT(startFaces, 0);
  EXPECT_NEAR(endLow, groundY, 0.01f);
  EXPECT_NEAR(endHigh, 12 + 1.1f, 0.01f) << "up to the barrier tops";
  for (std::size_t t = 0; t < meshes.barriers.TriangleCount(); ++t)
    ASSERT_GT(Normal(meshes.barriers, t).y, -0.5f) << "the barriers' collider stays open below";
}

TEST(TrackMeshTest, ABankedRightBendLiftsItsOuterLeftEdgeAndTheSurfaceFacesUp) {
  const TrackGeometry track(Bend(12));
  const TrackFrame mid = track.At(track.length() / 2);
  EXPECT_GT(Dot(mid.right, Vector3{1, 0, -1}), 0.5f) << "right points toward the bend's inside";
  const Vector3 left = mid.centre - mid.right * (mid.width / 2);
  const Vector3 right = mid.centre + mid.right * (mid.width / 2);
  EXPECT_NEAR(left.y - right.y, 12 * std::sin(12 * 3.14159265f / 180), 0.05f);
  EXPECT_GT(mid.up.y, 0.95f);

  const TrackMeshes meshes = BuildTrackMeshes(track, Theme{}, GroundHeight(track));
  ASSERT_TRUE(meshes.road.Valid());
  ASSERT_TRUE(meshes.surface.Valid());
  ASSERT_FALSE(meshes.surface.indices.empty());
  for (std::size_t t = 0; t < meshes.surface.TriangleCount(); ++t)
    ASSERT_GT(Normal(meshes.surface, t).y, 0.9f) << "triangle " << t;
  for (std::size_t i = 0; i < meshes.surface.positions.size(); ++i)
    ASSERT_GT(Dot(meshes.surface.normals[i], Normal(meshes.surface, 0)), 0.8f);
  EXPECT_FALSE(meshes.barriers.indices.empty());
}

TEST(TrackMeshTest, BridgePillarsStandBesideTheRoadThatPassesBelow) {
  // A road north, then (joined by one long step) a bridge 9 m up across it from west to east.
  Level crossing;
  for (int z = 0; z <= 120; z += 3) crossing.track.push_back({{0, 0, float(z)}, 12, 0, false});
  for (int x = -48; x <= 60; x += 3) crossing.track.push_back({{float(x), 9, 60}, 12, 0, true});
  const TrackGeometry track(crossing);
  const TrackMeshes meshes = BuildTrackMeshes(track, Theme{}, GroundHeight(track));
  ASSERT_FALSE(meshes.supports.indices.empty()) << "the bridge stands on pillars";
  for (const Vector3& p : meshes.supports.positions)
    EXPECT_FALSE(std::fabs(p.x) < 6 + 0.9f && p.y < 1) << "a pillar on the road at " << p.z;
}

TEST(TrackMeshTest, EveryStationOfAClosedLineIsOnIt) {
  Level ring;
  ring.closed = true;
  for (int i = 0; i < 40; ++i) {
    const float a = 2 * 3.14159265f * i / 40;
    ring.track.push_back({{100 * std::sin(a), 0, 100 * std::cos(a)}, 14, 0, false});
  }
  const TrackGeometry track(ring);
  EXPECT_NEAR(track.length(), 2 * 3.14159265f * 100, 2);
  for (float s : {-30.0f, 0.0f, 300.0f, track.length() + 30})
    EXPECT_NEAR(track.At(s).centre.Length(), 100, 0.5f) << s;
  EXPECT_NEAR(Distance(track.At(-30).centre, track.At(track.length() - 30).centre), 0, 0.01f);
}

}  // namespace
}  // namespace rr::level

namespace rr::level {
namespace {

TEST(TrackMeshTest, TheFarLookOfRoadAndBarriersKeepsThePiecesAndTheTrackWithFewerFaces) {
  // A straight, a tight bend, a climb onto a bridge and down again.
  Level level;
  for (int z = 0; z <= 120; z += 3) level.track.push_back({{0, 0, float(z)}, 12, 0, false});
  for (int i = 1; i <= 20; ++i) {
    const float a = 3.14159265f / 2 * i / 20;
    level.track.push_back({{30 - 30 * std::cos(a), 0, 120 + 30 * std::sin(a)}, 12, 8, false});
  }
  for (int i = 1; i <= 30; ++i)
    level.track.push_back(
        {{30.0f + i * 3, std::min(i, 30 - i) * 0.5f, 150}, 12, 0, i > 8 && i < 22});
  const TrackGeometry track(level);
  const TrackMeshes meshes = BuildTrackMeshes(track, Theme{}, GroundHeight(track));
  const struct {
    const char* name;
    const Mesh &near, &far;
  } looks[] = {{"road", meshes.road, meshes.roadCoarse},
               {"barriers", meshes.barriers, meshes.barriersCoarse}};
  for (const auto& look : looks) {
    SCOPED_TRACE(look.name);
    ASSERT_TRUE(look.near.Valid() && look.far.Valid());
    // The same pieces, each starting at the same corner: the renderer puts both looks of a
    // piece in the same area by it.
    ASSERT_GT(look.near.pieces.size(), 4u);
    ASSERT_EQ(look.far.pieces.size(), look.near.pieces.size());
    for (std::size_t i = 0; i < look.near.pieces.size(); ++i)
      ASSERT_EQ(look.far.positions[look.far.indices[look.far.pieces[i]]],
                look.near.positions[look.near.indices[look.near.pieces[i]]]);
    EXPECT_LT(look.far.TriangleCount() * 2, look.near.TriangleCount());
    // Stretches short and straight enough to stay on the track: every corner of the far look
    // within the road, kerbs and barriers of the nearest track point (plus what a chord of a
    // 5 degree turn over 24 m strays).
    for (const Vector3& p : look.far.positions) {
      float nearest = 1e9f;
      for (const TrackFrame& f : track.frames())
        nearest = std::min(nearest, Vector3{p.x - f.centre.x, 0, p.z - f.centre.z}.Length());
      ASSERT_LT(nearest, 6 + 0.9f + 0.35f + 0.3f) << p.x << ", " << p.z;
    }
  }
}

TEST(TrackMeshTest, SceneryNeverStandsOnTheRoadEvenAroundAHairpin) {
  // Out 150 m, a tight hairpin, and back 30 m beside the way out.
  Level level;
  for (int z = 0; z <= 150; z += 3) level.track.push_back({{0, 0, float(z)}, 12, 0, false});
  for (int i = 1; i <= 20; ++i) {
    const float a = 3.14159265f * i / 20;
    level.track.push_back({{15 - 15 * std::cos(a), 0, 150 + 15 * std::sin(a)}, 12, 0, false});
  }
  for (int z = 147; z >= 0; z -= 3) level.track.push_back({{30, 0, float(z)}, 12, 0, false});
  level.sceneryDensity = 3;
  const TrackGeometry track(level);
  for (PropKind kind : {PropKind::Rock, PropKind::Pine, PropKind::Wall, PropKind::Tower,
                        PropKind::Stand, PropKind::FloodLight, PropKind::Block, PropKind::Lamp}) {
    SCOPED_TRACE(static_cast<int>(kind));
    Theme theme;
    theme.props = {{kind, 10, 0, 30, 0.8f, 1.4f}};
    Mesh scenery, coarse, far;
    AddScenery(scenery, track, level, theme, 0, &coarse, &far);
    ASSERT_FALSE(scenery.positions.empty()) << "some room is left for every kind";
    for (const Mesh* m : {&scenery, &coarse, &far})
      for (const Vector3& p : m->positions) {
        float nearest = 1e9f;
        for (const TrackFrame& f : track.frames())
          nearest = std::min(nearest, Vector3{p.x - f.centre.x, 0, p.z - f.centre.z}.Length());
        ASSERT_GT(nearest, 6 + 0.9f) << "a prop on the road or kerb at " << p.x << ", " << p.z;
      }
    // The looks from far away and from farther: the same props, each starting at the same
    // corner (the renderer puts a prop's looks in the same area by it), never more triangles.
    const Mesh* finer = &scenery;
    for (const Mesh* look : {&coarse, &far}) {
      ASSERT_TRUE(look->Valid());
      ASSERT_EQ(look->pieces.size(), scenery.pieces.size());
      for (std::size_t i = 0; i < scenery.pieces.size(); ++i)
        ASSERT_EQ(look->positions[look->indices[look->pieces[i]]],
                  scenery.positions[scenery.indices[scenery.pieces[i]]]);
      EXPECT_LE(look->TriangleCount(), finer->TriangleCount());
      finer = look;
    }
  }
}

}  // namespace
}  // namespace rr::level
