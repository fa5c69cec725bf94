#pragma once
// A scene owns its objects. While a scene builder fills it the lifecycle is held back; Activate
// then wakes every active object in creation order.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/objects/scene_object.h"

namespace rr {
namespace internal {
struct SceneAccess;
}

class Scene {
 public:
  Scene(int buildIndex, std::string name);
  ~Scene();
  Scene(const Scene&) = delete;

  int buildIndex() const { return buildIndex_; }
  const std::string& name() const { return name_; }
  bool running() const { return running_; }
  // A scene the game's suspension holds (a race behind a full-screen ad card: its clock,
  // physics and routines wait). Any other scene runs on behind a card, so its panel
  // transitions finish and the loads it starts go on.
  bool holdsWhileSuspended = false;

  SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr);
  // Runs OnCreate and OnActivate on every active object, in creation order, and starts the scene.
  void Activate();

  // Live objects in creation order (destroyed ones excluded).
  std::vector<SceneObject*> Objects() const;
  std::vector<SceneObject*> Roots() const;
  // The first live object in creation order that `match` accepts, without making a list.
  template <class Match>
  SceneObject* FindFirst(Match match) const {
    for (const auto& o : objects_)
      if (!o->removed() && match(static_cast<const SceneObject&>(*o))) return o.get();
    return nullptr;
  }
  // By slash-separated path from a root ("Canvas/LoadingText").
  SceneObject* Find(const std::string& path) const;

  // Takes a root object over from another scene, keeping its state.
  void Adopt(SceneObject& object);

  // The components of live objects (active in the hierarchy of this running scene), in the
  // order of the scene's objects and of their components. The list changes only when activity
  // changes, so hidden objects cost nothing per frame. Walk it by index: entries that stopped
  // being live since the last Compact read nullptr or are no longer live here (see IsLiveHere).
  // Components made live during a walk join at the next Compact.
  const std::vector<Component*>& LiveComponents();
  // The same, walked the same way, for one per-frame hook: only the live components whose class
  // overrides it.
  const std::vector<Component*>& LiveWith(Component::Hook hook);
  // Live components that had not started when the live list last changed (started ones read
  // as such and are skipped).
  const std::vector<Component*>& LiveNotStarted();
  // Components with routines running, in the live order (hidden ones are skipped by the walk
  // as not live; their routines have stopped).
  const std::vector<Component*>& WithRoutines();
  bool IsLiveHere(const Component* c) const { return c && c->liveIn_ == this; }
  // Components with scheduled calls (CallLater), shown or hidden.
  std::vector<Component*> ScheduledComponents();

 private:
  friend class SceneObject;
  friend class Component;
  friend class Engine;
  friend struct internal::SceneAccess;
  // Destroys an object and its children now (internal::RemoveNow; game code calls Remove).
  void RemoveNow(SceneObject& object);
  void RemoveTree(SceneObject& object);
  // Frees what was destroyed; held back while the engine runs a frame, whose walks may still
  // hold the destroyed objects' components (they skip them).
  void Sweep();
  void MarkLive(Component& c);
  void MarkNotLive(Component& c);
  // Drops a component from this scene's lists at once (it moves to another scene).
  void Forget(Component& c);
  void NoteScheduled(Component& c);
  void NoteRoutines(Component& c);
  void CompactLive();

  int buildIndex_;
  std::string name_;
  bool running_ = false;
  std::vector<std::unique_ptr<SceneObject>> objects_;
  std::uint64_t nextSerial_ = 1;  // creation order of objects (and of adoptions)
  std::vector<Component*> live_;  // sorted by Component::order_; nullptr: dropped
  // Taken from live_ whenever it changes, in its order.
  std::vector<Component*> livePhysicsStep_, liveFrame_, liveAfterFrame_, liveNotStarted_;
  std::vector<Component*> liveAdded_;
  bool liveDirty_ = false;
  bool sweepDue_ = false;  // an object was destroyed since the last Sweep
  int destroyDepth_ = 0;   // > 0 while destruction hooks run
  std::vector<Component*> scheduled_;
  std::vector<Component*> routined_;  // by Component::order_ once sorted
  bool routinedDirty_ = false;        // added to since the last sort
};

}  // namespace rr
