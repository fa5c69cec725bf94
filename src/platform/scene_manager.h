#pragma once
// Scenes by build index. Loading is asynchronous: the operation reports progress 0..0.9 while
// its activation is held back (0.9 = ready) and the new scene replaces the old one between
// frames once activation is allowed. Objects marked to outlive loads survive the change.
#include <functional>
#include <future>
#include <memory>
#include <string>

namespace rr {

class Scene;

using SceneBuilder = std::function<void(Scene&)>;
// What can be made ahead for a scene while its loading bar runs. Called on the main thread when
// the load is asked for, it returns the work to do on a worker thread meanwhile (or nothing);
// the scene is built once that work is done, which it always is long before the bar is full.
// The work touches no scene: it fills caches the builder then finds full (files read, meshes
// made).
using ScenePreparer = std::function<std::function<void()>()>;

class AsyncOperation {
 public:
  float progress() const { return progress_; }
  bool isDone() const { return done_; }
  bool allowSceneActivation = true;
  int sceneIndex() const { return index_; }

 private:
  friend class Engine;
  explicit AsyncOperation(int index) : index_(index) {}
  int index_;
  float progress_ = 0;
  bool done_ = false;
  long requestedFrame_ = 0;
  std::future<void> prepared_;  // the preparer's work, when there is any
};

class SceneManager {
 public:
  // The build index table: index -> name and the builder that fills the scene.
  static void Register(int buildIndex, std::string name, SceneBuilder builder,
                       ScenePreparer prepare = {});
  static bool IsRegistered(int buildIndex);
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
  // A load without a progress display (activation allowed at once).
  static void LoadScene(int buildIndex) { LoadSceneAsync(buildIndex); }
  static Scene& GetActiveScene();
};

}  // namespace rr
