// Launch to first frame, per scene: the game started as a process with `--headless --scene N`
// and ended after its first frame (`--seconds` shorter than a frame), timed from the spawn to
// the end of the process, beside the same spawn of /bin/true. Whatever the game leaves to its
// worker threads (the sounds not yet made) is stopped at exit, so the time is the first
// frame's. Take the difference of the two, or their ratio, over interleaved repetitions:
//   rigrally_bench --benchmark_filter='^BM_FirstFrame|^BM_SpawnBaseline'
//     --benchmark_repetitions=15 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Spawns argv with its output thrown away and waits for it; false if it could not run.
bool Run(const std::vector<std::string>& argv) {
  std::vector<char*> raw;
  for (const std::string& a : argv) raw.push_back(const_cast<char*>(a.c_str()));
  raw.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const bool started = posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  return started && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

std::string GameBinary() {
  // Beside this benchmark in the build folder.
  return (std::filesystem::canonical("/proc/self/exe").parent_path() / "rigrally").string();
}

void Time(benchmark::State& state, const std::vector<std::string>& argv) {
  for (auto _ : state) {
    const auto began = std::chrono::steady_clock::now();
    if (!Run(argv)) {
      state.SkipWithError(("could not run " + argv[0]).c_str());
      return;
    }
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
  }
}

void BM_FirstFrame(benchmark::State& state) {
  const std::string dataDir =
      (std::filesystem::temp_directory_path() / ("rr-first-frame-" + std::to_string(getpid())))
          .string();
  std::filesystem::create_directories(dataDir);
  Time(state, {GameBinary(), "--headless", "--data-dir", dataDir, "--scene",
               std::to_string(state.range(0)), "--seconds", "0.001"});
  std::filesystem::remove_all(dataDir);
}
BENCHMARK(BM_FirstFrame)
    ->DenseRange(0, 6)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

void BM_SpawnBaseline(benchmark::State& state) {
  Time(state, {"/bin/true"});
}
BENCHMARK(BM_SpawnBaseline)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
