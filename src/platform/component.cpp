/*
 * Ties a component's enabled flag, scheduled calls and routines to its owner and scene, so hooks
 * run just while the object is live and the scene learns which components have pending work.
 */
#include "platform/component.h"

#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/scene.h"

namespace rr {

Transform& Component::transform() const {
  return owner_->transform();
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && owner_ && owner_->activeInHierarchy() && owner_->scene().running();
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  // Stored even when the object is not live; just the hook call is skipped then.
  enabled_ = enabled;
  bool live = owner_ && owner_->activeInHierarchy() && owner_->scene().running();
  if (!live) return;
  if (enabled && !enableCalled_) {
    // Set before the hook, so an OnEnable that disables its own component still gets a matching
    // OnDisable.
    enableCalled_ = true;
    OnEnable();
  } else if (!enabled && enableCalled_) {
    enableCalled_ = false;
    OnDisable();
  }
}

void Component::RefuseInvoke() const {
  Log("Invoke refused on " + (owner_ ? owner_->name() : std::string("a detached component")) +
      ": the method belongs to another component class");
}

void Component::NoteScheduled() {
  if (owner_) owner_->scene().NoteScheduled(*this);
}

RoutineId Component::StartCoroutine(Routine routine) {
  // A routine can only run on a component whose object is active, as in a running game.
  if (!owner_ || !owner_->activeInHierarchy()) return 0;
  const RoutineId id = routines_.Start(std::move(routine));
  // A routine that finished before its first wait may leave the runner empty, with nothing to
  // list.
  if (!routinesListed_ && !routines_.Empty()) owner_->scene().NoteRoutines(*this);
  return id;
}

}  // namespace rr
