#pragma once
// A trigger that sets off fireworks: each effect is created at its position and removed
// destroyTimee seconds later, and so is the trigger itself.
#include <string>
#include <vector>

#include "platform/objects/component.h"
#include "platform/objects/object.h"
#include "platform/objects/scene_object.h"

namespace rr {

class FireWorksTrigger : public Component {
 public:
  std::vector<std::string> FireWorkEffect;  // template paths
  std::vector<Ref<SceneObject>> FirePos;    // entry i places effect i
  float destroyTimee = 15;

  void OnTriggerContact(SceneObject& other) override;
};

}  // namespace rr
