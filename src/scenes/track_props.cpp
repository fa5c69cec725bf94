/*
 * Turns a level's named marker objects into working props by giving them trigger shapes, race
 * components, meshes, particles and sound. DressLevel walks the level's children and hands each
 * known marker to its own Dress function. Those functions return at once when the marker already
 * has its component, so dressing a level twice adds nothing the second time. The finish and the
 * coins store effects by name, and RegisterEffectTemplates ties the same names to the builders of
 * those effects.
 */
#include "scenes/track_props.h"

#include <cmath>
#include <memory>
#include <vector>

#include "content/game_clips.h"
#include "platform/audio/audio_source.h"
#include "platform/objects/templates.h"
#include "platform/physics/colliders.h"
#include "platform/render/glint.h"
#include "platform/render/mesh.h"
#include "platform/render/particle_system.h"
#include "race/camera_view_changer.h"
#include "race/coins_rotator.h"
#include "race/endpoint.h"
#include "race/fire_works_trigger.h"
#include "race/fireworskhandler.h"

namespace rr {
namespace {

// Both the props and the registration use these constants, because an effect is found by its name:
// the two ends must agree to the letter.
constexpr const char* kCoinPickUpEffect = "Effects/CoinPickUp";
constexpr const char* kFireworkEffect = "Effects/Firework";
constexpr float kFireworksSeconds = 15;

// A flat disc standing on its edge, facing along z: the coin.
std::shared_ptr<const Mesh> CoinMesh() {
  // Built on the first call and shared by every coin after that. It is const because a change made
  // for one coin would show on all of them.
  static const std::shared_ptr<const Mesh> mesh = [] {
    auto m = std::make_shared<Mesh>();
    constexpr int kSegments = 24;
    constexpr float kRadius = 0.5f, kHalfThickness = 0.08f;
    // Each face gets its own centre and 24 edge vertices, as the two faces need opposite normals.
    // That is 25 vertices a face, so the centres are 0 and 25 and the rim starts at 50.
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
        // The modulo closes the circle: for i = 23 the next vertex is number 0 again.
        const auto b = centre + 1 + static_cast<std::uint32_t>((i + 1) % kSegments);
        // Angles grow counter-clockwise seen from +z, so the back face swaps a and b to be
        // counter-clockwise from its own outside.
        if (side > 0)
          m->indices.insert(m->indices.end(), {centre, a, b});
        else
          m->indices.insert(m->indices.end(), {centre, b, a});
      }
    }
    // The rim.
    const auto rim = static_cast<std::uint32_t>(m->positions.size());
    // The edge positions are repeated with outward normals, which keeps a hard edge in the
    // lighting between rim and faces. They go in pairs, back then front, so segment i starts at
    // rim + 2 * i.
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

// The centre is raised by half the height so the box stands on the object's origin: a height of 6
// gives a centre at 3 and a volume from 0 to 6.
BoxShape& TriggerBox(SceneObject& object, Vector3 size) {
  auto& box = object.Add<BoxShape>();
  box.SetTrigger(true);
  box.SetSize(size);
  box.SetCenter({0, size.y / 2, 0});
  return box;
}

// Sets up particles and sound but, unlike the templates below, does not ask them to play when
// active. DressStartFireworks passes the object on to the fireworskhandler.
SceneObject& FireworksShow(Scene& scene, SceneObject& parent, const std::string& name) {
  SceneObject& show = scene.CreateObject(name, &parent);
  auto& particles = show.Add<ParticleSystem>();
  particles.emitColor = {1, 0.4f, 0.2f, 1};
  particles.endColor = {1, 0.9f, 0.3f, 0};
  particles.emitSpeed = 14;
  particles.burstCount = 80;
  particles.lifetime = 1.6f;
  particles.spreadDegrees = 35;
  particles.gravity = 0.4f;
  auto& audio = show.Add<AudioSource>();
  audio.clip = FireworksSound();
  return show;
}

// The launchers must be direct children of the level. Without any, the finish still gets its
// trigger and endpoint, but no fireworks trigger is made.
void DressFinish(Scene& scene, SceneObject& level, SceneObject& finish, TrackPropSizes sizes) {
  if (finish.Get<endpoint>()) return;
  TriggerBox(finish, {sizes.trackWidth + 4, 6, sizes.triggerDepth});
  finish.Add<endpoint>();
  std::vector<SceneObject*> launchers;
  for (SceneObject* child : level.children())
    if (child->name() == "FireworksLauncher") launchers.push_back(child);
  if (launchers.empty()) return;
  SceneObject& trigger = scene.CreateObject("FireWorksTrigger", &level);
  // The local pose can be copied as it stands because the finish and the new trigger are both
  // children of the level.
  trigger.transform().SetLocalPosition(finish.transform().localPosition());
  trigger.transform().SetLocalRotation(finish.transform().localRotation());
  TriggerBox(trigger, {sizes.trackWidth + 4, 6, sizes.triggerDepth});
  auto& fireworks = trigger.Add<FireWorksTrigger>();
  fireworks.destroyTimee = kFireworksSeconds;
  for (SceneObject* launcher : launchers) {
    // The two lists grow together, so entry i of one belongs to entry i of the other.
    fireworks.FireWorkEffect.push_back(kFireworkEffect);
    fireworks.FirePos.push_back(launcher);
  }
}

void DressCoin(SceneObject& coin, TrackPropSizes sizes) {
  if (coin.Get<CoinsRotator>()) return;
  auto& reach = coin.Add<SphereShape>();
  reach.SetTrigger(true);
  reach.SetRadius(sizes.coinRadius);
  coin.Add<CoinsRotator>().PickUpEffect = kCoinPickUpEffect;
  // A mesh or glint the coin already has is kept; only the missing ones are added.
  if (!coin.Get<MeshDrawer>()) {
    auto& look = coin.Add<MeshDrawer>();
    look.mesh = CoinMesh();
    look.material.baseColor = {1, 0.82f, 0.1f, 1};
  }
  if (!coin.Get<Glint>()) coin.Add<Glint>();  // the face flashes as it turns to the camera
}

void DressViewChanger(SceneObject& marker, TrackPropSizes sizes) {
  if (marker.Get<CameraViewChanger>()) return;
  // With the default sizes the box is 12 + 4 = 16 wide, so it reaches 2 past each edge of a track
  // centred on the marker.
  TriggerBox(marker, {sizes.trackWidth + 4, 6, sizes.triggerDepth});
  marker.Add<CameraViewChanger>();
}

void DressStartFireworks(Scene& scene, SceneObject& marker, TrackPropSizes sizes) {
  if (marker.Get<fireworskhandler>()) return;
  TriggerBox(marker, {sizes.trackWidth + 4, 6, sizes.triggerDepth});
  SceneObject& show = FireworksShow(scene, marker, "Fireworks");
  // The show is a child of the marker, so this offset turns with the marker's heading. For a track
  // 12 wide it is 6 + 6 = 12 to the side, clear of the road.
  show.transform().SetLocalPosition({sizes.trackWidth / 2 + 6, 0, 0});
  marker.Add<fireworskhandler>().theFireworks = &show;
}

}  // namespace

void DressLevel(Scene& scene, SceneObject& level, TrackPropSizes sizes) {
  // A copy of the list, since DressFinish adds a child to the level while this loop runs. Names
  // are compared exactly, and children with other names are left as they are.
  const std::vector<SceneObject*> markers = level.children();
  for (SceneObject* marker : markers) {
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
  Templates::Register(kCoinPickUpEffect, [](SceneObject& root) {
    auto& sparkle = root.Add<ParticleSystem>();
    sparkle.emitColor = {1, 0.9f, 0.3f, 1};
    sparkle.endColor = {1, 1, 0.8f, 0};
    sparkle.emitSize = 0.15f;
    sparkle.emitSpeed = 4;
    sparkle.lifetime = 0.6f;
    sparkle.burstCount = 24;
    sparkle.playWhenActive = true;
  });
  Templates::Register(kFireworkEffect, [](SceneObject& root) {
    auto& burst = root.Add<ParticleSystem>();
    burst.emitColor = {0.3f, 0.8f, 1, 1};
    burst.endColor = {1, 0.3f, 0.8f, 0};
    burst.emitSize = 0.35f;
    burst.emitSpeed = 16;
    burst.lifetime = 1.8f;
    burst.burstCount = 120;
    burst.emissionRate = 40;
    burst.spreadDegrees = 30;
    burst.gravity = 0.5f;
    // This effect repeats, while the coin's sparkle is a single short burst. DressFinish sets
    // destroyTimee on the trigger that uses it.
    burst.loop = true;
    burst.playWhenActive = true;
    auto& bang = root.Add<AudioSource>();
    bang.clip = FireworksSound();
    bang.SetLoop(true);
    bang.playWhenActive = true;
  });
}

}  // namespace rr
