#pragma once
// Scenes by build index. Loading is asynchronous: the operation reports progress 0..0.9 while
// its activation is held back (0.9 = ready) and the new scene replaces the old one between
// frames once activation is allowed. Objects marked to outlive loads survive the change.
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "platform/services/work_beside.h"

namespace rr {

class Scene;

using SceneBuilder = std::function<void(Scene&)>;
// What can be preloaded for a scene while its loading bar runs. Called on the main thread when
// the load is asked for, it returns the steps of the work to do meanwhile (or none), done
// beside the frames (WorkInSteps): on a worker thread, or where there are no threads one step
// per slice between frames, so each step is small enough for one slice. The scene is built
// once that work is done: on a thread it always is long before the bar is full; in slices the
// load's progress follows the steps and the scene waits for the last one. The work touches no
// scene: it fills caches the builder then finds full (files read, meshes made).
using ScenePreparer = std::function<WorkSteps()>;

class SceneLoad {
 public:
  float progress() const { return progress_; }
  bool done() const { return done_; }
  // Replace the running scene as soon as the new one is ready; while false the load holds at
  // progress 0.9.
  bool activateWhenReady = true;
  int sceneIndex() const { return index_; }

 private:
  friend class Engine;
  explicit SceneLoad(int index) : index_(index) {}
  int index_;
  float progress_ = 0;
  bool done_ = false;
  long requestedFrame_ = 0;
  WorkInSteps prepared_;  // the preparer's work, when there is any
};

class Scenes {
 public:
  // The build index table: index -> name and the builder that fills the scene.
  static void Register(int buildIndex, std::string name, SceneBuilder builder,
                       ScenePreparer prepare = {});
  static bool IsRegistered(int buildIndex);
  // Starts loading a scene; it replaces the running one between frames once it is ready and
  // activateWhenReady is set.
  static std::shared_ptr<SceneLoad> Load(int buildIndex);
  // A load without a progress display (activation allowed at once).
  static void Switch(int buildIndex) { Load(buildIndex); }
  // The scene that is running now.
  static Scene& Running();

  // What the engine offers the facilities below it (the calls below need a running engine,
  // except Available):
  // true while an engine runs the scenes;
  static bool Available();
  // the scene of the objects that outlive scene loads;
  static Scene& Persistent();
  // the scenes searched for objects: the running one first, then the persistent objects;
  static std::array<Scene*, 2> Searched();
  // true while a scene load is asked for and not yet let in (its loading bar runs);
  static bool Loading();
  // true while a frame walks the scenes (removals wait for the frame's end);
  static bool InFrame();
  // suspends or resumes the game, as a phone does an app behind a full-screen ad (see
  // Engine::SetSuspended).
  static void SetSuspended(bool suspended);
};

}  // namespace rr
