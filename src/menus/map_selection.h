#pragma once
// Map selection: the four themed maps, open up to the furthest unlocked theme (which pulses),
// and the free stunt map.
#include <vector>

#include "core/scene_loading.h"
#include "platform/objects/component.h"
#include "platform/objects/object.h"
#include "platform/objects/routine.h"
#include "platform/objects/scene_object.h"
#include "platform/ui/widgets.h"

namespace rr {

class MapSelection : public Component, public SceneLoader {
 public:
  std::vector<Ref<Button>> themesBtns;    // by theme number
  std::vector<Ref<SceneObject>> lockImg;  // lock pictures over the theme buttons
  Ref<SceneObject> LevelsPanel;
  Ref<Animator> mapAnimator;
  Ref<Animator> levelsAnimator;
  Ref<SceneObject> MenuPanel;
  Ref<Animator> menuAnimator;  // the main menu panel's own animator
  Ref<SceneObject> LoadingPanel;

  void OnFirstFrame() override;
  void OnFrame() override;

  void OnThemeSelection(int index);
  void StundMapSelect();
  void OnBack();
  void LockAllThemes();
};

// The pulse colour of a frontier button: white toward gray (0.5) by p, alpha 1.
Color PulseColor(float p);
// Ping-pong of t with the given length: rises 0..length, falls back, and again.
float PingPong(float t, float length);

}  // namespace rr
