// Cost of building a race scene's tracks while its loading bar runs: reading the level files,
// making the meshes and colliders of every level (BuildRaceScene), and then starting the scene
// as the engine does on a load, up to the end of its first frame, in which the raced level makes
// its meshes and the physics world its shapes (hidden levels make theirs only when shown). The
// budget is 100 ms per scene on this machine.
#include <benchmark/benchmark.h>

#include "core/prefs_keys.h"
#include "platform/engine.h"
#include "platform/prefs/prefs.h"
#include "scenes/game_content.h"
#include "scenes/level/level_reader.h"
#include "scenes/scene_builders.h"
#include "scenes/track_builder.h"

namespace {

int ThemeOf(int scene) {
  return scene == rr::kStuntScene ? -1 : scene - rr::kFirstThemeScene;
}

void BM_BuildRaceScene(benchmark::State& state) {
  const int scene = static_cast<int>(state.range(0));
  rr::Engine engine;
  rr::RegisterGameContent();
  for (auto _ : state) {
    rr::Scene built(scene, "Bench");
    rr::BuildRaceScene(built, ThemeOf(scene));
    benchmark::DoNotOptimize(built.Objects().size());
  }
}
BENCHMARK(BM_BuildRaceScene)->DenseRange(2, 6)->Unit(benchmark::kMillisecond);

// The scene's last level, the longest of its theme, is the one raced.
void BM_StartRaceScene(benchmark::State& state) {
  const int scene = static_cast<int>(state.range(0));
  rr::Engine engine;
  rr::RegisterGameContent();
  rr::Prefs::WriteInt(rr::prefs::kCurrentLevel, rr::LevelCount(ThemeOf(scene)) - 1);
  for (auto _ : state) {
    engine.StartScene(scene);
    engine.Frame(1.0 / 30);  // long enough for one physics step
  }
}
BENCHMARK(BM_StartRaceScene)->DenseRange(2, 6)->Unit(benchmark::kMillisecond);

// Reading and checking the ten level files of a theme, one after the other on one thread (the
// game reads them side by side while a bar runs, or before a launch's first frame).
void BM_ReadLevelFiles(benchmark::State& state) {
  const int theme = static_cast<int>(state.range(0));
  for (auto _ : state) {
    for (int i = 0; i < rr::LevelCount(theme); ++i) {
      rr::level::Level level;
      std::string error;
      if (!rr::level::ReadLevelFile(rr::LevelFilePath(theme, i), level, error))
        state.SkipWithError(error.c_str());
      benchmark::DoNotOptimize(level);
    }
  }
}
BENCHMARK(BM_ReadLevelFiles)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
