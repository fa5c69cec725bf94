#pragma once
// A scene owns its objects. While a scene builder fills it the lifecycle is held back; Activate
// then wakes every active object in creation order.
#include <memory>
#include <string>
#include <vector>

#include "platform/game_object.h"

namespace rr {

class Scene {
 public:
  Scene(int buildIndex, std::string name);
  ~Scene();
  Scene(const Scene&) = delete;

  int buildIndex() const { return buildIndex_; }
  const std::string& name() const { return name_; }
  bool running() const { return running_; }

  GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
  // Runs Awake and OnEnable on every active object, in creation order, and starts the scene.
  void Activate();

  // Live objects in creation order (destroyed ones excluded).
  std::vector<GameObject*> Objects() const;
  std::vector<GameObject*> Roots() const;
  // By slash-separated path from a root ("Canvas/LoadingText").
  GameObject* Find(const std::string& path) const;

  // Destroys an object and its children now (the engine defers Destroy to the end of a frame).
  void DestroyNow(GameObject& object);
  // Takes a root object over from another scene, keeping its state.
  void Adopt(GameObject& object);

 private:
  friend class GameObject;
  void DestroyTree(GameObject& object);
  void Sweep();

  int buildIndex_;
  std::string name_;
  bool running_ = false;
  std::vector<std::unique_ptr<GameObject>> objects_;
};

}  // namespace rr
