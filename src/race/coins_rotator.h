#pragma once
// A spinning coin on the track. The player's truck collects it: one more coin for the race,
// the pick-up sound, a short effect where it was.
#include <string>

#include "platform/objects/component.h"
#include "platform/objects/math.h"

namespace rr {

class CoinsRotator : public Component {
 public:
  std::string PickUpEffect;  // template path of the effect; empty: none
  float timeSpeed = 200;     // degrees per second, about the up axis of the level it stands in

  void OnPhysicsStep() override;
  void OnTriggerContact(SceneObject& other) override;

 private:
  bool collected_ = false;  // removal waits for the end of the frame; count the coin once
  float stepDegrees_ = 0;   // the turn per step that step_ was made for
  Quaternion step_;
};

}  // namespace rr
