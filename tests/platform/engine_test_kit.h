#pragma once
// Small pieces the engine tests share: a component that writes down the lifecycle calls it
// gets, a component whose hooks are lambdas, and a test scene on a build index of its own.
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/objects/component.h"
#include "platform/objects/scene.h"
#include "platform/objects/scene_object.h"
#include "platform/objects/scenes.h"

namespace rr::test {

using Calls = std::vector<std::string>;

// Writes "<name>.<Hook>" onto a shared list for every lifecycle call.
class Recorder : public Component {
 public:
  Recorder(Calls& calls, std::string name) : calls_(&calls), name_(std::move(name)) {}
  void OnCreate() override { Note("OnCreate"); }
  void OnActivate() override { Note("OnActivate"); }
  void OnFirstFrame() override { Note("OnFirstFrame"); }
  void OnPhysicsStep() override { Note("OnPhysicsStep"); }
  void OnFrame() override { Note("OnFrame"); }
  void OnAfterFrame() override { Note("OnAfterFrame"); }
  void OnDeactivate() override { Note("OnDeactivate"); }
  void OnRemove() override { Note("OnRemove"); }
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
  std::function<void(Script&)> onFirstFrame, onPhysicsStep, onFrame, onAfterFrame;
  void OnFirstFrame() override { Run(onFirstFrame); }
  void OnPhysicsStep() override { Run(onPhysicsStep); }
  void OnFrame() override { Run(onFrame); }
  void OnAfterFrame() override { Run(onAfterFrame); }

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
    Scenes::Register(index_, "Test" + std::to_string(index_), std::move(build));
  }
  ~ScopedScene() {
    Scenes::Register(index_, "Test" + std::to_string(index_), [](Scene&) {});
  }
  ScopedScene(const ScopedScene&) = delete;
  ScopedScene& operator=(const ScopedScene&) = delete;
  int index() const { return index_; }

 private:
  int index_;
};

}  // namespace rr::test
