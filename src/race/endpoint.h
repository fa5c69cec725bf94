#pragma once
// The finish line of a level, on a trigger volume across the track. The first truck in decides
// the race: the player's wins it, an opponent's loses it; every later arrival stops the trucks.
#include "platform/objects/component.h"

namespace rr {

class endpoint : public Component {
 public:
  bool isLevelComplete = false;

  void OnTriggerContact(SceneObject& other) override;
};

}  // namespace rr
