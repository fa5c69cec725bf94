#include "race/truck_sound.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/prefs_keys.h"
#include "platform/engine.h"
#include "platform/physics/rigid_body.h"
#include "platform/prefs/prefs.h"
#include "platform/render/view_pan.h"
#include "platform/services/time.h"
#include "platform/vehicle/vehicle_controller.h"

namespace rr {
namespace {

float Clamp01(float v) {
  return std::clamp(v, 0.0f, 1.0f);
}
// The share of a gap closed over dt at `rate` per second, whatever the frame rate.
float Ease(float rate, float dt) {
  return 1.0f - std::exp(-rate * std::max(dt, 0.0f));
}

constexpr float kGearTops[] = {0.16f, 0.36f, 0.62f, 1.0f};  // share of top speed per gear
constexpr float kIdlePitch = 1.0f;                          // the clips are recorded at idle ...
constexpr float kPitchRange = 2.1f;     // ... and the top of a gear is 3.1 times as fast
constexpr float kOpponentShare = 0.7f;  // opponents' engines sit under the player's
constexpr float kNearDistance = 8;      // metres within which an engine is heard at full level
constexpr float kHitCooldown = 0.25f;

}  // namespace

float TruckSound::GearRevs(float share) {
  share = std::max(share, 0.0f);
  float low = 0;
  for (std::size_t gear = 0; gear < std::size(kGearTops); ++gear) {
    const float top = kGearTops[gear];
    if (share <= top) {
      const float through = (share - low) / (top - low);
      // First gear pulls from idle; after a change the revs drop to about half.
      return gear == 0 ? through : 0.45f + 0.55f * through;
    }
    low = top;
  }
  return std::min(1.0f + (share - 1.0f), 1.3f);  // over-revving on nitro
}

void TruckSound::OnFirstFrame() {
  truck_ = sceneObject().Get<VehicleController>();
  ReadSoundVolume();
}

void TruckSound::ReadSoundVolume() {
  soundVolume_ = Clamp01(Prefs::ReadFloat(prefs::kSound, 1.0f));
  volumeCheck_ = 1;  // the settings do not change during a race often: a look once a second
}

// 1 for the player's own truck; an opponent's falls off with its distance from the player's.
float TruckSound::ListenerGain() {
  const VehicleController* truck = truck_.get();
  if (truck && truck->driver == VehicleController::Driver::Player) return 1;
  SceneObject* listener = listener_.get();
  if (!listener && (listenerSearch_ -= Time::UnscaledFrameSeconds()) <= 0) {
    listenerSearch_ = 1;
    listener = FindTagged("Player");
    listener_ = listener;
  }
  if (!listener) return kOpponentShare;
  const float d = Distance(listener->transform().position(), transform().position());
  return kOpponentShare * std::min(1.0f, kNearDistance / std::max(d, 0.01f));
}

void TruckSound::Loop(AudioSource* source, Layer& layer, const ClipRef& clip, float volume,
                      float pitch) {
  if (!source || !clip) return;
  if (volume < 0.005f) {
    if (layer.playing) source->Stop();
    layer = {};
    return;
  }
  // Changes too small to hear are not passed on: every one takes the mixer's lock.
  if (std::fabs(volume - layer.volume) > 0.002f) source->SetVolume(layer.volume = volume);
  if (std::fabs(pitch - layer.pitch) > 0.001f) source->SetPitch(layer.pitch = pitch);
  if (!layer.playing) {
    source->clip = clip;
    source->SetLoop(true);
    source->Play();
    layer.playing = true;
  }
}

void TruckSound::OnFrame() {
  if ((volumeCheck_ -= Time::UnscaledFrameSeconds()) <= 0) ReadSoundVolume();
  const VehicleController* truck = truck_.get();
  if (!truck || soundVolume_ <= 0) {
    StopAll();
    return;
  }
  const float dt = Time::FrameSeconds();
  const DriveInput& input = truck->appliedInput();
  const bool driving = truck->canControl;
  const float throttle = driving ? Clamp01(std::max(input.throttle, input.brake)) : 0;
  const std::vector<WheelState>& wheels = truck->wheels();
  int grounded = 0;
  float grip = 0;  // the grounded tyres' mean: one wheel skipping over a bump is no slide
  for (const WheelState& w : wheels)
    if (w.grounded) {
      ++grounded;
      grip += w.grip;
    }
  if (grounded > 0) grip /= static_cast<float>(grounded);
  const float share = std::fabs(truck->speed()) / std::max(truck->build.topSpeed, 1.0f);

  // The revs follow the road speed through the gears; with the wheels off the ground (or
  // spinning at a standstill) the throttle alone winds the engine up.
  float target = GearRevs(share);
  target = std::max(target, throttle * (grounded > 0 ? 0.35f : 0.9f));
  const Eases& ease = EasesFor(dt);
  revs_ += (target - revs_) * ease.revs;
  load_ += (throttle - load_) * ease.load;

  // Sideways speed and tyres that have lost their grip make the squeal.
  float slide = 0;
  if (const RigidBody* body = truck->body(); body && grounded >= 2) {
    const Vector3 velocity = body->velocity();
    const Vector3 right = transform().rotation() * Vector3{1, 0, 0};
    const float sideways = std::fabs(Dot(velocity, right));
    if (velocity.Length() > 3)
      slide = std::max(Clamp01((sideways - 2.5f) / 5), Clamp01((0.7f - grip) / 0.5f));
    if (input.handbrake && driving && std::fabs(truck->speed()) > 5) slide = std::max(slide, 0.6f);
  }
  squeal_ += (slide - squeal_) * (slide > squeal_ ? ease.squealUp : ease.squealDown);
  const float scraping = truck->scrape().strength;
  scrape_ += (scraping - scrape_) * (scraping > scrape_ ? ease.squealUp : ease.squealDown);
  const float burning = driving && input.nitro ? 1.0f : 0.0f;
  nitro_ += (burning - nitro_) * (burning > nitro_ ? ease.nitroUp : ease.nitroDown);

  // Paused, the loops fall silent and pick up again on resume.
  const float gain = Time::Scale() > 0 ? soundVolume_ * ListenerGain() : 0.0f;
  Place(PanFromView(transform().position()));
  const float pitch = kIdlePitch + kPitchRange * revs_;
  Loop(engineSource.get(), engine_, engineClip, gain * (0.32f + 0.2f * revs_) * (1 - 0.5f * load_),
       pitch);
  Loop(loadSource.get(), pulling_, loadClip, gain * load_ * (0.3f + 0.45f * revs_), pitch);
  Loop(squealSource.get(), squealing_, squealClip, gain * 0.45f * squeal_, 0.9f + 0.25f * squeal_);
  Loop(nitroSource.get(), burning_, nitroClip, gain * 0.45f * nitro_, 0.9f + 0.2f * revs_);
  Loop(scrapeSource.get(), scraping_, scrapeClip, gain * 0.55f * scrape_,
       0.8f + 0.3f * Clamp01(std::fabs(truck->speed()) / 25));
  Hits(*truck, grounded > 0, gain, dt);
}

// Every layer of the truck comes from where it is seen: an opponent passing on the left is heard
// on the left, the player's own truck ahead of the chase camera in the middle.
void TruckSound::Place(float pan) {
  if (std::fabs(pan - pan_) < 0.01f) return;  // each change takes the mixer's lock
  pan_ = pan;
  for (AudioSource* source : {engineSource.get(), loadSource.get(), squealSource.get(),
                              nitroSource.get(), hitSource.get(), scrapeSource.get()})
    if (source) source->SetPan(pan);
}

const TruckSound::Eases& TruckSound::EasesFor(float dt) {
  if (dt != eases_.dt)
    eases_ = {dt, Ease(6, dt), Ease(10, dt), Ease(20, dt), Ease(8, dt), Ease(12, dt), Ease(5, dt)};
  return eases_;
}

// A thump when the truck comes down hard from a jump or takes a blow.
void TruckSound::Hits(const VehicleController& truck, bool grounded, float gain, float dt) {
  const RigidBody* body = truck.body();
  if (!body) return;
  hitCooldown_ = std::max(0.0f, hitCooldown_ - dt);
  const float strength = impacts_.Watch(body->velocity(), transform().position(), grounded, dt);
  AudioSource* source = hitSource.get();
  if (strength <= 0 || hitCooldown_ > 0 || !source || !impactClip || gain <= 0) return;
  hitCooldown_ = kHitCooldown;
  source->SetVolume(gain * 0.6f);
  source->PlayLayered(impactClip, strength);
}

void TruckSound::StopAll() {
  const std::pair<AudioSource*, Layer*> layers[] = {{engineSource.get(), &engine_},
                                                    {loadSource.get(), &pulling_},
                                                    {squealSource.get(), &squealing_},
                                                    {nitroSource.get(), &burning_},
                                                    {scrapeSource.get(), &scraping_}};
  for (auto [source, layer] : layers) {
    if (source && layer->playing) source->Stop();
    *layer = {};
  }
}

void TruckSound::OnDeactivate() {
  StopAll();
}

}  // namespace rr
