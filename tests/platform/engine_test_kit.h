#pragma once
// Small pieces the engine tests share: a component that writes down the lifecycle calls it
// gets, a component whose hooks are lambdas, and a test scene on a build index of its own.
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/game_object.h"
#include "platform/scene.h"
#include "platform/scene_manager.h"

namespace rr::test {

using Calls = std::vector<std::string>;

// Writes "<name>.<Hook>" onto a shared list for every lifecycle call.
class Recorder : public Component {
 public:
  Recorder(Calls& calls, std::string name) : calls_(&calls), name_(std::move(name)) {}
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void FixedUpdate() override { Note("FixedUpdate"); }
  void Update() override { Note("Update"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  void Note(const std::string& what) { calls_->push_back(name_ + "." + what); }

 private:
  Calls* calls_;
  std::string name_;
};

// The calls without the per-frame ones, for tests about what happens around them.
inline Calls Except(const Calls& calls, std::initializer_list<std::string> hooks) {
  Calls out;
  for (const auto& call : calls) {
    bool drop = false;
    for (const auto& hook : hooks) drop = drop || call.ends_with("." + hook);
    if (!drop) out.push_back(call);
  }
  return out;
}

// A component whose hooks are set by the test.
class Script : public Component {
 public:
  std::function<void(Script&)> onStart, onFixedUpdate, onUpdate, onLateUpdate;
  void Start() override { Run(onStart); }
  void FixedUpdate() override { Run(onFixedUpdate); }
  void Update() override { Run(onUpdate); }
  void LateUpdate() override { Run(onLateUpdate); }

 private:
  void Run(const std::function<void(Script&)>& hook) {
    if (hook) hook(*this);
  }
};

// Registers a test scene in the running engine (build the harness first: the table is the
// engine's) for the life of the object; afterwards the index builds nothing, so no builder
// outlives the state its test captured.
class ScopedScene {
 public:
  ScopedScene(int buildIndex, SceneBuilder build) : index_(buildIndex) {
    SceneManager::Register(index_, "Test" + std::to_string(index_), std::move(build));
  }
  ~ScopedScene() {
    SceneManager::Register(index_, "Test" + std::to_string(index_), [](Scene&) {});
  }
  ScopedScene(const ScopedScene&) = delete;
  ScopedScene& operator=(const ScopedScene&) = delete;
  int index() const { return index_; }

 private:
  int index_;
};

}  // namespace rr::test
