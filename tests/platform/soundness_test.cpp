// Engine soundness: destruction during a frame and during destruction hooks, a load
// queue that cannot jam, the pose of an instantiated copy, composed scale, NaN refused by the
// clamps, and engine state that starts fresh with every engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/engine.h"
#include "platform/engine_test_kit.h"
#include "platform/internal/engine_only.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "platform/ui/widgets.h"
#include "platform/vehicle/vehicle_controller.h"
#include "support/harness.h"

namespace rr {
namespace {

using test::Calls;
using test::Recorder;
using test::ScopedScene;
using test::Script;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// a component whose Update removes another object at once (an engine-only call, as the
// engine's own end-of-frame removal makes it) must not leave the frame's walks with freed
// components.
TEST(DestroyDuringAFrame, ImmediateRemovalInUpdateIsSafeAndTheRemovedAreSkipped) {
  Calls calls;  // outlives the harness, whose end destroys what is left
  test::Harness h;
  GameObject& killer = h.scene().CreateObject("Killer");
  std::vector<GameObject*> victims;
  for (int i = 0; i < 4; ++i) {
    GameObject& v = h.scene().CreateObject("Victim" + std::to_string(i));
    v.AddComponent<Recorder>(calls, "V" + std::to_string(i));
    v.AddComponent<Script>();  // more components behind the recorder on the same object
    victims.push_back(&v);
  }
  auto& script = killer.AddComponent<Script>();
  bool armed = false;
  script.onUpdate = [&](Script&) {
    if (!armed) return;
    armed = false;
    calls.push_back("Killer.DestroyNow");
    for (GameObject* v : victims) internal::DestroyNow(*v);
  };
  h.Frame();
  calls.clear();
  armed = true;
  h.Frame();
  auto from = std::find(calls.begin(), calls.end(), "Killer.DestroyNow");
  ASSERT_NE(from, calls.end());
  for (const auto& call : Calls(from + 1, calls.end()))
    EXPECT_TRUE(call.ends_with(".OnDisable") || call.ends_with(".OnDestroy"))
        << call << ": a destroyed component was visited after its removal";
  EXPECT_TRUE(h.scene().Objects().size() == 1u);
  h.Frame();
}

TEST(DestroyDuringAFrame, DestroyWaitsForTheFrameEndAndTheDeadAreSkippedMeanwhile) {
  Calls calls;  // outlives the harness, whose end destroys what is left
  test::Harness h;
  GameObject& a = h.scene().CreateObject("A");
  auto& script = a.AddComponent<Script>();
  GameObject& b = h.scene().CreateObject("B");
  b.AddComponent<Recorder>(calls, "B");
  Ref<GameObject> bRef = &b;
  h.Frame();
  calls.clear();
  script.onUpdate = [&](Script&) {
    if (bRef) Destroy(*bRef);
  };
  h.Frame();
  EXPECT_FALSE(bRef) << "gone at the end of the frame";
  EXPECT_EQ(test::Except(calls, {"FixedUpdate"}),
            (Calls{"B.Update", "B.LateUpdate", "B.OnDisable", "B.OnDestroy"}));
}

TEST(DestroyDuringAFrame, AnObjectHiddenDuringAWalkIsSkippedByIt) {
  Calls calls;  // outlives the harness, whose end destroys what is left
  test::Harness h;
  GameObject& a = h.scene().CreateObject("A");
  auto& script = a.AddComponent<Script>();
  GameObject& b = h.scene().CreateObject("B");
  b.AddComponent<Recorder>(calls, "B");
  h.Frame();
  calls.clear();
  script.onUpdate = [&](Script&) { b.SetActive(false); };
  h.Frame();
  EXPECT_EQ(test::Except(calls, {"FixedUpdate"}), (Calls{"B.OnDisable"}));
}

// destruction hooks that add components or objects.
class Grower : public Component {
 public:
  explicit Grower(Calls& calls) : calls(&calls) {}
  void OnDisable() override { gameObject().AddComponent<Recorder>(*calls, "AddedInOnDisable"); }
  void OnDestroy() override {
    // Enough to move the object's component storage.
    for (int i = 0; i < 16; ++i)
      gameObject().AddComponent<Recorder>(*calls, "Added" + std::to_string(i));
    gameObject()
        .scene()
        .CreateObject("Orphan", &gameObject())
        .AddComponent<Recorder>(*calls, "Child");
    gameObject().scene().CreateObject("Elsewhere").AddComponent<Recorder>(*calls, "Elsewhere");
  }
  Calls* calls;
};

TEST(DestroyDuringHooks, ComponentsAddedByDestructionHooksGoWithTheObjectNeverWoken) {
  Calls calls;  // outlives the harness: what lives on is destroyed with the engine
  test::Harness h;
  GameObject& o = h.scene().CreateObject("Grower");
  o.AddComponent<Grower>(calls);
  o.AddComponent<Recorder>(calls, "Beside");
  h.Frame();
  calls.clear();
  Ref<GameObject> ref = &o;
  Destroy(o);
  h.Frame();
  EXPECT_FALSE(ref);
  EXPECT_EQ(
      test::Except(calls, {"FixedUpdate", "Update", "LateUpdate"}),
      (Calls{"Beside.OnDisable", "Elsewhere.Awake", "Elsewhere.OnEnable", "Beside.OnDestroy"}))
      << "added to a dying object: never woken; a new root elsewhere lives on";
  EXPECT_EQ(h.Find("Grower"), nullptr);
  EXPECT_EQ(h.Find("Orphan"), nullptr) << "a child made by OnDestroy goes with its parent";
  EXPECT_NE(h.Find("Elsewhere"), nullptr);
}

class SelfDestroyer : public Component {
 public:
  void OnDestroy() override {
    ++destroyed;
    internal::DestroyNow(gameObject());  // again, from its own hook
    if (gameObject().parent()) internal::DestroyNow(*gameObject().parent());
  }
  static inline int destroyed = 0;
};

TEST(DestroyDuringHooks, AHookThatDestroysItsObjectOrItsParentAgainIsHarmless) {
  test::Harness h;
  SelfDestroyer::destroyed = 0;
  GameObject& parent = h.scene().CreateObject("Parent");
  GameObject& child = h.scene().CreateObject("Child", &parent);
  child.AddComponent<SelfDestroyer>();
  parent.AddComponent<SelfDestroyer>();
  h.Frame();
  Destroy(child);
  h.Frame();
  EXPECT_EQ(SelfDestroyer::destroyed, 2) << "each OnDestroy once";
  EXPECT_TRUE(h.scene().Objects().empty());
}

class SiblingRemover : public Component {
 public:
  void OnDestroy() override {
    if (sibling) internal::DestroyNow(*sibling);
  }
  Ref<GameObject> sibling;
};

TEST(DestroyDuringHooks, AHookThatRemovesASiblingAtOnceIsHarmless) {
  test::Harness h;
  GameObject& parent = h.scene().CreateObject("Parent");
  GameObject& first = h.scene().CreateObject("First", &parent);
  GameObject& second = h.scene().CreateObject("Second", &parent);
  first.AddComponent<SiblingRemover>().sibling = &second;
  second.AddComponent<SiblingRemover>().sibling = &first;
  h.Frame();
  internal::DestroyNow(parent);
  EXPECT_TRUE(h.scene().Objects().empty());
  h.Frame();
}

// a held-back load whose routine has stopped.
Routine HeldBackLoad(int index) {
  auto op = SceneManager::LoadSceneAsync(index);
  op->allowSceneActivation = false;
  for (;;) co_await NextFrame{};
}

TEST(LoadQueue, AHeldBackLoadThatNobodyFinishesDoesNotJamLaterLoads) {
  test::Harness h;
  ScopedScene first(44, [](Scene& s) { s.CreateObject("Loader").AddComponent<Script>(); });
  ScopedScene second(45, [](Scene&) {});
  ScopedScene third(46, [](Scene&) {});
  h.engine().StartScene(44);
  GameObject& loader = h.Get("Loader");
  loader.GetComponent<Script>()->StartCoroutine(HeldBackLoad(45));
  h.Advance(0.5);
  EXPECT_EQ(h.scene().buildIndex(), 44) << "held back while its routine holds it";
  loader.SetActive(false);  // stops the routine for good: only the engine holds the load now
  h.Frame();
  SceneManager::LoadScene(46);
  h.Frame();
  h.Frame();
  EXPECT_EQ(h.scene().buildIndex(), 46);
}

TEST(LoadQueue, AHeldBackLoadStillHeldWaitsAndKeepsItsPlace) {
  test::Harness h;
  ScopedScene first(44, [](Scene&) {});
  ScopedScene second(45, [](Scene&) {});
  h.engine().StartScene(44);
  auto op = SceneManager::LoadSceneAsync(45);
  op->allowSceneActivation = false;
  h.Advance(0.5);
  EXPECT_EQ(h.scene().buildIndex(), 44);
  EXPECT_FLOAT_EQ(op->progress(), 0.9f);
  op->allowSceneActivation = true;
  h.Frame();
  EXPECT_EQ(h.scene().buildIndex(), 45);
  EXPECT_TRUE(op->isDone());
}

// the copy wakes at its pose.
class PoseProbe : public Component {
 public:
  void Awake() override { awake = transform().position(); }
  void OnEnable() override { enabled = transform().position(); }
  Vector3 awake{-1, -1, -1}, enabled{-1, -1, -1};
};

TEST(InstantiatePose, AwakeAndOnEnableSeeThePoseAndSoDoesTheBuilder) {
  test::Harness h;
  Vector3 seenByBuilder{-1, -1, -1};
  Resources::Register("Test/Probe", [&](GameObject& root) {
    seenByBuilder = root.transform().position();
    root.scene().CreateObject("Wheel", &root).AddComponent<PoseProbe>();
    root.AddComponent<PoseProbe>();
  });
  const Vector3 at{7, 1, -3};
  GameObject* copy = Instantiate("Test/Probe", at, Quaternion::AngleAxis(90, Vector3::Up()));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(seenByBuilder, at);
  EXPECT_EQ(copy->GetComponent<PoseProbe>()->awake, at);
  EXPECT_EQ(copy->GetComponent<PoseProbe>()->enabled, at);
  EXPECT_EQ(copy->Find("Wheel")->GetComponent<PoseProbe>()->awake, at);
}

// scale composed through the hierarchy.
TEST(TransformScale, ComposesThroughTheHierarchy) {
  test::Harness h;
  GameObject& trailer = h.scene().CreateObject("Trailer");
  trailer.transform().localScale = {2, 3, 4};
  trailer.transform().localPosition = {10, 0, 0};
  trailer.transform().localRotation = Quaternion::AngleAxis(90, Vector3::Up());
  GameObject& crate = h.scene().CreateObject("Crate", &trailer);
  crate.transform().localScale = {0.5f, 2, 1};
  crate.transform().localPosition = {0, 1, 1};
  EXPECT_EQ(crate.transform().lossyScale(), (Vector3{1, 6, 4}));
  // Offset scaled by the parent's scale (0, 3, 4), turned 90° to the right (4, 3, 0), moved.
  EXPECT_LT(Distance(crate.transform().position(), {14, 3, 0}), 1e-4f);
  crate.transform().SetPosition({10, 6, 0});
  EXPECT_LT(Distance(crate.transform().localPosition, {0, 2, 0}), 1e-4f);
  EXPECT_LT(Distance(crate.transform().position(), {10, 6, 0}), 1e-4f);
}

TEST(NaNRefused, ImageFillSliderValueAndTimeScaleKeepTheirValue) {
  test::Harness h;
  GameObject& o = h.scene().CreateObject("Widgets");
  auto& image = o.AddComponent<Image>();
  image.SetFillAmount(0.25f);
  image.SetFillAmount(kNaN);
  EXPECT_EQ(image.fillAmount(), 0.25f);

  auto& slider = o.AddComponent<Slider>();
  int changes = 0;
  slider.AddListener([&](float) { ++changes; });
  slider.SetValue(0.5f);
  slider.SetValue(kNaN);
  slider.SetValueWithoutNotify(kNaN);
  EXPECT_EQ(slider.value(), 0.5f);
  EXPECT_EQ(changes, 1);

  Time::SetTimeScale(0.5f);
  Time::SetTimeScale(kNaN);
  EXPECT_EQ(Time::timeScale(), 0.5f);
  h.Frame();
  EXPECT_FALSE(std::isnan(Time::time()));
}

// Engine state: building an engine starts every facade fresh.
TEST(EngineState, BuildingAnEngineResetsEverythingBehindTheFacades) {
  int first = 0;
  {
    test::Harness h;
    first = Random::Range(0, 1 << 30);
    Time::SetTimeScale(0.25f);
    h.Frame();
    Application::Quit();
    VehicleSettings::SetControllerType(MobileControllerType::SteeringWheel);
    PlayerPrefs::SetInt("totalCoins", 5000);
    AudioListener::SetVolume(0.3f);
    SceneManager::Register(47, "Leftover", [](Scene&) {});
    Resources::Register("Test/Leftover", [](GameObject&) {});
  }
  test::Harness h;
  EXPECT_EQ(Random::Range(0, 1 << 30), first) << "the default seed again";
  EXPECT_EQ(Time::timeScale(), 1.0f);
  EXPECT_EQ(Time::frameCount(), 0);
  EXPECT_EQ(Time::time(), 0.0);
  EXPECT_FALSE(Application::quitRequested());
  EXPECT_EQ(VehicleSettings::controllerType(), MobileControllerType::TouchScreen);
  EXPECT_FALSE(PlayerPrefs::HasKey("totalCoins"));
  EXPECT_EQ(AudioListener::volume(), 1.0f);
  EXPECT_FALSE(SceneManager::IsRegistered(47));
  EXPECT_EQ(Resources::Load("Test/Leftover"), nullptr);
}

}  // namespace
}  // namespace rr
