#pragma once
// Plays an existing fireworks object (its particles and its sound) when the player's truck
// comes through; a show still running is not restarted.
#include "platform/audio/audio_source.h"
#include "platform/component.h"
#include "platform/game_object.h"
#include "platform/object.h"
#include "platform/render/particle_system.h"

namespace rr {

class fireworskhandler : public Component {
 public:
  Ref<GameObject> theFireworks;
  Ref<ParticleSystem> theFireworksparticlesystem;
  Ref<AudioSource> theAudio;

  void Start() override;
  void OnTriggerEnter(GameObject& other) override;
  void LaunchTheFireworks();
};

}  // namespace rr
