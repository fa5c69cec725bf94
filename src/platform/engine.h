#pragma once
// The engine: the running scene, the objects that outlive scene loads, the frame loop and the
// deferred work between frames.
//
// One frame, in this order:
//   1. clocks advance (internal::BeginTimeFrame), input edges are computed, frame-start hooks run
//      (scripted input), pointer presses reach the UI;
//   2. Start for components that have not started (so Start comes before a component's first
//      FixedUpdate as well as its first Update);
//   3. fixed steps: every 0.02 s of game time, FixedUpdate on every live component, then the
//      physics world steps and raises trigger events; then Start again for components that
//      became live during the steps, then Update;
//   4. routines resumed, scheduled calls made;
//   5. LateUpdate;
//   6. audio advanced, the frame rendered by the backend;
//   7. between frames: deferred destruction (objects destroyed during the frame are freed
//      here), then a pending scene change.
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

#include "platform/game_object.h"
#include "platform/resources.h"
#include "platform/scene.h"
#include "platform/scene_manager.h"

namespace rr {

class PhysicsWorld;
namespace internal {
struct EngineState;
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

  Scene& activeScene() { return *active_; }
  Scene& persistentScene() { return *persistent_; }
  // The scenes searched for objects: the running one first, then the persistent objects.
  std::array<Scene*, 2> scenes() { return {active_.get(), persistent_.get()}; }
  PhysicsWorld& physics() { return *physics_; }
  // True while Frame runs: removal waits for the frame's end.
  bool inFrame() const { return inFrame_; }

  std::shared_ptr<AsyncOperation> LoadSceneAsync(int index);
  void Destroy(GameObject& object, float delay);
  void DontDestroyOnLoad(GameObject& object);
  GameObject& Instantiate(const ObjectTemplate& build, const std::string& name,
                          const Vector3& position, const Quaternion& rotation);

  // Called once per fixed step after FixedUpdate (the physics world registers here).
  void AddFixedStepHook(std::function<void(float)> hook) { fixedHooks_.push_back(std::move(hook)); }
  // Called once per frame after LateUpdate (audio output, rendering).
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
  void ApplyDestroys();
  void ApplySceneChange();
  // Replaces the running scene with a fresh build of `index`.
  void BuildScene(int index);
  // Waits for work made ahead for scene `index`, logging what went wrong in it.
  static void FinishWork(std::future<void>& work, int index);

  // What the static facades (Time, Input, PlayerPrefs, ...) read; first in, last out.
  std::unique_ptr<internal::EngineState> state_;
  Engine* previous_ = nullptr;
  std::unique_ptr<Scene> active_;
  std::unique_ptr<Scene> persistent_;
  std::deque<std::shared_ptr<AsyncOperation>> loads_;
  struct PendingDestroy {
    Ref<GameObject> object;
    double at;
  };
  std::vector<PendingDestroy> destroys_;
  double fixedAccumulator_ = 0;
  bool inFrame_ = false;
  std::optional<int> pendingStart_;
  std::future<void> alongside_;  // made ahead beside a scene started without a load
  std::vector<std::function<void(float)>> fixedHooks_;
  std::vector<std::function<void()>> frameEndHooks_;
  std::vector<std::function<void()>> frameStartHooks_;
  std::vector<std::function<void(Scene&)>> sceneHooks_;
  std::unique_ptr<PhysicsWorld> physics_;  // reset after the scenes, whose colliders leave it
};

// Finding, creating and removing objects in the running scene.
template <class T>
T* FindObjectOfType() {
  for (Scene* scene : Engine::Current().scenes())
    for (GameObject* o : scene->Objects())
      if (o->activeInHierarchy())
        if (T* c = o->GetComponent<T>()) return c;
  return nullptr;
}
template <class T>
std::vector<T*> FindObjectsOfType() {
  std::vector<T*> out;
  for (Scene* scene : Engine::Current().scenes())
    for (GameObject* o : scene->Objects())
      if (o->activeInHierarchy())
        for (auto& c : o->components())
          if (T* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  return out;
}
GameObject* FindWithTag(const std::string& tag);
// The active object at a path of the running scene ("Canvas/Panel").
GameObject* FindObject(const std::string& path);
GameObject* Instantiate(const std::string& templatePath, const Vector3& position,
                        const Quaternion& rotation);
void Destroy(GameObject& object, float delay = 0);
void DontDestroyOnLoad(GameObject& object);

}  // namespace rr
