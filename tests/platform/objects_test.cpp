// Weak references, finding objects, templates and the transform hierarchy.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <thread>

#include "platform/engine.h"
#include "platform/engine_test_kit.h"
#include "platform/objects/object.h"
#include "platform/objects/templates.h"
#include "platform/services/log.h"
#include "support/harness.h"

namespace rr {
namespace {

using test::ScopedScene;

// Two components without content, one derived from the other. They let the tests check that a
// reference or a search by the base type also takes in the derived one.
struct Cargo : Component {};
struct Fragile : Cargo {};

// Compares points by the distance between them, not axis by axis, and accepts a distance equal to
// the tolerance.
MATCHER_P2(Near, expected, tolerance, "") {
  return Distance(arg, expected) <= tolerance;
}

TEST(EngineRef, ReadsEmptyOnceItsTargetIsDestroyed) {
  test::Harness h;
  SceneObject& crate = h.scene().CreateObject("Crate");
  SceneObject& lid = h.scene().CreateObject("Lid", &crate);
  Ref<SceneObject> crateRef = &crate, lidRef = &lid;
  // The component sits on the lid, a child of the crate. Removing the crate alone must therefore
  // empty this reference and its base-type copy as well.
  Ref<Fragile> fragile = &lid.Add<Fragile>();
  Ref<Cargo> asBase = fragile;
  Ref<Component> unset;

  // Remove marks the crate and returns; the object lives until the frame ends. References still
  // read as set until then, so code later in the same frame can go on using them.
  Remove(crate);
  ASSERT_TRUE(crateRef && fragile && asBase) << "destruction waits for the end of the frame";
  EXPECT_EQ(asBase.get(), fragile.get());
  // Running the frame carries out the removal. From here the references must read as empty instead
  // of pointing at freed objects.
  h.Frame();
  EXPECT_FALSE(crateRef);
  EXPECT_FALSE(lidRef);
  EXPECT_FALSE(fragile);
  EXPECT_FALSE(asBase);
  EXPECT_EQ(fragile.get(), nullptr);
  EXPECT_FALSE(unset);
}

TEST(EngineRef, ReadsEmptyOnceItsSceneIsReplaced) {
  test::Harness h;
  // Declared before the two scenes because the builder below keeps a reference to it and fills it
  // in when the scene is built.
  Ref<Cargo> cargo;
  ScopedScene yard(40, [&cargo](Scene& s) { cargo = &s.CreateObject("Crate").Add<Cargo>(); });
  ScopedScene empty(41, [](Scene&) {});
  h.engine().StartScene(40);
  ASSERT_TRUE(cargo);
  Scenes::Switch(41);
  h.Frame();
  h.Frame();
  // Makes sure that the switch has really happened. Without this check, the one below would say
  // nothing about scenes being replaced.
  ASSERT_EQ(h.scene().buildIndex(), 41);
  EXPECT_FALSE(cargo);
}

// A running scene with shown and hidden cargo, and one persistent crate.
class EngineFind : public ::testing::Test {
 protected:
  // The order of creation is part of the test. The hidden truck and the hidden panel come before
  // their shown twins, so a search that ignored the active state would return the wrong one first.
  void SetUp() override {
    Scene& s = h.scene();
    hiddenTruck = &s.CreateObject("Truck");
    hiddenTruck->SetTag("Player");
    hiddenTruck->Add<Cargo>();
    // Leaves two roots named Canvas, both active, and hides the first one's panel. A path search
    // must go on to the second Canvas instead of giving up after the first.
    SceneObject& oldPanel = s.CreateObject("Panel", &s.CreateObject("Canvas"));
    oldPanel.SetActive(false);
    truck = &s.CreateObject("Truck");
    truck->SetTag("Player");
    truck->Add<Cargo>();
    // A Fragile is also a Cargo, so this truck counts twice in a search for Cargo.
    truck->Add<Fragile>();
    panel = &s.CreateObject("Panel", &s.CreateObject("Canvas"));
    hiddenTruck->SetActive(false);
    kept = &h.engine().persistentScene().CreateObject("Kept");
    kept->Add<Fragile>();
    kept->SetTag("Service");
  }
  test::Harness h;
  // Plain pointers into the harness's scenes, filled in by SetUp. The scenes own the objects, so
  // these are valid for as long as h is.
  SceneObject *hiddenTruck, *truck, *panel, *kept;
};

TEST_F(EngineFind, SeesShownObjectsOfTheRunningSceneAndThePersistentOnes) {
  ASSERT_NE(FindFirst<Cargo>(), nullptr);
  EXPECT_EQ(&FindFirst<Cargo>()->sceneObject(), truck);
  EXPECT_EQ(&FindFirst<Fragile>()->sceneObject(), truck);

  std::vector<SceneObject*> owners;
  for (Cargo* c : FindAll<Cargo>()) owners.push_back(&c->sceneObject());
  // The shown truck appears twice, for its Cargo and its Fragile, and the kept crate once for its
  // Fragile. The hidden truck is absent, and the running scene comes before the persistent one.
  EXPECT_EQ(owners, (std::vector<SceneObject*>{truck, truck, kept}));

  EXPECT_EQ(FindTagged("Player"), truck);
  EXPECT_EQ(FindTagged("Service"), kept);
  EXPECT_EQ(FindTagged("Nobody"), nullptr);

  EXPECT_EQ(FindObject("Canvas/Panel"), panel) << "the shown one of two objects at one path";
  EXPECT_EQ(FindObject("Kept"), kept);
  EXPECT_EQ(FindObject("Canvas/Missing"), nullptr);

  // With the truck hidden no shown cargo is left in the running scene, so the search falls through
  // to the persistent crate.
  truck->SetActive(false);
  EXPECT_EQ(&FindFirst<Cargo>()->sceneObject(), kept);
  EXPECT_EQ(FindTagged("Player"), nullptr);
  // Hides the canvas and not the panel itself: an object under a hidden parent must not be found
  // either.
  panel->parent()->SetActive(false);
  EXPECT_EQ(FindObject("Canvas/Panel"), nullptr);
}

TEST(EngineSpawn, BuildsAShownNamedCopyAndWakesItOnceWhole) {
  // Notes what is already in place when OnCreate runs, so the test can check the order of the
  // steps inside Spawn afterwards.
  struct Winch : Component {
    void OnCreate() override {
      hookSeen = sceneObject().Find("Hook") != nullptr;
      positionSeen = transform().position();
    }
    bool hookSeen = false;
    Vector3 positionSeen;
  };
  test::Harness h;
  // The winch is added before the hook on purpose. If OnCreate ran as soon as the component was
  // added, it would find no hook and hookSeen would stay false.
  Templates::Register("Test/Props/TowTruck", [](SceneObject& root) {
    root.Add<Winch>();
    root.scene().CreateObject("Hook", &root).Add<Cargo>();
  });
  const Vector3 at{4, 0, -2};
  SceneObject* copy = Spawn("Test/Props/TowTruck", at, Quaternion::FromEuler(0, 90, 0));
  ASSERT_NE(copy, nullptr);
  // The copy takes the last part of the template's path as its name.
  EXPECT_EQ(copy->name(), "TowTruck");
  EXPECT_TRUE(copy->IsActive());
  EXPECT_EQ(h.Find("TowTruck"), copy);
  auto* winch = copy->Get<Winch>();
  EXPECT_TRUE(winch->hookSeen) << "OnCreate came before the template had built the hook";
  // Compared exactly: the position must be set before OnCreate runs, so that a component can read
  // its place there.
  EXPECT_EQ(winch->positionSeen, at);
  EXPECT_NEAR(copy->transform().rotation().Heading(), 90, 1e-3);

  // Started after the successful spawn, so the list holds what the failed one logs: a single line
  // that names the path.
  LogCapture log;
  EXPECT_EQ(Spawn("Test/Props/NoSuchThing", {}, {}), nullptr);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"No template at Test/Props/NoSuchThing"}));
}

TEST(EngineTransform, ComposesPositionAndRotationUpTheHierarchy) {
  test::Harness h;
  SceneObject& truck = h.scene().CreateObject("Truck");
  SceneObject& trailer = h.scene().CreateObject("Trailer", &truck);
  truck.transform().SetLocalPosition({10, 0, 0});
  truck.transform().SetLocalRotation(Quaternion::FromAxisAngle(90, Vector3::Up()));
  trailer.transform().SetLocalPosition({0, 1, -5});  // behind the truck

  // A turn of 90 degrees about the up axis takes +z to +x. The local offset (0, 1, -5) becomes
  // (-5, 1, 0), and adding the truck's (10, 0, 0) gives (5, 1, 0).
  EXPECT_THAT(trailer.transform().position(), Near(Vector3{5, 1, 0}, 1e-4f));
  EXPECT_THAT(trailer.transform().forward(), Near(Vector3{1, 0, 0}, 1e-4f));

  // Setting a world position must be turned back into the parent's frame. The trailer is (0, 0, 3)
  // from the truck in the world, and the truck's own x axis points along world -z, so the local
  // position is (-3, 0, 0).
  trailer.transform().SetPosition({10, 0, 3});  // 3 m to the truck's left
  EXPECT_THAT(trailer.transform().localPosition(), Near(Vector3{-3, 0, 0}, 1e-4f));
  EXPECT_THAT(trailer.transform().position(), Near(Vector3{10, 0, 3}, 1e-4f));
  // To face the world's forward under a truck turned by 90, the trailer needs a local turn of -90,
  // which Heading reports as 270.
  trailer.transform().SetRotation(Quaternion::Identity());
  EXPECT_NEAR(trailer.transform().localRotation().Heading(), 270, 1e-3);
}

// The world pose composed from scratch, as the cache must give it.
struct Composed {
  Vector3 position;
  Quaternion rotation;
  Vector3 scale{1, 1, 1};
};
// Climbs to the root by recursion and reads local values alone, so no cached world pose can slip
// into the expected result.
Composed ComposeFromScratch(const SceneObject& o) {
  const Transform& t = o.transform();
  if (!o.parent()) return {t.localPosition(), t.localRotation(), t.localScale()};
  const Composed p = ComposeFromScratch(*o.parent());
  // The parent's scale is applied first, axis by axis, before the turn and the move. Under a scale
  // of (2, 1, 3) the local place (1, 0, 2) becomes (2, 0, 6).
  const Vector3 offset{t.localPosition().x * p.scale.x, t.localPosition().y * p.scale.y,
                       t.localPosition().z * p.scale.z};
  // The test compares these results for exact equality, so the order of the operations matters:
  // another grouping of the same sums can round differently.
  return {
      p.position + p.rotation * offset,
      p.rotation * t.localRotation(),
      {p.scale.x * t.localScale().x, p.scale.y * t.localScale().y, p.scale.z * t.localScale().z}};
}

TEST(EngineTransform, ACachedWorldPoseFollowsEveryChangeAboveIt) {
  struct Row {
    const char* change;
    std::function<void(SceneObject& level, SceneObject& truck, SceneObject& wheel,
                       SceneObject& other)>
        apply;
  };
  const Row rows[] = {
      {"level moved",
       [](auto& level, auto&, auto&, auto&) {
         level.transform().SetLocalPosition({0, 5, 9});
       }},
      {"level turned",
       [](auto& level, auto&, auto&, auto&) {
         level.transform().SetLocalRotation(Quaternion::FromAxisAngle(30, Vector3::Up()));
       }},
      {"level scaled",
       [](auto& level, auto&, auto&, auto&) {
         level.transform().SetLocalScale({2, 1, 3});
       }},
      {"truck placed in world space",
       [](auto&, auto& truck, auto&, auto&) {
         truck.transform().SetPosition({-4, 0, 7});
       }},
      {"truck turned in world space",
       [](auto&, auto& truck, auto&, auto&) {
         truck.transform().SetRotation(Quaternion::FromEuler(10, 45, 0));
       }},
      {"wheel moved",
       [](auto&, auto&, auto& wheel, auto&) {
         wheel.transform().SetLocalPosition({1, 0, 2});
       }},
      {"wheel turned on its own",
       [](auto&, auto&, auto& wheel, auto&) {
         wheel.transform().SetLocalRotation(Quaternion::FromAxisAngle(35, {1, 0, 0}));
       }},
      {"truck moved to another parent",
       [](auto&, auto& truck, auto&, auto& other) { truck.SetParent(&other); }},
      {"truck made a root", [](auto&, auto& truck, auto&, auto&) { truck.SetParent(nullptr); }},
      {"truck turned, wheel read, truck turned again",
       [](auto&, auto& truck, auto& wheel, auto&) {
         // The read in between brings the wheel's cached pose up to date. The second turn must
         // then mark it stale again; a mark left over from the first would hide a missing one.
         truck.transform().SetLocalRotation(Quaternion::FromAxisAngle(10, Vector3::Up()));
         (void)wheel.transform().rotation();
         truck.transform().SetLocalRotation(Quaternion::FromAxisAngle(55, Vector3::Up()));
       }},
      {"wheel turned and read for its place, then the truck moved",
       [](auto&, auto& truck, auto& wheel, auto&) {
         // Asking for the place alone may leave the wheel's own turn still to be worked out.
         // Moving the truck afterwards must not lose that turn.
         wheel.transform().SetLocalRotation(Quaternion::FromAxisAngle(35, {1, 0, 0}));
         (void)wheel.transform().position();
         truck.transform().SetLocalPosition({-2, 1, 0});
       }},
      {"zero turned to minus zero",
       [](auto& level, auto&, auto&, auto&) {
         // Zero and minus zero are equal under == but differ in their bits. The checks below
         // expect this write to count as a change, so a setter that skips equal values has to
         // compare bits.
         level.transform().SetLocalPosition({-0.0f, 0, 0});
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.change);
    test::Harness h;
    // The parent for the row that moves the truck. It has a place and a turn of its own, so taking
    // the level's pose for this one would show.
    SceneObject& other = h.scene().CreateObject("Other");
    other.transform().SetLocalPosition({100, 0, 0});
    other.transform().SetLocalRotation(Quaternion::FromAxisAngle(90, Vector3::Up()));
    SceneObject& level = h.scene().CreateObject("Level");
    SceneObject& truck = h.scene().CreateObject("Truck", &level);
    SceneObject& wheel = h.scene().CreateObject("Wheel", &truck);
    truck.transform().SetLocalPosition({3, 0, 0});
    truck.transform().SetLocalRotation(Quaternion::FromAxisAngle(-20, Vector3::Up()));
    wheel.transform().SetLocalPosition({1, -0.5f, 1.5f});
    wheel.transform().SetLocalScale({0.5f, 0.5f, 0.5f});
    // Read once so that what follows reads from the cache.
    const Composed before = ComposeFromScratch(wheel);
    // This first read also fills the cache, so the checks after the change would expose a value
    // that was not refreshed.
    EXPECT_EQ(wheel.transform().position(), before.position);
    const std::uint64_t generation = wheel.transform().poseGeneration();
    // Writing the values already there changes nothing.
    truck.transform().SetLocalPosition(truck.transform().localPosition());
    truck.transform().SetLocalRotation(truck.transform().localRotation());
    wheel.transform().SetLocalScale(wheel.transform().localScale());
    EXPECT_EQ(wheel.transform().poseGeneration(), generation);
    // Switched on after the harmless writes and before the count is taken, so the count covers the
    // row's own change.
    wheel.transform().SetDirtyTracking(Transform::DirtyTracking::kPose);
    const std::uint64_t moves = Transform::DirtyPoseMoves();

    row.apply(level, truck, wheel, other);
    // Checked before the poses are read again: the count must rise with the change itself and not
    // wait for someone to ask. It is shared by all transforms, so the test compares it with the
    // earlier value.
    EXPECT_NE(Transform::DirtyPoseMoves(), moves) << "a dirty-tracked pose that moved is counted";
    const Composed after = ComposeFromScratch(wheel);
    // The place first: a pose whose own turn alone changed answers it without its turn.
    EXPECT_EQ(wheel.transform().position(), after.position);  // bit for bit
    EXPECT_NE(wheel.transform().poseGeneration(), generation);
    const Quaternion r = wheel.transform().rotation();
    EXPECT_TRUE(r.x == after.rotation.x && r.y == after.rotation.y && r.z == after.rotation.z &&
                r.w == after.rotation.w);
    EXPECT_EQ(wheel.transform().WorldScale(), after.scale);
  }
}

// Generations come from blocks per thread; a change here after another thread gave out generations
// still gets a larger one than all of those.
TEST(EngineTransform, AStampIsLargerThanAnyGivenOutBeforeOnAnyThread) {
  Scene scene(90, "Generations");
  SceneObject& mine = scene.CreateObject("Mine");
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // Makes this thread take generations of its own first. If it simply went on with numbers set
    // aside now, the change after the join could get one smaller than those the other thread gave
    // out.
    mine.transform().SetLocalPosition({static_cast<float>(round), 0, 0});
    std::uint64_t theirs = 0;
    // The thread builds its own scene, so the two share no objects. It is joined at once, which
    // makes the write to theirs visible here without a lock.
    std::thread([&theirs] {
      Scene other(91, "Other");
      SceneObject& object = other.CreateObject("Theirs");
      object.transform().SetLocalPosition({1, 2, 3});
      theirs = std::max(object.transform().localGeneration(), object.transform().poseGeneration());
    }).join();
    // The angle is 10, 11 and then 12 degrees, so each round writes a new value. Repeating the old
    // one would change nothing and give no new generation.
    mine.transform().SetLocalRotation(Quaternion::FromAxisAngle(10.0f + round, Vector3::Up()));
    EXPECT_GT(mine.transform().localGeneration(), theirs);
    EXPECT_GT(mine.transform().poseGeneration(), theirs);
  }
}

TEST(EngineTransform, DirtyPoseMovesCountWhatEachTrackingAsksFor) {
  struct Row {
    const char* change;
    Transform::DirtyTracking watch;  // of the coin
    std::function<void(SceneObject& group, SceneObject& coin, SceneObject& shine)> apply;
    bool counted;
  };
  using W = Transform::DirtyTracking;
  const Quaternion turn = Quaternion::FromAxisAngle(15, Vector3::Up());
  // The rows hold the rule: with kPosition a change counts if it can move the object's place, with
  // kPose its own turn counts too, and a change below the object does not count.
  const Row rows[] = {
      {"its own turn, its place dirty-tracked", W::kPosition,
       [&](auto&, auto& coin, auto&) { coin.transform().SetLocalRotation(turn); }, false},
      {"its own turn, its pose dirty-tracked", W::kPose,
       [&](auto&, auto& coin, auto&) { coin.transform().SetLocalRotation(turn); }, true},
      {"its own move", W::kPosition,
       [](auto&, auto& coin, auto&) {
         coin.transform().SetLocalPosition({0, 2, 0});
       },
       true},
      {"the group turned, which moves it", W::kPosition,
       [&](auto& group, auto&, auto&) { group.transform().SetLocalRotation(turn); }, true},
      {"the group scaled", W::kPosition,
       [](auto& group, auto&, auto&) {
         group.transform().SetLocalScale({2, 2, 2});
       },
       true},
      {"its own turn twice and then a move, its place dirty-tracked", W::kPosition,
       [&](auto&, auto& coin, auto&) {
         // The two turns alone are not counted while the place is tracked, yet they leave the pose
         // out of date. The move that follows must still be counted and not be taken for a change
         // already noted.
         coin.transform().SetLocalRotation(turn);
         coin.transform().SetLocalRotation(turn * turn);
         coin.transform().SetLocalPosition({0, 3, 0});
       },
       true},
      {"moved to another parent", W::kPosition,
       [](auto& group, auto& coin, auto&) { coin.SetParent(group.parent()); }, true},
      {"something below it moved", W::kPose,
       [](auto&, auto&, auto& shine) {
         shine.transform().SetLocalPosition({0, 1, 0});
       },
       false},
      {"nothing dirty-tracked moved", W::kNone,
       [](auto& group, auto&, auto&) {
         // This does move the coin, but nothing asked for tracking, so the count stays.
         group.transform().SetLocalPosition({5, 0, 0});
       },
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.change);
    test::Harness h;
    SceneObject& track = h.scene().CreateObject("Track");
    SceneObject& group = h.scene().CreateObject("Coins", &track);
    SceneObject& coin = h.scene().CreateObject("Coin", &group);
    SceneObject& shine = h.scene().CreateObject("Shine", &coin);
    // The coin stands off the group's origin and off its turning axis, so turning or scaling the
    // group really moves it. Scaling by 2, for example, takes it from (11, 1, 0) to (12, 2, 0).
    group.transform().SetLocalPosition({10, 0, 0});
    coin.transform().SetLocalPosition({1, 1, 0});
    coin.transform().SetDirtyTracking(row.watch);
    (void)coin.transform().rotation();  // read: current
    (void)shine.transform().rotation();
    // Taken after the poses were read, so they are up to date and the setup above is not part of
    // the result.
    const std::uint64_t moves = Transform::DirtyPoseMoves();
    row.apply(group, coin, shine);
    // Asks whether the count changed and not by how much, since one row makes several changes.
    EXPECT_EQ(Transform::DirtyPoseMoves() != moves, row.counted);
  }
}

}  // namespace
}  // namespace rr
