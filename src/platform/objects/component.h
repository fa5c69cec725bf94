#pragma once
// A behaviour attached to a scene object. The engine calls the lifecycle hooks in this order:
// OnCreate once when the object is first active; OnActivate each time the component becomes
// live (enabled on an active object); OnFirstFrame once before its first OnPhysicsStep or
// OnFrame; then per frame OnPhysicsStep (per physics step), OnFrame, routines, OnAfterFrame;
// OnDeactivate when it stops being live; OnRemove when it is removed.
#include <concepts>
#include <cstdint>
#include <string>
#include <type_traits>

#include "platform/objects/object.h"
#include "platform/objects/routine.h"

namespace rr {

class SceneObject;
class Transform;
class Readout;
class Scene;

class Component : public Object {
 public:
  Component() = default;
  ~Component() override = default;

  SceneObject& sceneObject() const { return *owner_; }
  inline Transform& transform() const;  // defined in scene_object.h
  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // The object is active in the hierarchy of a running scene and this component is enabled.
  bool IsLive() const;

  // Starts a routine on this component: it runs to its first wait now and is resumed once per
  // frame. Deactivating the object or destroying it stops the routine for good.
  RoutineId StartRoutine(Routine routine);
  void StopRoutine(RoutineId id) { routines_.Stop(id); }
  void StopRoutines() { routines_.StopAll(); }
  std::size_t RunningRoutines() const { return routines_.Count(); }

  // Calls a method of this component after delay seconds of game time. Scheduled calls survive
  // deactivation and end with the component or CancelCallsLater. Only a component's method
  // compiles; a method of another component class than this one's is refused with a log line
  // and schedules nothing (C++20 cannot see the caller's static type, so that part is checked
  // against the dynamic type).
  template <class T>
  requires std::derived_from<T, Component>
  void CallLater(void (T::*method)(), float delay) {
    T* self = dynamic_cast<T*>(this);
    if (!self) {
      RefuseCallLater();
      return;
    }
    routines_.Schedule(delay, [self, method] { (self->*method)(); });
    NoteScheduled();
  }
  void CancelCallsLater() { routines_.CancelScheduled(); }

  // Lifecycle hooks.
  virtual void OnCreate() {}
  virtual void OnActivate() {}
  virtual void OnFirstFrame() {}
  virtual void OnPhysicsStep() {}
  virtual void OnFrame() {}
  virtual void OnAfterFrame() {}
  virtual void OnTriggerContact(SceneObject& /*other*/) {}
  virtual void OnDeactivate() {}
  virtual void OnRemove() {}

  // Gets its hooks and routines while the game is suspended (Engine::SetSuspended), as the
  // full-screen ad card's own runner does; every other component waits until it resumes.
  bool runsWhileSuspended = false;

  // What the inspector prints for this component (text, fill, audio, ...).
  virtual void Inspect(Readout& /*out*/) const {}

  // The per-frame hooks a component class overrides: the engine only walks the components
  // that have something to do in each. Worked out from the class when the component is added.
  enum Hook : std::uint8_t { kPhysicsStepHook = 1, kFrameHook = 2, kAfterFrameHook = 4 };
  template <class T>
  static constexpr std::uint8_t HooksOf() {
    using None = void (Component::*)();
    return (std::is_same_v<decltype(&T::OnPhysicsStep), None> ? 0 : kPhysicsStepHook) |
           (std::is_same_v<decltype(&T::OnFrame), None> ? 0 : kFrameHook) |
           (std::is_same_v<decltype(&T::OnAfterFrame), None> ? 0 : kAfterFrameHook);
  }
  bool Overrides(Hook hook) const { return (hooks_ & hook) != 0; }

 private:
  friend class SceneObject;
  void RefuseCallLater() const;
  void NoteScheduled();
  friend class Scene;
  friend class Engine;

  SceneObject* owner_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;
  bool firstFrameRan_ = false;
  bool activated_ = false;   // OnActivate ran and OnDeactivate has not yet
  long createdFrame_ = 0;    // Time::FrameNumber() when attached: starts in a later frame
  Scene* liveIn_ = nullptr;  // the scene whose live list holds this component
  bool scheduledListed_ = false;
  bool routinesListed_ = false;  // on its scene's list of components with routines
  std::uint64_t order_ = 0;      // object serial and index on the object: the walk order
  std::uint8_t hooks_ = kPhysicsStepHook | kFrameHook | kAfterFrameHook;
  RoutineRunner routines_;
};

}  // namespace rr
