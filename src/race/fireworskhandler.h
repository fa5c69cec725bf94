#pragma once
// Plays an existing fireworks object (its particles and its sound) when the player's truck
// comes through; a show still running is not restarted.
#include "platform/audio/audio_source.h"
#include "platform/objects/component.h"
#include "platform/objects/object.h"
#include "platform/objects/scene_object.h"
#include "platform/render/particle_system.h"

namespace rr {

class fireworskhandler : public Component {
 public:
  Ref<SceneObject> theFireworks;
  Ref<ParticleSystem> theFireworksparticlesystem;
  Ref<AudioSource> theAudio;

  void OnFirstFrame() override;
  void OnTriggerContact(SceneObject& other) override;
  void LaunchTheFireworks();
};

}  // namespace rr
