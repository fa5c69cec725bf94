/*
 * Turns a component on and off, and tells its scene when it has delayed calls or routines. Outside
 * an active object in a running scene, enabling only changes the flag and no hook fires.
 */
#include "platform/objects/component.h"

#include "platform/objects/scene.h"
#include "platform/objects/scene_object.h"
#include "platform/services/log.h"

namespace rr {

bool Component::IsLive() const {
  return enabled_ && owner_ && owner_->IsActive() && owner_->scene().running();
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  bool live = owner_ && owner_->IsActive() && owner_->scene().running();
  if (!live) return;
  if (enabled && !activated_) {
    // Set before the hook, so an OnActivate that disables its own component still gets the
    // matching OnDeactivate.
    activated_ = true;
    OnActivate();
  } else if (!enabled && activated_) {
    activated_ = false;
    OnDeactivate();
  }
}

void Component::RefuseCallLater() const {
  Log("CallLater refused on " + (owner_ ? owner_->name() : std::string("a detached component")) +
      ": the method belongs to another component class");
}

void Component::NoteScheduled() {
  if (owner_) owner_->scene().NoteScheduled(*this);
}

RoutineId Component::StartRoutine(Routine routine) {
  // A routine can only run on a component whose object is active, as in a running game.
  if (!owner_ || !owner_->IsActive()) return 0;
  const RoutineId id = routines_.Start(std::move(routine));
  // Tested after Start, which has already run the routine to its first wait and may have dropped
  // it as finished.
  if (!routinesListed_ && !routines_.Empty()) owner_->scene().NoteRoutines(*this);
  return id;
}

}  // namespace rr
