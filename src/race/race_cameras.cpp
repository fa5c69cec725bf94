/*
 * Places and aims two cameras from markers in the level. Both run their per-frame step once on
 * activation, so they are placed before their first regular update. Without a spot the start
 * camera keeps its pose, and the finish camera tries again each frame. The start camera works out
 * its position anew from the trucks every frame, while the finish camera takes its position once
 * per showing and from then on only turns.
 */
#include "race/race_cameras.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/objects/scene_object.h"
#include "platform/services/time.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_math.h"

namespace rr {

using vehicle::Approach;
using vehicle::LookRotation;
using vehicle::Normalized;

Vector3 CameraSpot::WorldFocus() const {
  const SceneObject* parent = sceneObject().parent();
  if (!parent) return focus;
  const Transform& t = parent->transform();
  return t.position() + t.rotation() * focus;
}

CameraSpot* CameraSpot::Find(Kind kind) {
  for (CameraSpot* spot : FindAll<CameraSpot>())
    if (spot->kind == kind && spot->IsLive()) return spot;
  return nullptr;
}

void StartLineCamera::OnActivate() {
  turned_ = 0;
  OnAfterFrame();  // in place from its first frame
}

void StartLineCamera::OnAfterFrame() {
  const CameraSpot* spot = CameraSpot::Find(CameraSpot::Kind::Start);
  if (!spot) return;
  // The grid: every truck of the race, around their middle.
  Vector3 centre;
  int count = 0;
  std::vector<Vector3> trucks;
  for (const VehicleController* truck : FindAll<VehicleController>()) {
    trucks.push_back(truck->transform().position());
    centre += trucks.back();
    ++count;
  }
  centre = count > 0 ? centre * (1.0f / static_cast<float>(count)) : spot->WorldFocus();
  float spread = 0;
  for (const Vector3& p : trucks)
    spread = std::max(spread, Vector3{p.x - centre.x, 0, p.z - centre.z}.Length());

  const Vector3 from = spot->transform().position() - centre;
  Vector3 flat{from.x, 0, from.z};
  // The spot's own distance holds unless the grid is too wide for it: a truck 5 units from the
  // middle needs 5 * 2.4 + 7 = 19, so a spot 12 away is pushed out to 19. The height stays the
  // spot's.
  const float distance = std::max(flat.Length(), spread * 2.4f + 7);
  flat = Normalized(flat);
  // A normalized direction has length 1, so less than 0.5 means the spot stands right over the
  // middle and gives no side to start from.
  if (flat.Length() < 0.5f) flat = Vector3::Forward();
  turned_ += orbitDegreesPerSecond * Time::FrameSeconds();
  const Vector3 around = Quaternion::FromAxisAngle(turned_, Vector3::Up()) * flat;
  const Vector3 position = centre + around * distance + Vector3{0, from.y, 0};
  transform().SetPosition(position);
  transform().SetRotation(LookRotation(centre + Vector3{0, lookHeight, 0} - position));
}

void FinishCamera::OnActivate() {
  placed_ = false;
  OnAfterFrame();
}

void FinishCamera::OnAfterFrame() {
  if (!placed_) {
    const CameraSpot* spot = CameraSpot::Find(CameraSpot::Kind::Finish);
    if (!spot) return;
    transform().SetPosition(spot->transform().position());
    looking_ = spot->WorldFocus();
  }
  SceneObject* truck = truck_.get();
  if (!truck) truck_ = truck = FindTagged("Player");
  const Vector3 target = truck ? truck->transform().position() + Vector3{0, 1, 0} : looking_;
  // The first placement snaps to the target; later frames close part of the gap, in unscaled time
  // so that slowed game time does not slow the turn.
  looking_ =
      placed_ ? looking_ + (target - looking_) * Approach(followRate, Time::UnscaledFrameSeconds())
              : target;
  transform().SetRotation(LookRotation(looking_ - transform().position()));
  placed_ = true;
}

}  // namespace rr
