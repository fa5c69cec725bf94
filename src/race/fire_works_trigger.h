#pragma once
// A trigger that sets off fireworks: each effect is created at its position and removed
// destroyTimee seconds later, and so is the trigger itself.
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/game_object.h"
#include "platform/object.h"

namespace rr {

class FireWorksTrigger : public Component {
 public:
  std::vector<std::string> FireWorkEffect;  // template paths
  std::vector<Ref<GameObject>> FirePos;     // entry i places effect i
  float destroyTimee = 15;

  void OnTriggerEnter(GameObject& other) override;
};

}  // namespace rr
