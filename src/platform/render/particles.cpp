/*
 * Simulates particles on the CPU, with one emitter per ParticleSystem, keyed by the system's
 * address. Step collects what each enabled system asks for, has Spawn add the particles, then
 * moves, ages and removes them. The drawing side reads them through emitters() and tints them with
 * ParticleColor. An emitter outlives its system until its last particle has died.
 */
#include "platform/render/particles.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/objects/object_lookup.h"
#include "platform/objects/scene.h"
#include "platform/objects/scenes.h"

namespace rr {
namespace {
constexpr std::size_t kMaxParticlesPerSystem = 2000;
constexpr float kGravity = 9.81f;
}  // namespace

std::size_t ParticleField::ParticleCount() const {
  std::size_t n = 0;
  for (auto& [key, e] : emitters_) n += e.particles.size();
  return n;
}

// Particles past the cap are dropped, not put off: the caller has already taken them from the
// burst or the carry.
void ParticleField::Spawn(Emitter& e, const ParticleSystem& s, int count) {
  std::uniform_real_distribution<float> unit(0, 1);
  const Transform& t = s.sceneObject().transform();
  const Quaternion rotation = t.rotation();
  const Vector3 origin = t.position();
  const float spread = std::clamp(s.spreadDegrees, 0.0f, 180.0f) * std::numbers::pi_v<float> / 180;
  for (int i = 0; i < count && e.particles.size() < kMaxParticlesPerSystem; ++i) {
    // A direction in the cone around the local up axis, even over the cone's cap.
    const float cosMax = std::cos(spread);
    // The cosine is drawn evenly between cosMax and 1: a spread of 60 degrees gives 0.5 to 1, and
    // 180 gives -1 to 1, the whole sphere.
    const float cosA = 1 - unit(random_) * (1 - cosMax);
    const float sinA = std::sqrt(std::max(0.0f, 1 - cosA * cosA));
    const float phi = unit(random_) * 2 * std::numbers::pi_v<float>;
    const Vector3 local{sinA * std::cos(phi), cosA, sinA * std::sin(phi)};
    Particle p;
    p.position = origin;
    p.velocity = rotation * local * (s.emitSpeed * (0.6f + 0.4f * unit(random_)));
    // The floor keeps the lifetime above zero, since ParticleColor divides by it.
    p.lifetime = std::max(0.05f, s.lifetime * (0.7f + 0.3f * unit(random_)));
    p.size = s.emitSize * (0.7f + 0.6f * unit(random_));
    e.particles.push_back(p);
  }
}

void ParticleField::Step(float dt) {
  std::erase_if(emitters_,
                [](auto& entry) { return !entry.second.system && entry.second.particles.empty(); });
  for (ParticleSystem* s : FindAll<ParticleSystem>()) {
    if (!s->enabled()) continue;
    Emitter& e = emitters_[s];
    if (!e.system) e.system = s;
    Spawn(e, *s, s->TakePendingBurst());
    if (s->IsPlaying() && s->emissionRate > 0) {
      // The fraction is carried over: at 30 a second and steps of 1/60 s, each step adds 0.5 and
      // every second one spawns a particle.
      e.emissionCarry += s->emissionRate * dt;
      const int whole = static_cast<int>(e.emissionCarry);
      e.emissionCarry -= static_cast<float>(whole);
      Spawn(e, *s, whole);
    }
  }
  for (auto& [key, e] : emitters_) {
    // Particles whose system is gone keep falling, at plain gravity.
    const float gravity = e.system ? e.system->gravity : 1;
    for (Particle& p : e.particles) {
      p.age += dt;
      p.velocity.y -= kGravity * gravity * dt;
      p.position += p.velocity * dt;
    }
    std::erase_if(e.particles, [](const Particle& p) { return p.age >= p.lifetime; });
  }
}

Color ParticleColor(const ParticleSystem& s, const Particle& p) {
  const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
  const Color& a = s.emitColor;
  const Color& b = s.endColor;
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

}  // namespace rr
