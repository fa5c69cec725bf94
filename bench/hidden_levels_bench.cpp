// Cost of one frame of a race scene, with and without hidden levels. The engine keeps a list
// of live components that changes only when activity changes, so 10 hidden levels of 500
// objects each should cost (next to) nothing per frame: the ratio of the two medians is the
// figure to watch (target <= 1.1).
//
//   build/rigrally_bench --benchmark_filter=HiddenLevelsRaceFrame --benchmark_repetitions=10
//       --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "content/game_clips.h"
#include "core/build_indices.h"
#include "platform/engine.h"
#include "platform/objects/scene.h"
#include "platform/objects/scene_object.h"
#include "platform/objects/scenes.h"
#include "platform/services/time.h"
#include "scenes/game_content.h"
#include "scenes/scene_builders.h"

namespace {

using namespace rr;

// What a track object of a level might carry: a behaviour with per-frame work.
class Spinner : public Component {
 public:
  void OnFrame() override { angle += 90.0f * Time::FrameSeconds(); }
  float angle = 0;
};

constexpr int kBenchScene = 90;

void HiddenLevelsRaceFrame(benchmark::State& state) {
  const int hiddenLevels = static_cast<int>(state.range(0));
  const int objectsPerLevel = static_cast<int>(state.range(1));
  LoadGameClips();
  Engine engine;
  RegisterGameContent();
  CreatePersistentServices();
  Scenes::Register(kBenchScene, "Bench", [=](Scene& s) {
    BuildRaceScene(s, 0);
    SceneObject* levels = s.Find("Levels");
    SceneObject* parent = levels ? levels : &s.CreateObject("Levels");
    for (int l = 0; l < hiddenLevels; ++l) {
      SceneObject& level = s.CreateObject("HiddenLevel" + std::to_string(l), parent);
      for (int i = 0; i < objectsPerLevel; ++i) {
        SceneObject& o = s.CreateObject("Prop" + std::to_string(i), &level);
        o.transform().SetLocalPosition({static_cast<float>(i), 0, static_cast<float>(l)});
        o.Add<Spinner>();
      }
      level.SetActive(false);
    }
  });
  engine.StartScene(kBenchScene);
  const double frame = 1.0 / 60;
  engine.Frame(frame);
  // The race's own other levels go too: the baseline has no hidden level at all.
  if (hiddenLevels == 0)
    for (SceneObject* o : engine.runningScene().Objects())
      if (o->name().rfind("Level", 0) == 0 && !o->ActiveFlag()) Remove(*o);
  for (int i = 0; i < 600; ++i) engine.Frame(frame);  // past the countdown: the race runs
  for (auto _ : state) engine.Frame(frame);
  state.counters["hidden_objects"] = hiddenLevels * objectsPerLevel;
}
BENCHMARK(HiddenLevelsRaceFrame)
    ->ArgNames({"hidden_levels", "objects"})
    ->Args({0, 0})
    ->Args({10, 500})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
