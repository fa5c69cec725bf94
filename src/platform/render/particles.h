#pragma once
// The particles of each live ParticleSystem, simulated on the CPU in game time (a paused race
// freezes its fireworks). Uses its own random numbers, never the game's seeded ones.
#include <map>
#include <random>
#include <vector>

#include "platform/objects/math.h"
#include "platform/objects/object.h"
#include "platform/render/particle_system.h"

namespace rr {

struct Particle {
  Vector3 position, velocity;
  float age = 0, lifetime = 1, size = 0.3f;
};

class ParticleField {
 public:
  // Takes new bursts and emission from every live system, moves and ages the particles.
  void Step(float dt);
  struct Emitter {
    Ref<ParticleSystem> system;
    std::vector<Particle> particles;
    float emissionCarry = 0;
  };
  const std::map<const ParticleSystem*, Emitter>& emitters() const { return emitters_; }
  std::size_t ParticleCount() const;

 private:
  void Spawn(Emitter& e, const ParticleSystem& s, int count);
  std::map<const ParticleSystem*, Emitter> emitters_;
  std::minstd_rand random_{12345};
};

// The colour of a particle along its life.
Color ParticleColor(const ParticleSystem& s, const Particle& p);

}  // namespace rr
