/*
 * Looks up the particles and the sound once at the start, then plays them on the player's contact.
 */
#include "race/fireworskhandler.h"

namespace rr {

void fireworskhandler::OnFirstFrame() {
  if (!theFireworks) return;
  theFireworksparticlesystem = theFireworks->Get<ParticleSystem>();
  theAudio = theFireworks->Get<AudioSource>();
}

void fireworskhandler::OnTriggerContact(SceneObject& other) {
  if (other.HasTag("Player")) LaunchTheFireworks();
}

void fireworskhandler::LaunchTheFireworks() {
  // Particles and sound are checked separately, so either may be absent or finish first.
  if (theFireworksparticlesystem && !theFireworksparticlesystem->IsPlaying())
    theFireworksparticlesystem->Play();
  if (theAudio && !theAudio->IsPlaying()) theAudio->Play();
}

}  // namespace rr
