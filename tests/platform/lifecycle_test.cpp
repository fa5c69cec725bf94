// Scene objects and the order in which the engine calls their components.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "platform/engine.h"
#include "platform/engine_test_kit.h"
#include "platform/objects/object.h"
#include "platform/services/time.h"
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
  // Members are destroyed in reverse order of declaration, so this list has to stay above the
  // harness.
  Calls calls;  // outlives the engine, whose shutdown still writes to it
  test::Harness h{0.02};
};

TEST_F(EngineLifecycle, AComponentGoesFromOnCreateToOnRemoveInOrder) {
  ScopedScene scene(40, [this](Scene& s) { s.CreateObject("Truck").Add<Recorder>(calls, "T"); });
  h.engine().StartScene(40);
  // StartScene wakes the scene before it returns. OnFirstFrame is missing here because it waits
  // for the first frame.
  EXPECT_EQ(calls, (Calls{"T.OnCreate", "T.OnActivate"}));

  calls.clear();
  h.Frame();
  h.Frame();
  EXPECT_EQ(calls, (Calls{"T.OnFirstFrame", "T.OnPhysicsStep", "T.OnFrame", "T.OnAfterFrame",  //
                          "T.OnPhysicsStep", "T.OnFrame", "T.OnAfterFrame"}));

  calls.clear();
  // Remove only marks the truck. It still gets every hook of the coming frame, and OnDeactivate
  // and then OnRemove follow when that frame is over.
  Remove(h.Get("Truck"));
  h.Frame();
  EXPECT_EQ(calls, (Calls{"T.OnPhysicsStep", "T.OnFrame", "T.OnAfterFrame", "T.OnDeactivate",
                          "T.OnRemove"}));
}

TEST_F(EngineLifecycle, ADisabledComponentIsAwokenButWaitsForItsEnableToStart) {
  SceneObject& truck = h.scene().CreateObject("Truck");
  // Hidden before the recorder is added, so that Add has nothing to wake and the component can be
  // disabled before its first hook.
  truck.SetActive(false);
  auto& rec = truck.Add<Recorder>(calls, "T");
  rec.SetEnabled(false);
  EXPECT_TRUE(calls.empty()) << "nothing is woken on a hidden object";

  truck.SetActive(true);
  h.Frame();
  // Showing the object is enough for OnCreate, even on a disabled component; OnActivate and the
  // frame hooks also need the component enabled.
  EXPECT_EQ(calls, (Calls{"T.OnCreate"}));
  EXPECT_FALSE(rec.IsLive());

  calls.clear();
  rec.SetEnabled(true);
  h.Frame();
  // OnCreate is not repeated. The delayed OnActivate comes first, and OnFirstFrame still precedes
  // the first physics step.
  EXPECT_EQ(calls, (Calls{"T.OnActivate", "T.OnFirstFrame", "T.OnPhysicsStep", "T.OnFrame",
                          "T.OnAfterFrame"}));
}

TEST_F(EngineLifecycle, HidingAnObjectHidesItsChildrenAndShowingItAgainWakesNothingTwice) {
  SceneObject& truck = h.scene().CreateObject("Truck");
  SceneObject& cabin = h.scene().CreateObject("Cabin", &truck);
  SceneObject& flag = h.scene().CreateObject("Flag", &cabin);
  truck.Add<Recorder>(calls, "Truck");
  cabin.Add<Recorder>(calls, "Cabin");
  flag.SetActive(false);  // hidden on its own; stays hidden whatever its parents do
  flag.Add<Recorder>(calls, "Flag");
  h.Frame();

  calls.clear();
  truck.SetActive(false);
  // IsActive takes the parents into account, while ActiveFlag is the object's own switch, which
  // hiding the truck leaves alone.
  EXPECT_FALSE(cabin.IsActive());
  EXPECT_TRUE(cabin.ActiveFlag());
  // The hooks run inside SetActive, parent before child, without waiting for a frame. Flag was
  // never woken, so it has nothing to deactivate.
  EXPECT_EQ(calls, (Calls{"Truck.OnDeactivate", "Cabin.OnDeactivate"}));
  h.Frame();
  EXPECT_EQ(calls.size(), 2u) << "hidden objects get no frame calls";

  calls.clear();
  truck.SetActive(true);
  h.Frame();
  // Neither OnCreate nor OnFirstFrame comes a second time. Each phase goes over both objects
  // before the next phase begins.
  EXPECT_EQ(calls, (Calls{"Truck.OnActivate", "Cabin.OnActivate",  //
                          "Truck.OnPhysicsStep", "Cabin.OnPhysicsStep", "Truck.OnFrame",
                          "Cabin.OnFrame", "Truck.OnAfterFrame", "Cabin.OnAfterFrame"}));
  EXPECT_FALSE(flag.IsActive());

  calls.clear();
  flag.SetActive(true);
  // Flag was hidden before its recorder was added, so its OnCreate comes only now, within the
  // SetActive call and long after its parents' own.
  EXPECT_EQ(calls, (Calls{"Flag.OnCreate", "Flag.OnActivate"}));
}

TEST_F(EngineLifecycle, MovingAnObjectUnderAHiddenParentHidesIt) {
  SceneObject& shed = h.scene().CreateObject("Shed");
  shed.SetActive(false);
  SceneObject& truck = h.scene().CreateObject("Truck");
  truck.Add<Recorder>(calls, "T");
  // Drops the calls made by adding the recorder, leaving only what the changes of parent cause.
  calls.clear();

  truck.SetParent(&shed);
  EXPECT_FALSE(truck.IsActive());
  truck.SetParent(nullptr);
  EXPECT_TRUE(truck.IsActive());
  // Each SetParent call applies the new visibility at once: one OnDeactivate going in, one
  // OnActivate coming out, and no second OnCreate.
  EXPECT_EQ(calls, (Calls{"T.OnDeactivate", "T.OnActivate"}));
  EXPECT_EQ(truck.Path(), "Truck");
}

TEST_F(EngineLifecycle, ASceneWakesItsObjectsInTheOrderTheyWereCreated) {
  ScopedScene scene(40, [this](Scene& s) {
    SceneObject& track = s.CreateObject("Track");
    s.CreateObject("Manager").Add<Recorder>(calls, "Manager");
    s.CreateObject("Ramp", &track).Add<Recorder>(calls, "Ramp");
    s.CreateObject("Finish").Add<Recorder>(calls, "Finish");
    // Track gets its recorder last but is expected to wake first: the creation of the object
    // counts, not that of the component. Ramp, a child of Track, likewise keeps its place after
    // Manager.
    track.Add<Recorder>(calls, "Track");
  });
  h.engine().StartScene(40);
  EXPECT_EQ(test::Except(calls, {"OnActivate"}),
            (Calls{"Track.OnCreate", "Manager.OnCreate", "Ramp.OnCreate", "Finish.OnCreate"}));
}

// A scene can end by a switch to another one or by engine shutdown. The client notes in OnRemove
// whether the service could still be found, once for each way.
TEST(EngineShutdown, OnRemoveMayLookForAPersistentServiceWhileItsSceneEnds) {
  struct Service : Component {};
  struct Client : Component {
    explicit Client(std::vector<bool>& seen) : seen(&seen) {}
    void OnRemove() override { seen->push_back(FindFirst<Service>() != nullptr); }
    std::vector<bool>* seen;
  };
  std::vector<bool> seen;
  // Held in an optional so the test can shut the engine down itself and then read the list, which
  // is declared earlier and outlives it.
  std::optional<test::Harness> run(std::in_place, 0.02);
  ScopedScene race(41, [&seen](Scene& s) { s.CreateObject("Client").Add<Client>(seen); });
  ScopedScene empty(42, [](Scene&) {});

  run->engine().persistentScene().CreateObject("Service").Add<Service>();
  run->engine().StartScene(41);
  Scenes::Switch(42);
  // The switch is carried out by the frames that follow, not by the call, so the test checks the
  // build index before going on.
  run->Frame();
  run->Frame();
  ASSERT_EQ(run->scene().buildIndex(), 42);
  // Starts the client's scene afresh, giving a second client whose OnRemove will run during
  // shutdown.
  run->engine().StartScene(41);
  run.reset();  // shutting down ends the running scene before the persistent objects
  // The first entry comes from leaving scene 41 for 42, the second from the shutdown.
  EXPECT_EQ(seen, (std::vector<bool>{true, true}));
}

// Frame order, one frame with every phase in it.
TEST_F(EngineLifecycle, AFrameRunsItsPhasesInOrderAndAppliesChangesAtItsEnd) {
  struct Ticker : Recorder {
    using Recorder::Recorder;
    void OnFirstFrame() override {
      Recorder::OnFirstFrame();
      StartRoutine(Tick(this));
    }
    // Static, with the component passed as a pointer that the coroutine keeps across its waits. It
    // waits before its first note, and the loop never ends by itself.
    static Routine Tick(Ticker* self) {
      for (;;) {
        co_await NextFrame{};
        self->Note("routine");
      }
    }
  };
  ScopedScene first(40, [this](Scene& s) {
    s.CreateObject("Doomed").Add<Ticker>(calls, "Doomed");
    s.CreateObject("Kept").Add<Recorder>(calls, "Kept");
  });
  ScopedScene second(41, [this](Scene& s) { s.CreateObject("Next").Add<Recorder>(calls, "Next"); });
  h.engine().AddFrameStartHook([this] { calls.push_back("frame-start"); });
  h.engine().AddPhysicsStepHook([this](float) { calls.push_back("physics"); });
  h.engine().AddFrameEndHook([this] { calls.push_back("frame-end"); });
  h.engine().StartScene(40);
  // Gets OnFirstFrame over with, so that the routine is already running in the frame under test.
  h.Frame();

  calls.clear();
  // Both the load and the removal are asked for before the frame, yet neither may show until its
  // last phase is done.
  auto load = Scenes::Load(41);
  Remove(h.Get("Doomed"));
  h.Frame();
  // Routines run between OnFrame and OnAfterFrame, and the physics hook follows the components'
  // own steps. After the frame-end hook the removed object goes first, then the rest of the old
  // scene, and only then does the new scene wake.
  EXPECT_EQ(calls,
            (Calls{"frame-start", "Doomed.OnPhysicsStep", "Kept.OnPhysicsStep", "physics",
                   "Doomed.OnFrame", "Kept.OnFrame", "Doomed.routine", "Doomed.OnAfterFrame",
                   "Kept.OnAfterFrame", "frame-end", "Doomed.OnDeactivate", "Doomed.OnRemove",
                   "Kept.OnDeactivate", "Kept.OnRemove", "Next.OnCreate", "Next.OnActivate"}));
  EXPECT_TRUE(load->done());
}

// The engine walks each per-frame hook only over the classes that override it (directly or
// through a base class); the order stays the objects' order, routines run on any component,
// and a component added later joins the walks of its hooks.
TEST_F(EngineLifecycle, EachHookReachesTheClassesThatOverrideItInObjectOrder) {
  // Overrides no hook itself. The list pointer is null until the helper below fills it in after
  // Add, so the derived classes may call Note only from hooks that run later, in a frame.
  struct Noter : Component {
    Calls* calls = nullptr;
    std::string name;
    void Note(const char* what) { calls->push_back(name + "." + what); }
  };
  struct FrameOnly : Noter {
    void OnFrame() override { Note("OnFrame"); }
  };
  struct FrameAndAfterFrame : FrameOnly {  // OnFrame from its base
    void OnAfterFrame() override { Note("OnAfterFrame"); }
  };
  struct FixedOnly : Noter {
    void OnPhysicsStep() override { Note("OnPhysicsStep"); }
  };
  // Has no per-frame hook at all, so only its routine can show that the engine still visits it.
  struct RoutineOnly : Noter {
    void OnFirstFrame() override { StartRoutine(Loop(this)); }
    static Routine Loop(RoutineOnly* self) {
      for (;;) {
        co_await NextFrame{};
        self->Note("routine");
      }
    }
  };
  // The last argument is a null pointer that is never read; its type alone tells the lambda which
  // component class to add.
  auto add = [this]<class T>(SceneObject& o, const char* name, T*) -> T& {
    T& c = o.Add<T>();
    c.calls = &calls;
    c.name = name;
    return c;
  };
  ScopedScene scene(40, [&](Scene& s) {
    add(s.CreateObject("A"), "a", static_cast<FrameAndAfterFrame*>(nullptr));
    add(s.CreateObject("B"), "b", static_cast<FixedOnly*>(nullptr));
    SceneObject& c = s.CreateObject("C");
    add(c, "c", static_cast<RoutineOnly*>(nullptr));
    add(c, "c2", static_cast<FrameOnly*>(nullptr));
  });
  h.engine().StartScene(40);
  h.Frame();
  calls.clear();
  h.Frame();
  // The order is by object within each phase: a on A comes before c2 on C. The OnFrame that a
  // inherits counts as its own.
  EXPECT_EQ(calls,
            (Calls{"b.OnPhysicsStep", "a.OnFrame", "c2.OnFrame", "c.routine", "a.OnAfterFrame"}));

  // Object B was made before C, so b2 has to land between a and c2 although it is the newest
  // component.
  add(h.Get("B"), "b2", static_cast<FrameAndAfterFrame*>(nullptr));
  h.Frame();  // its first frame: it starts on the next one
  calls.clear();
  h.Frame();
  EXPECT_EQ(calls, (Calls{"b.OnPhysicsStep", "a.OnFrame", "b2.OnFrame", "c2.OnFrame", "c.routine",
                          "a.OnAfterFrame", "b2.OnAfterFrame"}));

  // A component whose routines all ended gets its next one run all the same.
  auto pulse = [](Noter* self) -> Routine {
    co_await NextFrame{};
    self->Note("pulse");
  };
  auto& b = *h.Get("B").Get<FixedOnly>();
  // The routine notes once and ends, so two frames must give exactly one note. Round 1 then starts
  // on a component with no routine left running.
  for (int round = 0; round < 2; ++round) {
    b.StartRoutine(pulse(&b));
    calls.clear();
    h.Frame();
    h.Frame();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "b.pulse"), 1) << "round " << round;
  }
}

// Where in a frame something creates an object; it must not start updating in that frame.
enum class Phase {
  FrameStart,
  OnPhysicsStep,
  OnFirstFrame,
  OnFrame,
  Routine,
  OnAfterFrame,
  FrameEnd
};

// Covers the routine phase: it waits one frame and then calls the shared spawn function, which has
// to outlive the wait.
Routine SpawnNextFrame(std::function<void(Phase)>* spawn) {
  co_await NextFrame{};
  (*spawn)(Phase::Routine);
}

TEST(EngineObjectsCreatedMidFrame, StartAndUpdateFromTheNextFrameOn) {
  // Keeps the frame number of the start and of the first call of each hook; -1 means it has not
  // happened yet.
  struct Stamps : Component {
    long startFrame = -1, firstUpdateFrame = -1, firstFixedFrame = -1;
    void OnFirstFrame() override { startFrame = Time::FrameNumber(); }
    void OnPhysicsStep() override {
      if (firstFixedFrame < 0) firstFixedFrame = Time::FrameNumber();
    }
    void OnFrame() override {
      if (firstUpdateFrame < 0) firstUpdateFrame = Time::FrameNumber();
    }
  };
  const struct {
    const char* name;
    Phase phase;
  } cases[] = {{"frame-start hook", Phase::FrameStart},
               {"OnPhysicsStep", Phase::OnPhysicsStep},
               {"OnFirstFrame", Phase::OnFirstFrame},
               {"OnFrame", Phase::OnFrame},
               {"routine", Phase::Routine},
               {"OnAfterFrame", Phase::OnAfterFrame},
               {"frame-end hook", Phase::FrameEnd}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new engine for each case, so frame numbers and hooks start over.
    test::Harness h(0.02);
    Ref<Stamps> spawned;
    long spawnFrame = -1;
    std::function<void(Phase)> spawn = [&](Phase at) {
      // Every phase calls this function, but only the phase of the current case gets through, and
      // only once, since spawnFrame is no longer negative after that.
      if (at != c.phase || spawnFrame >= 0) return;
      spawnFrame = Time::FrameNumber();
      spawned = &h.scene().CreateObject("Spawned").Add<Stamps>();
    };
    auto& script = h.scene().CreateObject("Spawner").Add<Script>();
    script.onFirstFrame = [&](Script& self) {
      spawn(Phase::OnFirstFrame);
      self.StartRoutine(SpawnNextFrame(&spawn));
    };
    script.onPhysicsStep = [&](Script&) { spawn(Phase::OnPhysicsStep); };
    script.onFrame = [&](Script&) { spawn(Phase::OnFrame); };
    script.onAfterFrame = [&](Script&) { spawn(Phase::OnAfterFrame); };
    h.engine().AddFrameStartHook([&] { spawn(Phase::FrameStart); });
    h.engine().AddFrameEndHook([&] { spawn(Phase::FrameEnd); });
    // Enough frames for the routine case, which spawns later than the others, to still see the new
    // object start and update.
    for (int i = 0; i < 4; ++i) h.Frame();
    ASSERT_GT(spawnFrame, 0);
    ASSERT_TRUE(spawned);
    EXPECT_EQ(spawned->startFrame, spawnFrame + 1);
    EXPECT_EQ(spawned->firstUpdateFrame, spawnFrame + 1);
    // For physics only the lower bound matters: no step in the frame of creation. Had no step come
    // at all, the value would still be -1 and fail.
    EXPECT_GE(spawned->firstFixedFrame, spawnFrame + 1);
  }
}

// Deferred destruction.
TEST_F(EngineLifecycle, DestroyWaitsForTheEndOfTheFrameAndTakesTheChildrenAlong) {
  SceneObject& crate = h.scene().CreateObject("Crate");
  crate.Add<Recorder>(calls, "Crate");
  h.scene().CreateObject("Lid", &crate).Add<Recorder>(calls, "Lid");
  auto& breaker = h.scene().CreateObject("Breaker").Add<Script>();
  // The reference turns empty once the crate is destroyed, which the frame-end hook and the checks
  // below rely on.
  Ref<SceneObject> crateRef = &crate;
  breaker.onFrame = [&](Script&) {
    if (Time::FrameNumber() == 2) Remove(*crateRef);
  };
  h.engine().AddFrameEndHook([&] {
    if (Time::FrameNumber() == 2) calls.push_back(crateRef ? "crate at frame end" : "crate gone");
  });
  h.Frame();

  calls.clear();
  h.Frame();
  // The removal is asked for in OnFrame, yet both objects still get OnAfterFrame and the crate
  // exists at the frame-end hook. Deactivation goes parent first, removal child first.
  EXPECT_EQ(test::Except(calls, {"OnPhysicsStep", "OnFrame"}),
            (Calls{"Crate.OnAfterFrame", "Lid.OnAfterFrame", "crate at frame end",
                   "Crate.OnDeactivate", "Lid.OnDeactivate", "Lid.OnRemove", "Crate.OnRemove"}));
  EXPECT_FALSE(crateRef);
  EXPECT_EQ(h.Find("Crate"), nullptr);
  // Only the breaker is left; the lid went with its parent.
  EXPECT_EQ(h.scene().Objects().size(), 1u);
}

TEST(EngineDelayedDestroy, CountsGameTime) {
  test::Harness sixty;  // 60 frames a second
  Ref<SceneObject> crate = &sixty.scene().CreateObject("Crate");
  // At 60 frames a second five frames make about 0.083 s, short of the delay, and the sixth
  // reaches 0.1 s.
  Remove(*crate, 0.1f);
  for (int frame = 1; frame <= 5; ++frame) sixty.Frame();
  EXPECT_TRUE(crate) << "game time is 5/60 s";
  sixty.Frame();
  EXPECT_FALSE(crate) << "game time has reached 0.1 s";

  Ref<SceneObject> barrel = &sixty.scene().CreateObject("Barrel");
  Remove(*barrel, 0.1f);
  Time::SetScale(0);
  // A whole second of frames passes, ten times the delay, but at scale 0 none of it counts towards
  // the removal.
  sixty.Advance(1);
  EXPECT_TRUE(barrel) << "no game time passes at time scale 0";
  Time::SetScale(1);
  sixty.Advance(0.1);
  EXPECT_FALSE(barrel);
}

}  // namespace
}  // namespace rr
