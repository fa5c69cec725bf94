#include "content/game_clips.h"
#include "race/truck_sound.h"
#include "scenes/truck_assembly.h"

namespace rr {

void AddTruckSound(SceneObject& root) {
  Scene& scene = root.scene();
  SceneObject& holder = scene.CreateObject("Sound", &root);
  auto& sound = root.Add<TruckSound>();
  auto source = [&](const char* name) {
    return &scene.CreateObject(name, &holder).Add<AudioSource>();
  };
  sound.engineSource = source("EngineSound");
  sound.loadSource = source("EngineLoadSound");
  sound.squealSource = source("TyreSquealSound");
  sound.nitroSource = source("NitroSound");
  sound.hitSource = source("ImpactSound");
  sound.scrapeSource = source("WallScrapeSound");

  // The run's clips, made or still being made: a race scene asks for these early, and a loop
  // played before it is made starts when it arrives.
  const GameClips& clips = GameClipsForRun();
  sound.engineClip = clips.engineSound;
  sound.loadClip = clips.engineLoadSound;
  sound.squealClip = clips.tyreSquealSound;
  sound.impactClip = clips.impactSound;
  sound.nitroClip = clips.nitroSound;
  sound.scrapeClip = clips.wallScrapeSound;
}

}  // namespace rr
