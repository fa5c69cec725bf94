// Scene objects and the order in which the engine calls their components.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "platform/engine.h"
#include "platform/engine_test_kit.h"
#include "platform/object.h"
#include "platform/time.h"
#include "support/harness.h"

namespace rr {
namespace {

using test::Calls;
using test::Recorder;
using test::ScopedScene;
using test::Script;

// Frames of 0.02 s: exactly one physics step per frame.
class EngineLifecycle : public ::testing::Test {
 protected:
  Calls calls;  // outlives the engine, whose shutdown still writes to it
  test::Harness h{0.02};
};

TEST_F(EngineLifecycle, AComponentGoesFromAwakeToOnDestroyInOrder) {
  ScopedScene scene(
      40, [this](Scene& s) { s.CreateObject("Truck").AddComponent<Recorder>(calls, "T"); });
  h.engine().StartScene(40);
  EXPECT_EQ(calls, (Calls{"T.Awake", "T.OnEnable"}));

  calls.clear();
  h.Frame();
  h.Frame();
  EXPECT_EQ(calls, (Calls{"T.Start", "T.FixedUpdate", "T.Update", "T.LateUpdate",  //
                          "T.FixedUpdate", "T.Update", "T.LateUpdate"}));

  calls.clear();
  Destroy(h.Get("Truck"));
  h.Frame();
  EXPECT_EQ(calls,
            (Calls{"T.FixedUpdate", "T.Update", "T.LateUpdate", "T.OnDisable", "T.OnDestroy"}));
}

TEST_F(EngineLifecycle, ADisabledComponentIsAwokenButWaitsForItsEnableToStart) {
  GameObject& truck = h.scene().CreateObject("Truck");
  truck.SetActive(false);
  auto& rec = truck.AddComponent<Recorder>(calls, "T");
  rec.SetEnabled(false);
  EXPECT_TRUE(calls.empty()) << "nothing is woken on a hidden object";

  truck.SetActive(true);
  h.Frame();
  EXPECT_EQ(calls, (Calls{"T.Awake"}));
  EXPECT_FALSE(rec.isActiveAndEnabled());

  calls.clear();
  rec.SetEnabled(true);
  h.Frame();
  EXPECT_EQ(calls, (Calls{"T.OnEnable", "T.Start", "T.FixedUpdate", "T.Update", "T.LateUpdate"}));
}

TEST_F(EngineLifecycle, HidingAnObjectHidesItsChildrenAndShowingItAgainWakesNothingTwice) {
  GameObject& truck = h.scene().CreateObject("Truck");
  GameObject& cabin = h.scene().CreateObject("Cabin", &truck);
  GameObject& flag = h.scene().CreateObject("Flag", &cabin);
  truck.AddComponent<Recorder>(calls, "Truck");
  cabin.AddComponent<Recorder>(calls, "Cabin");
  flag.SetActive(false);  // hidden on its own; stays hidden whatever its parents do
  flag.AddComponent<Recorder>(calls, "Flag");
  h.Frame();

  calls.clear();
  truck.SetActive(false);
  EXPECT_FALSE(cabin.activeInHierarchy());
  EXPECT_TRUE(cabin.activeSelf());
  EXPECT_EQ(calls, (Calls{"Truck.OnDisable", "Cabin.OnDisable"}));
  h.Frame();
  EXPECT_EQ(calls.size(), 2u) << "hidden objects get no frame calls";

  calls.clear();
  truck.SetActive(true);
  h.Frame();
  EXPECT_EQ(calls, (Calls{"Truck.OnEnable", "Cabin.OnEnable",  //
                          "Truck.FixedUpdate", "Cabin.FixedUpdate", "Truck.Update", "Cabin.Update",
                          "Truck.LateUpdate", "Cabin.LateUpdate"}));
  EXPECT_FALSE(flag.activeInHierarchy());

  calls.clear();
  flag.SetActive(true);
  EXPECT_EQ(calls, (Calls{"Flag.Awake", "Flag.OnEnable"}));
}

TEST_F(EngineLifecycle, MovingAnObjectUnderAHiddenParentHidesIt) {
  GameObject& shed = h.scene().CreateObject("Shed");
  shed.SetActive(false);
  GameObject& truck = h.scene().CreateObject("Truck");
  truck.AddComponent<Recorder>(calls, "T");
  calls.clear();

  truck.SetParent(&shed);
  EXPECT_FALSE(truck.activeInHierarchy());
  truck.SetParent(nullptr);
  EXPECT_TRUE(truck.activeInHierarchy());
  EXPECT_EQ(calls, (Calls{"T.OnDisable", "T.OnEnable"}));
  EXPECT_EQ(truck.Path(), "Truck");
}

TEST_F(EngineLifecycle, ASceneWakesItsObjectsInTheOrderTheyWereCreated) {
  ScopedScene scene(40, [this](Scene& s) {
    GameObject& track = s.CreateObject("Track");
    s.CreateObject("Manager").AddComponent<Recorder>(calls, "Manager");
    s.CreateObject("Ramp", &track).AddComponent<Recorder>(calls, "Ramp");
    s.CreateObject("Finish").AddComponent<Recorder>(calls, "Finish");
    track.AddComponent<Recorder>(calls, "Track");
  });
  h.engine().StartScene(40);
  EXPECT_EQ(test::Except(calls, {"OnEnable"}),
            (Calls{"Track.Awake", "Manager.Awake", "Ramp.Awake", "Finish.Awake"}));
}

TEST(EngineShutdown, OnDestroyMayLookForAPersistentServiceWhileItsSceneEnds) {
  struct Service : Component {};
  struct Client : Component {
    explicit Client(std::vector<bool>& seen) : seen(&seen) {}
    void OnDestroy() override { seen->push_back(FindObjectOfType<Service>() != nullptr); }
    std::vector<bool>* seen;
  };
  std::vector<bool> seen;
  std::optional<test::Harness> run(std::in_place, 0.02);
  ScopedScene race(41, [&seen](Scene& s) { s.CreateObject("Client").AddComponent<Client>(seen); });
  ScopedScene empty(42, [](Scene&) {});

  run->engine().persistentScene().CreateObject("Service").AddComponent<Service>();
  run->engine().StartScene(41);
  SceneManager::LoadScene(42);
  run->Frame();
  run->Frame();
  ASSERT_EQ(run->scene().buildIndex(), 42);
  run->engine().StartScene(41);
  run.reset();  // shutting down ends the running scene before the persistent objects
  EXPECT_EQ(seen, (std::vector<bool>{true, true}));
}

// Frame order, one frame with every phase in it.
TEST_F(EngineLifecycle, AFrameRunsItsPhasesInOrderAndAppliesChangesAtItsEnd) {
  struct Ticker : Recorder {
    using Recorder::Recorder;
    void Start() override {
      Recorder::Start();
      StartCoroutine(Tick(this));
    }
    static Routine Tick(Ticker* self) {
      for (;;) {
        co_await NextFrame{};
        self->Note("routine");
      }
    }
  };
  ScopedScene first(40, [this](Scene& s) {
    s.CreateObject("Doomed").AddComponent<Ticker>(calls, "Doomed");
    s.CreateObject("Kept").AddComponent<Recorder>(calls, "Kept");
  });
  ScopedScene second(
      41, [this](Scene& s) { s.CreateObject("Next").AddComponent<Recorder>(calls, "Next"); });
  h.engine().AddFrameStartHook([this] { calls.push_back("frame-start"); });
  h.engine().AddFixedStepHook([this](float) { calls.push_back("physics"); });
  h.engine().AddFrameEndHook([this] { calls.push_back("frame-end"); });
  h.engine().StartScene(40);
  h.Frame();

  calls.clear();
  auto load = SceneManager::LoadSceneAsync(41);
  Destroy(h.Get("Doomed"));
  h.Frame();
  EXPECT_EQ(calls, (Calls{"frame-start", "Doomed.FixedUpdate", "Kept.FixedUpdate", "physics",
                          "Doomed.Update", "Kept.Update", "Doomed.routine", "Doomed.LateUpdate",
                          "Kept.LateUpdate", "frame-end", "Doomed.OnDisable", "Doomed.OnDestroy",
                          "Kept.OnDisable", "Kept.OnDestroy", "Next.Awake", "Next.OnEnable"}));
  EXPECT_TRUE(load->isDone());
}

// The engine walks each per-frame hook only over the classes that override it (directly or
// through a base class); the order stays the objects' order, routines run on any component,
// and a component added later joins the walks of its hooks.
TEST_F(EngineLifecycle, EachHookReachesTheClassesThatOverrideItInObjectOrder) {
  struct Noter : Component {
    Calls* calls = nullptr;
    std::string name;
    void Note(const char* what) { calls->push_back(name + "." + what); }
  };
  struct UpdateOnly : Noter {
    void Update() override { Note("Update"); }
  };
  struct UpdateAndLate : UpdateOnly {  // Update from its base
    void LateUpdate() override { Note("LateUpdate"); }
  };
  struct FixedOnly : Noter {
    void FixedUpdate() override { Note("FixedUpdate"); }
  };
  struct RoutineOnly : Noter {
    void Start() override { StartCoroutine(Loop(this)); }
    static Routine Loop(RoutineOnly* self) {
      for (;;) {
        co_await NextFrame{};
        self->Note("routine");
      }
    }
  };
  auto add = [this]<class T>(GameObject& o, const char* name, T*) -> T& {
    T& c = o.AddComponent<T>();
    c.calls = &calls;
    c.name = name;
    return c;
  };
  ScopedScene scene(40, [&](Scene& s) {
    add(s.CreateObject("A"), "a", static_cast<UpdateAndLate*>(nullptr));
    add(s.CreateObject("B"), "b", static_cast<FixedOnly*>(nullptr));
    GameObject& c = s.CreateObject("C");
    add(c, "c", static_cast<RoutineOnly*>(nullptr));
    add(c, "c2", static_cast<UpdateOnly*>(nullptr));
  });
  h.engine().StartScene(40);
  h.Frame();
  calls.clear();
  h.Frame();
  EXPECT_EQ(calls, (Calls{"b.FixedUpdate", "a.Update", "c2.Update", "c.routine", "a.LateUpdate"}));

  add(h.Get("B"), "b2", static_cast<UpdateAndLate*>(nullptr));
  h.Frame();  // its first frame: it starts on the next one
  calls.clear();
  h.Frame();
  EXPECT_EQ(calls, (Calls{"b.FixedUpdate", "a.Update", "b2.Update", "c2.Update", "c.routine",
                          "a.LateUpdate", "b2.LateUpdate"}));

  // A component whose routines all ended gets its next one run all the same.
  auto pulse = [](Noter* self) -> Routine {
    co_await NextFrame{};
    self->Note("pulse");
  };
  auto& b = *h.Get("B").GetComponent<FixedOnly>();
  for (int round = 0; round < 2; ++round) {
    b.StartCoroutine(pulse(&b));
    calls.clear();
    h.Frame();
    h.Frame();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "b.pulse"), 1) << "round " << round;
  }
}

// Where in a frame something creates an object; it must not start updating in that frame.
enum class Phase { FrameStart, FixedUpdate, Start, Update, Routine, LateUpdate, FrameEnd };

Routine SpawnNextFrame(std::function<void(Phase)>* spawn) {
  co_await NextFrame{};
  (*spawn)(Phase::Routine);
}

TEST(EngineObjectsCreatedMidFrame, StartAndUpdateFromTheNextFrameOn) {
  struct Stamps : Component {
    long startFrame = -1, firstUpdateFrame = -1, firstFixedFrame = -1;
    void Start() override { startFrame = Time::frameCount(); }
    void FixedUpdate() override {
      if (firstFixedFrame < 0) firstFixedFrame = Time::frameCount();
    }
    void Update() override {
      if (firstUpdateFrame < 0) firstUpdateFrame = Time::frameCount();
    }
  };
  const struct {
    const char* name;
    Phase phase;
  } cases[] = {{"frame-start hook", Phase::FrameStart},
               {"FixedUpdate", Phase::FixedUpdate},
               {"Start", Phase::Start},
               {"Update", Phase::Update},
               {"routine", Phase::Routine},
               {"LateUpdate", Phase::LateUpdate},
               {"frame-end hook", Phase::FrameEnd}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::Harness h(0.02);
    Ref<Stamps> spawned;
    long spawnFrame = -1;
    std::function<void(Phase)> spawn = [&](Phase at) {
      if (at != c.phase || spawnFrame >= 0) return;
      spawnFrame = Time::frameCount();
      spawned = &h.scene().CreateObject("Spawned").AddComponent<Stamps>();
    };
    auto& script = h.scene().CreateObject("Spawner").AddComponent<Script>();
    script.onStart = [&](Script& self) {
      spawn(Phase::Start);
      self.StartCoroutine(SpawnNextFrame(&spawn));
    };
    script.onFixedUpdate = [&](Script&) { spawn(Phase::FixedUpdate); };
    script.onUpdate = [&](Script&) { spawn(Phase::Update); };
    script.onLateUpdate = [&](Script&) { spawn(Phase::LateUpdate); };
    h.engine().AddFrameStartHook([&] { spawn(Phase::FrameStart); });
    h.engine().AddFrameEndHook([&] { spawn(Phase::FrameEnd); });
    for (int i = 0; i < 4; ++i) h.Frame();
    ASSERT_GT(spawnFrame, 0);
    ASSERT_TRUE(spawned);
    EXPECT_EQ(spawned->startFrame, spawnFrame + 1);
    EXPECT_EQ(spawned->firstUpdateFrame, spawnFrame + 1);
    EXPECT_GE(spawned->firstFixedFrame, spawnFrame + 1);
  }
}

// Deferred destruction.
TEST_F(EngineLifecycle, DestroyWaitsForTheEndOfTheFrameAndTakesTheChildrenAlong) {
  GameObject& crate = h.scene().CreateObject("Crate");
  crate.AddComponent<Recorder>(calls, "Crate");
  h.scene().CreateObject("Lid", &crate).AddComponent<Recorder>(calls, "Lid");
  auto& breaker = h.scene().CreateObject("Breaker").AddComponent<Script>();
  Ref<GameObject> crateRef = &crate;
  breaker.onUpdate = [&](Script&) {
    if (Time::frameCount() == 2) Destroy(*crateRef);
  };
  h.engine().AddFrameEndHook([&] {
    if (Time::frameCount() == 2) calls.push_back(crateRef ? "crate at frame end" : "crate gone");
  });
  h.Frame();

  calls.clear();
  h.Frame();
  EXPECT_EQ(test::Except(calls, {"FixedUpdate", "Update"}),
            (Calls{"Crate.LateUpdate", "Lid.LateUpdate", "crate at frame end", "Crate.OnDisable",
                   "Lid.OnDisable", "Lid.OnDestroy", "Crate.OnDestroy"}));
  EXPECT_FALSE(crateRef);
  EXPECT_EQ(h.Find("Crate"), nullptr);
  EXPECT_EQ(h.scene().Objects().size(), 1u);
}

TEST(EngineDelayedDestroy, CountsGameTime) {
  test::Harness sixty;  // 60 frames a second
  Ref<GameObject> crate = &sixty.scene().CreateObject("Crate");
  Destroy(*crate, 0.1f);
  for (int frame = 1; frame <= 5; ++frame) sixty.Frame();
  EXPECT_TRUE(crate) << "game time is 5/60 s";
  sixty.Frame();
  EXPECT_FALSE(crate) << "game time has reached 0.1 s";

  Ref<GameObject> barrel = &sixty.scene().CreateObject("Barrel");
  Destroy(*barrel, 0.1f);
  Time::SetTimeScale(0);
  sixty.Advance(1);
  EXPECT_TRUE(barrel) << "no game time passes at time scale 0";
  Time::SetTimeScale(1);
  sixty.Advance(0.1);
  EXPECT_FALSE(barrel);
}

}  // namespace
}  // namespace rr
