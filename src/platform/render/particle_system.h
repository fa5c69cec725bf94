#pragma once
// A burst or stream of simple particles (coin sparkle, fireworks, truck change). The game plays,
// stops and emits; the desktop renderer simulates and draws the particles, headless runs only
// keep the state, which is what the game and the inspector read.
#include "platform/objects/component.h"
#include "platform/objects/math.h"
#include "platform/services/time.h"

namespace rr {

class ParticleSystem : public Component {
 public:
  // Settings of the effect, set by the scene data.
  Color emitColor = Color::White();
  Color endColor{1, 1, 1, 0};
  float emitSize = 0.3f;
  float emitSpeed = 5;
  float lifetime = 1;         // seconds of game time a particle lives
  float emissionRate = 0;     // particles per second while playing; 0 = bursts only
  int burstCount = 30;        // emitted at once by Play
  float spreadDegrees = 180;  // cone around the object's up axis
  float gravity = 1;          // multiple of the world's gravity
  // Above 0: each particle is drawn as a streak along its travel, as long as it moves in this
  // many seconds (sparks); 0: a round puff.
  float streakSeconds = 0;
  bool loop = false;
  bool playWhenActive = false;

  void OnCreate() override {
    if (playWhenActive) Play();
  }
  void Play() {
    playing_ = true;
    ++plays_;
    pendingBurst_ += burstCount;
    endsAt_ = Time::GameSeconds() + lifetime;
  }
  // A system that does not loop is over once the particles of its last burst have died.
  void OnFrame() override {
    if (playing_ && !loop && Time::GameSeconds() + 1e-7 >= endsAt_) playing_ = false;
  }
  void Stop() { playing_ = false; }
  void Emit(int count) { pendingBurst_ += count > 0 ? count : 0; }
  bool IsPlaying() const { return playing_; }
  int playCount() const { return plays_; }
  // The renderer takes the particles asked for since it last looked.
  int TakePendingBurst() {
    int n = pendingBurst_;
    pendingBurst_ = 0;
    return n;
  }

 private:
  bool playing_ = false;
  int plays_ = 0;
  int pendingBurst_ = 0;
  double endsAt_ = 0;
};

}  // namespace rr
