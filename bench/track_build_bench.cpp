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
#include "scenes/scene_builders.h"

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
  rr::Prefs::SetInt(rr::prefs::kCurrentLevel, rr::LevelCount(ThemeOf(scene)) - 1);
  for (auto _ : state) {
    engine.StartScene(scene);
    engine.Frame(1.0 / 30);  // long enough for one physics step
  }
}
BENCHMARK(BM_StartRaceScene)->DenseRange(2, 6)->Unit(benchmark::kMillisecond);

}  // namespace
