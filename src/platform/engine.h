#pragma once
// The engine: the running scene, the objects that outlive scene loads, the frame loop and the
// deferred work between frames.
//
// One frame, in this order:
//   1. clocks advance (internal::BeginTimeFrame), input edges are computed, frame-start hooks run
//      (scripted input), a back key press goes to an open platform popup (BackPopups), pointer
//      presses reach the UI, then the navigation keys the UI's key focus (KeyFocus);
//   2. OnFirstFrame for components that have not had it (so it comes before a component's
//      first OnPhysicsStep as well as its first OnFrame);
//   3. physics steps: every Time::StepSeconds() of game time, OnPhysicsStep on every live
//      component, then the physics world steps and raises trigger contacts; then OnFirstFrame
//      again for components that became live during the steps, then OnFrame;
//   4. routines resumed, calls made later (CallLater) made;
//   5. OnAfterFrame;
//   6. audio advanced, the frame rendered by the backend;
//   7. between frames: deferred removal (objects removed during the frame are freed here),
//      then a pending scene change.
// While the game is suspended (SetSuspended) and that holds the running scene (see held()),
// step 1 takes the frame's game time back, so no physics step runs, and steps 2 to 5 skip every
// component that does not run while suspended.
// Objects created during a frame start updating in the next one. Each walk visits the
// components that are live when it starts, skipping any that stopped being live or died since.
// A routine that throws is stopped with one log line; the frame goes on.
#include <array>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/objects/object_lookup.h"
#include "platform/objects/scene.h"
#include "platform/objects/scene_object.h"
#include "platform/objects/scenes.h"
#include "platform/objects/templates.h"

namespace rr {

class PhysicsWorld;
namespace internal {
class FacilityStates;
}

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;

  static Engine& Current();
  static bool Exists();

  // Replaces the running scene with build index `index` now (launch, --scene, tests); called
  // during a frame, at the frame's end.
  void StartScene(int index);
  void Frame(double unscaledDelta);

  Scene& runningScene() { return *active_; }
  Scene& persistentScene() { return *persistent_; }
  // The scenes searched for objects: the running one first, then the persistent objects.
  std::array<Scene*, 2> scenes() { return {active_.get(), persistent_.get()}; }
  PhysicsWorld& physics() { return *physics_; }
  // True while Frame runs: removal waits for the frame's end.
  bool inFrame() const { return inFrame_; }
  // True while a scene load is asked for and not yet let in (its loading bar runs).
  bool loading() const { return !loads_.empty(); }

  std::shared_ptr<SceneLoad> LoadScene(int index);
  void Remove(SceneObject& object, float delay);
  void KeepAcrossScenes(SceneObject& object);
  SceneObject& Spawn(const ObjectTemplate& build, const std::string& name, const Vector3& position,
                     const Quaternion& rotation);

  // Suspends the game behind a full-screen ad: the game's sound pauses, and a scene that holds
  // while suspended (a race) stands still: game time stops (no physics steps, no game-time
  // waits, frame time 0), and components get no OnFirstFrame, OnFrame, OnAfterFrame, routines
  // or calls made later unless they run while suspended. Other scenes (the menus) run on, so
  // navigation never waits for an ad. Real time, input, the pointer on the UI, rendering and
  // scene changes go on. Resuming goes on from where the game was.
  void SetSuspended(bool suspended);
  bool suspended() const { return suspended_; }
  // Whether the suspension holds the running scene this frame: only a scene that holds while
  // suspended is held, and not while a load it asked for is under way (the load finishes
  // behind the card; the scene it brings in is held in its turn).
  bool held() const { return held_; }

  // Where scenes' preparation runs: beside the frames as the build allows (a thread, or slices
  // where there are no threads); tests of the sliced form set InSlices and run the slices.
  void SetPreparationWhere(WorkInSteps::Where where) { prepareWhere_ = where; }
  // How many scenes' preparations in slices had steps left when the scene was built (a scene
  // started without a load, or a load let in early), so the build did them at once.
  long preparationsFinishedByWaiting() const { return finishedByWaiting_; }

  // Called once per physics step after OnPhysicsStep (the physics world registers here).
  void AddPhysicsStepHook(std::function<void(float)> hook) {
    physicsStepHooks_.push_back(std::move(hook));
  }
  // Called once per frame after OnAfterFrame (audio output, rendering).
  void AddFrameEndHook(std::function<void()> hook) { frameEndHooks_.push_back(std::move(hook)); }
  // Called at the start of each frame, after input edges (scripted input, UI events).
  void AddFrameStartHook(std::function<void()> hook) {
    frameStartHooks_.push_back(std::move(hook));
  }
  // Called after a new scene has been built and woken.
  void AddSceneLoadedHook(std::function<void(Scene&)> hook) {
    sceneHooks_.push_back(std::move(hook));
  }

 private:
  // Calls `visit` on every component of a scene's list (`list(scene)`: its live components, or
  // those of one hook) that is on it when the walk starts and still live (and not destroyed)
  // when its turn comes, scene by scene.
  template <class List, class Visit>
  void ForEachLive(List list, Visit visit);
  // Ends the scene in slot with an empty running scene in its place meanwhile.
  void EndScene(std::unique_ptr<Scene>& slot);
  void ApplyRemovals();
  void ApplySceneChange();
  // Replaces the running scene with a fresh build of `index`.
  void BuildScene(int index);
  // Starts what the preparer of scene `entry` asks for beside the frames.
  WorkInSteps StartPreparing(const std::function<WorkSteps()>& prepare) const;
  // Waits for (or finishes) work preloaded for scene `index`, logging what went wrong in it.
  void FinishWork(WorkInSteps& work, int index);

  // What the static facades (Time, Input, Prefs, ...) read; first in, last out.
  std::unique_ptr<internal::FacilityStates> states_;
  Engine* previous_ = nullptr;
  std::unique_ptr<Scene> active_;
  std::unique_ptr<Scene> persistent_;
  std::deque<std::shared_ptr<SceneLoad>> loads_;
  struct PendingRemoval {
    Ref<SceneObject> object;
    double at;
  };
  std::vector<PendingRemoval> removals_;
  double fixedAccumulator_ = 0;
  bool inFrame_ = false;
  bool suspended_ = false;
  bool held_ = false;
  std::optional<int> pendingStart_;
  WorkInSteps alongside_;  // preloaded beside a scene started without a load
  WorkInSteps::Where prepareWhere_ = WorkInSteps::kWhereBeside;
  long finishedByWaiting_ = 0;
  std::vector<std::function<void(float)>> physicsStepHooks_;
  std::vector<std::function<void()>> frameEndHooks_;
  std::vector<std::function<void()>> frameStartHooks_;
  std::vector<std::function<void(Scene&)>> sceneHooks_;
  std::unique_ptr<PhysicsWorld> physics_;  // reset after the scenes, whose colliders leave it
};

}  // namespace rr
