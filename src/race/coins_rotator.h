#pragma once
// A spinning coin on the track. The player's truck collects it: one more coin for the race,
// the pick-up sound, a short effect where it was.
#include <string>

#include "platform/component.h"

namespace rr {

class CoinsRotator : public Component {
 public:
  std::string PickUpEffect;  // template path of the effect; empty: none
  float timeSpeed = 200;     // degrees per second

  void FixedUpdate() override;
  void OnTriggerEnter(GameObject& other) override;

 private:
  bool collected_ = false;  // removal waits for the end of the frame; count the coin once
};

}  // namespace rr
