/*
 * Lays out the loading screen: a dark background, the title, a framed progress bar and a
 * percentage text. The bar and the text are then handed to a display component, and that component
 * to the loader added after it on the same object.
 */
#include "content/game_clips.h"
#include "core/build_indices.h"
#include "core/game_loader.h"
#include "scenes/scene_builders.h"
#include "scenes/ui_builder.h"

namespace rr {

void BuildBootScene(Scene& scene) {
  // The menu's sounds are made while the boot screen shows its bar.
  RequestSceneClips(kMenuScene);
  SceneObject& canvas = ui::Canvas(scene, "Canvas");
  ui::Panel(scene, canvas, "Background", {0.08f, 0.09f, 0.12f, 1});
  ui::Label(scene, canvas, "Title", "RIG RALLY", {0, 120, 900, 120}, 96).color = {0.98f, 0.7f,
                                                                                  0.12f, 1};
  // At one centre, 808 by 36 leaves a rim of 4 around the bar's 800 by 28.
  ui::Picture(scene, canvas, "LoadingFrame", {0, -180, 808, 36}, {0.2f, 0.2f, 0.24f, 1});
  Image& bar = ui::Bar(scene, canvas, "LoadingBar", {0, -180, 800, 28}, {0.98f, 0.7f, 0.12f, 1});
  Text& text = ui::Label(scene, canvas, "LoadingText", "0 %", {0, -240, 300, 40}, 30);

  SceneObject& loaderObject = scene.CreateObject("GameLoader");
  auto& display = loaderObject.Add<LoadingDisplay>();
  display.loaderText = &text;
  display.loaderImage = &bar;
  loaderObject.Add<GameLoader>().loadingDisplay = &display;
}

}  // namespace rr
