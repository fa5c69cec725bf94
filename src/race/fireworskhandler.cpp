#include "race/fireworskhandler.h"

namespace rr {

void fireworskhandler::Start() {
  if (!theFireworks) return;
  theFireworksparticlesystem = theFireworks->GetComponent<ParticleSystem>();
  theAudio = theFireworks->GetComponent<AudioSource>();
}

void fireworskhandler::OnTriggerEnter(GameObject& other) {
  if (other.CompareTag("Player")) LaunchTheFireworks();
}

void fireworskhandler::LaunchTheFireworks() {
  if (theFireworksparticlesystem && !theFireworksparticlesystem->isPlaying())
    theFireworksparticlesystem->Play();
  if (theAudio && !theAudio->isPlaying()) theAudio->Play();
}

}  // namespace rr
