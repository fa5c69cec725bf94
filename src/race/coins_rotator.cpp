#include "race/coins_rotator.h"

#include "core/sound_manager.h"
#include "platform/engine.h"
#include "platform/time.h"
#include "race/game_manager.h"

namespace rr {

void CoinsRotator::FixedUpdate() {
  Transform& t = transform();
  t.SetRotation(Quaternion::AngleAxis(timeSpeed * Time::fixedDeltaTime(), Vector3::Up()) *
                t.rotation());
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
