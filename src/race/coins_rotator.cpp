#include "race/coins_rotator.h"

#include "core/sound_manager.h"
#include "platform/engine.h"
#include "platform/time.h"
#include "race/game_manager.h"

namespace rr {

void CoinsRotator::FixedUpdate() {
  // Every coin turns by the same step each physics step: its sine and cosine are worked out
  // again only when the speed or the step length changes.
  const float degrees = timeSpeed * Time::fixedDeltaTime();
  if (degrees != stepDegrees_) {
    stepDegrees_ = degrees;
    step_ = Quaternion::AngleAxis(degrees, Vector3::Up());
  }
  Transform& t = transform();
  t.localRotation = step_ * t.localRotation;
}

void CoinsRotator::OnTriggerEnter(GameObject& other) {
  if (collected_ || !other.CompareTag("Player")) return;
  collected_ = true;
  if (SoundManager* sound = SoundManager::Instance.get())
    sound->PlayClip(ClipName::CoinPickUpSound);
  Destroy(gameObject());
  if (GameManager* race = FindObjectOfType<GameManager>()) ++race->coinsCounter;
  if (PickUpEffect.empty()) return;
  if (GameObject* effect =
          Instantiate(PickUpEffect, transform().position(), transform().rotation()))
    Destroy(*effect, 1);
}

}  // namespace rr
