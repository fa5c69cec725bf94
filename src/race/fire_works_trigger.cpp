#include "race/fire_works_trigger.h"

#include "platform/engine.h"

namespace rr {

void FireWorksTrigger::OnTriggerContact(SceneObject& other) {
  if (!other.HasTag("Player")) return;
  for (std::size_t i = 0; i < FireWorkEffect.size(); ++i) {
    // An effect without a position of its own has nowhere to go.
    if (i >= FirePos.size() || !FirePos[i]) continue;
    const Transform& at = FirePos[i]->transform();
    SceneObject* effect = Spawn(FireWorkEffect[i], at.position(), at.rotation());
    if (!effect) continue;
    effect->SetActive(true);
    Remove(*effect, destroyTimee);
  }
  Remove(sceneObject(), destroyTimee);
}

}  // namespace rr
