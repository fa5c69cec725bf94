/*
 * Throws sparks from the point where a truck scrapes a wall. AddTo hangs one particle emitter on
 * the truck, and OnFrame reads the controller's scrape, moves and aims the emitter, then emits in
 * proportion to the scrape's strength.
 */
#include "race/wall_sparks.h"

#include <algorithm>
#include <cmath>

#include "platform/objects/scene.h"
#include "platform/objects/scene_object.h"
#include "platform/physics/rigid_body.h"
#include "platform/services/time.h"
#include "platform/vehicle/vehicle_controller.h"

namespace rr {

WallSparks& WallSparks::AddTo(SceneObject& truck) {
  SceneObject& holder = truck.scene().CreateObject("WallSparks", &truck);
  auto& particles = holder.Add<ParticleSystem>();
  // White-hot streaks cooling to orange as they fly.
  particles.emitColor = {1.0f, 0.97f, 0.8f, 1};
  particles.endColor = {1.0f, 0.3f, 0.02f, 0};
  particles.emitSize = 0.14f;
  particles.emitSpeed = 8;
  particles.lifetime = 0.45f;
  particles.streakSeconds = 0.05f;
  particles.spreadDegrees = 35;
  particles.gravity = 1.2f;
  particles.burstCount = 0;
  auto& sparks = truck.Add<WallSparks>();
  sparks.sparks = &particles;
  return sparks;
}

void WallSparks::OnFrame() {
  VehicleController* truck = truck_.get();
  if (!truck) truck_ = truck = sceneObject().Get<VehicleController>();
  ParticleSystem* system = sparks.get();
  if (!truck || !system) return;
  const WallScrape& scrape = truck->scrape();
  if (!scrape.touching || scrape.strength < 0.05f) {
    // Dropping the fraction keeps a new scrape from starting with a spark owed by the last one.
    carry_ = 0;
    return;
  }
  // Thrown back along the wall against the travel, a little up and off the wall.
  Vector3 back = scrape.normal * 0.6f + Vector3::Up() * 0.5f;
  if (const RigidBody* body = truck->body()) {
    Vector3 travel = body->velocity();
    // Removing the part along the normal leaves the motion along the wall. It is then scaled to a
    // length of 1.2, so speed does not change the angle of the sparks.
    travel = travel - scrape.normal * Dot(travel, scrape.normal);
    if (travel.Length() > 1) back += travel * (-1.2f / travel.Length());
  }
  Transform& t = system->transform();
  t.SetPosition(scrape.point);
  const Vector3 dir = back * (1 / std::max(back.Length(), 1e-4f));
  const Vector3 axis = Cross(Vector3::Up(), dir);
  if (axis.Length() > 1e-4f) {
    const float degrees = std::acos(std::clamp(dir.y, -1.0f, 1.0f)) * 57.29578f;
    t.SetRotation(Quaternion::FromAxisAngle(degrees, axis * (1 / axis.Length())));
  }
  // Fractions of a spark are carried over, so weak scrapes still emit at high frame rates: 0.4 a
  // frame gives one on the third.
  carry_ += kSparksPerSecond * scrape.strength * Time::FrameSeconds();
  const int whole = static_cast<int>(carry_);
  carry_ -= static_cast<float>(whole);
  system->Emit(whole);
}

}  // namespace rr
