#pragma once
// The sound of one truck, read off its vehicle controller every frame: the engine (two loops,
// idle and pulling, pitched with the revs, the pulling one louder with the throttle), the tyres
// squealing while they slide, steel grinding while the body scrapes a wall, a thump on a hard
// landing or hit, and the burner's whoosh while nitro burns. Everything plays at the "Sound" volume
// and stops at 0; an opponent's truck is quieter the farther it is from the player's, and every
// truck is heard from where the camera sees it.
#include <limits>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/objects/component.h"
#include "platform/objects/math.h"
#include "platform/objects/object.h"
#include "platform/objects/scene_object.h"
#include "platform/vehicle/impact_watch.h"

namespace rr {

class VehicleController;

class TruckSound : public Component {
 public:
  // Filled by the scene: one source per layer, each on its own child object.
  Ref<AudioSource> engineSource, loadSource, squealSource, nitroSource, hitSource, scrapeSource;
  ClipRef engineClip, loadClip, squealClip, impactClip, nitroClip, scrapeClip;

  // Engine speed 0 (idle) .. 1 (the top of a gear), a little above while nitro over-revs.
  float revs() const { return revs_; }

  void OnFirstFrame() override;
  void OnFrame() override;
  void OnDeactivate() override;

  // The revs a truck's engine turns at `speedShare` of its top speed (through four gears).
  static float GearRevs(float speedShare);

 private:
  void ReadSoundVolume();
  float ListenerGain();
  // What a looping layer was last told, so the mixer hears only of changes.
  struct Layer {
    bool playing = false;
    float volume = -1, pitch = -1;
  };
  void Loop(AudioSource* source, Layer& layer, const ClipRef& clip, float volume, float pitch);
  void Place(float pan);
  void Hits(const VehicleController& truck, bool grounded, float gain, float dt);
  void StopAll();

  Ref<VehicleController> truck_;
  Ref<SceneObject> listener_;
  float listenerSearch_ = 0;
  float soundVolume_ = 1;
  float volumeCheck_ = 0;
  float revs_ = 0, load_ = 0, squeal_ = 0, nitro_ = 0, scrape_ = 0;
  float pan_ = 0;
  Layer engine_, pulling_, squealing_, burning_, scraping_;
  float hitCooldown_ = 0;
  ImpactWatch impacts_;
  // The shares of a gap closed over a frame at each rate the layers follow at, worked out again
  // only when the frame time changes.
  struct Eases {
    float dt = std::numeric_limits<float>::quiet_NaN();  // none worked out yet
    float revs = 0, load = 0, squealUp = 0, squealDown = 0, nitroUp = 0, nitroDown = 0;
  };
  const Eases& EasesFor(float dt);
  Eases eases_;
};

}  // namespace rr
