#include "scenes/track_props.h"

#include <cmath>
#include <memory>
#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/physics/colliders.h"
#include "platform/render/mesh.h"
#include "platform/render/particle_system.h"
#include "platform/resources.h"
#include "race/camera_view_changer.h"
#include "race/coins_rotator.h"
#include "race/endpoint.h"
#include "race/fire_works_trigger.h"
#include "race/fireworskhandler.h"
#include "scenes/game_clips.h"

namespace rr {
namespace {

constexpr const char* kCoinPickUpEffect = "Effects/CoinPickUp";
constexpr const char* kFireworkEffect = "Effects/Firework";
constexpr float kFireworksSeconds = 15;

// A flat disc standing on its edge, facing along z: the coin.
std::shared_ptr<const Mesh> CoinMesh() {
  static const std::shared_ptr<const Mesh> mesh = [] {
    auto m = std::make_shared<Mesh>();
    constexpr int kSegments = 24;
    constexpr float kRadius = 0.5f, kHalfThickness = 0.08f;
    for (float side : {-1.0f, 1.0f}) {
      const auto centre = static_cast<std::uint32_t>(m->positions.size());
      m->positions.push_back({0, 0, side * kHalfThickness});
      m->normals.push_back({0, 0, side});
      for (int i = 0; i < kSegments; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / kSegments;
        m->positions.push_back(
            {kRadius * std::cos(a), kRadius * std::sin(a), side * kHalfThickness});
        m->normals.push_back({0, 0, side});
      }
      for (int i = 0; i < kSegments; ++i) {
        const auto a = centre + 1 + static_cast<std::uint32_t>(i);
        const auto b = centre + 1 + static_cast<std::uint32_t>((i + 1) % kSegments);
        if (side > 0)
          m->indices.insert(m->indices.end(), {centre, a, b});
        else
          m->indices.insert(m->indices.end(), {centre, b, a});
      }
    }
    // The rim.
    const auto rim = static_cast<std::uint32_t>(m->positions.size());
    for (int i = 0; i < kSegments; ++i) {
      const float a = 6.2831853f * static_cast<float>(i) / kSegments;
      const Vector3 out{std::cos(a), std::sin(a), 0};
      m->positions.push_back({kRadius * out.x, kRadius * out.y, -kHalfThickness});
      m->positions.push_back({kRadius * out.x, kRadius * out.y, kHalfThickness});
      m->normals.push_back(out);
      m->normals.push_back(out);
    }
    for (int i = 0; i < kSegments; ++i) {
      const auto a = rim + 2 * static_cast<std::uint32_t>(i);
      const auto b = rim + 2 * static_cast<std::uint32_t>((i + 1) % kSegments);
      m->indices.insert(m->indices.end(), {a, b, a + 1, b, b + 1, a + 1});
    }
    return m;
  }();
  return mesh;
}

BoxCollider& TriggerBox(GameObject& object, Vector3 size) {
  auto& box = object.AddComponent<BoxCollider>();
  box.isTrigger = true;
  box.size = size;
  box.center = {0, size.y / 2, 0};
  return box;
}

GameObject& FireworksShow(Scene& scene, GameObject& parent, const std::string& name) {
  GameObject& show = scene.CreateObject(name, &parent);
  auto& particles = show.AddComponent<ParticleSystem>();
  particles.startColor = {1, 0.4f, 0.2f, 1};
  particles.endColor = {1, 0.9f, 0.3f, 0};
  particles.startSpeed = 14;
  particles.burstCount = 80;
  particles.lifetime = 1.6f;
  particles.spreadDegrees = 35;
  particles.gravity = 0.4f;
  auto& audio = show.AddComponent<AudioSource>();
  audio.clip = FireworksSound();
  return show;
}

void DressFinish(Scene& scene, GameObject& level, GameObject& finish, TrackPropSizes sizes) {
  if (finish.GetComponent<endpoint>()) return;
  TriggerBox(finish, {sizes.trackWidth + 4, 6, sizes.triggerDepth});
  finish.AddComponent<endpoint>();
  std::vector<GameObject*> launchers;
  for (GameObject* child : level.children())
    if (child->name() == "FireworksLauncher") launchers.push_back(child);
  if (launchers.empty()) return;
  GameObject& trigger = scene.CreateObject("FireWorksTrigger", &level);
  trigger.transform().localPosition = finish.transform().localPosition;
  trigger.transform().localRotation = finish.transform().localRotation;
  TriggerBox(trigger, {sizes.trackWidth + 4, 6, sizes.triggerDepth});
  auto& fireworks = trigger.AddComponent<FireWorksTrigger>();
  fireworks.destroyTimee = kFireworksSeconds;
  for (GameObject* launcher : launchers) {
    fireworks.FireWorkEffect.push_back(kFireworkEffect);
    fireworks.FirePos.push_back(launcher);
  }
}

void DressCoin(GameObject& coin, TrackPropSizes sizes) {
  if (coin.GetComponent<CoinsRotator>()) return;
  auto& reach = coin.AddComponent<SphereCollider>();
  reach.isTrigger = true;
  reach.radius = sizes.coinRadius;
  coin.AddComponent<CoinsRotator>().PickUpEffect = kCoinPickUpEffect;
  if (!coin.GetComponent<MeshRenderer>()) {
    auto& look = coin.AddComponent<MeshRenderer>();
    look.mesh = CoinMesh();
    look.material.baseColor = {1, 0.82f, 0.1f, 1};
  }
}

void DressViewChanger(GameObject& marker, TrackPropSizes sizes) {
  if (marker.GetComponent<CameraViewChanger>()) return;
  TriggerBox(marker, {sizes.trackWidth + 4, 6, sizes.triggerDepth});
  marker.AddComponent<CameraViewChanger>();
}

void DressStartFireworks(Scene& scene, GameObject& marker, TrackPropSizes sizes) {
  if (marker.GetComponent<fireworskhandler>()) return;
  TriggerBox(marker, {sizes.trackWidth + 4, 6, sizes.triggerDepth});
  GameObject& show = FireworksShow(scene, marker, "Fireworks");
  show.transform().localPosition = {sizes.trackWidth / 2 + 6, 0, 0};
  marker.AddComponent<fireworskhandler>().theFireworks = &show;
}

}  // namespace

void DressLevel(Scene& scene, GameObject& level, TrackPropSizes sizes) {
  const std::vector<GameObject*> markers = level.children();
  for (GameObject* marker : markers) {
    const std::string& name = marker->name();
    if (name == "Finish")
      DressFinish(scene, level, *marker, sizes);
    else if (name == "Coin")
      DressCoin(*marker, sizes);
    else if (name == "CameraViewChanger")
      DressViewChanger(*marker, sizes);
    else if (name == "StartFireworks")
      DressStartFireworks(scene, *marker, sizes);
  }
}

void RegisterEffectTemplates() {
  Resources::Register(kCoinPickUpEffect, [](GameObject& root) {
    auto& sparkle = root.AddComponent<ParticleSystem>();
    sparkle.startColor = {1, 0.9f, 0.3f, 1};
    sparkle.endColor = {1, 1, 0.8f, 0};
    sparkle.startSize = 0.15f;
    sparkle.startSpeed = 4;
    sparkle.lifetime = 0.6f;
    sparkle.burstCount = 24;
    sparkle.playOnAwake = true;
  });
  Resources::Register(kFireworkEffect, [](GameObject& root) {
    auto& burst = root.AddComponent<ParticleSystem>();
    burst.startColor = {0.3f, 0.8f, 1, 1};
    burst.endColor = {1, 0.3f, 0.8f, 0};
    burst.startSize = 0.35f;
    burst.startSpeed = 16;
    burst.lifetime = 1.8f;
    burst.burstCount = 120;
    burst.emissionRate = 40;
    burst.spreadDegrees = 30;
    burst.gravity = 0.5f;
    burst.loop = true;
    burst.playOnAwake = true;
    auto& bang = root.AddComponent<AudioSource>();
    bang.clip = FireworksSound();
    bang.SetLoop(true);
    bang.playOnAwake = true;
  });
}

}  // namespace rr
