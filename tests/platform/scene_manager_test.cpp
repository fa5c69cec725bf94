// Loading scenes by build index, and the objects that outlive a load.
#include "platform/scene_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "platform/engine.h"
#include "platform/engine_test_kit.h"
#include "platform/log.h"
#include "support/harness.h"

namespace rr {
namespace {

using test::Calls;
using test::Recorder;
using test::ScopedScene;

// The increment follows the wait, so starting the routine leaves the count alone and each frame it
// lives through adds one. The loop has no end, so the int must outlive the routine.
Routine CountFrames(int* n) {
  for (;;) {
    co_await NextFrame{};
    ++*n;
  }
}

// A garage scene (40) and a track scene (41), each with a recording object.
class SceneLoading : public ::testing::Test {
 protected:
  // The fixture's members are constructed before this runs, so both ScopedScenes exist by the time
  // scene 40 is started.
  void SetUp() override { h.engine().StartScene(40); }
  // Declared before the harness so that it is destroyed after it: recorders still alive when the
  // engine ends can then write their last calls here.
  Calls calls;
  test::Harness h;
  ScopedScene garage{
      40, [this](Scene& s) { s.CreateObject("Garage").AddComponent<Recorder>(calls, "Garage"); }};
  ScopedScene track{
      41, [this](Scene& s) { s.CreateObject("Track").AddComponent<Recorder>(calls, "Track"); }};
};

TEST_F(SceneLoading, AHeldBackLoadWaitsAtNinetyPercentAndThenReplacesTheSceneBetweenFrames) {
  auto load = SceneManager::LoadSceneAsync(41);
  // Set before the first frame, so the load gets no chance to switch. Progress then stops at 0.9
  // and the load stays not done.
  load->allowSceneActivation = false;
  EXPECT_EQ(load->progress(), 0);
  h.Frame();
  EXPECT_FLOAT_EQ(load->progress(), 0.9f);
  // Advance takes seconds, and the harness runs 60 frames in each, so the load waits through 120
  // frames without moving.
  h.Advance(2);
  EXPECT_FLOAT_EQ(load->progress(), 0.9f);
  EXPECT_FALSE(load->isDone());
  EXPECT_EQ(h.scene().buildIndex(), 40);
  EXPECT_NE(h.Find("Garage"), nullptr);

  // Emptied so that the list checked below holds just what the switch itself calls.
  calls.clear();
  load->allowSceneActivation = true;
  h.Frame();
  EXPECT_TRUE(load->isDone());
  EXPECT_EQ(h.scene().buildIndex(), 41);
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Test41");
  // The old scene is ended completely before the new one wakes. The per-frame hooks are filtered
  // out because the garage may still be updated in the frame that ends with the switch.
  // Track.Start is absent, as it belongs to the next frame.
  EXPECT_EQ(test::Except(calls, {"FixedUpdate", "Update", "LateUpdate"}),
            (Calls{"Garage.OnDisable", "Garage.OnDestroy", "Track.Awake", "Track.OnEnable"}));

  calls.clear();
  h.Frame();
  EXPECT_EQ(calls.front(), "Track.Start") << "the new scene starts updating in the next frame";
}

TEST_F(SceneLoading, WhatIsMadeAheadIsDoneOffTheMainThreadBeforeTheBuilderAndKeepsTheTiming) {
  // The work waits until the test lets it finish, so the builder's wait for it is seen.
  std::promise<void> release;
  // Shared because the work is returned as a std::function, which needs a copyable callable; a
  // plain std::future can only be moved.
  std::shared_future<void> released = release.get_future().share();
  // Atomic since the worker writes it while the main thread reads it. The thread id can stay
  // plain: it is written before this flag is set, and read once the load is done.
  std::atomic<bool> workDone{false};
  std::thread::id workThread;
  int asked = 0;
  bool doneBeforeBuild = false;
  SceneManager::Register(
      42, "Prepared",
      [&](Scene& s) {
        // Takes down whether the work had finished at the moment the builder began.
        doneBeforeBuild = workDone;
        s.CreateObject("Track");
      },
      [&]() -> std::function<void()> {
        ++asked;  // on the main thread, when the load is asked for
        return [&, released] {
          workThread = std::this_thread::get_id();
          released.wait();
          workDone = true;
        };
      });
  auto load = SceneManager::LoadSceneAsync(42);
  load->allowSceneActivation = false;
  // The outer function has already run here, before any frame; just the function it returns goes
  // to the other thread.
  EXPECT_EQ(asked, 1);
  h.Frame();
  EXPECT_FLOAT_EQ(load->progress(), 0.9f) << "the bar's timing does not wait for the work";
  h.Advance(1);
  // The worker is still blocked in its wait, yet a whole second of frames has passed, so a
  // held-back load does not stall the main thread.
  EXPECT_FALSE(workDone);
  EXPECT_EQ(h.scene().buildIndex(), 40);

  // Must come before the frame below: the builder waits for the work there, and without the
  // release that frame would not end.
  release.set_value();
  load->allowSceneActivation = true;
  h.Frame();
  EXPECT_TRUE(load->isDone());
  EXPECT_EQ(h.scene().buildIndex(), 42);
  EXPECT_TRUE(doneBeforeBuild);
  EXPECT_NE(workThread, std::this_thread::get_id());
  EXPECT_EQ(asked, 1);

  // The second start asks for the work again, so the count goes to 2. The release is already
  // given, so this time the wait returns at once.
  workDone = false;
  h.engine().StartScene(42);  // started directly: made beside the build
  EXPECT_EQ(asked, 2);
  h.Frame();
}

TEST_F(SceneLoading, AnUnregisteredIndexLogsALineAndNeverProgresses) {
  LogCapture log;
  auto load = SceneManager::LoadSceneAsync(59);
  // The line is logged by the call itself, before a frame has run.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"Scene 59 is not in the build"}));
  h.Advance(1);
  EXPECT_EQ(load->progress(), 0);
  EXPECT_FALSE(load->isDone());
  EXPECT_EQ(h.scene().buildIndex(), 40);

  SceneManager::LoadScene(41);  // a later load is not held up by the one that cannot happen
  h.Frame();
  h.Frame();
  EXPECT_EQ(h.scene().buildIndex(), 41);
}

TEST_F(SceneLoading, PersistentObjectsSurviveLoadsWithTheirChildrenStateAndRoutines) {
  GameObject& radio = h.scene().CreateObject("Radio");
  auto& rec = radio.AddComponent<Recorder>(calls, "Radio");
  GameObject& dial = h.scene().CreateObject("Dial", &radio);
  h.scene().CreateObject("Needle", &dial);
  h.scene().CreateObject("Speaker", &radio);
  int frames = 0;
  rec.StartCoroutine(CountFrames(&frames));
  DontDestroyOnLoad(dial);  // marks the whole tree it belongs to
  // A Ref turns false once its object is destroyed, so it can still be tested after the load, when
  // a raw pointer would dangle.
  Ref<GameObject> garage = h.Find("Garage");
  h.Frame();

  calls.clear();
  SceneManager::LoadScene(41);
  h.Frame();
  h.Frame();
  ASSERT_EQ(h.scene().buildIndex(), 41);
  EXPECT_FALSE(garage);
  EXPECT_EQ(test::Except(calls, {"FixedUpdate", "Update", "LateUpdate"}),
            (Calls{"Garage.OnDisable", "Garage.OnDestroy", "Track.Awake", "Track.OnEnable",
                   "Track.Start"}))
      << "nothing ends or restarts on the persistent object";
  // One frame before the load and two after it make 3; a routine dropped in the switch would have
  // counted fewer.
  EXPECT_EQ(frames, 3) << "its routine went on through the load";
  GameObject* needle = FindObject("Radio/Dial/Needle");
  ASSERT_NE(needle, nullptr);
  // Needle was created in the ordinary scene and never marked itself. It moved because marking
  // Dial takes the tree from its root, Radio, downwards.
  EXPECT_EQ(&needle->scene(), &h.engine().persistentScene());
  std::vector<std::string> order;
  for (GameObject* o : h.engine().persistentScene().Objects()) order.push_back(o->name());
  EXPECT_EQ(order, (std::vector<std::string>{"Radio", "Dial", "Needle", "Speaker"}));
}

TEST(ScenePersistence, AnObjectMarkedWhileItsSceneIsBuiltIsWokenWithIt) {
  Calls calls;
  test::Harness h;
  ScopedScene boot(42, [&calls](Scene& s) {
    // The object leaves for the persistent scene before anything in the scene being built has been
    // woken, so it must be neither missed nor woken twice.
    GameObject& service = s.CreateObject("Service");
    service.AddComponent<Recorder>(calls, "Service");
    DontDestroyOnLoad(service);
  });
  h.engine().StartScene(42);
  h.Frame();
  // Update is left in the list on purpose: it shows that the persistent scene is walked in the
  // very first frame.
  EXPECT_EQ(test::Except(calls, {"FixedUpdate", "LateUpdate"}),
            (Calls{"Service.Awake", "Service.OnEnable", "Service.Start", "Service.Update"}));
  EXPECT_NE(h.engine().persistentScene().Find("Service"), nullptr);
}

}  // namespace
}  // namespace rr
