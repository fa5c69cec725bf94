// Routines (coroutines on a component) and scheduled calls.
#include "platform/objects/routine.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "platform/engine.h"
#include "platform/engine_test_kit.h"
#include "platform/services/log.h"
#include "platform/services/time.h"
#include "support/harness.h"

namespace rr {
namespace {

using test::Calls;
using test::Script;

// Its methods are the targets for scheduled calls. pings lives in the component, so tests read it
// while the component exists; tally points outside it, so a call that arrived after removal would
// still show.
class Host : public Component {
 public:
  void Ping() {
    ++pings;
    if (tally) ++*tally;
  }
  void Grow() {
    ++pings;
    sceneObject().Add<Host>();
  }
  int pings = 0;
  int* tally = nullptr;  // counts calls beyond the component's life
};

// Waits before it counts, so starting it leaves *n as it was, and *n then rises by one for each
// frame in which it is resumed. It has no end of its own: it runs until it is stopped, and n must
// stay valid that long.
Routine CountFrames(int* n) {
  for (;;) {
    co_await NextFrame{};
    ++*n;
  }
}

// wait is taken by value, so the coroutine frame keeps it while suspended, even when the caller
// passed a temporary such as Wait{0.1}. *frame keeps its starting value, -1 in these tests, until
// the wait is over.
template <class Awaitable>
Routine StampAfter(Awaitable wait, long* frame) {
  co_await wait;
  *frame = Time::FrameNumber();
}

Routine Inner(Calls* calls) {
  calls->push_back("inner begins");
  co_await NextFrame{};
  calls->push_back("inner ends");
}

Routine Outer(Calls* calls) {
  calls->push_back("outer begins");
  co_await Inner(calls);
  calls->push_back("outer goes on");
  co_await NextFrame{};
  calls->push_back("outer ends");
}

// 60 frames a second; a host component on a shown object.
class RoutineTest : public ::testing::Test {
 protected:
  test::Harness h;
  SceneObject& object = h.scene().CreateObject("Host");
  Host& host = object.Add<Host>();
};

TEST(RoutineWaits, EndOnTheFrameTheirClockReaches) {
  using Make = std::function<Routine(long*)>;
  // At 60 frames a second 0.1 s is 6 frames, so a wait begun after 60 frames ends on 66, and 0.25
  // s begun after 3600 ends on 3615. At scale 0.5 a frame adds half as much game time, hence 12
  // frames. WaitRealtime ignores the scale, and even Wait 0 takes one frame, 10 to 11.
  const struct {
    const char* name;
    float scale;
    int framesBefore;  // frames run before the routine starts
    Make make;
    long endsOn;  // frame number; -1: not within 10 s
  } cases[] = {
      {"Wait 0.1 s", 1, 0, [](long* f) { return StampAfter(Wait{0.1}, f); }, 6},
      {"Wait 0.1 s a second in", 1, 60, [](long* f) { return StampAfter(Wait{0.1}, f); }, 66},
      {"Wait 0.25 s a minute in", 1, 3600, [](long* f) { return StampAfter(Wait{0.25}, f); }, 3615},
      {"Wait at half speed", 0.5f, 0, [](long* f) { return StampAfter(Wait{0.1}, f); }, 12},
      {"Wait while time stands", 0, 0, [](long* f) { return StampAfter(Wait{0.1}, f); }, -1},
      {"WaitRealtime while time stands", 0, 0,
       [](long* f) { return StampAfter(WaitRealtime{0.1}, f); }, 6},
      {"WaitRealtime at double speed", 2, 0,
       [](long* f) { return StampAfter(WaitRealtime{0.1}, f); }, 6},
      {"Wait 0", 1, 10, [](long* f) { return StampAfter(Wait{0}, f); }, 11},
      {"NextFrame", 0, 10, [](long* f) { return StampAfter(NextFrame{}, f); }, 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::Harness h;
    Time::SetScale(c.scale);
    auto& host = h.scene().CreateObject("Host").Add<Host>();
    for (int i = 0; i < c.framesBefore; ++i) h.Frame();
    // -1 means not yet, and it is also what a row expects when the wait cannot end. The loop below
    // therefore gives up after 600 frames, which are 10 s, or the row at scale 0 would run
    // forever.
    long endedOn = -1;
    host.StartRoutine(c.make(&endedOn));
    while (endedOn < 0 && Time::FrameNumber() < c.framesBefore + 600) h.Frame();
    EXPECT_EQ(endedOn, c.endsOn);
  }
}

TEST_F(RoutineTest, UntilGoesOnOnTheFirstFrameItsConditionHolds) {
  bool open = false;
  long passedOn = -1, passedAtOnce = -1;
  host.StartRoutine(StampAfter(Until{[&open] { return open; }}, &passedOn));
  for (int i = 0; i < 3; ++i) h.Frame();
  EXPECT_EQ(passedOn, -1);
  open = true;
  h.Frame();
  EXPECT_EQ(passedOn, 4);

  // Runs to its end inside StartRoutine, so the stamp is still frame 4 with no further h.Frame().
  host.StartRoutine(StampAfter(Until{[] { return true; }}, &passedAtOnce));
  EXPECT_EQ(passedAtOnce, 4) << "a condition that already holds does not wait";
}

// A condition too big for std::function's inline buffer used to be freed twice by GCC 12 (the
// sanitizer build reports it); now it lives inside the awaitable.
Routine WaitForAll(const bool* a, const bool* b, const bool* c, const bool* d, long* stamp) {
  // The lambda refers to the parameters, which live in the coroutine frame and so remain valid for
  // as long as the wait lasts.
  co_await Until{[&a, &b, &c, &d] { return *a && *b && *c && *d; }};
  *stamp = Time::FrameNumber();
}

TEST_F(RoutineTest, AConditionWithManyCapturesWaitsAndEndsCleanly) {
  bool a = true, b = true, c = true, d = false;
  long passedOn = -1;
  host.StartRoutine(WaitForAll(&a, &b, &c, &d, &passedOn));
  h.Frame();
  h.Frame();
  EXPECT_EQ(passedOn, -1);
  d = true;
  h.Frame();
  EXPECT_EQ(passedOn, 3);
}

TEST_F(RoutineTest, AnAwaitedRoutineRunsToItsEndBeforeTheCallerGoesOn) {
  Calls calls;
  host.StartRoutine(Outer(&calls));
  // No frame has run yet: StartRoutine itself carries Outer into Inner and up to Inner's first
  // wait.
  EXPECT_EQ(calls, (Calls{"outer begins", "inner begins"}));
  h.Frame();
  EXPECT_EQ(calls, (Calls{"outer begins", "inner begins", "inner ends", "outer goes on"}));
  h.Frame();
  EXPECT_EQ(calls.back(), "outer ends");
  EXPECT_EQ(host.RunningRoutines(), 0u);

  calls.clear();
  RoutineId id = host.StartRoutine(Outer(&calls));
  // Outer is suspended inside Inner here. Were Inner still alive, the next frame would add "inner
  // ends".
  host.StopRoutine(id);
  h.Frame();
  EXPECT_EQ(calls, (Calls{"outer begins", "inner begins"}))
      << "stopping the caller stops the callee";
}

Routine AwaitEmpty(bool* after) {
  // An empty routine has no end that could resume the caller later, so the await must not suspend.
  co_await Routine();  // e.g. a routine that was never made
  *after = true;
}

TEST_F(RoutineTest, AwaitingAnEmptyRoutineGoesOnAtOnce) {
  bool after = false;
  host.StartRoutine(AwaitEmpty(&after));
  EXPECT_TRUE(after);
}

TEST_F(RoutineTest, ARoutineStartedDuringAFrameIsFirstResumedInTheNext) {
  // Started from another component's OnFrame, and from a routine of the same component.
  long fromUpdate = -1, fromRoutine = -1;
  auto& starter = h.scene().CreateObject("Starter").Add<Script>();
  starter.onFrame = [&](Script&) {
    if (Time::FrameNumber() == 2) host.StartRoutine(StampAfter(NextFrame{}, &fromUpdate));
  };
  struct Launch {
    static Routine At(Host* host, long frame, long* stamp) {
      co_await Until{[frame] { return Time::FrameNumber() == frame; }};
      host->StartRoutine(StampAfter(NextFrame{}, stamp));
    }
  };
  host.StartRoutine(Launch::At(&host, 2, &fromRoutine));
  // Both starts happen in frame 2. A stamp of 2 would mean that the new routine was resumed in the
  // frame that started it; the fourth frame is one to spare.
  for (int i = 0; i < 4; ++i) h.Frame();
  EXPECT_EQ(fromUpdate, 3);
  EXPECT_EQ(fromRoutine, 3);
}

TEST_F(RoutineTest, StopRoutineEndsThatRoutineOnly) {
  int stopped = 0, kept = 0;
  RoutineId id = host.StartRoutine(CountFrames(&stopped));
  host.StartRoutine(CountFrames(&kept));
  h.Frame();
  h.Frame();
  auto& stopper = h.scene().CreateObject("Stopper").Add<Script>();
  // Both counts are 2 when this begins. In frame 3 it stops the routine before that frame's
  // resumption, so stopped stays at 2; in frame 4 it repeats the call with an id that is already
  // over, which must change nothing.
  stopper.onFrame = [&](Script&) { host.StopRoutine(id); };
  h.Frame();
  h.Frame();
  EXPECT_EQ(stopped, 2);
  EXPECT_EQ(kept, 4) << "the other routine still moves one step a frame";
  EXPECT_EQ(host.RunningRoutines(), 1u);
}

TEST_F(RoutineTest, ARoutineThatStartsAnotherAndEndsAtOnceLeavesTheOtherRunning) {
  struct Launch {
    static Routine Counter(Host* host, int* n) {
      // The counter is added while the outer StartRoutine is still running its first step.
      // Clearing away the outer routine, which ends right after, must not take the new entry with
      // it.
      host->StartRoutine(CountFrames(n));
      co_return;
    }
  };
  int n = 0;
  host.StartRoutine(Launch::Counter(&host, &n));
  for (int i = 0; i < 3; ++i) h.Frame();
  EXPECT_EQ(n, 3);
  EXPECT_EQ(host.RunningRoutines(), 1u);
}

// Ways for a routine to end itself from inside.
enum class Exit { StopItself, StopAll, HideItsObject, DestroyItsObject };

Routine Quits(Host* host, Exit how, const RoutineId* self, Calls* calls) {
  // self points to a variable that is assigned when StartRoutine returns; this wait puts off
  // reading it until then.
  co_await NextFrame{};
  calls->push_back("quitting");
  switch (how) {
    case Exit::StopItself:
      host->StopRoutine(*self);
      break;
    case Exit::StopAll:
      host->StopRoutines();
      break;
    case Exit::HideItsObject:
      host->sceneObject().SetActive(false);
      break;
    case Exit::DestroyItsObject:
      Remove(host->sceneObject());
      break;
  }
  // Stopping does not cut the current step short: in all four cases the code runs on to the next
  // wait, and no frame resumes it after that.
  calls->push_back("reached its next wait");
  co_await NextFrame{};
  calls->push_back("resumed after quitting");
}

TEST(RoutineEndingItself, IsSafeAndFinal) {
  const struct {
    const char* name;
    Exit how;
    // The sibling is resumed after the quitting routine. StopAll and HideItsObject thus end it
    // before its step in frame 1, which gives 0; removal takes effect at the end of that frame, so
    // it gets 1 step.
    int siblingSteps;  // of a routine started after it on the same component, over 6 frames
  } cases[] = {{"StopRoutine on itself", Exit::StopItself, 6},
               {"StopRoutines", Exit::StopAll, 0},
               {"hiding its object", Exit::HideItsObject, 0},
               {"destroying its object", Exit::DestroyItsObject, 1}};  // at the end of frame 1
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::Harness h;
    // The Ref turns false once the object is destroyed, and host may be used only while it is
    // true.
    Ref<SceneObject> object = &h.scene().CreateObject("Host");
    auto& host = object->Add<Host>();
    Calls calls;
    RoutineId self = 0;
    self = host.StartRoutine(Quits(&host, c.how, &self, &calls));
    int sibling = 0;
    host.StartRoutine(CountFrames(&sibling));
    for (int i = 0; i < 4; ++i) h.Frame();
    if (object) object->SetActive(true);  // shown again: a stopped routine stays stopped
    for (int i = 0; i < 2; ++i) h.Frame();
    EXPECT_EQ(calls, (Calls{"quitting", "reached its next wait"}));
    EXPECT_EQ(sibling, c.siblingSteps);
    if (object) {
      EXPECT_EQ(host.RunningRoutines(), c.how == Exit::StopItself ? 1u : 0u);
    }
  }
}

TEST_F(RoutineTest, RoutinesNeedAShownObjectAndEndWhenAParentIsHidden) {
  SceneObject& child = h.scene().CreateObject("Child", &object);
  auto& below = child.Add<Host>();
  int n = 0;
  below.StartRoutine(CountFrames(&n));
  h.Frame();
  object.SetActive(false);
  h.Frame();
  object.SetActive(true);
  h.Frame();
  EXPECT_EQ(n, 1);
  EXPECT_EQ(below.RunningRoutines(), 0u);

  child.SetActive(false);
  int never = 0;
  // On a hidden object the start is refused with id 0, and the routine is not kept for when the
  // object is shown again.
  EXPECT_EQ(below.StartRoutine(CountFrames(&never)), 0u);
  child.SetActive(true);
  h.Frame();
  EXPECT_EQ(never, 0);
}

Routine FailsAfter(int frames) {
  // With frames 0 the loop is skipped and the throw comes in the first step, inside StartRoutine;
  // with 2 it comes in the second frame after the start.
  for (int i = 0; i < frames; ++i) co_await NextFrame{};
  throw std::runtime_error("winch cable snapped");
}

TEST_F(RoutineTest, ARoutineThatThrowsIsStoppedWithOneLogLineAndTheFrameGoesOn) {
  int beside = 0, afterwards = 0, late = 0;
  host.StartRoutine(FailsAfter(2));
  host.StartRoutine(CountFrames(&beside));  // resumed after the failing one
  auto& other = h.scene().CreateObject("Other").Add<Script>();
  other.onAfterFrame = [&](Script&) { ++late; };
  other.StartRoutine(CountFrames(&afterwards));
  h.Frame();
  LogCapture log;
  EXPECT_NO_THROW(h.Frame());
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{"A routine stopped on an exception: winch cable snapped"}));
  EXPECT_EQ(beside, 2) << "the routine beside it ran in the same frame";
  EXPECT_EQ(afterwards, 2) << "another component's routines ran in the same frame";
  EXPECT_EQ(late, 2) << "OnAfterFrame ran in the same frame";
  EXPECT_EQ(host.RunningRoutines(), 1u) << "the failed routine is over";
  h.Frame();
  EXPECT_EQ(log.lines().size(), 1u);

  EXPECT_NO_THROW(host.StartRoutine(FailsAfter(0))) << "a first step that throws";
  EXPECT_EQ(log.lines().size(), 2u);
  EXPECT_EQ(host.RunningRoutines(), 1u);
}

// Counts the guards alive, to see a stopped routine's locals destroyed.
struct Guard {
  explicit Guard(int* alive) : alive(alive) { ++*alive; }
  // A copy would lower the count when destroyed without having raised it.
  Guard(const Guard&) = delete;
  ~Guard() { --*alive; }
  int* alive;
};

Routine GuardedChild(int* alive) {
  Guard g(alive);
  for (;;) co_await NextFrame{};
}

Routine GuardedParent(int* alive) {
  Guard g(alive);
  co_await NextFrame{};
  co_await GuardedChild(alive);
}

// Stops itself in the step in which it hands over its child.
Routine StopsWhileHandingOver(Component* self, RoutineId* id, int* alive) {
  Guard g(alive);
  co_await NextFrame{};
  // The stop comes while this routine is running, so the step goes on and creates a child for a
  // parent that is already stopped.
  self->StopRoutine(*id);
  co_await GuardedChild(alive);
}

TEST_F(RoutineTest, AStoppedRoutineEndsItsLocalsAndItsNestedRoutines) {
  int alive = 0;
  RoutineId id = host.StartRoutine(GuardedParent(&alive));
  EXPECT_EQ(alive, 1);
  h.Frame();
  EXPECT_EQ(alive, 2) << "parent and child both wait";
  host.StopRoutine(id);
  EXPECT_EQ(alive, 0);

  host.StartRoutine(GuardedParent(&alive));
  h.Frame();
  object.SetActive(false);
  EXPECT_EQ(alive, 0) << "hiding the object stops them for good";
  object.SetActive(true);

  host.StartRoutine(GuardedParent(&alive));
  h.Frame();
  // Removal waits for the end of the frame, so unlike the two cases above, which destroy the
  // suspended frames at once, this one needs a frame before the check.
  Remove(object);
  h.Frame();
  EXPECT_EQ(alive, 0) << "destroying the object ends them";
}

TEST_F(RoutineTest, ARoutineStoppedWhileHandingOverItsChildLeaksNothing) {
  int alive = 0;
  RoutineId id = 0;
  id = host.StartRoutine(StopsWhileHandingOver(&host, &id, &alive));
  h.Frame();
  EXPECT_EQ(alive, 0) << "the child handed over in the stopping step goes with its parent";
  EXPECT_EQ(host.RunningRoutines(), 0u);
  // Under LeakSanitizer an unowned child frame would be reported at exit.
}

// Scheduled calls.
TEST_F(RoutineTest, CallLaterCallsOnceAfterItsDelayInGameTimeEvenWhileHidden) {
  host.CallLater(&Host::Ping, 0.1f);
  for (int i = 0; i < 5; ++i) h.Frame();
  EXPECT_EQ(host.pings, 0);
  // Five frames are about 0.083 s. The object is hidden before the sixth and stays so for the rest
  // of the test; scheduled calls go on where routines would end.
  object.SetActive(false);
  h.Frame();
  EXPECT_EQ(host.pings, 1) << "game time reached 0.1 s on frame 6";
  h.Advance(1);
  EXPECT_EQ(host.pings, 1);

  Time::SetScale(0);
  host.CallLater(&Host::Ping, 0.1f);
  h.Advance(1);
  EXPECT_EQ(host.pings, 1) << "no game time passes at time scale 0";
  Time::SetScale(1);
  h.Advance(0.1);
  EXPECT_EQ(host.pings, 2);
}

TEST_F(RoutineTest, CancelCallsLaterAndRemovingTheComponentEndScheduledCalls) {
  host.CallLater(&Host::Ping, 0.05f);
  host.CallLater(&Host::Ping, 0.5f);
  // Drops both calls, the one due after 3 frames and the one due after 30.
  host.CancelCallsLater();
  int doomedPings = 0;
  auto& doomed = h.scene().CreateObject("Doomed").Add<Host>();
  doomed.tally = &doomedPings;
  doomed.CallLater(&Host::Ping, 0.5f);
  Remove(doomed.sceneObject());
  h.Advance(1);
  EXPECT_EQ(host.pings, 0);
  EXPECT_EQ(doomedPings, 0);
}

TEST_F(RoutineTest, AScheduledCallMayAddComponentsToItsOwnObject) {
  auto& second = object.Add<Host>();  // the engine still has a component to visit after it
  // Grow runs while second still waits its turn, so the visit must survive a growing component
  // list. The 3 components are host, second and the one added.
  host.CallLater(&Host::Grow, 0);
  second.CallLater(&Host::Ping, 0);
  h.Frame();
  EXPECT_EQ(host.pings, 1);
  EXPECT_EQ(second.pings, 1);
  EXPECT_EQ(object.components().size(), 3u);
}

}  // namespace
}  // namespace rr
