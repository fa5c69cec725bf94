/*
 * Drives the physics world through small scenes built in a test harness and checks where things
 * end up: falling and resting bodies, teleports, forces, rays, triggers and repeatable motion. The
 * builder helpers create objects with a collider and, for moving things, a RigidBody. A test then
 * advances time and reads back transforms, velocities, RaycastHit results or the log filled by
 * EnterLog. Many tests loop over a table of rows, usually with a new harness per row so that
 * nothing carries over. Changes made through transforms or colliders are mostly checked after a
 * physics step has run, while the few checks made without one show what takes effect at once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/internal/engine_only.h"
#include "platform/physics/colliders.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/services/random.h"
#include "support/harness.h"

namespace rr {
namespace {

// Length of one physics step in seconds. Expected speeds are worked out as kStep times the steps
// run, so 50 steps stand for 1 s.
constexpr float kStep = 0.02f;

// With no RigidBody added, the collider is static. The size is the full extent and `at` is the
// centre: a box 1 high at y = -0.5 has its top at 0.
SceneObject& StaticBox(Scene& scene, const std::string& name, Vector3 at, Vector3 size) {
  SceneObject& o = scene.CreateObject(name);
  o.transform().SetPosition(at);
  o.Add<BoxShape>().SetSize(size);
  return o;
}

// A flat square of two triangles at height 0.
SceneObject& MeshGround(Scene& scene, float half = 50) {
  // The corner order makes both triangles face up: (v2 - v0) x (v1 - v0) points along +y. The ray
  // tests expect the normal {0, 1, 0} from this ground.
  SceneObject& o = scene.CreateObject("Ground");
  o.Add<MeshShape>().SetMesh(
      {{-half, 0, -half}, {half, 0, -half}, {half, 0, half}, {-half, 0, half}}, {0, 2, 1, 0, 3, 2});
  return o;
}

// The body keeps its default mass and damping unless a test sets them. `at` is the centre of the
// box, so a unit box resting on ground at height 0 sits at y = 0.5.
SceneObject& BoxBody(Scene& scene, const std::string& name, Vector3 at, Vector3 size = {1, 1, 1}) {
  SceneObject& o = scene.CreateObject(name);
  o.transform().SetPosition(at);
  o.Add<RigidBody>();
  o.Add<BoxShape>().SetSize(size);
  return o;
}

// A body shaped like the trucks: the tag and the RigidBody on the root, the collider on a child.
SceneObject& Truck(Scene& scene, Vector3 at) {
  SceneObject& root = scene.CreateObject("Truck");
  root.SetTag("Player");
  root.transform().SetPosition(at);
  root.Add<RigidBody>();
  SceneObject& chassis = scene.CreateObject("Chassis", &root);
  chassis.transform().SetLocalPosition({0, 0.5f, 0});
  chassis.Add<BoxShape>().SetSize({2, 1, 4});
  return root;
}

// Dereferences without a check, so the object must carry the RigidBody itself. For a Truck, pass
// the root and not the chassis.
RigidBody& BodyOf(SceneObject& o) {
  return *o.Get<RigidBody>();
}

// Runs the same drop on both kinds of static ground, since a box and a triangle mesh must hold a
// body up alike.
TEST(PhysicsTest, ABoxFallsUnderGravityAndComesToRestOnTheGround) {
  struct Row {
    const char* ground;
    std::function<void(Scene&)> build;
  };
  const Row rows[] = {
      {"static box",
       [](Scene& s) {
         StaticBox(s, "Ground", {0, -0.5f, 0}, {20, 1, 20});
       }},
      {"triangle mesh", [](Scene& s) { MeshGround(s); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.ground);
    test::Harness h;
    row.build(h.scene());
    SceneObject& box = BoxBody(h.scene(), "Box", {0, 3, 0});

    // After 0.5 s of free fall the drop is 0.5 * 9.81 * 0.25 = 1.23 m, so the box is near y = 1.77
    // and moving at about -4.9 m/s. The 0.06 leaves room for motion worked out in steps instead of
    // continuously.
    h.Advance(0.5);
    EXPECT_NEAR(box.transform().position().y, 3 - 0.5f * 9.81f * 0.25f, 0.06f);
    EXPECT_LT(BodyOf(box).velocity().y, -4);

    // Now 3 s in all, long enough to land and settle. The centre rests half a box above the
    // ground, and x must not have drifted.
    h.Advance(2.5);
    EXPECT_NEAR(box.transform().position().y, 0.5f, 0.02f);
    EXPECT_NEAR(box.transform().position().x, 0, 1e-3f);
    EXPECT_LT(BodyOf(box).velocity().Length(), 0.05f);
  }
}

// Position and velocity are compared exactly, so even a tiny movement at time scale 0 fails.
// Keeping the velocity matters too: the fall goes on when time runs again.
TEST(PhysicsTest, NothingMovesWhileTimeIsStopped) {
  test::Harness h;
  MeshGround(h.scene());
  SceneObject& box = BoxBody(h.scene(), "Box", {0, 5, 0});
  h.Advance(0.3);
  const Vector3 position = box.transform().position();
  const Vector3 velocity = BodyOf(box).velocity();

  Time::SetScale(0);
  h.Advance(1);
  EXPECT_EQ(box.transform().position(), position);
  EXPECT_EQ(BodyOf(box).velocity(), velocity);

  Time::SetScale(1);
  h.Advance(0.1);
  EXPECT_LT(box.transform().position().y, position.y);
}

TEST(PhysicsTest, MovingADynamicBodysTransformTeleportsItsBody) {
  test::Harness h;
  MeshGround(h.scene());
  SceneObject& box = BoxBody(h.scene(), "Box", {0, 0.5f, 0});
  h.Advance(0.5);

  // Two steps after the move the box has fallen only about a centimetre from y = 4. The bounds 3.8
  // and 4 show both that it falls on from the new place and that the old resting pose was not
  // written back.
  box.transform().SetPosition({5, 4, 0});
  h.Advance(2 * kStep);
  EXPECT_FLOAT_EQ(box.transform().position().x, 5);
  EXPECT_LT(box.transform().position().y, 4);
  EXPECT_GT(box.transform().position().y, 3.8f);

  RaycastHit hit;  // nothing left where it was
  ASSERT_TRUE(h.engine().physics().Raycast({0, 5, 0}, {0, -1, 0}, 10, hit));
  EXPECT_EQ(hit.gameObject->name(), "Ground");
}

TEST(PhysicsTest, MovingTheParentOfADynamicBodyTeleportsItsBody) {
  test::Harness h;
  MeshGround(h.scene());
  SceneObject& level = h.scene().CreateObject("Level");
  SceneObject& truck = Truck(h.scene(), {0, 0, 0});
  truck.SetParent(&level);
  h.Advance(0.5);
  const float resting = truck.transform().position().y;

  // The truck's own local position is untouched here; only its parent moves. One step of falling
  // costs a few millimetres, so a rise of more than 2.9 out of 3 m proves the body was carried
  // along.
  level.transform().SetLocalPosition({5, 3, 0});
  h.Advance(kStep);
  EXPECT_NEAR(truck.transform().position().x, 5, 1e-3f);
  EXPECT_GT(truck.transform().position().y, resting + 2.9f);
  RaycastHit hit;  // the body went with it
  ASSERT_TRUE(h.engine().physics().Raycast({5, 10, 0}, {0, -1, 0}, 20, hit));
  EXPECT_EQ(hit.rigidbody, &BodyOf(truck));
  ASSERT_TRUE(h.engine().physics().Raycast({0, 5, 0}, {0, -1, 0}, 10, hit));
  EXPECT_EQ(hit.gameObject->name(), "Ground");
}

TEST(PhysicsTest, AKinematicBodyFollowsItsTransformAndIgnoresGravity) {
  test::Harness h;
  SceneObject& lift = BoxBody(h.scene(), "Lift", {0, 0, 0}, {4, 1, 4});
  // Makes the body kinematic: the transform drives it. There is no ground in this scene, so
  // without this the lift would fall during the first half second.
  BodyOf(lift).followsTransform = true;
  PhysicsWorld& physics = h.engine().physics();
  h.Advance(0.5);
  EXPECT_EQ(lift.transform().position(), (Vector3{0, 0, 0}));

  lift.transform().SetPosition({10, 0, 0});
  h.Advance(kStep);
  RaycastHit hit;
  ASSERT_TRUE(physics.Raycast({10, 5, 0}, {0, -1, 0}, 10, hit));
  // The lift is 1 high and centred at y = 0, so its top is at 0.5 and a ray from y = 5 travels
  // 4.5.
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
  EXPECT_EQ(hit.rigidbody, &BodyOf(lift));
  // Nothing else is in the scene, so a hit here could only be the lift's body left behind at its
  // old place.
  EXPECT_FALSE(physics.Raycast({0, 5, 0}, {0, -1, 0}, 10, hit));

  BodyOf(lift).MoveTo({20, 0, 0});
  EXPECT_EQ(lift.transform().position(), (Vector3{10, 0, 0}));  // moves with the next step
  h.Advance(2 * kStep);
  EXPECT_EQ(lift.transform().position(), (Vector3{20, 0, 0}));
  EXPECT_TRUE(physics.Raycast({20, 5, 0}, {0, -1, 0}, 10, hit));
}

TEST(PhysicsTest, ABodyBuiltFromChildCollidersRestsOnThemAndRaysReportTheChild) {
  test::Harness h;
  MeshGround(h.scene());
  SceneObject& truck = Truck(h.scene(), {0, 2, 0});
  h.Advance(3);
  // The chassis box spans 0..1 above the root, so the root rests at ground height.
  EXPECT_NEAR(truck.transform().position().y, 0, 0.02f);

  RaycastHit hit;
  ASSERT_TRUE(h.engine().physics().Raycast({0, 5, 0}, {0, -1, 0}, 10, hit));
  // The chassis top is 1 m above the resting root, which gives 5 - 1 = 4. The hit names the child
  // that owns the collider as the object and the root's RigidBody as the body.
  EXPECT_NEAR(hit.distance, 4, 0.03f);
  EXPECT_EQ(hit.gameObject, truck.Find("Chassis"));
  EXPECT_EQ(hit.rigidbody, &BodyOf(truck));

  // The chassis raised on the resting body: the body is rebuilt with it, and the root settles
  // half a metre lower.
  Transform& chassis = truck.Find("Chassis")->transform();
  chassis.SetLocalPosition(chassis.localPosition() + Vector3{0, 0.5f, 0});
  h.Advance(2);
  EXPECT_NEAR(truck.transform().position().y, -0.5f, 0.02f);
}

// Calls `each` on the object's body every fixed step and counts the steps.
class Thruster : public Component {
 public:
  // Must be set before the first step, because OnPhysicsStep calls it unchecked and an empty
  // std::function throws when called.
  std::function<void(RigidBody&)> each;
  int steps = 0;
  void OnPhysicsStep() override {
    each(*sceneObject().Get<RigidBody>());
    ++steps;
  }
};

// Each row's expected velocity is worked out from the steps the thruster counted, so the test does
// not depend on how many steps fit into one second.
TEST(PhysicsTest, ForcesImpulsesAndDragChangeVelocityByMass) {
  struct Row {
    const char* name;
    float mass, damping;
    std::function<void(RigidBody&)> atStart;  // before the body is built
    std::function<void(RigidBody&)> eachStep;
    // Expected velocity after the run, given the number of steps the thruster ran.
    std::function<Vector3(int steps)> expected;
  };
  const Row rows[] = {
      {"steady force", 2, 0, nullptr,
       [](RigidBody& b) {
         // 4 N on 2 kg is 2 m/s² along x, so each step adds 0.04 m/s and 50 steps give 2 m/s.
         b.AddForce({4, 0, 0});
       },
       [](int steps) {
         return Vector3{2 * kStep * steps, 0, 0};
       }},
      {"impulse before the body is built", 2, 0,
       [](RigidBody& b) {
         // An impulse changes velocity by impulse / mass: {4, 0, -2} on 2 kg gives {2, 0, -1}. It
         // is given before the first step and must not be lost when the body is built.
         b.AddImpulse({4, 0, -2});
       },
       nullptr,
       [](int) {
         return Vector3{2, 0, -1};
       }},
      {"impulse on a live body", 4, 0, nullptr,
       [](RigidBody& b) {
         // The test for zero makes this fire once: after the impulse the body moves at 8 / 4 = 2
         // m/s, and with gravity and damping off it stays there.
         if (b.velocity().y == 0) b.AddImpulse({0, 8, 0});
       },
       [](int) {
         return Vector3{0, 2, 0};
       }},
      {"drag", 1, 1,
       [](RigidBody& b) {
         b.SetVelocity({10, 0, 0});
       },
       nullptr,
       [](int steps) {
         // Damping of 1 per second shrinks the speed exponentially: after 50 steps, 10 * e^-1 is
         // about 3.68 m/s.
         return Vector3{10 * std::exp(-kStep * steps), 0, 0};
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    test::Harness h;
    SceneObject& o = BoxBody(h.scene(), "Box", {0, 10, 0});
    RigidBody& body = BodyOf(o);
    body.mass = row.mass;
    body.linearDamping = row.damping;
    // Without gravity the velocity comes from the row's own force, impulse or drag alone, and the
    // box never reaches anything to collide with.
    body.affectedByGravity = false;
    if (row.atStart) row.atStart(body);
    auto& thruster = o.Add<Thruster>();
    // Rows without a step function get one that does nothing, since the thruster calls it
    // unchecked and is still needed to count the steps.
    thruster.each = row.eachStep ? row.eachStep : [](RigidBody&) {};
    h.Advance(1);
    const Vector3 want = row.expected(thruster.steps);
    EXPECT_NEAR(body.velocity().x, want.x, 0.01f);
    EXPECT_NEAR(body.velocity().y, want.y, 0.01f);
    EXPECT_NEAR(body.velocity().z, want.z, 0.01f);
  }
}

TEST(PhysicsTest, AnOffCentreForceAlsoTurnsTheBody) {
  test::Harness h;
  SceneObject& o = BoxBody(h.scene(), "Box", {0, 10, 0});
  RigidBody& body = BodyOf(o);
  body.affectedByGravity = false;
  body.angularDamping = 0;
  auto& thruster = o.Add<Thruster>();
  // Pushed forward at its right side: it turns left, about -y.
  thruster.each = [](RigidBody& b) {
    // The point is taken from the body's current position each step, so the arm stays 1 m along
    // world +x even as the box moves and turns. The torque {1, 0, 0} x {0, 0, 1} = {0, -1, 0} is
    // therefore constant.
    b.AddForceAt({0, 0, 1}, b.transform().position() + Vector3{1, 0, 0});
  };
  h.Advance(0.5);
  const float t = kStep * thruster.steps;
  // 1 N on 1 kg gives a speed equal to the elapsed time. The off-centre push must not take
  // anything away from the straight motion.
  EXPECT_NEAR(body.velocity().z, t, 0.01f);
  const float inertia = 1.0f / 6;  // unit cube of 1 kg
  // Turning speed is torque * t / inertia, so at t = 0.5 it is about -3 rad/s. The tolerance is 5%
  // of that value.
  EXPECT_NEAR(body.angularVelocity().y, -t / inertia, 0.05f * t / inertia);
  EXPECT_NEAR(body.angularVelocity().x, 0, 1e-4f);
  EXPECT_NEAR(body.angularVelocity().z, 0, 1e-4f);
}

// Raycasts against flat ground, a hovering crate and a trigger volume.
class PhysicsRaycastTest : public ::testing::Test {
 protected:
  // The crate spans y 1.5 to 2.5 with clear air below it, so a ray that ignores it goes on to the
  // ground. The trigger spans y 0 to 2, in the way of a ray that must pass through it.
  void SetUp() override {
    MeshGround(h.scene());
    crate = &BoxBody(h.scene(), "Crate", {3, 2, 0});
    BodyOf(*crate).affectedByGravity = false;
    SceneObject& zone = StaticBox(h.scene(), "Zone", {-3, 1, 0}, {2, 2, 2});
    zone.Get<BoxShape>()->SetTrigger(true);
    h.Advance(0.1);
  }
  test::Harness h;
  SceneObject* crate = nullptr;
};

TEST_F(PhysicsRaycastTest, HitsTheClosestColliderWithinTheDistance) {
  struct Row {
    const char* name;
    Vector3 from, direction;
    float maxDistance;
    bool ignoreCrate;
    const char* object;  // null: no hit
    float distance;
    Vector3 normal;
  };
  // Distances follow from the faces hit: the crate's top at 2.5 is 5 - 2.5 = 2.5 from y = 5, and
  // its left side at x = 2.5 is 12.5 from x = -10. The 4.9 row stops 0.1 short of the ground.
  const Row rows[] = {
      {"down onto the ground", {0, 5, 0}, {0, -1, 0}, 10, false, "Ground", 5, {0, 1, 0}},
      {"direction of any length", {0, 5, 0}, {0, -3, 0}, 10, false, "Ground", 5, {0, 1, 0}},
      {"ground just beyond reach", {0, 5, 0}, {0, -1, 0}, 4.9f, false, nullptr, 0, {}},
      {"crate above the ground", {3, 5, 0}, {0, -1, 0}, 10, false, "Crate", 2.5f, {0, 1, 0}},
      {"crate ignored", {3, 5, 0}, {0, -1, 0}, 10, true, "Ground", 5, {0, 1, 0}},
      {"side of the crate", {-10, 2, 0}, {1, 0, 0}, 100, false, "Crate", 12.5f, {-1, 0, 0}},
      {"through a trigger", {-3, 5, 0}, {0, -1, 0}, 10, false, "Ground", 5, {0, 1, 0}},
      {"zero direction", {0, 5, 0}, {0, 0, 0}, 10, false, nullptr, 0, {}},
      {"zero distance", {0, 5, 0}, {0, -1, 0}, 0, false, nullptr, 0, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RaycastHit hit;
    bool hitSomething = h.engine().physics().Raycast(row.from, row.direction, row.maxDistance, hit,
                                                     row.ignoreCrate ? &BodyOf(*crate) : nullptr);
    ASSERT_EQ(hitSomething, row.object != nullptr);
    // On a miss there is nothing to compare. Leaving here also keeps the zero direction row away
    // from the division by its length below.
    if (!row.object) continue;
    EXPECT_EQ(hit.gameObject->name(), row.object);
    EXPECT_NEAR(hit.distance, row.distance, 1e-3f);
    // The distance is in metres, not in multiples of the direction passed: {0, -3, 0} must still
    // report 5. The direction is brought to unit length before the hit point is worked out from
    // it.
    const Vector3 dir = row.direction * (1 / row.direction.Length());
    EXPECT_NEAR(Distance(hit.point, row.from + dir * row.distance), 0, 1e-3f);
    EXPECT_NEAR(Distance(hit.normal, row.normal), 0, 1e-3f);
    // The ground has no RigidBody, so a hit on it must report null here and not a body from
    // elsewhere.
    EXPECT_EQ(hit.rigidbody, hit.gameObject == crate ? &BodyOf(*crate) : nullptr);
  }
}

TEST_F(PhysicsRaycastTest, ABodyThatLeavesTheSceneIsGoneFromTheWorld) {
  RaycastHit hit;
  ASSERT_TRUE(h.engine().physics().Raycast({3, 5, 0}, {0, -1, 0}, 10, hit));
  ASSERT_EQ(hit.gameObject, crate);
  Ref<RigidBody> body = &BodyOf(*crate);

  // No step or frame runs between SetActive and the ray in either direction, so the body must
  // leave and rejoin the world at once.
  crate->SetActive(false);
  ASSERT_TRUE(h.engine().physics().Raycast({3, 5, 0}, {0, -1, 0}, 10, hit));
  EXPECT_EQ(hit.gameObject->name(), "Ground");
  crate->SetActive(true);
  ASSERT_TRUE(h.engine().physics().Raycast({3, 5, 0}, {0, -1, 0}, 10, hit));
  EXPECT_EQ(hit.gameObject, crate);

  Remove(*crate);
  // Unlike SetActive, Remove is followed by a frame before the checks. After it the Ref must read
  // as empty, not point at a destroyed body.
  h.Frame();
  EXPECT_FALSE(body);
  ASSERT_TRUE(h.engine().physics().Raycast({3, 5, 0}, {0, -1, 0}, 10, hit));
  EXPECT_EQ(hit.gameObject->name(), "Ground");
  EXPECT_EQ(hit.rigidbody, nullptr);
}

TEST(PhysicsTest, AMeshThatIsNotWholeTrianglesIsRefused) {
  struct Row {
    const char* name;
    std::vector<int> indices;
    bool accepted;
  };
  // There are four vertices, so valid indices are 0 to 3 and 4 is the first one out of range. The
  // loose index row has four indices, which is not a multiple of three.
  const Row rows[] = {
      {"two triangles", {0, 2, 1, 0, 3, 2}, true},
      {"a loose index", {0, 2, 1, 0}, false},
      {"index past the vertices", {0, 2, 4}, false},
      {"negative index", {0, -1, 2}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    test::Harness h;
    auto& mesh = h.scene().CreateObject("Ground").Add<MeshShape>();
    EXPECT_EQ(mesh.SetMesh({{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}}, row.indices),
              row.accepted);
    // A refused mesh keeps none of its indices, not even the whole triangles before the bad part,
    // and the ray below finds nothing to hit.
    EXPECT_EQ(mesh.indices().empty(), !row.accepted);
    RaycastHit hit;
    EXPECT_EQ(h.engine().physics().Raycast({1, 5, 1}, {0, -1, 0}, 10, hit), row.accepted);
  }
}

TEST(PhysicsTest, AStaticColliderChangedAfterItJoinedIsRebuilt) {
  struct Row {
    const char* name;
    std::function<SceneObject&(Scene&)> build;
    std::function<void(SceneObject&)> change;
    float distanceAfter;  // from 5 m above the origin; < 0: nothing hit
  };
  // The rows that keep a solid collider all raise the surface from height 0 to 1, so the ray
  // shortens from 5 to 4. For the resized box, the centre stays at -0.5 and half the new height is
  // 1.5, which puts the top at 1.
  const Row rows[] = {
      {"mesh replaced", [](Scene& s) -> SceneObject& { return MeshGround(s); },
       [](SceneObject& g) {
         g.Get<MeshShape>()->SetMesh({{-5, 1, -5}, {5, 1, -5}, {5, 1, 5}, {-5, 1, 5}},
                                     {0, 2, 1, 0, 3, 2});
       },
       4},
      {"box resized",
       [](Scene& s) -> SceneObject& {
         return StaticBox(s, "Ground", {0, -0.5f, 0}, {20, 1, 20});
       },
       [](SceneObject& g) {
         g.Get<BoxShape>()->SetSize({20, 3, 20});
       },
       4},
      {"box moved",
       [](Scene& s) -> SceneObject& {
         return StaticBox(s, "Ground", {0, -0.5f, 0}, {20, 1, 20});
       },
       [](SceneObject& g) {
         g.transform().SetPosition({0, 0.5f, 0});
       },
       4},
      {"box's parent moved",
       [](Scene& s) -> SceneObject& {
         SceneObject& level = s.CreateObject("Level");
         SceneObject& box = StaticBox(s, "Ground", {0, -0.5f, 0}, {20, 1, 20});
         box.SetParent(&level);
         return box;
       },
       [](SceneObject& g) {
         g.parent()->transform().SetLocalPosition({0, 1, 0});
       },
       4},
      {"box made a trigger",
       [](Scene& s) -> SceneObject& {
         return StaticBox(s, "Ground", {0, -0.5f, 0}, {20, 1, 20});
       },
       [](SceneObject& g) { g.Get<BoxShape>()->SetTrigger(true); }, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    test::Harness h;
    SceneObject& ground = row.build(h.scene());
    RaycastHit hit;
    // The ray hits before any step has run, so the collider is already in the world when the
    // change is made. That makes this a test of rebuilding and not of first joining.
    ASSERT_TRUE(h.engine().physics().Raycast({0, 5, 0}, {0, -1, 0}, 10, hit));
    EXPECT_NEAR(hit.distance, 5, 1e-3f);
    row.change(ground);
    h.Advance(kStep);
    ASSERT_EQ(h.engine().physics().Raycast({0, 5, 0}, {0, -1, 0}, 10, hit), row.distanceAfter >= 0);
    if (row.distanceAfter >= 0) {
      EXPECT_NEAR(hit.distance, row.distanceAfter, 1e-3f);
    }
  }
}

// Static meshes share one shape in the world; each must still answer rays as its own object and
// follow its own changes, whatever happens to the others.
TEST(PhysicsTest, StaticMeshesAnswerAsThemselvesAndFollowTheirChanges) {
  test::Harness h;
  // The place is baked into the vertices and the object stays at its parent's origin. A later
  // local position is therefore added to the height `y` given here.
  auto square = [&](const char* name, SceneObject* parent, float x0, float x1,
                    float y) -> SceneObject& {
    SceneObject& o = h.scene().CreateObject(name, parent);
    o.Add<MeshShape>().SetMesh({{x0, y, -5}, {x1, y, -5}, {x1, y, 5}, {x0, y, 5}},
                               {0, 2, 1, 0, 3, 2});
    return o;
  };
  SceneObject& level = h.scene().CreateObject("Level");
  SceneObject& road = square("Road", &level, -10, 0, 0);
  SceneObject& ramp = square("Ramp", &level, 0, 10, 1);
  SceneObject& wall = square("Wall", nullptr, 20, 30, 2);
  h.Advance(kStep);
  // Distance down from 5 m above x (< 0: nothing), and the object hit.
  auto probe = [&](float x, const char* expected, float distance) {
    // A failed ASSERT leaves only this lambda, so the remaining probes still run; the x in the
    // message tells which one failed.
    RaycastHit hit;
    const bool found = h.engine().physics().Raycast({x, 5, 0}, {0, -1, 0}, 10, hit);
    ASSERT_EQ(found, distance >= 0) << "at x " << x;
    if (!found) return;
    EXPECT_EQ(hit.gameObject->name(), expected) << "at x " << x;
    EXPECT_NEAR(hit.distance, distance, 1e-3f) << "at x " << x;
  };
  probe(-5, "Road", 5);
  probe(5, "Ramp", 4);
  probe(25, "Wall", 3);

  ramp.transform().SetLocalPosition({0, 1, 0});  // leaves the shared shape, moves on its own
  h.Advance(kStep);
  probe(-5, "Road", 5);
  probe(5, "Ramp", 3);
  // The ramp's vertices are at 1 and it is lifted by 2, so its surface is at 3 and the ray travels
  // 2.
  ramp.transform().SetLocalPosition({0, 2, 0});  // and keeps following
  h.Advance(kStep);
  probe(5, "Ramp", 2);

  // The road drops to -1, distance 6. The ramp, also under this parent, goes to 1 + 2 - 1 = 2,
  // distance 3, so its own offset and the parent's add up.
  level.transform().SetLocalPosition({0, -1, 0});  // the road's parent moves it
  h.Advance(kStep);
  probe(-5, "Road", 6);
  probe(5, "Ramp", 3);

  road.SetActive(false);
  h.Advance(kStep);
  probe(-5, nullptr, -1);
  probe(25, "Wall", 3);
  // Two changes before a single step: the road rejoins while the wall gets new triangles. The road
  // must return at its moved height of -1, and the wall must answer at 4, distance 1.
  road.SetActive(true);
  wall.Get<MeshShape>()->SetMesh({{20, 4, -5}, {30, 4, -5}, {30, 4, 5}, {20, 4, 5}},
                                 {0, 2, 1, 0, 3, 2});
  h.Advance(kStep);
  probe(-5, "Road", 6);
  probe(25, "Wall", 1);

  // A box dropped on the shared shape comes to rest on it.
  SceneObject& crate = BoxBody(h.scene(), "Crate", {25, 8, 0});
  // 150 steps are 3 s, enough to fall from 8 and settle. The wall is at height 4 by now, so the
  // unit crate's centre rests at 4.5.
  for (int i = 0; i < 150; ++i) h.Advance(kStep);
  EXPECT_NEAR(crate.transform().position().y, 4.5f, 0.05f);
}

// Records every OnTriggerContact as the other object's name, with "#Player" when so tagged.
class EnterLog : public Component {
 public:
  std::vector<std::string>* log = nullptr;
  std::function<void(SceneObject&)> then;
  void OnTriggerContact(SceneObject& other) override {
    log->push_back(other.name() + (other.HasTag("Player") ? "#Player" : ""));
    if (then) then(other);
  }
};

// A trigger volume at the origin that things cross along x.
SceneObject& Gate(Scene& scene, const std::string& name, std::vector<std::string>& log) {
  // The volume spans -1 to 1 in x and z and -1 to 3 in y, so things crossing at height 1 pass
  // through its middle.
  SceneObject& gate = StaticBox(scene, name, {0, 1, 0}, {2, 4, 2});
  gate.Get<BoxShape>()->SetTrigger(true);
  gate.Add<EnterLog>().log = &log;
  return gate;
}

// Starts at x = -5; a body flies along +x at 10 m/s, from x = -5 to 10 in 1.5 s.
SceneObject& Crossing(SceneObject& o, float z = 0) {
  // Objects without a body of their own are only placed at the start; the test has to move them.
  // Gravity is off so that a body keeps its height on the way through.
  o.transform().SetPosition({-5, 1, z});
  if (auto* body = o.Get<RigidBody>()) {
    body->affectedByGravity = false;
    body->SetVelocity({10, 0, 0});
  }
  return o;
}

TEST(PhysicsTriggerTest, ReportsTheBodiesThatEnterAndNotStaticColliders) {
  struct Row {
    const char* name;
    std::function<SceneObject&(Scene&)> build;
    bool movedByTransform;
    std::vector<std::string> expected;
  };
  const Row rows[] = {
      {"dynamic body",
       [](Scene& s) -> SceneObject& { return BoxBody(s, "Ball", {}); },
       false,
       {"Ball"}},
      {"body made of a child collider, reported by its root",
       [](Scene& s) -> SceneObject& { return Truck(s, {}); },
       false,
       {"Truck#Player"}},
      {"kinematic body",
       [](Scene& s) -> SceneObject& {
         SceneObject& o = BoxBody(s, "Lift", {});
         BodyOf(o).followsTransform = true;
         return o;
       },
       true,
       {"Lift"}},
      {"static collider moved through",
       [](Scene& s) -> SceneObject& {
         return StaticBox(s, "Wall", {}, {1, 1, 1});
       },
       true,
       {}},
  };
  // All rows share one world and one gate, so the log is cleared at the start of each row and the
  // mover is removed at its end.
  test::Harness h;
  std::vector<std::string> log;
  Gate(h.scene(), "Gate", log);
  StaticBox(h.scene(), "Post", {0, 0, 0}, {1, 1, 1});  // static scenery inside the gate
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    log.clear();
    SceneObject& mover = Crossing(row.build(h.scene()));
    for (int frame = 0; frame < 90; ++frame) {
      // Traces the path of a body at 10 m/s, taking 60 frames as a second: frame 0 is at x = -5,
      // frame 30 at 0 and frame 89 at about 9.8. A step is about 0.17 m, so the mover spends many
      // frames inside the gate.
      if (row.movedByTransform) mover.transform().SetPosition({-5 + 10 * frame / 60.0f, 1, 0});
      h.Frame();
    }
    EXPECT_EQ(log, row.expected);
    // Removed immediately, so that the next row starts without the previous mover in the world.
    internal::RemoveNow(mover);
  }
}

TEST(PhysicsTriggerTest, ATriggerMovedOntoABodyByItsParentReportsIt) {
  test::Harness h;
  MeshGround(h.scene());
  std::vector<std::string> log;
  SceneObject& holder = h.scene().CreateObject("Holder");
  holder.transform().SetLocalPosition({40, 0, 0});
  // The gate keeps its local offset under the holder: it goes to x = 40 with it, away from the
  // box, and stands over the origin once the holder moves back to zero.
  Gate(h.scene(), "Gate", log).SetParent(&holder);
  BoxBody(h.scene(), "Box", {0, 0.5f, 0});
  h.Advance(0.5);
  EXPECT_TRUE(log.empty());

  holder.transform().SetLocalPosition({0, 0, 0});  // the gate now stands over the resting box
  h.Advance(kStep);
  EXPECT_EQ(log, (std::vector<std::string>{"Box"}));
  h.Advance(0.2);
  EXPECT_EQ(log.size(), 1u);  // still inside: no second entry
}

TEST(PhysicsTriggerTest, EnterIsReportedOncePerEntry) {
  test::Harness h;
  std::vector<std::string> log;
  Gate(h.scene(), "Gate", log);
  SceneObject& ball = Crossing(BoxBody(h.scene(), "Ball", {}));
  // At 10 m/s the ball is near x = -1 after 0.4 s. Its front half is past the gate's near face, so
  // it has entered but not left.
  h.Advance(0.4);  // inside
  EXPECT_EQ(log, std::vector<std::string>{"Ball"});
  BodyOf(ball).SetVelocity({0, 0, 0});
  h.Advance(2.5);  // staying inside until it sleeps
  EXPECT_EQ(log.size(), 1u);
  // The ball may be asleep by now, so setting a velocity has to wake it. It then leaves at the far
  // side, and only coming back makes a second entry.
  BodyOf(ball).SetVelocity({10, 0, 0});
  h.Advance(1);  // out the far side
  BodyOf(ball).SetVelocity({-10, 0, 0});
  h.Advance(1);  // and back through
  EXPECT_EQ(log, (std::vector<std::string>{"Ball", "Ball"}));
}

TEST(PhysicsTriggerTest, AHandlerMayDeactivateOrDestroyWhatLaterEventsGoTo) {
  struct Row {
    const char* name;
    // Called for each event of gate A, with gate B while it exists.
    std::function<void(Scene&, SceneObject* otherGate, SceneObject& body)> handler;
  };
  // In each row an event for gate A removes something that gate B was about to hear about. B must
  // then stay silent, and nothing may be delivered to a destroyed object.
  const Row rows[] = {
      {"the other gate deactivated",
       [](Scene&, SceneObject* g, SceneObject&) { g->SetActive(false); }},
      {"the other gate destroyed",
       [](Scene&, SceneObject* g, SceneObject&) {
         // Gate A hears of two bodies, so this runs twice. The second time the Ref gives null,
         // because the first call destroyed the gate.
         if (g) internal::RemoveNow(*g);
       }},
      {"the entering body destroyed",
       [](Scene&, SceneObject*, SceneObject& b) { internal::RemoveNow(b); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    test::Harness h;
    Scene& scene = h.scene();
    std::vector<std::string> first, second;
    SceneObject& a = Gate(scene, "A", first);
    Ref<SceneObject> b = &Gate(scene, "B", second);
    a.Get<EnterLog>()->then = [&](SceneObject& other) { row.handler(scene, b.get(), other); };
    // Two bodies side by side enter both gates in the same step; gate A's events come first.
    Crossing(BoxBody(scene, "Left", {}), -0.6f);
    // Centred at z = -0.6 and 0.6, the unit boxes are 0.2 apart and both overlap the gate. They do
    // not push each other, and they arrive in the same step.
    Crossing(BoxBody(scene, "Right", {}), 0.6f);
    h.Advance(1);
    // Gate A still gets both events, in the order the bodies were made. Destroying the first body
    // must not swallow the event of the second.
    EXPECT_EQ(first, (std::vector<std::string>{"Left", "Right"}));
    EXPECT_TRUE(second.empty());
  }
}

// Hashes every body's pose, frame by frame, for a seeded stack of boxes dropped on a mesh.
std::vector<std::uint64_t> DropStack(std::uint32_t seed) {
  test::Harness h;
  Random::Seed(seed);
  MeshGround(h.scene());
  std::vector<SceneObject*> boxes;
  for (int i = 0; i < 6; ++i) {
    // The braces fix the order of the random draws, x before z, as the language evaluates a braced
    // list from left to right. The same seed therefore builds the same stack. Boxes are 1.1 apart,
    // which leaves a gap of 0.1 to fall through.
    SceneObject& box =
        BoxBody(h.scene(), "Box" + std::to_string(i),
                {Random::Between(-0.2f, 0.2f), 0.6f + 1.1f * i, Random::Between(-0.2f, 0.2f)});
    box.transform().SetRotation(Quaternion::FromEuler(0, Random::Between(0.0f, 90.0f), 0));
    boxes.push_back(&box);
  }
  std::vector<std::uint64_t> hashes;
  for (int frame = 0; frame < 240; ++frame) {
    h.Frame();
    // Started afresh each frame, so a hash describes that frame alone and the first one to differ
    // shows when two runs part.
    std::uint64_t hash = 1469598103934665603ull;
    for (SceneObject* box : boxes) {
      const Vector3 p = box->transform().position();
      const Quaternion q = box->transform().rotation();
      const float values[] = {p.x, p.y, p.z, q.x, q.y, q.z, q.w};
      unsigned char bytes[sizeof values];
      // Hashes the raw bytes of the floats, so two poses count as equal only when they match to
      // the last bit; no tolerance hides a small drift.
      std::memcpy(bytes, values, sizeof values);
      for (unsigned char b : bytes) hash = (hash ^ b) * 1099511628211ull;
    }
    hashes.push_back(hash);
  }
  // The top box starts at 0.6 + 5 * 1.1 = 6.1. Without this check, two runs in which nothing moved
  // would also match.
  EXPECT_LT(boxes.back()->transform().position().y, 6.0f);  // the stack did move
  return hashes;
}

TEST(PhysicsTest, TheSameSceneMovesBitIdenticallyOnEveryRun) {
  const auto first = DropStack(7);
  const auto second = DropStack(7);
  ASSERT_EQ(first.size(), second.size());
  // Compared one by one and stopped at the first difference, which names the frame where the runs
  // part.
  for (std::size_t frame = 0; frame < first.size(); ++frame)
    ASSERT_EQ(first[frame], second[frame]) << "frame " << frame;
  EXPECT_NE(first.front(), first.back());
}

// A sloped grid of small triangles (inner edges for the box to slide over), and a wall.
struct Scenery {
  std::vector<Vector3> slope, wall;
  std::vector<int> slopeIndices, wallIndices;
  // Builds 13 x 13 vertices 2 m apart, from -12 to 12 in x and z, falling 0.4 per row from height
  // 0 to -4.8. That makes 144 cells of two triangles each.
  Scenery() {
    constexpr int n = 12;
    for (int z = 0; z <= n; ++z)
      for (int x = 0; x <= n; ++x)
        slope.push_back({x * 2.0f - 12, -0.4f * static_cast<float>(z), z * 2.0f - 12});
    for (int z = 0; z < n; ++z)
      for (int x = 0; x < n; ++x) {
        // Rows are n + 1 = 13 vertices long. For z = 1, x = 2: a = 15, b = 16, and in the next row
        // c = 28, d = 29. Both triangles are wound to face up.
        const int a = z * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
        slopeIndices.insert(slopeIndices.end(), {a, c, b, b, c, d});
      }
    // Stands across the low end of the slope at z = 12, from below its edge at -4.8 up to 4.
    wall = {{-12, -6, 12}, {12, -6, 12}, {12, 4, 12}, {-12, 4, 12}};
    wallIndices = {0, 1, 2, 0, 2, 3};
  }
};

// A box sliding down the scenery (placed at `at`), its pose every step.
std::vector<std::uint64_t> SlideDown(const Scenery& scenery, Vector3 at) {
  test::Harness h(kStep);
  // The slope is created before the wall. A prepared batch is taken only when its meshes come in
  // the same order, so swapping these two breaks the test that uses this function.
  for (auto [name, v, i] : {std::tuple{"Slope", &scenery.slope, &scenery.slopeIndices},
                            std::tuple{"Wall", &scenery.wall, &scenery.wallIndices}}) {
    SceneObject& o = h.scene().CreateObject(name);
    o.transform().SetLocalPosition(at);
    o.Add<MeshShape>().SetMesh(*v, *i);
  }
  // At z = -9 the slope is at -0.6, so the box starts well above it near the high end, drops and
  // slides towards +z.
  SceneObject& box = BoxBody(h.scene(), "Box", at + Vector3{0.3f, 2, -9});
  std::vector<std::uint64_t> poses;
  for (int i = 0; i < 200; ++i) {
    h.Frame();
    const Vector3 p = box.transform().position();
    const Quaternion r = box.transform().rotation();
    std::uint64_t hash = 14695981039346656037ull;
    for (float f : {p.x, p.y, p.z, r.x, r.y, r.z, r.w}) {
      std::uint32_t bits;
      std::memcpy(&bits, &f, sizeof bits);
      hash = (hash ^ bits) * 1099511628211ull;
    }
    poses.push_back(hash);
  }
  // The box starts at at.z - 9, so passing at.z means it slid more than 9 m. The comparison of
  // poses then covers real contact with the inner edges.
  EXPECT_LT(box.transform().position().z, at.z) << "the box slid";
  return poses;
}

TEST(PhysicsTest, APreloadedStaticBatchIsTakenOnlyForTheSameTrianglesAndMovesTheSame) {
  const Scenery scenery;
  const Vector3 at{3, 1, -2};
  // Both reference runs come before anything is prepared, so their static shapes are made in the
  // step. Each place needs its own reference because the hashes include the world position.
  const std::vector<std::uint64_t> madeInStep = SlideDown(scenery, at);
  const std::vector<std::uint64_t> atOrigin = SlideDown(scenery, {});

  // The counter belongs to the class and not to one world, so the test compares it with its value
  // before and does not expect it to start at zero.
  const long before = PhysicsWorld::PreparedBatchesTaken();
  PhysicsWorld::PrepareStaticBatch({{&scenery.slope, &scenery.slopeIndices, at, Quaternion{}},
                                    {&scenery.wall, &scenery.wallIndices, at, Quaternion{}}});
  // This run must take the prepared batch, as the count below proves, and still give bit for bit
  // the poses of the run without one.
  EXPECT_EQ(SlideDown(scenery, at), madeInStep);
  EXPECT_EQ(PhysicsWorld::PreparedBatchesTaken(), before + 1);

  // Anything else (a hair off the place, another order) is made in the step as before.
  const Vector3 off{0, 0.001f, 0};
  for (const std::vector<PhysicsWorld::StaticMesh>& other :
       {std::vector<PhysicsWorld::StaticMesh>{
            {&scenery.slope, &scenery.slopeIndices, off, Quaternion{}},
            {&scenery.wall, &scenery.wallIndices, {}, Quaternion{}}},
        std::vector<PhysicsWorld::StaticMesh>{
            {&scenery.wall, &scenery.wallIndices, {}, Quaternion{}},
            {&scenery.slope, &scenery.slopeIndices, {}, Quaternion{}}}}) {
    // Each batch differs from the scene in one respect: the slope 1 mm too high, or the two meshes
    // swapped. The run must turn it down and move as it did with nothing prepared.
    PhysicsWorld::PrepareStaticBatch(other);
    EXPECT_EQ(SlideDown(scenery, {}), atOrigin);
  }
  // Still one more than at the start: neither of the two differing batches was taken.
  EXPECT_EQ(PhysicsWorld::PreparedBatchesTaken(), before + 1);
}

}  // namespace
}  // namespace rr
