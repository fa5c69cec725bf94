#include "scenes/house_ad_slots.h"

#include "ads/self_ads_loader.h"
#include "scenes/ui_builder.h"

namespace rr {

SelfAdsLoader& AddHouseAdSlots(Scene& scene) {
  // Above the scene's own panels, below the ad network's banner and cards.
  SceneObject& canvas = ui::Canvas(scene, "HouseAdsCanvas", 800);

  Image& banner =
      ui::Picture(scene, canvas, "HouseAdBanner", {0, 50, 640, 100, 0.5f, 0}, Color::White());
  // The pictures take taps; the keys reach only the close button (an ad is never the focus).
  banner.sceneObject().Add<Button>().keyFocusable = false;
  banner.sceneObject().SetActive(false);

  SceneObject& fullscreen = ui::Panel(scene, canvas, "HouseAdFullscreen", Color::White(), false);
  fullscreen.Add<Button>().keyFocusable = false;
  Button& close =
      ui::PushButton(scene, fullscreen, "HouseAdCloseButton", "X", {-50, -50, 70, 70, 1, 1});
  close.OnClick([slot = Ref<SceneObject>(&fullscreen)] {
    if (slot) slot->SetActive(false);
  });

  auto& loader = canvas.Add<SelfAdsLoader>();
  loader.banner = {&banner.sceneObject()};
  loader.fullscreen = &fullscreen;
  return loader;
}

}  // namespace rr
