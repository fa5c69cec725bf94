#pragma once
// A behaviour attached to a scene object. The engine calls the lifecycle hooks in this order:
// Awake once when the object is first active; OnEnable each time it becomes active and enabled;
// Start once before the first Update; then per frame FixedUpdate (per physics step), Update,
// routines, LateUpdate; OnDisable when it stops being active and enabled; OnDestroy at the end.
#include <concepts>
#include <cstdint>
#include <string>
#include <type_traits>

#include "platform/object.h"
#include "platform/routine.h"

namespace rr {

class GameObject;
class Transform;
class Readout;
class Scene;

class Component : public Object {
 public:
  Component() = default;
  ~Component() override = default;

  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const;
  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // The object is active in the hierarchy of a running scene and this component is enabled.
  bool isActiveAndEnabled() const;

  // Starts a routine on this component: it runs to its first wait now and is resumed once per
  // frame. Deactivating the object or destroying it stops the routine for good.
  RoutineId StartCoroutine(Routine routine);
  void StopCoroutine(RoutineId id) { routines_.Stop(id); }
  void StopAllCoroutines() { routines_.StopAll(); }
  std::size_t RunningRoutines() const { return routines_.Count(); }

  // Calls a method of this component after delay seconds of game time. Scheduled calls survive
  // deactivation and end with the component or CancelInvoke. Only a component's method
  // compiles; a method of another component class than this one's is refused with a log line
  // and schedules nothing (C++20 cannot see the caller's static type, so that part is checked
  // against the dynamic type).
  template <class T>
  requires std::derived_from<T, Component>
  void Invoke(void (T::*method)(), float delay) {
    T* self = dynamic_cast<T*>(this);
    if (!self) {
      RefuseInvoke();
      return;
    }
    routines_.Schedule(delay, [self, method] { (self->*method)(); });
    NoteScheduled();
  }
  void CancelInvoke() { routines_.CancelScheduled(); }

  // Lifecycle hooks.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnTriggerEnter(GameObject& /*other*/) {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

  // Gets its hooks and routines while the game is suspended (Engine::SetSuspended), as the
  // full-screen ad card's own runner does; every other component waits until it resumes.
  bool runsWhileSuspended = false;

  // What the inspector prints for this component (text, fill, audio, ...).
  virtual void Inspect(Readout& /*out*/) const {}

  // The per-frame hooks a component class overrides: the engine only walks the components
  // that have something to do in each. Worked out from the class when the component is added.
  enum Hook : std::uint8_t { kFixedUpdateHook = 1, kUpdateHook = 2, kLateUpdateHook = 4 };
  template <class T>
  static constexpr std::uint8_t HooksOf() {
    using None = void (Component::*)();
    return (std::is_same_v<decltype(&T::FixedUpdate), None> ? 0 : kFixedUpdateHook) |
           (std::is_same_v<decltype(&T::Update), None> ? 0 : kUpdateHook) |
           (std::is_same_v<decltype(&T::LateUpdate), None> ? 0 : kLateUpdateHook);
  }
  bool Overrides(Hook hook) const { return (hooks_ & hook) != 0; }

 private:
  friend class GameObject;
  void RefuseInvoke() const;
  void NoteScheduled();
  friend class Scene;
  friend class Engine;

  GameObject* owner_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enableCalled_ = false;  // OnEnable ran and OnDisable has not yet
  long createdFrame_ = 0;      // Time::frameCount() when attached: starts in a later frame
  Scene* liveIn_ = nullptr;    // the scene whose live list holds this component
  bool scheduledListed_ = false;
  bool routinesListed_ = false;  // on its scene's list of components with routines
  std::uint64_t order_ = 0;      // object serial and index on the object: the walk order
  std::uint8_t hooks_ = kFixedUpdateHook | kUpdateHook | kLateUpdateHook;
  RoutineRunner routines_;
};

}  // namespace rr
