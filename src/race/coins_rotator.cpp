#include "race/coins_rotator.h"

#include "core/sound_manager.h"
#include "platform/engine.h"
#include "platform/render/view_pan.h"
#include "platform/services/time.h"
#include "race/game_manager.h"

namespace rr {

void CoinsRotator::OnPhysicsStep() {
  // Every coin turns by the same step each physics step: its sine and cosine are worked out
  // again only when the speed or the step length changes.
  const float degrees = timeSpeed * Time::StepSeconds();
  if (degrees != stepDegrees_) {
    stepDegrees_ = degrees;
    step_ = Quaternion::FromAxisAngle(degrees, Vector3::Up());
  }
  // step_ * q with step_ about the up axis alone (its x and z are zero): the general product
  // without the terms that are zero, the same values up to the sign of a zero component.
  Transform& t = transform();
  const Quaternion& q = t.localRotation();
  const float s = step_.y, c = step_.w;
  t.SetLocalRotation({c * q.x + s * q.z, c * q.y + s * q.w, c * q.z - s * q.x, c * q.w - s * q.y});
}

void CoinsRotator::OnTriggerContact(SceneObject& other) {
  if (collected_ || !other.HasTag("Player")) return;
  collected_ = true;
  if (SoundManager* sound = SoundManager::Instance.get())
    sound->PlayClipAt(ClipName::CoinPickUpSound, PanFromView(transform().position()));
  Remove(sceneObject());
  if (GameManager* race = FindFirst<GameManager>()) ++race->coinsCounter;
  if (PickUpEffect.empty()) return;
  if (SceneObject* effect = Spawn(PickUpEffect, transform().position(), transform().rotation()))
    Remove(*effect, 1);
}

}  // namespace rr
