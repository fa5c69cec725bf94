#pragma once
// Sparks where a truck's body scrapes a wall: read off its vehicle controller's scrape readout
// every frame, a shower from the contact, thicker the harder the scrape, thrown back against
// the truck's travel and away from the wall.
#include "platform/objects/component.h"
#include "platform/objects/object.h"
#include "platform/render/particle_system.h"

namespace rr {

class VehicleController;

class WallSparks : public Component {
 public:
  static constexpr float kSparksPerSecond = 420;  // at full strength

  Ref<ParticleSystem> sparks;  // on an object of its own, moved to each contact

  // The particle system for a truck's sparks, on a new child of `truck`.
  static WallSparks& AddTo(SceneObject& truck);

  void OnFrame() override;

 private:
  Ref<VehicleController> truck_;
  float carry_ = 0;  // sparks owed from earlier frames
};

}  // namespace rr
