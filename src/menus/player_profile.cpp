/*
 * Keeps the nickname and avatar index in the preferences and mirrors them in the profile panel and
 * the menu badge. Choosing an avatar is stored at once, while the nickname is stored only when
 * OnGoAhead accepts it. UpdateUserProfile redraws the badge from the stored values, so writes have
 * to come before it.
 */
#include "menus/player_profile.h"

#include "core/prefs_keys.h"
#include "core/sound_manager.h"
#include "menus/menu_manager.h"
#include "platform/prefs/prefs.h"
#include "platform/services/platform.h"
#include "platform/ui/text_fit.h"

namespace rr {
namespace {

// An index outside the list gives no sprite, so a stored avatar number can be passed in unchecked.
SpriteRef AvatarAt(const std::vector<SpriteRef>& avatars, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= avatars.size()) return nullptr;
  return avatars[static_cast<std::size_t>(index)];
}

// The badge label shows any stored bytes safely and cuts a name too long for it.
void ShowNickname(Text& label, const std::string& nickname) {
  // Used when the label has no UiBox to measure.
  float width = 240;
  if (auto* rect = label.sceneObject().Get<UiBox>()) width = rect->CanvasRect().width;
  label.SetText(FitToWidth(nickname, width, label.fontSize));
}

}  // namespace

void PlayerProfile::OnFirstFrame() {
  if (!Prefs::Contains(prefs::kNickname)) return;
  if (nicknameIF) nicknameIF->SetText(Prefs::ReadString(prefs::kNickname));
  // Restores the mark and the picture by the same path as a click, so it also writes the index
  // back and plays the click sound.
  OnChnageAvatar(Prefs::ReadInt(prefs::kAvatar, 0));
  UpdateUserProfile();
}

void PlayerProfile::OnChnageAvatar(int index) {
  // Marks are cleared first so that at most one stays on; an index without a mark leaves them all
  // off.
  for (auto& mark : avatarCheckArr)
    if (mark) mark->SetActive(false);
  if (index >= 0 && static_cast<std::size_t>(index) < avatarCheckArr.size())
    if (auto& mark = avatarCheckArr[static_cast<std::size_t>(index)]) mark->SetActive(true);
  Prefs::WriteInt(prefs::kAvatar, index);
  if (avatarHolderPanel) avatarHolderPanel->sprite = AvatarAt(avatarsArr, index);
  PlayClip(ClipName::ClickBtnSound);
}

void PlayerProfile::UpdateUserProfile() {
  if (Prefs::Contains(prefs::kNickname)) {
    if (nicknameTextMenu) ShowNickname(*nicknameTextMenu, Prefs::ReadString(prefs::kNickname));
    if (avatarHolderMenu)
      avatarHolderMenu->sprite = AvatarAt(avatarsArr, Prefs::ReadInt(prefs::kAvatar, 0));
  } else {
    if (nicknameTextMenu) nicknameTextMenu->SetText("Bot");
    if (avatarHolderMenu) avatarHolderMenu->sprite = AvatarAt(avatarsArr, 0);
  }
}

void PlayerProfile::OnGoAhead() {
  const std::string typed = nicknameIF ? nicknameIF->text() : std::string();
  // An empty name keeps the panel open and stores nothing.
  if (typed.empty()) {
    if (nicknameAnim) nicknameAnim->Play("EmptyNameAnim");
    PlayClip(ClipName::ClickBtnSound);
    return;
  }
  PlayClip(ClipName::StartBtnSound);
  PrefsBatch batch;
  if (MenuManager* menu = FindMenuManager()) menu->CloseProfilePanel();
  if (SoundManager::Instance)
    StartRoutine(SoundManager::Instance->PlayClipWithWait(ClipName::PanelMoveSound, 0.3f));
  // Must precede the update below, which reads the name back from the preferences.
  Prefs::WriteString(prefs::kNickname, typed);
  UpdateUserProfile();
}

std::string PlayerProfile::PrivacyPolicyAddress() const {
  return privacyPolicyHost + "/Privacy-Policy.html";
}

void PlayerProfile::ReadPrivacyPolicy() {
  PlayClip(ClipName::ClickBtnSound);
  Platform::OpenAddress(PrivacyPolicyAddress());
}

}  // namespace rr
