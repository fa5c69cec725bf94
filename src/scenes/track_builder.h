#pragma once
// Builds the tracks of a race scene from the level files: for each level a hidden object under
// "Levels" with the road, barriers, ramps, obstacles, ground and scenery (meshes and static
// colliders), its start point, the finish trigger, coins, slow-motion view changers, fireworks
// and the opponents with their driving lines. Fills the race controller's level lists and gives
// the scene the theme's sky, fog and sun.
#include <functional>
#include <string>

#include "content/track/level_data.h"
#include "core/best_times.h"
#include "platform/objects/scene.h"
#include "platform/services/work_beside.h"

namespace rr {

class GameManager;

// Folder of a theme's level files under assets/levels: theme 0..3, or -1 for the stunt arena.
std::string ThemeFolder(int theme);
std::string LevelFilePath(int theme, int level);  // the stunt arena's file for theme -1

// Adds every level of `theme` (LevelCount(theme) of them; the stunt arena's ten start points for
// -1) under `levels` and appends them to race.levelsArr and race.startPointArr. A level file
// that cannot be used is replaced by a plain straight road, with one log line naming the file
// and what is wrong with it.
void AddLevels(Scene& scene, SceneObject& levels, int theme, GameManager& race);

// What a race scene's load can preload while its bar runs: the theme's files read (AddLevels
// then finds them read or waits for them) and the meshes, colliders and static batch of level
// `racedLevel` (the stunt arena for -1) made. Called on the main thread; returns the steps of
// the work, for a thread of their own or slices between frames (one step on a thread, which
// reads with threads of its own; steps of a slice each in slices or without threads).
WorkSteps PrepareRaceScene(int theme, int racedLevel,
                           WorkInSteps::Where where = WorkInSteps::kWhereBeside);

// Every theme's level files read for the run, one step per file (the level selection shows the
// par times in them).
WorkSteps ReadEveryLevelFile();

// The par times of a level from its file (read once for the run); none when the file has none
// or cannot be used (the race scene says why when it loads it).
ParTimes LevelParTimes(int theme, int level);

// The level a broken file is replaced with: a straight road with one opponent.
level::Level PlainLevel();

// The level or theme data of one file, or the replacement, logging why (tools and tests).
level::Level LoadLevelOrPlain(const std::string& path, int index);
level::Theme LoadThemeOrDefault(const std::string& path);

}  // namespace rr
