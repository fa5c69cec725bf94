#pragma once
// The player profile: a nickname and an avatar picture, shown in the main menu's badge, and a
// link to the privacy policy.
#include <string>
#include <vector>

#include "platform/objects/component.h"
#include "platform/objects/object.h"
#include "platform/objects/routine.h"
#include "platform/objects/scene_object.h"
#include "platform/ui/texture.h"
#include "platform/ui/widgets.h"

namespace rr {

class PlayerProfile : public Component {
 public:
  std::vector<Ref<SceneObject>> avatarCheckArr;
  Ref<TextField> nicknameIF;
  Ref<Animator> nicknameAnim;
  Ref<Text> nicknameTextMenu;
  Ref<Image> avatarHolderMenu;
  Ref<Image> avatarHolderPanel;
  std::vector<SpriteRef> avatarsArr;
  // The maker's web site; the page is privacyPolicyHost + "/Privacy-Policy.html".
  std::string privacyPolicyHost = "https://www.rigrally-games.example";

  void OnFirstFrame() override;

  void OnChnageAvatar(int index);
  void OnGoAhead();
  void ReadPrivacyPolicy();
  void UpdateUserProfile();

  std::string PrivacyPolicyAddress() const;
};

}  // namespace rr
