#pragma once
// Builders of the game's scenes: they create the objects and fill the controllers' fields.
#include "platform/objects/scene.h"

namespace rr {

class GameManager;
class SoundManager;

void BuildBootScene(Scene& scene);
void BuildMenuScene(Scene& scene);
// theme 0..3 for the theme race scenes, -1 for the stunt scene.
void BuildRaceScene(Scene& scene, int theme);
// The scene's audio service with its two sources and every clip filled in.
SoundManager& AddSoundService(Scene& scene);
void RegisterTruckTemplates();
// The race's on-screen driving controls under the in-race panel, and the driving camera on the
// race's main camera.
void AddDrivingControls(Scene& scene, SceneObject& gameplayPanel, GameManager& race);

// The stunt arena's trick readout on the in-race panel and its best score on the time-up panel.
void AddStuntReadouts(Scene& scene, SceneObject& gameplayPanel, SceneObject& timeUpPanel);

// Level counts of the race scenes.
int LevelCount(int theme);

}  // namespace rr
