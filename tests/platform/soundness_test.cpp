// Engine soundness: destruction during a frame and during destruction hooks, a load
// queue that cannot jam, the pose of an instantiated copy, composed scale, NaN refused by the
// clamps, and engine state that starts fresh with every engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/adsdk/ad_network.h"
#include "platform/daily_reward/daily_reward_calendar.h"
#include "platform/engine.h"
#include "platform/engine_test_kit.h"
#include "platform/internal/engine_only.h"
#include "platform/objects/templates.h"
#include "platform/review/store_review.h"
#include "platform/services/input.h"
#include "platform/services/log.h"
#include "platform/services/platform.h"
#include "platform/services/random.h"
#include "platform/services/time.h"
#include "platform/ui/widgets.h"
#include "platform/vehicle/vehicle_controller.h"
#include "support/harness.h"

namespace rr {
namespace {

using test::Calls;
using test::Recorder;
using test::ScopedScene;
using test::Script;

// NaN compares false with every number, so a clamp made of plain less-than tests can let it
// through.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// a component whose OnFrame removes another object at once (an engine-only call, as the
// engine's own end-of-frame removal makes it) must not leave the frame's walks with freed
// components.
TEST(DestroyDuringAFrame, ImmediateRemovalInUpdateIsSafeAndTheRemovedAreSkipped) {
  Calls calls;  // outlives the harness, whose end destroys what is left
  test::Harness h;
  // Created first so that its OnFrame runs ahead of the victims', while the walk still has all of
  // them to come.
  SceneObject& killer = h.scene().CreateObject("Killer");
  std::vector<SceneObject*> victims;
  for (int i = 0; i < 4; ++i) {
    SceneObject& v = h.scene().CreateObject("Victim" + std::to_string(i));
    v.Add<Recorder>(calls, "V" + std::to_string(i));
    v.Add<Script>();  // more components behind the recorder on the same object
    victims.push_back(&v);
  }
  auto& script = killer.Add<Script>();
  // Keeps the removal for the second frame, when every component has been woken and has run once.
  bool armed = false;
  script.onFrame = [&](Script&) {
    if (!armed) return;
    // Cleared before the removal, so the raw victim pointers are used just once; after it they
    // dangle.
    armed = false;
    calls.push_back("Killer.RemoveNow");
    for (SceneObject* v : victims) internal::RemoveNow(*v);
  };
  h.Frame();
  calls.clear();
  armed = true;
  h.Frame();
  // The marker divides the frame: what was called before the removal is not judged, and what
  // follows may only be the victims' own ending hooks. A later OnFrame or OnAfterFrame would mean
  // that a freed component was visited.
  auto from = std::find(calls.begin(), calls.end(), "Killer.RemoveNow");
  ASSERT_NE(from, calls.end());
  for (const auto& call : Calls(from + 1, calls.end()))
    EXPECT_TRUE(call.ends_with(".OnDeactivate") || call.ends_with(".OnRemove"))
        << call << ": a destroyed component was visited after its removal";
  EXPECT_TRUE(h.scene().Objects().size() == 1u);
  // One more frame walks the lists after the victims have gone from them.
  h.Frame();
}

TEST(DestroyDuringAFrame, DestroyWaitsForTheFrameEndAndTheDeadAreSkippedMeanwhile) {
  Calls calls;  // outlives the harness, whose end destroys what is left
  test::Harness h;
  SceneObject& a = h.scene().CreateObject("A");
  auto& script = a.Add<Script>();
  SceneObject& b = h.scene().CreateObject("B");
  b.Add<Recorder>(calls, "B");
  Ref<SceneObject> bRef = &b;
  h.Frame();
  calls.clear();
  // The Ref is tested first because the script runs every frame, and after this one there is no B
  // to remove.
  script.onFrame = [&](Script&) {
    if (bRef) Remove(*bRef);
  };
  h.Frame();
  EXPECT_FALSE(bRef) << "gone at the end of the frame";
  // Remove only asks for the removal. A runs before B, yet B still gets its OnFrame and
  // OnAfterFrame in this frame, and its two ending hooks come after those.
  EXPECT_EQ(test::Except(calls, {"OnPhysicsStep"}),
            (Calls{"B.OnFrame", "B.OnAfterFrame", "B.OnDeactivate", "B.OnRemove"}));
}

TEST(DestroyDuringAFrame, AnObjectHiddenDuringAWalkIsSkippedByIt) {
  Calls calls;  // outlives the harness, whose end destroys what is left
  test::Harness h;
  SceneObject& a = h.scene().CreateObject("A");
  auto& script = a.Add<Script>();
  SceneObject& b = h.scene().CreateObject("B");
  b.Add<Recorder>(calls, "B");
  h.Frame();
  calls.clear();
  // A comes before B in the walk, so B is hidden before its turn.
  script.onFrame = [&](Script&) { b.SetActive(false); };
  h.Frame();
  // Unlike a removal that waits for the frame's end, hiding works at once: B gets OnDeactivate,
  // and neither OnFrame nor OnAfterFrame after it.
  EXPECT_EQ(test::Except(calls, {"OnPhysicsStep"}), (Calls{"B.OnDeactivate"}));
}

// destruction hooks that add components or objects.
class Grower : public Component {
 public:
  // Keeps the list's address only, so the list must outlive the component.
  explicit Grower(Calls& calls) : calls(&calls) {}
  void OnDeactivate() override { sceneObject().Add<Recorder>(*calls, "AddedInOnDisable"); }
  // Grows the dying object in two ways, by components and by a child, and also makes a new root
  // that is no part of it. The first two must go with the object; the root must stay.
  void OnRemove() override {
    // Enough to move the object's component storage.
    for (int i = 0; i < 16; ++i) sceneObject().Add<Recorder>(*calls, "Added" + std::to_string(i));
    sceneObject().scene().CreateObject("Orphan", &sceneObject()).Add<Recorder>(*calls, "Child");
    sceneObject().scene().CreateObject("Elsewhere").Add<Recorder>(*calls, "Elsewhere");
  }
  Calls* calls;
};

TEST(DestroyDuringHooks, ComponentsAddedByDestructionHooksGoWithTheObjectNeverWoken) {
  Calls calls;  // outlives the harness: what lives on is destroyed with the engine
  test::Harness h;
  SceneObject& o = h.scene().CreateObject("Grower");
  o.Add<Grower>(calls);
  // Added behind the Grower, so its OnRemove is still to come when the sixteen additions move the
  // storage. The walk must find it all the same.
  o.Add<Recorder>(calls, "Beside");
  h.Frame();
  calls.clear();
  Ref<SceneObject> ref = &o;
  Remove(o);
  h.Frame();
  EXPECT_FALSE(ref);
  // All OnDeactivate calls precede the first OnRemove. Elsewhere wakes inside the Grower's
  // OnRemove, which is why it stands between Beside's two entries. The added components and the
  // child's recorder have no entry at all: never woken, they get no ending hooks either.
  EXPECT_EQ(test::Except(calls, {"OnPhysicsStep", "OnFrame", "OnAfterFrame"}),
            (Calls{"Beside.OnDeactivate", "Elsewhere.OnCreate", "Elsewhere.OnActivate",
                   "Beside.OnRemove"}))
      << "added to a dying object: never woken; a new root elsewhere lives on";
  EXPECT_EQ(h.Find("Grower"), nullptr);
  EXPECT_EQ(h.Find("Orphan"), nullptr) << "a child made by OnRemove goes with its parent";
  EXPECT_NE(h.Find("Elsewhere"), nullptr);
}

class SelfDestroyer : public Component {
 public:
  // Counts first and then asks for the same removal again, so a hook that ran twice would show in
  // the count. The parent test ends the chain at a root object.
  void OnRemove() override {
    ++destroyed;
    internal::RemoveNow(sceneObject());  // again, from its own hook
    if (sceneObject().parent()) internal::RemoveNow(*sceneObject().parent());
  }
  // Static because the components are gone when the test reads it. It outlasts a test, so the test
  // sets it to 0 first.
  static inline int destroyed = 0;
};

TEST(DestroyDuringHooks, AHookThatDestroysItsObjectOrItsParentAgainIsHarmless) {
  test::Harness h;
  SelfDestroyer::destroyed = 0;
  SceneObject& parent = h.scene().CreateObject("Parent");
  SceneObject& child = h.scene().CreateObject("Child", &parent);
  child.Add<SelfDestroyer>();
  parent.Add<SelfDestroyer>();
  h.Frame();
  // The child's hook counts 1, asks for the child again without effect and then removes the
  // parent. The parent's hook counts 2 and has no parent to go on to, so the scene ends up empty.
  Remove(child);
  h.Frame();
  EXPECT_EQ(SelfDestroyer::destroyed, 2) << "each OnRemove once";
  EXPECT_TRUE(h.scene().Objects().empty());
}

class SiblingRemover : public Component {
 public:
  // The Ref is false once the sibling is destroyed, which keeps the second of a pair from reaching
  // back to the first after it has gone.
  void OnRemove() override {
    if (sibling) internal::RemoveNow(*sibling);
  }
  Ref<SceneObject> sibling;
};

TEST(DestroyDuringHooks, AHookThatRemovesASiblingAtOnceIsHarmless) {
  test::Harness h;
  SceneObject& parent = h.scene().CreateObject("Parent");
  SceneObject& first = h.scene().CreateObject("First", &parent);
  SceneObject& second = h.scene().CreateObject("Second", &parent);
  // The two point at each other, so whichever goes first removes the other while the parent's own
  // removal is still under way.
  first.Add<SiblingRemover>().sibling = &second;
  second.Add<SiblingRemover>().sibling = &first;
  h.Frame();
  internal::RemoveNow(parent);
  // Checked without a frame in between: the immediate removal has taken the whole tree by the time
  // it returns.
  EXPECT_TRUE(h.scene().Objects().empty());
  h.Frame();
}

// a held-back load whose routine has stopped.
Routine HeldBackLoad(int index) {
  // The handle lives in the routine's own frame, and the endless loop below keeps it there until
  // the routine is stopped.
  auto op = Scenes::Load(index);
  op->activateWhenReady = false;
  for (;;) co_await NextFrame{};
}

TEST(LoadQueue, AHeldBackLoadThatNobodyFinishesDoesNotJamLaterLoads) {
  test::Harness h;
  ScopedScene first(44, [](Scene& s) { s.CreateObject("Loader").Add<Script>(); });
  ScopedScene second(45, [](Scene&) {});
  ScopedScene third(46, [](Scene&) {});
  h.engine().StartScene(44);
  SceneObject& loader = h.Get("Loader");
  loader.Get<Script>()->StartRoutine(HeldBackLoad(45));
  h.Advance(0.5);
  EXPECT_EQ(h.scene().buildIndex(), 44) << "held back while its routine holds it";
  loader.SetActive(false);  // stops the routine for good: only the engine holds the load now
  h.Frame();
  // The load of 45 was asked for first and is still not allowed to activate. It has to be given up
  // for this one to get its turn.
  Scenes::Switch(46);
  h.Frame();
  h.Frame();
  EXPECT_EQ(h.scene().buildIndex(), 46);
}

TEST(LoadQueue, AHeldBackLoadStillHeldWaitsAndKeepsItsPlace) {
  test::Harness h;
  ScopedScene first(44, [](Scene&) {});
  ScopedScene second(45, [](Scene&) {});
  h.engine().StartScene(44);
  // Here the test itself holds the handle, so the load is not abandoned: it waits at 0.9 and can
  // still be let through half a second later.
  auto op = Scenes::Load(45);
  op->activateWhenReady = false;
  h.Advance(0.5);
  EXPECT_EQ(h.scene().buildIndex(), 44);
  EXPECT_FLOAT_EQ(op->progress(), 0.9f);
  op->activateWhenReady = true;
  h.Frame();
  EXPECT_EQ(h.scene().buildIndex(), 45);
  EXPECT_TRUE(op->done());
}

// the copy wakes at its pose.
class PoseProbe : public Component {
 public:
  void OnCreate() override { awake = transform().position(); }
  void OnActivate() override { enabled = transform().position(); }
  // Starts at a position the test never uses, so a hook that did not run shows up as a mismatch.
  Vector3 awake{-1, -1, -1}, enabled{-1, -1, -1};
};

TEST(SpawnPose, OnCreateAndOnActivateSeeThePoseAndSoDoesTheBuilder) {
  test::Harness h;
  Vector3 seenByBuilder{-1, -1, -1};
  Templates::Register("Test/Probe", [&](SceneObject& root) {
    // The builder reads the root's position before adding anything, which shows that the pose is
    // set before the builder is called.
    seenByBuilder = root.transform().position();
    root.scene().CreateObject("Wheel", &root).Add<PoseProbe>();
    root.Add<PoseProbe>();
  });
  const Vector3 at{7, 1, -3};
  SceneObject* copy = Spawn("Test/Probe", at, Quaternion::FromAxisAngle(90, Vector3::Up()));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(seenByBuilder, at);
  EXPECT_EQ(copy->Get<PoseProbe>()->awake, at);
  EXPECT_EQ(copy->Get<PoseProbe>()->enabled, at);
  // The wheel has no offset of its own, so the turn does not shift it and its world position
  // equals the root's.
  EXPECT_EQ(copy->Find("Wheel")->Get<PoseProbe>()->awake, at);
}

// scale composed through the hierarchy.
TEST(TransformScale, ComposesThroughTheHierarchy) {
  test::Harness h;
  SceneObject& trailer = h.scene().CreateObject("Trailer");
  trailer.transform().SetLocalScale({2, 3, 4});
  trailer.transform().SetLocalPosition({10, 0, 0});
  trailer.transform().SetLocalRotation(Quaternion::FromAxisAngle(90, Vector3::Up()));
  SceneObject& crate = h.scene().CreateObject("Crate", &trailer);
  crate.transform().SetLocalScale({0.5f, 2, 1});
  crate.transform().SetLocalPosition({0, 1, 1});
  // Scales multiply axis by axis, 2 x 0.5, 3 x 2 and 4 x 1, and the trailer's turn does not mix
  // the axes.
  EXPECT_EQ(crate.transform().WorldScale(), (Vector3{1, 6, 4}));
  // Offset scaled by the parent's scale (0, 3, 4), turned 90° to the right (4, 3, 0), moved.
  EXPECT_LT(Distance(crate.transform().position(), {14, 3, 0}), 1e-4f);
  // The way back: (10, 6, 0) less the trailer's position is (0, 6, 0), which a turn about the up
  // axis leaves alone. Divided by the scale 3 it gives the local height 2.
  crate.transform().SetPosition({10, 6, 0});
  EXPECT_LT(Distance(crate.transform().localPosition(), {0, 2, 0}), 1e-4f);
  EXPECT_LT(Distance(crate.transform().position(), {10, 6, 0}), 1e-4f);
}

TEST(NaNRefused, ImageFillSliderValueAndTimeScaleKeepTheirValue) {
  test::Harness h;
  SceneObject& o = h.scene().CreateObject("Widgets");
  auto& image = o.Add<Image>();
  image.SetFillAmount(0.25f);
  image.SetFillAmount(kNaN);
  EXPECT_EQ(image.fillAmount(), 0.25f);

  auto& slider = o.Add<Slider>();
  int changes = 0;
  slider.OnValueChanged([&](float) { ++changes; });
  slider.SetValue(0.5f);
  slider.SetValue(kNaN);
  slider.SetValueQuietly(kNaN);
  EXPECT_EQ(slider.value(), 0.5f);
  // Only the change to 0.5 was reported. The refused NaN raises no event, and the quiet setter
  // would raise none in any case.
  EXPECT_EQ(changes, 1);

  Time::SetScale(0.5f);
  Time::SetScale(kNaN);
  EXPECT_EQ(Time::Scale(), 0.5f);
  h.Frame();
  // Game time is a running sum, so a single NaN step would make it NaN for good.
  EXPECT_FALSE(std::isnan(Time::GameSeconds()));
}

// Engine state: building an engine starts every facade fresh.
TEST(EngineState, BuildingAnEngineResetsEverythingBehindTheFacades) {
  // Lives outside the block, so that the first draw of one engine can be compared with the first
  // draw of the next.
  int first = 0;
  {
    test::Harness h;
    // Drawn before anything else uses the generator. With a range this wide, two different seeds
    // would hardly ever give the same number.
    first = Random::Between(0, 1 << 30);
    Time::SetScale(0.25f);
    h.Frame();
    // Quitting is recorded as a request here; the frames below still run.
    Platform::Quit();
    VehicleSettings::SetControllerType(MobileControllerType::SteeringWheel);
    Prefs::WriteInt("totalCoins", 5000);
    MasterVolume::SetVolume(0.3f);
    Scenes::Register(47, "Leftover", [](Scene&) {});
    Templates::Register("Test/Leftover", [](SceneObject&) {});
    Input::SetKey(Key::Accelerate, true);
    Input::SetSteerAxis(0.5f);
    // Key state is read after a frame has run. The assertion proves that the key really was down,
    // without which the later check would mean nothing.
    h.Frame();
    ASSERT_TRUE(Input::Held(Key::Accelerate));
    Platform::SetReachability(Reachability::Unreachable);
    Platform::SetFrameRateCap(30);
    Platform::SetKeepScreenOn(true);
    Platform::SetAddressOpener([](const std::string&) { return true; });
    // Three days of 86400 seconds, so this clock makes today day 3, the value that must not come
    // back below.
    DailyRewardCalendar::SetClock([] { return std::int64_t{86400} * 3; });
    StoreReview::ForceRequestError(ReviewErrorCode::NetworkError);
    SceneObject& fieldObject = h.scene().CreateObject("Field");
    // Hidden before the field is added and shown again afterwards, because the focus is taken at
    // the moment the object becomes active.
    fieldObject.SetActive(false);
    auto& field = fieldObject.Add<TextField>();
    field.focusOnShow = true;
    fieldObject.SetActive(true);
    ASSERT_EQ(TextField::Focused(), &field);
    adsdk::AdNetworkSettings off;
    off.off = true;
    adsdk::AdNetwork::Instance().Configure(off);
    adsdk::AdNetwork::Instance().Load(adsdk::AdCard::Create("unit"));
    // The request is counted even though the network is switched off, so there is a count for the
    // next engine to clear.
    ASSERT_EQ(adsdk::AdNetwork::Instance().loadsRequested(adsdk::AdFormat::Interstitial), 1);
  }
  // The first engine ended with the block above. The checks down to the next frame read the new
  // one before it has run at all, hence frame number 0 and no game time.
  test::Harness h;
  EXPECT_EQ(Random::Between(0, 1 << 30), first) << "the default seed again";
  EXPECT_EQ(Time::Scale(), 1.0f);
  EXPECT_EQ(Time::FrameNumber(), 0);
  EXPECT_EQ(Time::GameSeconds(), 0.0);
  EXPECT_FALSE(Platform::quitRequested());
  EXPECT_EQ(VehicleSettings::controllerType(), MobileControllerType::TouchScreen);
  EXPECT_FALSE(Prefs::Contains("totalCoins"));
  EXPECT_EQ(MasterVolume::volume(), 1.0f);
  EXPECT_FALSE(Scenes::IsRegistered(47));
  EXPECT_EQ(Templates::Find("Test/Leftover"), nullptr);
  // Runs a frame before the input is read, so that a key or axis left pending from the old engine
  // would show.
  h.Frame();
  EXPECT_FALSE(Input::Held(Key::Accelerate));
  EXPECT_EQ(Input::SteerAxis(), 0.0f);
  EXPECT_EQ(Platform::Reachability(), Reachability::Reachable);
  EXPECT_EQ(Platform::FrameRateCap(), -1);
  EXPECT_FALSE(Platform::KeepScreenOn());
  EXPECT_NE(DailyRewardCalendar::Today(), 3) << "the system's clock again";
  EXPECT_EQ(TextField::Focused(), nullptr);
  StoreReview review;
  const ReviewOperationRef request = review.RequestReview();
  // The request finishes within two frames, and an error forced in the old engine would surface in
  // its result.
  h.Frame();
  h.Frame();
  ASSERT_TRUE(request->done());
  EXPECT_EQ(request->Error(), ReviewErrorCode::NoError) << "no forced error left over";
  // Compared with freshly made settings instead of a written-out number, so the test holds if the
  // default fill is changed.
  const adsdk::AdNetworkSettings defaults;
  EXPECT_FALSE(adsdk::AdNetwork::Instance().settings().off);
  EXPECT_EQ(adsdk::AdNetwork::Instance().settings().fill, defaults.fill);
  EXPECT_EQ(adsdk::AdNetwork::Instance().loadsRequested(adsdk::AdFormat::Interstitial), 0);
  // Reaching the instance and reading its settings, as the lines above do, does not count as
  // initializing it.
  EXPECT_FALSE(adsdk::AdNetwork::initialized());
}

}  // namespace
}  // namespace rr
