#include "platform/physics/physics_world.h"

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/objects/scene_object.h"
#include "platform/physics/colliders.h"
#include "platform/physics/rigid_body.h"
#include "platform/services/log.h"

namespace rr {
namespace {

btVector3 ToBt(const Vector3& v) {
  return {v.x, v.y, v.z};
}
btQuaternion ToBt(const Quaternion& q) {
  return {q.x, q.y, q.z, q.w};
}
Vector3 FromBt(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
Quaternion FromBt(const btQuaternion& q) {
  return {q.x(), q.y(), q.z(), q.w()};
}
bool Same(const Quaternion& a, const Quaternion& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// What a Bullet object stands for, kept in its user index (the user pointer is the entry).
constexpr int kBodyObject = 1;
constexpr int kColliderObject = 2;
constexpr int kBatchObject = 3;  // the static batch: the user pointer is the Impl

// Collision groups. Trigger volumes stay out of the Bullet world (no contact, no rays); their
// overlaps come from a query after each step that only looks at bodies.
constexpr int kDynamicGroup = btBroadphaseProxy::DefaultFilter;
constexpr int kStaticGroup = btBroadphaseProxy::StaticFilter;
constexpr int kKinematicGroup = btBroadphaseProxy::KinematicFilter;
constexpr int kTriggerGroup = btBroadphaseProxy::SensorTrigger;
constexpr int kDynamicMask = btBroadphaseProxy::AllFilter;
constexpr int kKinematicMask = kDynamicGroup | kTriggerGroup;
constexpr int kStaticMask = kDynamicGroup;

enum class Kind { Box, Sphere, Mesh };

// Everything a collider's Bullet shape is made from, apart from where it sits.
struct ShapeDesc {
  Kind kind = Kind::Box;
  Vector3 center;
  Vector3 size;
  float radius = 0;
  int meshRevision = 0;
  bool trigger = false;
  bool operator==(const ShapeDesc&) const = default;
};

ShapeDesc Describe(const Collider& collider) {
  ShapeDesc desc;
  desc.trigger = collider.trigger();
  switch (collider.shape()) {
    case Collider::Shape::Box: {
      const auto& box = static_cast<const BoxShape&>(collider);
      desc.kind = Kind::Box;
      desc.center = box.center();
      desc.size = {std::fabs(box.size().x), std::fabs(box.size().y), std::fabs(box.size().z)};
      break;
    }
    case Collider::Shape::Sphere: {
      const auto& sphere = static_cast<const SphereShape&>(collider);
      desc.kind = Kind::Sphere;
      desc.center = sphere.center();
      desc.radius = std::fabs(sphere.radius());
      break;
    }
    case Collider::Shape::Mesh:
      desc.kind = Kind::Mesh;  // its revision is filled in by the world
      break;
  }
  return desc;
}

// Whether a collider's fields still describe the shape it was built from (what Describe would
// give, without making a new description).
inline bool SameShape(const Collider& collider, const ShapeDesc& desc, int meshRevision) {
  if (collider.trigger() != desc.trigger) return false;
  switch (collider.shape()) {
    case Collider::Shape::Box: {
      const auto& box = static_cast<const BoxShape&>(collider);
      return desc.kind == Kind::Box && box.center() == desc.center &&
             std::fabs(box.size().x) == desc.size.x && std::fabs(box.size().y) == desc.size.y &&
             std::fabs(box.size().z) == desc.size.z;
    }
    case Collider::Shape::Sphere: {
      const auto& sphere = static_cast<const SphereShape&>(collider);
      return desc.kind == Kind::Sphere && sphere.center() == desc.center &&
             std::fabs(sphere.radius()) == desc.radius;
    }
    case Collider::Shape::Mesh:
      return desc.kind == Kind::Mesh && meshRevision == desc.meshRevision;
  }
  return false;
}

// A collider's place in its body: the pose of its object relative to the body's object, made
// from local values only so that it stays bit-identical while the body moves.
struct PartDesc {
  std::uint64_t collider = 0;
  ShapeDesc shape;
  Vector3 position;
  Quaternion rotation;
  bool operator==(const PartDesc& o) const {
    return collider == o.collider && shape == o.shape && position == o.position &&
           Same(rotation, o.rotation);
  }
};

PartDesc PlaceInBody(std::uint64_t id, const ShapeDesc& shape, const SceneObject& object,
                     const SceneObject& bodyObject) {
  std::vector<const SceneObject*> chain;
  for (const SceneObject* o = &object; o && o != &bodyObject; o = o->parent()) chain.push_back(o);
  PartDesc part{id, shape, {}, {}};
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const Transform& t = (*it)->transform();
    part.position = part.position + part.rotation * t.localPosition();
    part.rotation = part.rotation * t.localRotation();
  }
  return part;
}

btTransform Offset(const Vector3& center) {
  return btTransform(btQuaternion::getIdentity(), ToBt(center));
}

// A static mesh's vertices in world space, as the static batch holds them.
void ToWorld(const btTransform& pose, const std::vector<btScalar>& local,
             std::vector<btScalar>& world) {
  world.resize(local.size());
  for (std::size_t v = 0; v + 2 < local.size(); v += 3) {
    const btVector3 p = pose * btVector3(local[v], local[v + 1], local[v + 2]);
    world[v] = p.x();
    world[v + 1] = p.y();
    world[v + 2] = p.z();
  }
}

// One part per mesh over arrays that outlive the interface.
std::unique_ptr<btTriangleIndexVertexArray> BatchInterface(
    const std::vector<std::vector<btScalar>>& vertices,
    const std::vector<const std::vector<int>*>& indices) {
  auto mesh = std::make_unique<btTriangleIndexVertexArray>();
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    btIndexedMesh part;
    part.m_numTriangles = static_cast<int>(indices[i]->size() / 3);
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(indices[i]->data());
    part.m_triangleIndexStride = 3 * sizeof(int);
    part.m_numVertices = static_cast<int>(vertices[i].size() / 3);
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(vertices[i].data());
    part.m_vertexStride = 3 * sizeof(btScalar);
    mesh->addIndexedMesh(part, PHY_INTEGER);
  }
  return mesh;
}

struct BvhDeleter {
  void operator()(btOptimizedBvh* bvh) const {
    bvh->~btOptimizedBvh();
    btAlignedFree(bvh);
  }
};

// A static batch preloaded (PrepareStaticBatch): the triangles it is made from and what is
// made of them, shared read-only by every world that batches the same triangles. Listed before
// it is made: a world that needs it meanwhile waits for it rather than making it again.
struct PreparedBatch {
  std::vector<std::vector<btScalar>> vertices;  // world space, one list per mesh
  std::vector<std::vector<int>> indices;
  std::unique_ptr<btOptimizedBvh, BvhDeleter> bvh;  // set once `made` is ready
  std::unique_ptr<btTriangleInfoMap> edges;
  bool complete = false;  // set, with the two above, before `made` is ready
  std::shared_future<void> made;
};

std::mutex preparedMutex;
std::deque<std::shared_ptr<const PreparedBatch>>& Prepared() {
  static std::deque<std::shared_ptr<const PreparedBatch>> kept;
  return kept;
}
constexpr std::size_t kPreparedKept = 3;
std::atomic<long> preparedTaken{0};

std::shared_ptr<const PreparedBatch> FindPreparedLocked(
    const std::vector<std::vector<btScalar>>& vertices,
    const std::vector<const std::vector<int>*>& indices) {
  for (const auto& p : Prepared()) {
    if (p->vertices.size() != vertices.size()) continue;
    bool same = true;
    for (std::size_t i = 0; same && i < vertices.size(); ++i)
      same = p->vertices[i] == vertices[i] && p->indices[i] == *indices[i];
    if (same) return p;
  }
  return nullptr;
}

// The batch preloaded from exactly these triangles, waited for if it is still being made.
std::shared_ptr<const PreparedBatch> FindPrepared(
    const std::vector<std::vector<btScalar>>& vertices,
    const std::vector<const std::vector<int>*>& indices) {
  std::shared_ptr<const PreparedBatch> found;
  {
    std::lock_guard lock(preparedMutex);
    found = FindPreparedLocked(vertices, indices);
  }
  if (found) found->made.wait();
  return found && found->complete ? found : nullptr;  // one that failed is made here instead
}

std::unique_ptr<btCollisionShape> MakeConvexShape(const ShapeDesc& desc) {
  if (desc.kind == Kind::Sphere) return std::make_unique<btSphereShape>(desc.radius);
  return std::make_unique<btBoxShape>(ToBt(desc.size * 0.5f));
}

// Contacts with a static triangle mesh use the mesh's edge information, so a body sliding over
// the seam between two triangles of a flat road does not catch on the inner edge and hop.
bool SmoothMeshContact(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int partA,
                       int indexA, const btCollisionObjectWrapper* b, int partB, int indexB) {
  if (b->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE)
    btAdjustInternalEdgeContacts(cp, b, a, partB, indexB);
  else if (a->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE)
    btAdjustInternalEdgeContacts(cp, a, b, partA, indexA);
  return true;
}

// Wheel rays: everything solid except the vehicle's own body; trigger volumes are left out by
// their collision mask. A wheel stands only on ground, not on a wall: a face steeper than
// kSteepestGround is passed through, so a truck leaning on a barrier does not ride along it on
// the wheels of that side.
constexpr btScalar kSteepestGround = 0.25f;  // least upward share of a face's normal
std::atomic<PhysicsWorld::WheelRayWalk> wheelRayWalk{PhysicsWorld::WheelRayWalk::kBounds};
// Each static batch gets a number of its own (its object's second user index): a cache made
// from one batch is never taken for another made at the same address.
std::atomic<int> batchNumbers{0};

// The leaves of the static batch's tree around one vehicle's wheels, with their triangles, in
// the tree's order. A wheel's ray whose bounds lie within the cache's bounds meets exactly the
// leaves of the cache whose bounds overlap its own: the tree walk a step's four rays would make
// is made once every few steps, for the cache.
class BatchLeaves {
 public:
  // Visits the triangles a ray with these bounds (in the batch's space) meets, in the tree's
  // order; false, visiting none, for a tree the cache cannot read.
  template <typename Visit>
  bool Walk(const btCollisionObject& object, const btVector3& lo, const btVector3& hi,
            Visit&& visit) {
    auto* shape = static_cast<const btBvhTriangleMeshShape*>(object.getCollisionShape());
    btOptimizedBvh* bvh = const_cast<btBvhTriangleMeshShape*>(shape)->getOptimizedBvh();
    if (!bvh || !bvh->isQuantized()) return false;
    unsigned short qlo[3], qhi[3];
    bvh->quantizeWithClamp(qlo, lo, 0);
    bvh->quantizeWithClamp(qhi, hi, 1);
    if (!Covers(object, qlo, qhi) && !Fill(object, *shape, *bvh, lo, hi)) return false;
    for (Leaf& leaf : leaves_)
      if (testQuantizedAabbAgainstQuantizedAabb(qlo, qhi, leaf.lo, leaf.hi))
        visit(leaf.triangle, leaf.part, leaf.index);
    return true;
  }

 private:
  struct Leaf {
    unsigned short lo[3], hi[3];
    int part, index;
    btVector3 triangle[3];
  };
  // How far around a ray the cache reaches: the other wheels of the truck, and a few steps of
  // its travel at speed.
  static constexpr btScalar kReach = 4;

  bool Covers(const btCollisionObject& object, const unsigned short* qlo,
              const unsigned short* qhi) const {
    if (&object != object_ || object.getUserIndex2() != number_) return false;
    for (int i = 0; i < 3; ++i)
      if (qlo[i] < lo_[i] || qhi[i] > hi_[i]) return false;
    return true;
  }

  bool Fill(const btCollisionObject& object, const btBvhTriangleMeshShape& shape,
            btOptimizedBvh& bvh, const btVector3& lo, const btVector3& hi) {
    object_ = nullptr;
    leaves_.clear();
    const btVector3 reach(kReach, kReach, kReach);
    bvh.quantizeWithClamp(lo_, lo - reach, 0);
    bvh.quantizeWithClamp(hi_, hi + reach, 1);
    const QuantizedNodeArray& nodes = bvh.getQuantizedNodeArray();
    if (nodes.size() == 0) return false;
    // The root's escape index is the size of the tree; a tree of one triangle is one leaf.
    const int end = nodes[0].isLeafNode() ? 1 : nodes[0].getEscapeIndex();
    const btStridingMeshInterface& mesh = *shape.getMeshInterface();
    for (int i = 0; i < end;) {
      const btQuantizedBvhNode& node = nodes[i];
      const bool overlap = testQuantizedAabbAgainstQuantizedAabb(lo_, hi_, node.m_quantizedAabbMin,
                                                                 node.m_quantizedAabbMax);
      if (node.isLeafNode()) {
        if (overlap && !AddLeaf(mesh, node)) return false;
        ++i;
      } else {
        i += overlap ? 1 : node.getEscapeIndex();
      }
    }
    object_ = &object;
    number_ = object.getUserIndex2();
    return true;
  }

  // The triangle as the mesh shape hands it to a ray: the batch's own layout (three ints per
  // triangle, three floats per vertex) only.
  bool AddLeaf(const btStridingMeshInterface& mesh, const btQuantizedBvhNode& node) {
    Leaf& leaf = leaves_.emplace_back();
    std::copy_n(node.m_quantizedAabbMin, 3, leaf.lo);
    std::copy_n(node.m_quantizedAabbMax, 3, leaf.hi);
    leaf.part = node.getPartId();
    leaf.index = node.getTriangleIndex();
    const unsigned char *vertexBase = nullptr, *indexBase = nullptr;
    int vertices = 0, vertexStride = 0, indexStride = 0, faces = 0;
    PHY_ScalarType vertexType, indexType;
    mesh.getLockedReadOnlyVertexIndexBase(&vertexBase, vertices, vertexType, vertexStride,
                                          &indexBase, indexStride, faces, indexType, leaf.part);
    const bool readable = vertexType == PHY_FLOAT && indexType == PHY_INTEGER;
    if (readable) {
      const auto* corners = reinterpret_cast<const int*>(indexBase + leaf.index * indexStride);
      const btVector3& scaling = mesh.getScaling();
      for (int j = 2; j >= 0; --j) {
        const auto* v = reinterpret_cast<const float*>(vertexBase + corners[j] * vertexStride);
        leaf.triangle[j] =
            btVector3(v[0] * scaling.getX(), v[1] * scaling.getY(), v[2] * scaling.getZ());
      }
    }
    mesh.unLockReadOnlyVertexBase(leaf.part);
    return readable;
  }

  const btCollisionObject* object_ = nullptr;
  int number_ = -1;
  unsigned short lo_[3] = {}, hi_[3] = {};
  std::vector<Leaf> leaves_;
};

class WheelRaycaster : public btVehicleRaycaster {
 public:
  WheelRaycaster(btCollisionWorld& world, const btCollisionObject& self)
      : world_(world), self_(self) {}
  void* castRay(const btVector3& from, const btVector3& to,
                btVehicleRaycasterResult& result) override {
    struct Closest : btCollisionWorld::ClosestRayResultCallback {
      Closest(const btVector3& from, const btVector3& to, BatchLeaves& leaves)
          : ClosestRayResultCallback(from, to), leaves(leaves) {}
      const btCollisionObject* skip = nullptr;
      BatchLeaves& leaves;
      bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (proxy->m_clientObject == skip || !ClosestRayResultCallback::needsCollision(proxy))
          return false;
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (object->getUserIndex() != kBatchObject ||
            wheelRayWalk.load(std::memory_order_relaxed) == PhysicsWorld::WheelRayWalk::kGeneral)
          return true;
        // The static batch is walked here, in its turn among the objects the ray meets.
        const_cast<Closest*>(this)->WalkBatch(*object);
        return false;
      }
      // A wheel's ray is short and close to upright: its bounds are as good as the ray itself
      // for telling which parts of the batch's tree it may touch, so the tree is walked by the
      // bounds alone (through the vehicle's cache of the leaves around its wheels), without the
      // ray test at every node of a general ray walk. The triangles met are tested against the
      // ray as that walk tests them, in the same order: the same hits, for less work.
      void WalkBatch(const btCollisionObject& object) {
        struct TriangleRay : btTriangleRaycastCallback {
          TriangleRay(const btVector3& from, const btVector3& to, Closest& result,
                      const btCollisionObject& object)
              : btTriangleRaycastCallback(from, to, result.m_flags),
                result(result),
                object(object) {}
          btScalar reportHit(const btVector3& normal, btScalar fraction, int part,
                             int triangle) override {
            btCollisionWorld::LocalShapeInfo info;
            info.m_shapePart = part;
            info.m_triangleIndex = triangle;
            const btVector3 normalWorld = object.getWorldTransform().getBasis() * normal;
            btCollisionWorld::LocalRayResult hit(&object, &info, normalWorld, fraction);
            return result.addSingleResult(hit, true);
          }
          Closest& result;
          const btCollisionObject& object;
        };
        const btTransform toLocal = object.getWorldTransform().inverse();
        const btVector3 from = toLocal * m_rayFromWorld, to = toLocal * m_rayToWorld;
        TriangleRay ray(from, to, *this, object);
        ray.m_hitFraction = m_closestHitFraction;
        btVector3 lo = from, hi = from;
        lo.setMin(to);
        hi.setMax(to);
        const bool walked =
            leaves.Walk(object, lo, hi, [&ray](btVector3* triangle, int part, int index) {
              ray.processTriangle(triangle, part, index);
            });
        if (!walked)
          static_cast<const btBvhTriangleMeshShape*>(object.getCollisionShape())
              ->processAllTriangles(&ray, lo, hi);
      }
      btScalar addSingleResult(btCollisionWorld::LocalRayResult& hit, bool normalInWorld) override {
        const btVector3 n = normalInWorld ? hit.m_hitNormalLocal
                                          : hit.m_collisionObject->getWorldTransform().getBasis() *
                                                hit.m_hitNormalLocal;
        if (n.y() < kSteepestGround * n.length()) return m_closestHitFraction;  // a wall
        return ClosestRayResultCallback::addSingleResult(hit, normalInWorld);
      }
    };
    Closest query(from, to, leaves_);
    query.skip = &self_;
    world_.rayTest(from, to, query);
    if (!query.hasHit()) return nullptr;
    // Rebuilt from x, y and z: Bullet leaves the fourth lane of these unset, and the vehicle's
    // vector maths would carry whatever it held from one step into the next.
    const btVector3& p = query.m_hitPointWorld;
    const btVector3 n = query.m_hitNormalWorld.normalized();
    result.m_hitPointInWorld = btVector3(p.x(), p.y(), p.z());
    result.m_hitNormalInWorld = btVector3(n.x(), n.y(), n.z());
    result.m_distFraction = query.m_closestHitFraction;
    return const_cast<btCollisionObject*>(query.m_collisionObject);
  }

 private:
  btCollisionWorld& world_;
  const btCollisionObject& self_;
  BatchLeaves leaves_;
};

}  // namespace

struct PhysicsWorld::VehicleEntry {
  VehicleSetup setup;
  VehicleControls controls;
  std::vector<WheelState> wheels;
  std::unique_ptr<WheelRaycaster> raycaster;
  std::unique_ptr<btRaycastVehicle> vehicle;  // built on the next step; null meanwhile
  const btRigidBody* builtOn = nullptr;
};

struct PhysicsWorld::BodyEntry {
  Ref<RigidBody> ref;
  RigidBody* component = nullptr;
  std::uint64_t id = 0;
  // Shapes first: the body goes before the shapes it uses.
  std::unique_ptr<btCompoundShape> compound;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::unique_ptr<btRigidBody> body;
  // What the body was built from; parts[i] is the collider behind compound child i.
  std::vector<PartDesc> built;
  std::vector<Ref<Collider>> parts;
  float builtMass = 0;
  bool builtKinematic = false;
  bool builtGravity = true;
  // The drags the body's damping was last set from (NaN: not yet).
  float builtLinearDamping = std::numeric_limits<float>::quiet_NaN();
  float builtAngularDamping = std::numeric_limits<float>::quiet_NaN();
  // The pose last written to the transform, to tell when the game moved the object.
  Vector3 lastPosition;
  Quaternion lastRotation;
  // Gathered while syncing.
  std::vector<PartDesc> wanted;
  std::vector<Collider*> wantedParts;  // all live while the sync runs
  // A raycast vehicle riding on this body; declared after the body so it goes first.
  std::unique_ptr<VehicleEntry> vehicle;
};

enum class Role { None, Static, Trigger, Part, LeftOut };

struct PhysicsWorld::ColliderEntry {
  // What the passes of every step read, kept together at the front.
  const Transform* transform = nullptr;  // the component's, kept at hand for the per-step passes
  BodyEntry* body = nullptr;             // the body it belongs to (a trigger: the one it rides on)
  Role role = Role::None;
  bool built = false;
  // A static mesh whose triangles sit in the world's static batch instead of an object of its
  // own; `loose` once it moved after joining (it keeps an object of its own from then on).
  bool batched = false;
  bool loose = false;
  float reach = 0;  // how far the shape reaches from its object's origin, however turned
  // The transform generation its object's pose was last taken from (0: take it again).
  std::uint64_t seenPoseGeneration = 0;
  std::vector<std::uint64_t> inside;  // trigger: ids of the bodies overlapping it, ascending
  // The stand-alone object of a static collider or trigger (none for an empty mesh).
  std::vector<btScalar> meshVertices;
  std::vector<int> meshIndices;
  std::unique_ptr<btTriangleIndexVertexArray> mesh;
  std::unique_ptr<btTriangleInfoMap> edges;  // a static mesh's internal edges
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btCollisionObject> object;
  Ref<Collider> ref;
  Collider* component = nullptr;
  std::uint64_t id = 0;
  ShapeDesc desc;
  btTransform pose;
  bool warned = false;
  // The hierarchy and world membership it was last placed with (and, as part of a body, the
  // newest local generation between it and the body, and its place there).
  std::uint64_t placedHierarchy = 0, placedMembership = 0, placedGeneration = 0;
  PartDesc part;
};

struct PhysicsWorld::Impl {
  explicit Impl(PhysicsWorld& owner) : self(owner) {
    world.setGravity(ToBt(kGravity));
    // Each step refreshes the bounds of moving objects only; SyncPose those of moved scenery.
    world.setForceUpdateAllAabbs(false);
    gContactAddedCallback = SmoothMeshContact;
  }
  ~Impl();

  void Sync();
  bool Settles(const ColliderEntry& c, std::uint64_t hierarchy) const;
  void PlaceCollider(ColliderEntry& entry);
  void BuildObject(ColliderEntry& entry);
  void DropObject(ColliderEntry& entry);
  void SyncBody(BodyEntry& entry);
  void BuildBody(BodyEntry& entry, bool kinematic, float mass);
  void SyncPose(ColliderEntry& entry);
  btTransform WorldPose(const ColliderEntry& entry) const;
  BodyEntry* BodyOf(const Collider& collider) const;
  void WakeAll();
  void DropVehicle(VehicleEntry& vehicle);
  void BuildVehicle(BodyEntry& entry);
  void DriveVehicle(BodyEntry& entry);
  void ReadWheels(VehicleEntry& vehicle);
  void CheckBatchedPose(ColliderEntry& entry);
  void RebuildBatch();
  void DropBatch();

  // Bullet's default pools hold 4096 contacts and 4096 collision algorithms, and laying them
  // out was a tenth of a launch; a race has a few dozen pairs at a time, and a pool that runs
  // out takes from the heap.
  static btDefaultCollisionConstructionInfo Pools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 512;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 512;
    return info;
  }

  PhysicsWorld& self;
  btDefaultCollisionConfiguration config{Pools()};
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  // In the order they joined, which is the order everything is done in.
  std::vector<std::unique_ptr<BodyEntry>> bodies;
  std::vector<std::unique_ptr<ColliderEntry>> colliders;
  std::uint64_t nextId = 1;
  // Body bounds for the trigger pass, kept between steps: touching implies overlapping bounds.
  struct BodyBounds {
    btVector3 lo, hi;
    BodyEntry* body = nullptr;
  };
  std::vector<BodyBounds> bounds;
  bool joined = false;           // bodies or colliders joined or left since the last sync
  std::uint64_t membership = 1;  // counts bodies and colliders joining and leaving
  // What the last pass over every collider found, with the counts it was made under: while
  // none of the three counts moves, scenery and triggers stay as they were placed and only the
  // colliders that need it each step are placed again.
  struct Settled {
    std::uint64_t hierarchy = 0, membership = 0, shapes = 0;
    std::vector<ColliderEntry*> placedEachStep;  // parts of bodies and any not yet settled
    std::vector<ColliderEntry*> scenery;         // static colliders: their poses are checked
    // Where the triggers stand, in join order (those with an object, and any placed each step):
    // read again when a dirty-tracked pose moved, each step for one riding on a body. The trigger
    // pass of a step reads this list alone for the triggers out of every body's reach.
    struct Spot {
      btVector3 origin;
      ColliderEntry* entry = nullptr;
      const BodyEntry* body = nullptr;  // the body it rides on
      float reach = 0;
      bool maybeInside = true;      // false: its `inside` list is known to be empty
      bool placedEachStep = false;  // all of it read from the entry each step
    };
    std::vector<Spot> spots;
    // The dirty-tracked moves counted when the scenery's poses and the spots were last read, and
    // whether they were read since the lists were made.
    std::uint64_t sceneryMoves = 0, spotMoves = 0;
    bool sceneryRead = false, spotsRead = false;
  } settled;

  // The steps of PhysicsWorld::Step.
  struct TriggerEnter {
    Ref<SceneObject> trigger;
    Ref<SceneObject> other;
  };
  void ApplyForces();
  void Simulate(float dt);
  void WriteBack();
  void GatherBodyBounds(btVector3& allLo, btVector3& allHi);
  void FindTriggerEnters(std::vector<TriggerEnter>& enters);
  void TestTrigger(Settled::Spot& spot, const btVector3& allLo, const btVector3& allHi,
                   std::vector<TriggerEnter>& enters);
  static void DispatchTriggerEnters(const std::vector<TriggerEnter>& enters);

  // The static batch: every static triangle mesh of the world in one shape, one mesh part per
  // collider (in join order) with its vertices in world space. Wheel rays and contacts then walk
  // one tree instead of one per mesh. Rebuilt when a member joins, leaves or changes.
  struct Batch {
    std::vector<ColliderEntry*> members;  // mesh part i is members[i]
    std::vector<std::vector<btScalar>> vertices;
    std::unique_ptr<btTriangleIndexVertexArray> mesh;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
    std::unique_ptr<btTriangleInfoMap> edges;
    std::shared_ptr<const PreparedBatch> prepared;  // the tree and edges, when preloaded
    std::unique_ptr<btCollisionObject> object;
    bool dirty = false;
  } batch;
  // Mesh parts one Bullet tree can tell apart (the rest keep objects of their own).
  static constexpr std::size_t kMaxBatchMembers = 1000;
  std::size_t batchedCount = 0;
};

PhysicsWorld::Impl::~Impl() {
  DropBatch();
  for (auto& b : bodies) {
    if (b->vehicle) DropVehicle(*b->vehicle);
    if (b->body) world.removeRigidBody(b->body.get());
    if (RigidBody* rb = b->ref.get()) {
      rb->world_ = nullptr;
      rb->entry_ = nullptr;
    }
  }
  for (auto& c : colliders) {
    if (c->object && c->role != Role::Trigger) world.removeCollisionObject(c->object.get());
    if (Collider* col = c->ref.get()) {
      col->world_ = nullptr;
      col->entry_ = nullptr;
    }
  }
  bodies.clear();
  colliders.clear();
}

PhysicsWorld::BodyEntry* PhysicsWorld::Impl::BodyOf(const Collider& collider) const {
  // The nearest object on the way up whose first RigidBody is in this world. Only the objects of
  // this world's bodies can be that: the few of them are looked for before any component is.
  for (const SceneObject* o = &collider.sceneObject(); o; o = o->parent())
    for (const auto& b : bodies)
      if (&b->component->sceneObject() == o) {
        if (RigidBody* rb = o->Get<RigidBody>(); rb && rb->entry_ && rb->world_ == &self)
          return rb->entry_;
        break;
      }
  return nullptr;
}

void PhysicsWorld::Impl::WakeAll() {
  for (auto& b : bodies)
    if (b->body && !b->builtKinematic) b->body->activate();
}

btTransform PhysicsWorld::Impl::WorldPose(const ColliderEntry& entry) const {
  const Transform& t = *entry.transform;
  return btTransform(ToBt(t.rotation()), ToBt(t.position())) * Offset(entry.desc.center);
}

// Whether a placed collider is settled: scenery or a trigger whose fields and grouping have
// not changed since it was placed.
bool PhysicsWorld::Impl::Settles(const ColliderEntry& c, std::uint64_t hierarchy) const {
  return c.built && (c.role == Role::Static || c.role == Role::Trigger) &&
         hierarchy == c.placedHierarchy && membership == c.placedMembership &&
         SameShape(
             *c.component, c.desc,
             c.desc.kind == Kind::Mesh ? static_cast<const MeshShape&>(*c.component).revision_ : 0);
}

void PhysicsWorld::Impl::Sync() {
  joined = false;
  for (auto& b : bodies) {
    b->wanted.clear();
    b->wantedParts.clear();
  }
  const std::uint64_t hierarchy = SceneObject::HierarchyChanges();
  const std::uint64_t shapes = Collider::ShapeChanges();
  if (hierarchy == settled.hierarchy && membership == settled.membership &&
      shapes == settled.shapes) {
    // Nothing that places scenery or triggers changed since the last full pass: those stay as
    // they are, without a look at their fields.
    for (ColliderEntry* c : settled.placedEachStep)
      if (!Settles(*c, hierarchy)) PlaceCollider(*c);
  } else {
    settled.placedEachStep.clear();
    settled.scenery.clear();
    settled.spots.clear();
    for (auto& c : colliders) {
      if (!Settles(*c, hierarchy)) PlaceCollider(*c);
      // One whose fields do not describe even the shape just made of them (a NaN size) is
      // placed again every step, as any other collider that did not settle.
      if (!Settles(*c, hierarchy)) settled.placedEachStep.push_back(c.get());
      if (c->role == Role::Static) {
        settled.scenery.push_back(c.get());
        c->transform->SetDirtyTracking(Transform::DirtyTracking::kPose);
      }
      if (c->role == Role::Trigger) {
        const bool eachStep = !Settles(*c, hierarchy);
        if (c->object || eachStep)
          settled.spots.push_back({{}, c.get(), c->body, c->reach, true, eachStep});
        // One riding on a body moves with it every step: its spot is read each step instead.
        if (!c->body) c->transform->SetDirtyTracking(Transform::DirtyTracking::kPosition);
      }
    }
    settled.hierarchy = hierarchy;
    settled.membership = membership;
    settled.shapes = shapes;
    settled.sceneryRead = settled.spotsRead = false;
  }
  for (auto& b : bodies) SyncBody(*b);
  // Scenery stands where it was while no dirty-tracked pose moved.
  if (!settled.sceneryRead || Transform::DirtyPoseMoves() != settled.sceneryMoves) {
    for (ColliderEntry* c : settled.scenery) {
      if (c->object)
        SyncPose(*c);  // triggers: after the step
      else if (c->batched)
        CheckBatchedPose(*c);
    }
    settled.sceneryMoves = Transform::DirtyPoseMoves();
    settled.sceneryRead = true;
  }
  if (batch.dirty) RebuildBatch();
}

void PhysicsWorld::Impl::CheckBatchedPose(ColliderEntry& entry) {
  const std::uint64_t generation = entry.transform->poseGeneration();
  if (generation == entry.seenPoseGeneration) return;
  entry.seenPoseGeneration = generation;
  if (WorldPose(entry) == entry.pose) return;
  // Moved: out of the batch for good, so scenery that is moved now and then does not rebuild
  // the whole batch each time.
  DropObject(entry);
  entry.loose = true;
  BuildObject(entry);
}

void PhysicsWorld::Impl::DropBatch() {
  if (batch.object) world.removeCollisionObject(batch.object.get());
  batch.object.reset();
  batch.shape.reset();
  batch.edges.reset();
  batch.prepared.reset();
  batch.mesh.reset();
  batch.vertices.clear();
  batch.members.clear();
}

void PhysicsWorld::Impl::RebuildBatch() {
  batch.dirty = false;
  DropBatch();
  WakeAll();  // whatever rested on the old shape settles on the new one
  for (auto& c : colliders)
    if (c->batched) batch.members.push_back(c.get());
  if (batch.members.empty()) return;
  batch.vertices.resize(batch.members.size());
  std::vector<const std::vector<int>*> indices;
  for (std::size_t i = 0; i < batch.members.size(); ++i) {
    ToWorld(batch.members[i]->pose, batch.members[i]->meshVertices, batch.vertices[i]);
    indices.push_back(&batch.members[i]->meshIndices);
  }
  batch.mesh = BatchInterface(batch.vertices, indices);
  batch.prepared = FindPrepared(batch.vertices, indices);
  if (batch.prepared) {
    ++preparedTaken;
    // Preloaded from the same triangles: the same tree and edges as made here.
    batch.shape = std::make_unique<btBvhTriangleMeshShape>(batch.mesh.get(), true, false);
    batch.shape->setOptimizedBvh(batch.prepared->bvh.get());
    batch.shape->setTriangleInfoMap(batch.prepared->edges.get());
  } else {
    batch.shape = std::make_unique<btBvhTriangleMeshShape>(batch.mesh.get(), true);
    batch.edges = std::make_unique<btTriangleInfoMap>();
    btGenerateInternalEdgeInfo(batch.shape.get(), batch.edges.get());
  }
  batch.object = std::make_unique<btCollisionObject>();
  batch.object->setCollisionShape(batch.shape.get());
  batch.object->setUserPointer(this);
  batch.object->setUserIndex(kBatchObject);
  batch.object->setUserIndex2(batchNumbers.fetch_add(1, std::memory_order_relaxed));
  batch.object->setCollisionFlags(batch.object->getCollisionFlags() |
                                  btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
  world.addCollisionObject(batch.object.get(), kStaticGroup, kStaticMask);
  batch.object->setActivationState(ISLAND_SLEEPING);
}

void PhysicsWorld::SetWheelRayWalk(WheelRayWalk walk) {
  wheelRayWalk.store(walk, std::memory_order_relaxed);
}

long PhysicsWorld::PreparedBatchesTaken() {
  return preparedTaken.load();
}

namespace {

// The meshes' triangles in world space, as a world's static batch would hold them.
std::shared_ptr<PreparedBatch> Gathered(const std::vector<PhysicsWorld::StaticMesh>& meshes) {
  auto made = std::make_shared<PreparedBatch>();
  for (const PhysicsWorld::StaticMesh& m : meshes) {
    if (!m.vertices || !m.indices || m.indices->empty()) continue;  // never batched
    std::vector<btScalar> local;
    local.reserve(m.vertices->size() * 3);
    for (const Vector3& v : *m.vertices) local.insert(local.end(), {v.x, v.y, v.z});
    made->vertices.emplace_back();
    ToWorld(btTransform(ToBt(m.rotation), ToBt(m.position)) * Offset({}), local,
            made->vertices.back());
    made->indices.push_back(*m.indices);
  }
  return made;
}

std::vector<const std::vector<int>*> IndexLists(const PreparedBatch& made) {
  std::vector<const std::vector<int>*> indices;
  for (const auto& list : made.indices) indices.push_back(&list);
  return indices;
}

// The search tree of a batch being made, and the mesh and shape it is built over.
struct BatchTree {
  std::unique_ptr<btTriangleIndexVertexArray> mesh;
  std::unique_ptr<btBvhTriangleMeshShape> shape;
};
BatchTree BuildTree(PreparedBatch& made) {
  BatchTree tree;
  tree.mesh = BatchInterface(made.vertices, IndexLists(made));
  tree.shape = std::make_unique<btBvhTriangleMeshShape>(tree.mesh.get(), true, false);
  made.bvh.reset(new (btAlignedAlloc(sizeof(btOptimizedBvh), 16)) btOptimizedBvh());
  made.bvh->build(tree.mesh.get(), true, tree.shape->getLocalAabbMin(),
                  tree.shape->getLocalAabbMax());
  tree.shape->setOptimizedBvh(made.bvh.get());
  return tree;
}
void BuildEdges(PreparedBatch& made, BatchTree& tree) {
  made.edges = std::make_unique<btTriangleInfoMap>();
  btGenerateInternalEdgeInfo(tree.shape.get(), made.edges.get());
  tree.shape->setTriangleInfoMap(nullptr);
  made.complete = true;
}

}  // namespace

void PhysicsWorld::PrepareStaticBatch(const std::vector<StaticMesh>& meshes,
                                      const std::function<void()>& listed) {
  std::shared_ptr<PreparedBatch> made = Gathered(meshes);
  std::promise<void> making;
  made->made = making.get_future().share();
  bool fresh = false;
  if (!made->vertices.empty()) {
    std::lock_guard lock(preparedMutex);
    if (!FindPreparedLocked(made->vertices, IndexLists(*made))) {
      fresh = true;
      Prepared().push_front(made);
      if (Prepared().size() > kPreparedKept) Prepared().pop_back();
    }
  }
  if (listed) listed();
  if (!fresh) return;
  BatchTree tree = BuildTree(*made);
  BuildEdges(*made, tree);
  making.set_value();
}

WorkSteps PhysicsWorld::PrepareStaticBatchInSteps(std::function<std::vector<StaticMesh>()> meshes) {
  struct Making {
    std::shared_ptr<PreparedBatch> made;  // null: nothing to make
    BatchTree tree;
  };
  auto m = std::make_shared<Making>();
  return {[m, meshes = std::move(meshes)] {
            std::shared_ptr<PreparedBatch> made = Gathered(meshes());
            if (made->vertices.empty()) return;
            {
              std::lock_guard lock(preparedMutex);
              if (FindPreparedLocked(made->vertices, IndexLists(*made))) return;
            }
            m->tree = BuildTree(*made);
            m->made = std::move(made);
          },
          [m] {
            if (!m->made) return;
            BuildEdges(*m->made, m->tree);
            m->tree = {};
            std::promise<void> made;
            made.set_value();
            m->made->made = made.get_future().share();
            // Listed only once made: nothing beside these steps can be waiting for it.
            std::lock_guard lock(preparedMutex);
            if (FindPreparedLocked(m->made->vertices, IndexLists(*m->made))) return;
            Prepared().push_front(std::move(m->made));
            if (Prepared().size() > kPreparedKept) Prepared().pop_back();
          }};
}

namespace {
// The newest local generation between a collider's object and its body's object: the part's place
// in the body is made from those local values alone.
std::uint64_t PartGeneration(const Collider& collider, const SceneObject& bodyObject) {
  std::uint64_t generation = 0;
  for (const SceneObject* o = &collider.sceneObject(); o && o != &bodyObject; o = o->parent())
    generation = std::max(generation, o->transform().localGeneration());
  return generation;
}
}  // namespace

void PhysicsWorld::Impl::PlaceCollider(ColliderEntry& entry) {
  Collider& collider = *entry.component;
  // Most parts, most steps: the same body, shape and place in it as the step before.
  if (entry.role == Role::Part && SceneObject::HierarchyChanges() == entry.placedHierarchy &&
      membership == entry.placedMembership && SameShape(collider, entry.desc, 0) &&
      PartGeneration(collider, entry.body->component->sceneObject()) == entry.placedGeneration) {
    entry.body->wanted.push_back(entry.part);
    entry.body->wantedParts.emplace_back(&collider);
    return;
  }
  ShapeDesc desc = Describe(collider);
  if (desc.kind == Kind::Mesh)
    desc.meshRevision = static_cast<const MeshShape&>(collider).revision_;
  // The body it belongs to changes only with the hierarchy or with the bodies in the world;
  // its place in that body only with those or with a transform on the way up.
  const std::uint64_t hierarchy = SceneObject::HierarchyChanges();
  const bool regrouped = hierarchy != entry.placedHierarchy || membership != entry.placedMembership;
  BodyEntry* body = regrouped ? BodyOf(collider) : entry.body;
  Role role = desc.trigger              ? Role::Trigger
              : !body                   ? Role::Static
              : desc.kind == Kind::Mesh ? Role::LeftOut
                                        : Role::Part;
  if (role == Role::LeftOut && !entry.warned) {
    entry.warned = true;
    Log("MeshShape on " + collider.sceneObject().Path() +
        " is left out of its RigidBody: bodies are built from boxes and spheres");
  }
  if (entry.built && (role != entry.role || !(desc == entry.desc))) DropObject(entry);
  entry.role = role;
  entry.desc = desc;
  entry.body = body;
  if (role == Role::Part) {
    // Its place in the body is made from the local values between it and the body alone: it
    // changes with one of those, not when the body moves.
    const SceneObject& bodyObject = body->component->sceneObject();
    const std::uint64_t generation = PartGeneration(collider, bodyObject);
    if (regrouped || generation != entry.placedGeneration || !(entry.part.shape == desc))
      entry.part = PlaceInBody(entry.id, desc, collider.sceneObject(), bodyObject);
    entry.placedGeneration = generation;
    body->wanted.push_back(entry.part);
    body->wantedParts.emplace_back(&collider);
  }
  entry.placedHierarchy = hierarchy;
  entry.placedMembership = membership;
  if ((role == Role::Static || role == Role::Trigger) && !entry.built) BuildObject(entry);
}

void PhysicsWorld::Impl::BuildObject(ColliderEntry& entry) {
  entry.built = true;
  if (entry.desc.kind == Kind::Mesh) {
    auto& mesh = static_cast<const MeshShape&>(*entry.component);
    if (mesh.indices().empty()) return;
    entry.meshVertices.clear();
    for (const Vector3& v : mesh.vertices())
      entry.meshVertices.insert(entry.meshVertices.end(), {v.x, v.y, v.z});
    entry.meshIndices = mesh.indices();
    if (entry.role == Role::Static && !entry.loose && batchedCount < kMaxBatchMembers) {
      entry.batched = true;
      ++batchedCount;
      entry.seenPoseGeneration = entry.transform->poseGeneration();
      entry.pose = WorldPose(entry);
      batch.dirty = true;
      return;
    }
    entry.mesh = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(entry.meshIndices.size() / 3), entry.meshIndices.data(), 3 * sizeof(int),
        static_cast<int>(mesh.vertices().size()), entry.meshVertices.data(), 3 * sizeof(btScalar));
    auto shape = std::make_unique<btBvhTriangleMeshShape>(entry.mesh.get(), true);
    if (entry.role == Role::Static) {
      entry.edges = std::make_unique<btTriangleInfoMap>();
      btGenerateInternalEdgeInfo(shape.get(), entry.edges.get());
    }
    entry.shape = std::move(shape);
  } else {
    entry.shape = MakeConvexShape(entry.desc);
  }
  entry.object = std::make_unique<btCollisionObject>();
  entry.object->setCollisionShape(entry.shape.get());
  entry.object->setUserPointer(&entry);
  entry.object->setUserIndex(kColliderObject);
  btVector3 middle;
  btScalar radius;
  entry.shape->getBoundingSphere(middle, radius);
  entry.reach = (middle + ToBt(entry.desc.center)).length() + radius;
  entry.seenPoseGeneration = entry.transform->poseGeneration();
  entry.pose = WorldPose(entry);
  entry.object->setWorldTransform(entry.pose);
  if (entry.role == Role::Trigger) {
    // Kept out of the world: nothing collides with a trigger and rays pass through it, so in
    // the broadphase it would only cost every ray and every step. The trigger pass tests it
    // against the bodies near it.
    entry.object->setCollisionFlags(entry.object->getCollisionFlags() |
                                    btCollisionObject::CF_NO_CONTACT_RESPONSE);
  } else {
    if (entry.edges)
      entry.object->setCollisionFlags(entry.object->getCollisionFlags() |
                                      btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    world.addCollisionObject(entry.object.get(), kStaticGroup, kStaticMask);
    // Asleep, as Bullet keeps static bodies: the step leaves its bounds alone (SyncPose
    // refreshes them when it moves).
    entry.object->setActivationState(ISLAND_SLEEPING);
  }
}

void PhysicsWorld::Impl::DropObject(ColliderEntry& entry) {
  if (entry.batched) {
    entry.batched = false;
    --batchedCount;
    batch.dirty = true;  // rebuilt without it at the end of this sync (which wakes everything)
    // Rays and steps before then must not reach the entry through the old batch.
    if (batch.object) {
      world.removeCollisionObject(batch.object.get());
      batch.object.reset();
    }
  }
  if (entry.object && entry.role != Role::Trigger) {
    world.removeCollisionObject(entry.object.get());
    if (entry.role == Role::Static) WakeAll();  // whatever rested on it falls
  }
  entry.seenPoseGeneration = 0;
  entry.object.reset();
  entry.shape.reset();
  entry.edges.reset();
  entry.mesh.reset();
  entry.inside.clear();
  entry.built = false;
}

void PhysicsWorld::Impl::SyncPose(ColliderEntry& entry) {
  const std::uint64_t generation = entry.transform->poseGeneration();
  if (generation == entry.seenPoseGeneration) return;
  entry.seenPoseGeneration = generation;
  btTransform pose = WorldPose(entry);
  if (pose == entry.pose) return;
  entry.pose = pose;
  entry.object->setWorldTransform(pose);
  if (entry.role == Role::Trigger) return;  // not in the broadphase
  world.updateSingleAabb(entry.object.get());
  if (entry.role == Role::Static) WakeAll();
}

void PhysicsWorld::Impl::BuildBody(BodyEntry& entry, bool kinematic, float mass) {
  RigidBody& rb = *entry.component;
  btTransform pose;
  btVector3 linear, angular;
  if (entry.body) {  // rebuilt in place: keep its pose and motion
    pose = entry.body->getWorldTransform();
    linear = entry.body->getLinearVelocity();
    angular = entry.body->getAngularVelocity();
    if (entry.vehicle) DropVehicle(*entry.vehicle);  // rebuilt on the new body
    world.removeRigidBody(entry.body.get());
    entry.body.reset();
  } else {
    const Transform& t = rb.transform();
    pose = btTransform(ToBt(t.rotation()), ToBt(t.position()));
    linear = ToBt(rb.velocity_);
    angular = ToBt(rb.angularVelocity_);
    entry.lastPosition = t.position();
    entry.lastRotation = t.rotation();
  }
  auto compound = std::make_unique<btCompoundShape>();
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  for (const PartDesc& part : entry.wanted) {
    shapes.push_back(MakeConvexShape(part.shape));
    btTransform local(ToBt(part.rotation), ToBt(part.position));
    compound->addChildShape(local * Offset(part.shape.center), shapes.back().get());
  }
  btVector3 inertia(0, 0, 0);
  if (!kinematic) {
    if (compound->getNumChildShapes() > 0) {
      compound->calculateLocalInertia(mass, inertia);
    } else {
      inertia.setValue(0.1f * mass, 0.1f * mass, 0.1f * mass);  // a ball of half a metre
    }
  }
  btRigidBody::btRigidBodyConstructionInfo info(kinematic ? 0 : mass, nullptr, compound.get(),
                                                inertia);
  info.m_startWorldTransform = pose;
  entry.body = std::make_unique<btRigidBody>(info);
  entry.compound = std::move(compound);
  entry.shapes = std::move(shapes);
  btRigidBody& body = *entry.body;
  body.setUserPointer(&entry);
  body.setUserIndex(kBodyObject);
  body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
  if (kinematic) {
    body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    body.setActivationState(DISABLE_DEACTIVATION);
    world.addRigidBody(&body, kKinematicGroup, kKinematicMask);
  } else {
    body.setLinearVelocity(linear);
    body.setAngularVelocity(angular);
    world.addRigidBody(&body, kDynamicGroup, kDynamicMask);
  }
  entry.built = entry.wanted;
  entry.parts.assign(entry.wantedParts.begin(), entry.wantedParts.end());
  entry.builtMass = mass;
  entry.builtKinematic = kinematic;
  entry.builtGravity = rb.affectedByGravity;
}

void PhysicsWorld::Impl::SyncBody(BodyEntry& entry) {
  RigidBody& rb = *entry.component;
  const bool kinematic = rb.followsTransform;
  const float mass = std::max(rb.mass, RigidBody::kMinMass);
  if (!entry.body || kinematic != entry.builtKinematic || (!kinematic && mass != entry.builtMass) ||
      !(entry.wanted == entry.built)) {
    BuildBody(entry, kinematic, mass);
    entry.builtLinearDamping = entry.builtAngularDamping = std::numeric_limits<float>::quiet_NaN();
  }
  btRigidBody& body = *entry.body;
  if (!(rb.linearDamping == entry.builtLinearDamping) ||
      !(rb.angularDamping == entry.builtAngularDamping)) {
    entry.builtLinearDamping = rb.linearDamping;
    entry.builtAngularDamping = rb.angularDamping;
    body.setDamping(1 - std::exp(-std::max(rb.linearDamping, 0.0f)),
                    1 - std::exp(-std::max(rb.angularDamping, 0.0f)));
  }
  body.setFriction(std::max(rb.friction, 0.0f));

  const Transform& t = rb.transform();
  if (kinematic) {
    btTransform target(ToBt(t.rotation()), ToBt(rb.pendingMove_ ? *rb.pendingMove_ : t.position()));
    if (!(target == body.getWorldTransform())) {
      body.setWorldTransform(target);  // the step turns the change into the body's velocity
      world.updateSingleAabb(&body);
    }
    return;
  }
  if (rb.affectedByGravity != entry.builtGravity) {
    entry.builtGravity = rb.affectedByGravity;
    body.activate();
  }
  body.setGravity(rb.affectedByGravity ? ToBt(kGravity) : btVector3(0, 0, 0));
  const bool moved = t.position() != entry.lastPosition || !Same(t.rotation(), entry.lastRotation);
  if (rb.pendingMove_ || moved) {  // a teleport: the body jumps, keeping its velocity
    btTransform pose(ToBt(t.rotation()), ToBt(rb.pendingMove_ ? *rb.pendingMove_ : t.position()));
    body.setWorldTransform(pose);
    body.setInterpolationWorldTransform(pose);
    body.activate();
    world.updateSingleAabb(&body);
    entry.lastPosition = t.position();
    entry.lastRotation = t.rotation();
  }
}

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>(*this)) {}
PhysicsWorld::~PhysicsWorld() = default;

// One step of dt: the game's forces and the vehicles' controls go in, Bullet steps, the
// dynamic bodies' poses are written back to their objects, and the triggers a body has just
// entered call their objects' OnTriggerContact.
void PhysicsWorld::Step(float dt) {
  if (!(dt > 0)) return;
  Impl& w = *impl_;
  w.Sync();
  w.ApplyForces();
  w.Simulate(dt);
  w.WriteBack();
  std::vector<Impl::TriggerEnter> enters;
  w.FindTriggerEnters(enters);
  Impl::DispatchTriggerEnters(enters);
}

void PhysicsWorld::Impl::ApplyForces() {
  for (auto& b : bodies) {
    RigidBody& rb = *b->component;
    if (!b->builtKinematic && (rb.force_ != Vector3{} || rb.torque_ != Vector3{})) {
      b->body->applyCentralForce(ToBt(rb.force_));
      b->body->applyTorque(ToBt(rb.torque_));
      b->body->activate();
    }
    rb.force_ = rb.torque_ = {};
    if (b->vehicle) DriveVehicle(*b);
  }
}

void PhysicsWorld::Impl::Simulate(float dt) {
  world.stepSimulation(dt, 0);  // exactly one substep of dt
  for (auto& b : bodies)
    if (b->vehicle && b->vehicle->vehicle) ReadWheels(*b->vehicle);
}

// Transforms follow dynamic bodies. Everything is written before the poses are remembered, so a
// body below another body's object is not mistaken for one the game moved.
void PhysicsWorld::Impl::WriteBack() {
  for (auto& b : bodies) {
    RigidBody& rb = *b->component;
    Transform& t = rb.transform();
    if (!b->builtKinematic) {
      const btTransform& pose = b->body->getWorldTransform();
      t.SetPosition(FromBt(pose.getOrigin()));
      t.SetRotation(FromBt(pose.getRotation()));
    } else if (rb.pendingMove_) {
      t.SetPosition(*rb.pendingMove_);
    }
    rb.pendingMove_.reset();
  }
  for (auto& b : bodies) {
    const Transform& t = b->component->transform();
    b->lastPosition = t.position();
    b->lastRotation = t.rotation();
  }
}

// Each trigger is tested only against the bodies whose bounds it overlaps (most coins, most of
// the time, none): the bodies' bounds, and those of all of them together, since a trigger out of
// reach of that box (most coins, the trucks being close together on a long track) is out of
// reach of each.
void PhysicsWorld::Impl::GatherBodyBounds(btVector3& allLo, btVector3& allHi) {
  bounds.clear();
  allLo = btVector3(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
  allHi = -allLo;
  for (auto& b : bodies)
    if (b->body) {
      BodyBounds& box = bounds.emplace_back();
      b->body->getAabb(box.lo, box.hi);
      box.body = b.get();
      allLo.setMin(box.lo);
      allHi.setMax(box.hi);
    }
}

// The trigger overlaps, and an enter for each body that was not inside before. Nothing moves
// until the handlers run.
void PhysicsWorld::Impl::FindTriggerEnters(std::vector<TriggerEnter>& enters) {
  btVector3 allLo, allHi;
  GatherBodyBounds(allLo, allHi);
  // The sync at the start of this step listed the triggers; nothing has joined or left since.
  // A trigger that rides on no body is where its spot says while no dirty-tracked pose moved
  // (only bodies' objects have been written since the sync); one riding on a body has just moved
  // with it.
  const bool spotsMoved = !settled.spotsRead || Transform::DirtyPoseMoves() != settled.spotMoves;
  settled.spotMoves = Transform::DirtyPoseMoves();  // reading poses moves nothing
  settled.spotsRead = true;
  for (Settled::Spot& spot : settled.spots) {
    if (spot.placedEachStep) {
      spot.body = spot.entry->body;
      spot.reach = spot.entry->reach;
    }
    if (spot.body || spotsMoved || spot.placedEachStep)
      spot.origin = ToBt(spot.entry->transform->position());
    TestTrigger(spot, allLo, allHi, enters);
  }
}

void PhysicsWorld::Impl::TestTrigger(Settled::Spot& spot, const btVector3& allLo,
                                     const btVector3& allHi, std::vector<TriggerEnter>& enters) {
  struct Overlaps : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* trigger = nullptr;
    std::vector<BodyEntry*> found;
    btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override {
      const btCollisionObject* other =
          a->getCollisionObject() == trigger ? b->getCollisionObject() : a->getCollisionObject();
      if (other->getUserIndex() == kBodyObject)
        found.push_back(static_cast<BodyEntry*>(other->getUserPointer()));
      return 0;
    }
  };
  // A trigger out of every body's reach (most coins, most of the time) needs no exact pose, and
  // no look at the trigger itself.
  const btVector3& origin = spot.origin;
  const btVector3 reach(spot.reach, spot.reach, spot.reach);
  const bool near =
      !bounds.empty() && TestPointAgainstAabb2(allLo - reach, allHi + reach, origin) &&
      std::any_of(bounds.begin(), bounds.end(), [&](const BodyBounds& b) {
        return b.body != spot.body && TestPointAgainstAabb2(b.lo - reach, b.hi + reach, origin);
      });
  ColliderEntry* c = spot.entry;
  if (spot.placedEachStep && !c->object) return;
  if (!near) {
    if (spot.maybeInside) c->inside.clear();  // whoever was inside has left
    spot.maybeInside = false;
    return;
  }
  spot.maybeInside = true;
  SyncPose(*c);  // one riding on a body has just moved with it
  btVector3 lo, hi;
  c->object->getCollisionShape()->getAabb(c->object->getWorldTransform(), lo, hi);
  Overlaps query;
  query.trigger = c->object.get();
  for (const BodyBounds& b : bounds)
    if (b.body != c->body && TestAabbAgainstAabb2(lo, hi, b.lo, b.hi))
      world.contactPairTest(c->object.get(), b.body->body.get(), query);
  if (query.found.empty()) {
    c->inside.clear();  // whoever was inside has left
    return;
  }
  std::vector<std::uint64_t> inside;
  std::sort(query.found.begin(), query.found.end(),
            [](const BodyEntry* x, const BodyEntry* y) { return x->id < y->id; });
  for (BodyEntry* body : query.found) {
    if (body == c->body || (!inside.empty() && inside.back() == body->id)) continue;
    inside.push_back(body->id);
    if (!std::binary_search(c->inside.begin(), c->inside.end(), body->id))
      enters.push_back({&c->component->sceneObject(), &body->component->sceneObject()});
  }
  c->inside = std::move(inside);
}

// Handlers may deactivate or destroy anything, this world's entries included: only the collected
// references are used, each checked before every call.
void PhysicsWorld::Impl::DispatchTriggerEnters(const std::vector<TriggerEnter>& enters) {
  for (const TriggerEnter& e : enters) {
    SceneObject* trigger = e.trigger.get();
    if (!trigger) continue;
    std::vector<Ref<Component>> receivers;
    for (auto& component : trigger->components()) receivers.emplace_back(component.get());
    for (const Ref<Component>& receiver : receivers) {
      SceneObject* other = e.other.get();
      if (!other || !other->IsActive()) break;
      Component* component = receiver.get();
      if (component && component->IsLive()) component->OnTriggerContact(*other);
    }
  }
}

bool PhysicsWorld::Raycast(Vector3 from, Vector3 direction, float maxDistance, RaycastHit& hit,
                           const RigidBody* ignore) {
  const float length = direction.Length();
  if (!(length > 0) || !(maxDistance > 0)) return false;
  maxDistance = std::min(maxDistance, kMaxRayDistance);
  if (impl_->joined) impl_->Sync();  // rays are cast often: only catch up when needed
  const Vector3 to = from + direction * (maxDistance / length);

  struct Closest : btCollisionWorld::ClosestRayResultCallback {
    using ClosestRayResultCallback::ClosestRayResultCallback;
    const btCollisionObject* skip = nullptr;
    int part = -1, meshPart = -1;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      return proxy->m_clientObject != skip && ClosestRayResultCallback::needsCollision(proxy);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r,
                             bool normalInWorldSpace) override {
      // Inside a compound body the shape info carries the child's index; inside the static
      // batch, the mesh part of the collider.
      part = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
      meshPart = r.m_localShapeInfo ? r.m_localShapeInfo->m_shapePart : -1;
      return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
  };
  Closest query(ToBt(from), ToBt(to));
  if (ignore && ignore->entry_ && ignore->world_ == this) query.skip = ignore->entry_->body.get();
  impl_->world.rayTest(query.m_rayFromWorld, query.m_rayToWorld, query);
  if (!query.hasHit()) return false;

  hit.point = FromBt(query.m_hitPointWorld);
  hit.normal = FromBt(query.m_hitNormalWorld.normalized());
  hit.distance = query.m_closestHitFraction * maxDistance;
  if (query.m_collisionObject->getUserIndex() == kBodyObject) {
    auto* body = static_cast<BodyEntry*>(query.m_collisionObject->getUserPointer());
    hit.rigidbody = body->component;
    hit.gameObject = &body->component->sceneObject();
    if (query.part >= 0 && query.part < static_cast<int>(body->parts.size()))
      if (Collider* part = body->parts[query.part].get()) hit.gameObject = &part->sceneObject();
  } else if (query.m_collisionObject->getUserIndex() == kBatchObject) {
    const std::vector<ColliderEntry*>& members = impl_->batch.members;
    hit.rigidbody = nullptr;
    hit.gameObject =
        query.meshPart >= 0 && query.meshPart < static_cast<int>(members.size())
            ? &members[static_cast<std::size_t>(query.meshPart)]->component->sceneObject()
            : nullptr;
  } else {
    auto* collider = static_cast<ColliderEntry*>(query.m_collisionObject->getUserPointer());
    hit.rigidbody = nullptr;
    hit.gameObject = &collider->component->sceneObject();
  }
  return true;
}

void PhysicsWorld::Impl::DropVehicle(VehicleEntry& v) {
  if (v.vehicle) world.removeAction(v.vehicle.get());
  v.vehicle.reset();
  v.raycaster.reset();
  v.builtOn = nullptr;
}

void PhysicsWorld::Impl::BuildVehicle(BodyEntry& entry) {
  VehicleEntry& v = *entry.vehicle;
  std::vector<float> spin;
  for (const WheelState& wheel : v.wheels) spin.push_back(wheel.spin);
  DropVehicle(v);
  btRigidBody& body = *entry.body;
  const VehicleSetup& s = v.setup;
  btRaycastVehicle::btVehicleTuning tuning;
  tuning.m_suspensionStiffness = s.suspensionStiffness;
  tuning.m_suspensionDamping = s.dampingRelaxation;
  tuning.m_suspensionCompression = s.dampingCompression;
  tuning.m_frictionSlip = s.frictionSlip;
  tuning.m_maxSuspensionTravelCm = s.maxSuspensionTravel * 100;
  tuning.m_maxSuspensionForce = s.maxSuspensionForcePerKg * entry.builtMass;
  v.raycaster = std::make_unique<WheelRaycaster>(world, body);
  v.vehicle = std::make_unique<btRaycastVehicle>(tuning, &body, v.raycaster.get());
  v.vehicle->setCoordinateSystem(0, 1, 2);
  for (const VehicleSetup::Wheel& wheel : s.wheels) {
    btWheelInfo& info =
        v.vehicle->addWheel(ToBt(wheel.connection), btVector3(0, -1, 0), btVector3(-1, 0, 0),
                            s.suspensionRestLength, s.wheelRadius, tuning, wheel.front);
    info.m_rollInfluence = s.rollInfluence;
  }
  for (int i = 0; i < v.vehicle->getNumWheels() && i < static_cast<int>(spin.size()); ++i)
    v.vehicle->getWheelInfo(i).m_rotation = spin[static_cast<std::size_t>(i)];
  v.wheels.resize(s.wheels.size());
  body.setActivationState(DISABLE_DEACTIVATION);  // a parked truck still answers its driver
  world.addAction(v.vehicle.get());
  v.builtOn = &body;
}

void PhysicsWorld::Impl::DriveVehicle(BodyEntry& entry) {
  if (entry.builtKinematic || !entry.body) return;
  VehicleEntry& v = *entry.vehicle;
  if (!v.vehicle || v.builtOn != entry.body.get()) BuildVehicle(entry);
  btRaycastVehicle& vehicle = *v.vehicle;
  const VehicleControls& c = v.controls;
  // Written into the wheels as their setters would, without a call per value.
  const int count = vehicle.getNumWheels();
  for (int i = 0; i < count; ++i) {
    const auto n = static_cast<std::size_t>(i);
    btWheelInfo& wheel = vehicle.m_wheelInfo[i];
    wheel.m_steering = wheel.m_bIsFrontWheel ? c.steering : 0;
    wheel.m_engineForce = n < c.engineForce.size() ? c.engineForce[n] : 0;
    wheel.m_brake = n < c.brakeImpulse.size() ? std::max(c.brakeImpulse[n], 0.0f) : 0;
  }
}

void PhysicsWorld::Impl::ReadWheels(VehicleEntry& v) {
  btRaycastVehicle& vehicle = *v.vehicle;
  v.wheels.resize(static_cast<std::size_t>(vehicle.getNumWheels()));
  for (int i = 0; i < vehicle.getNumWheels(); ++i) {
    const btWheelInfo& info = vehicle.m_wheelInfo[i];
    WheelState& out = v.wheels[static_cast<std::size_t>(i)];
    const btWheelInfo::RaycastInfo& ray = info.m_raycastInfo;
    out.grounded = ray.m_isInContact;
    out.contactPoint = out.grounded ? FromBt(ray.m_contactPointWS) : Vector3{};
    out.contactNormal = FromBt(ray.m_contactNormalWS);
    out.spin = info.m_rotation;
    out.steering = info.m_steering;
    out.suspensionLength = info.m_raycastInfo.m_suspensionLength;
    out.grip = info.m_skidInfo;
    // Where this step's ray put it (the wheel transform Bullet keeps is a step behind, and
    // unset before the first ray).
    out.position = FromBt(ray.m_hardPointWS + ray.m_wheelDirectionWS * ray.m_suspensionLength);
  }
}

void PhysicsWorld::AttachVehicle(RigidBody& chassis, const VehicleSetup& setup) {
  BodyEntry* entry = chassis.entry_;
  if (!entry || chassis.world_ != this) return;
  if (entry->vehicle)
    impl_->DropVehicle(*entry->vehicle);
  else
    entry->vehicle = std::make_unique<VehicleEntry>();
  entry->vehicle->setup = setup;
  entry->vehicle->wheels.clear();
}

bool PhysicsWorld::HasVehicle(const RigidBody& chassis) const {
  return chassis.entry_ && chassis.world_ == this && chassis.entry_->vehicle;
}

void PhysicsWorld::SetVehicleControls(RigidBody& chassis, const VehicleControls& controls) {
  if (HasVehicle(chassis)) chassis.entry_->vehicle->controls = controls;
}

const std::vector<WheelState>& PhysicsWorld::VehicleWheels(const RigidBody& chassis) const {
  static const std::vector<WheelState> none;
  return HasVehicle(chassis) ? chassis.entry_->vehicle->wheels : none;
}

void PhysicsWorld::BodyContacts(const RigidBody& body, std::vector<BodyContact>& out) const {
  out.clear();
  if (!body.entry_ || body.world_ != this || !body.entry_->body) return;
  const btCollisionObject* self = body.entry_->body.get();
  btCollisionDispatcher& dispatcher = impl_->dispatcher;
  for (int m = 0; m < dispatcher.getNumManifolds(); ++m) {
    const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
    const bool first = manifold->getBody0() == self;
    if (!first && manifold->getBody1() != self) continue;
    const btCollisionObject* other = first ? manifold->getBody1() : manifold->getBody0();
    for (int c = 0; c < manifold->getNumContacts(); ++c) {
      const btManifoldPoint& point = manifold->getContactPoint(c);
      if (point.getDistance() > 0.02f) continue;  // near, not touching
      BodyContact contact;
      contact.point = FromBt(first ? point.getPositionWorldOnA() : point.getPositionWorldOnB());
      // The normal on B points towards A.
      contact.normal = FromBt(first ? point.m_normalWorldOnB : -point.m_normalWorldOnB);
      contact.impulse = point.getAppliedImpulse();
      contact.otherStatic = other->isStaticOrKinematicObject();
      out.push_back(contact);
    }
  }
}

void PhysicsWorld::AddBody(RigidBody& body) {
  if (body.entry_) return;
  auto entry = std::make_unique<BodyEntry>();
  entry->ref = &body;
  entry->component = &body;
  entry->id = impl_->nextId++;
  body.world_ = this;
  body.entry_ = entry.get();
  impl_->bodies.push_back(std::move(entry));
  impl_->joined = true;
  ++impl_->membership;
}

void PhysicsWorld::RemoveBody(RigidBody& body) {
  BodyEntry* entry = body.entry_;
  if (!entry || body.world_ != this) return;
  Impl& w = *impl_;
  if (entry->vehicle) w.DropVehicle(*entry->vehicle);
  if (entry->body) w.world.removeRigidBody(entry->body.get());
  for (auto& c : w.colliders) {
    std::erase(c->inside, entry->id);
    if (c->body == entry) c->body = nullptr;
  }
  std::erase_if(w.bodies,
                [entry](const std::unique_ptr<BodyEntry>& b) { return b.get() == entry; });
  body.world_ = nullptr;
  body.entry_ = nullptr;
  body.velocity_ = body.angularVelocity_ = body.force_ = body.torque_ = {};
  body.pendingMove_.reset();
  w.WakeAll();
  w.joined = true;
  ++w.membership;
}

void PhysicsWorld::AddCollider(Collider& collider) {
  if (collider.entry_) return;
  auto entry = std::make_unique<ColliderEntry>();
  entry->ref = &collider;
  entry->component = &collider;
  entry->transform = &collider.transform();
  entry->id = impl_->nextId++;
  collider.world_ = this;
  collider.entry_ = entry.get();
  impl_->colliders.push_back(std::move(entry));
  impl_->joined = true;
  ++impl_->membership;
}

void PhysicsWorld::RemoveCollider(Collider& collider) {
  ColliderEntry* entry = collider.entry_;
  if (!entry || collider.world_ != this) return;
  Impl& w = *impl_;
  w.DropObject(*entry);  // a body it was part of is rebuilt without it on the next sync
  std::erase_if(w.colliders,
                [entry](const std::unique_ptr<ColliderEntry>& c) { return c.get() == entry; });
  collider.world_ = nullptr;
  collider.entry_ = nullptr;
  w.joined = true;
  ++w.membership;
}

Vector3 PhysicsWorld::LinearVelocity(const RigidBody& body) const {
  return body.entry_->body ? FromBt(body.entry_->body->getLinearVelocity()) : body.velocity_;
}

Vector3 PhysicsWorld::AngularVelocity(const RigidBody& body) const {
  return body.entry_->body ? FromBt(body.entry_->body->getAngularVelocity())
                           : body.angularVelocity_;
}

void PhysicsWorld::SetVelocities(RigidBody& body, const Vector3* linear, const Vector3* angular) {
  btRigidBody* b = body.entry_->body.get();
  if (!b || body.entry_->builtKinematic) return;
  if (linear) b->setLinearVelocity(ToBt(*linear));
  if (angular) b->setAngularVelocity(ToBt(*angular));
  b->activate();
}

void PhysicsWorld::ApplyImpulse(RigidBody& body, const Vector3& impulse) {
  btRigidBody* b = body.entry_->body.get();
  if (!b) {
    body.velocity_ += impulse * (1.0f / std::max(body.mass, RigidBody::kMinMass));
    return;
  }
  if (body.entry_->builtKinematic) return;
  b->applyCentralImpulse(ToBt(impulse));
  b->activate();
}

}  // namespace rr
