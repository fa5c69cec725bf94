#include "race/stunt_tricks.h"
#include "scenes/scene_builders.h"
#include "scenes/ui_builder.h"

namespace rr {

void AddStuntReadouts(Scene& scene, SceneObject& gameplayPanel, SceneObject& timeUpPanel) {
  auto& tricks = scene.CreateObject("StuntTricks").Add<StuntTricks>();
  // On the in-race panel, under the pause button: the running score and the last jump.
  constexpr Color kHudPill{0.04f, 0.05f, 0.08f, 0.45f};
  ui::Picture(scene, gameplayPanel, "StuntBack", {265, -160, 470, 96, 0, 1}, kHudPill)
      .acceptsTouches = false;
  Text& score =
      ui::Label(scene, gameplayPanel, "StuntScoreText", "", {265, -135, 440, 44, 0, 1}, 36);
  score.alignment = Text::Align::Left;
  Text& trick =
      ui::Label(scene, gameplayPanel, "StuntTrickText", "", {265, -180, 440, 36, 0, 1}, 26);
  trick.alignment = Text::Align::Left;
  trick.color = {1, 0.85f, 0.3f, 1};
  tricks.scoreText = &score;
  tricks.trickText = &trick;

  // On the time-up panel, above its title: the run's score and the best one kept.
  auto& board = timeUpPanel.Add<StuntBestBoard>();
  board.tricks = &tricks;
  board.scoreText =
      &ui::Label(scene, timeUpPanel, "StuntRunScoreText", "", {-180, 262, 340, 56}, 40);
  board.bestText = &ui::Label(scene, timeUpPanel, "StuntBestText", "", {180, 262, 340, 56}, 40);
  board.bestText->color = {1, 0.85f, 0.3f, 1};
}

}  // namespace rr
