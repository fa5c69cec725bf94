// Loading scenes by build index, and the objects that outlive a load.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "platform/engine.h"
#include "platform/engine_test_kit.h"
#include "platform/objects/scenes.h"
#include "platform/services/log.h"
#include "platform/services/work_beside.h"
#include "support/harness.h"

namespace rr {
namespace {

using test::Calls;
using test::Recorder;
using test::ScopedScene;

// The counter rises once per resumed frame, so it stands still if the routine is ended.
Routine CountFrames(int* n) {
  for (;;) {
    co_await NextFrame{};
    ++*n;
  }
}

// A garage scene (40) and a track scene (41), each with a recording object.
class SceneLoading : public ::testing::Test {
 protected:
  // The members are complete by now, so both scenes are registered before 40 is started.
  void SetUp() override { h.engine().StartScene(40); }
  // Declared before the harness and so destroyed after it, since the recorders write to it.
  Calls calls;
  test::Harness h;
  ScopedScene garage{40,
                     [this](Scene& s) { s.CreateObject("Garage").Add<Recorder>(calls, "Garage"); }};
  ScopedScene track{41,
                    [this](Scene& s) { s.CreateObject("Track").Add<Recorder>(calls, "Track"); }};
};

TEST_F(SceneLoading, AHeldBackLoadWaitsAtNinetyPercentAndThenReplacesTheSceneBetweenFrames) {
  auto load = Scenes::Load(41);
  // Set before a frame has run, because a load is otherwise let in as soon as it is ready.
  load->activateWhenReady = false;
  EXPECT_EQ(load->progress(), 0);
  h.Frame();
  EXPECT_FLOAT_EQ(load->progress(), 0.9f);
  h.Advance(2);
  EXPECT_FLOAT_EQ(load->progress(), 0.9f);
  EXPECT_FALSE(load->done());
  EXPECT_EQ(h.scene().buildIndex(), 40);
  EXPECT_NE(h.Find("Garage"), nullptr);

  calls.clear();
  load->activateWhenReady = true;
  h.Frame();
  EXPECT_TRUE(load->done());
  EXPECT_EQ(h.scene().buildIndex(), 41);
  EXPECT_EQ(Scenes::Running().name(), "Test41");
  // With the per-frame calls filtered out, the order shows that the old scene's objects are taken
  // down before the new one's are woken.
  EXPECT_EQ(
      test::Except(calls, {"OnPhysicsStep", "OnFrame", "OnAfterFrame"}),
      (Calls{"Garage.OnDeactivate", "Garage.OnRemove", "Track.OnCreate", "Track.OnActivate"}));

  calls.clear();
  h.Frame();
  EXPECT_EQ(calls.front(), "Track.OnFirstFrame")
      << "the new scene starts updating in the next frame";
}

TEST_F(SceneLoading, WhatIsPreloadedIsDoneOffTheMainThreadBeforeTheBuilderAndKeepsTheTiming) {
  // The work waits until the test lets it finish, so the builder's wait for it is seen.
  std::promise<void> release;
  // A shared future can be copied into each set of steps and waited on again. The promise is
  // fulfilled once, so work made after that passes its wait straight away.
  std::shared_future<void> released = release.get_future().share();
  // Atomic because the work thread writes it while the test's thread may read it. workThread is
  // plain: it is read after a build that has waited for the work.
  std::atomic<bool> workDone{false};
  std::thread::id workThread;
  int asked = 0;
  bool doneBeforeBuild = false;
  Scenes::Register(
      42, "Prepared",
      [&](Scene& s) {
        doneBeforeBuild = workDone;
        s.CreateObject("Track");
      },
      [&]() -> WorkSteps {
        ++asked;  // on the main thread, when the load is asked for
        return {[&, released] {
          workThread = std::this_thread::get_id();
          released.wait();
          workDone = true;
        }};
      });
  auto load = Scenes::Load(42);
  load->activateWhenReady = false;
  EXPECT_EQ(asked, 1);
  h.Frame();
  EXPECT_FLOAT_EQ(load->progress(), 0.9f) << "the bar's timing does not wait for the work";
  h.Advance(1);
  EXPECT_FALSE(workDone);
  EXPECT_EQ(h.scene().buildIndex(), 40);

  // Must come before the frame that lets the scene in: that frame waits for the work, which itself
  // waits for this.
  release.set_value();
  load->activateWhenReady = true;
  h.Frame();
  EXPECT_TRUE(load->done());
  EXPECT_EQ(h.scene().buildIndex(), 42);
  EXPECT_TRUE(doneBeforeBuild);
  EXPECT_NE(workThread, std::this_thread::get_id());
  EXPECT_EQ(asked, 1);

  workDone = false;
  h.engine().StartScene(42);  // started directly: made beside the build
  EXPECT_EQ(asked, 2);
  h.engine().StartScene(40);  // the next start waits for it first
  EXPECT_TRUE(workDone);
}

TEST_F(SceneLoading, PreparedInSlicesTheBarFollowsTheStepsAndTheSceneWaitsForTheLast) {
  // Where there are no threads: a step per slice between frames, none done by the build.
  while (BetweenFrames::Run(1e9)) {
  }
  // The queue was emptied above, so the slices below belong to this load alone. One step is done
  // after each frame, so the bar reads 0, then 0.9 * 1/3 = 0.3, then 0.6; the third step follows
  // frame 3, and frame 4 can build. The fifth frame is one to spare.
  h.engine().SetPreparationWhere(WorkInSteps::Where::InSlices);
  int stepsDone = 0;
  int doneAtBuild = -1;
  Scenes::Register(
      43, "Sliced",
      [&](Scene& s) {
        doneAtBuild = stepsDone;
        s.CreateObject("Track");
      },
      [&] {
        WorkSteps steps;
        for (int i = 0; i < 3; ++i) steps.push_back([&] { ++stepsDone; });
        return steps;
      });
  auto load = Scenes::Load(43);  // let in as soon as it is ready
  std::vector<float> progress;
  for (int frame = 0; frame < 5; ++frame) {
    h.Frame();
    progress.push_back(load->progress());
    // A budget of 0 still does one step; more than one would break the progress values expected
    // below.
    BetweenFrames::Run(0);  // one slice after each frame
  }
  EXPECT_EQ(progress[0], 0);
  EXPECT_NEAR(progress[1], 0.3f, 1e-6);
  EXPECT_NEAR(progress[2], 0.6f, 1e-6);
  EXPECT_TRUE(load->done());
  EXPECT_EQ(h.scene().buildIndex(), 43);
  EXPECT_EQ(doneAtBuild, 3) << "built after the last step, which a slice did";
  EXPECT_EQ(h.engine().preparationsFinishedByWaiting(), 0);

  // Started without a bar: the steps are done before the build, and that is counted.
  stepsDone = 0;
  // No slice runs between the start and the check, so the start itself must do the three steps,
  // and the waiting count goes from 0 to 1.
  h.engine().StartScene(43);
  EXPECT_EQ(doneAtBuild, 3);
  EXPECT_EQ(h.engine().preparationsFinishedByWaiting(), 1);
  EXPECT_FALSE(BetweenFrames::Run(1e9)) << "nothing is left for the slices";
  EXPECT_EQ(stepsDone, 3);
}

TEST_F(SceneLoading, AnUnregisteredIndexLogsALineAndNeverProgresses) {
  LogCapture log;
  // The caller still gets a load object to ask, but its progress stays 0 and done() stays false.
  auto load = Scenes::Load(59);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"Scene 59 is not in the build"}));
  h.Advance(1);
  EXPECT_EQ(load->progress(), 0);
  EXPECT_FALSE(load->done());
  EXPECT_EQ(h.scene().buildIndex(), 40);

  Scenes::Switch(41);  // a later load is not held up by the one that cannot happen
  h.Frame();
  h.Frame();
  EXPECT_EQ(h.scene().buildIndex(), 41);
}

TEST_F(SceneLoading, PersistentObjectsSurviveLoadsWithTheirChildrenStateAndRoutines) {
  SceneObject& radio = h.scene().CreateObject("Radio");
  auto& rec = radio.Add<Recorder>(calls, "Radio");
  SceneObject& dial = h.scene().CreateObject("Dial", &radio);
  h.scene().CreateObject("Needle", &dial);
  h.scene().CreateObject("Speaker", &radio);
  int frames = 0;
  rec.StartRoutine(CountFrames(&frames));
  KeepAcrossScenes(dial);  // marks the whole tree it belongs to
  Ref<SceneObject> garage = h.Find("Garage");
  // Gets Radio's first-frame calls out of the way before calls is cleared, so that a restart would
  // show. It is also the first of the 3 frames counted.
  h.Frame();

  calls.clear();
  Scenes::Switch(41);
  h.Frame();
  h.Frame();
  ASSERT_EQ(h.scene().buildIndex(), 41);
  EXPECT_FALSE(garage);
  EXPECT_EQ(test::Except(calls, {"OnPhysicsStep", "OnFrame", "OnAfterFrame"}),
            (Calls{"Garage.OnDeactivate", "Garage.OnRemove", "Track.OnCreate", "Track.OnActivate",
                   "Track.OnFirstFrame"}))
      << "nothing ends or restarts on the persistent object";
  EXPECT_EQ(frames, 3) << "its routine went on through the load";
  SceneObject* needle = FindObject("Radio/Dial/Needle");
  ASSERT_NE(needle, nullptr);
  EXPECT_EQ(&needle->scene(), &h.engine().persistentScene());
  std::vector<std::string> order;
  for (SceneObject* o : h.engine().persistentScene().Objects()) order.push_back(o->name());
  EXPECT_EQ(order, (std::vector<std::string>{"Radio", "Dial", "Needle", "Speaker"}));
}

TEST(ScenePersistence, AnObjectMarkedWhileItsSceneIsBuiltIsWokenWithIt) {
  Calls calls;
  test::Harness h;
  ScopedScene boot(42, [&calls](Scene& s) {
    SceneObject& service = s.CreateObject("Service");
    service.Add<Recorder>(calls, "Service");
    // Marked before it has been woken: moving to the persistent scene must neither skip its
    // OnCreate nor bring a second one. OnFrame is left in the expected list to show that one frame
    // visits it once.
    KeepAcrossScenes(service);
  });
  h.engine().StartScene(42);
  h.Frame();
  EXPECT_EQ(
      test::Except(calls, {"OnPhysicsStep", "OnAfterFrame"}),
      (Calls{"Service.OnCreate", "Service.OnActivate", "Service.OnFirstFrame", "Service.OnFrame"}));
  EXPECT_NE(h.engine().persistentScene().Find("Service"), nullptr);
}

}  // namespace
}  // namespace rr
