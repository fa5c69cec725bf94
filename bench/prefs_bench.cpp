// Cost of saving progress: one WriteInt on a file store (WAL, synchronous=FULL) must never cost a
// frame. Each write is timed on its own so the tail (fsync stalls, checkpoints) shows up in the
// p99_us and max_us counters, not only the mean.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/prefs_keys.h"
#include "platform/prefs/pref_store.h"

namespace {

namespace fs = std::filesystem;

class BenchDir {
 public:
  BenchDir() {
    std::string tmpl = (fs::temp_directory_path() / "rr-prefs-bench-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    path_ = tmpl;
  }
  ~BenchDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string str() const { return path_.string(); }

 private:
  fs::path path_;
};

// A store that looks like a player's: every key the game writes, with values.
void FillLikeAPlayer(rr::PrefStore& store) {
  using namespace rr::prefs;
  store.WriteInt(kTotalCoins, 0);
  store.WriteInt(kSelectedTruck, 2);
  for (int i = 0; i < 12; ++i) store.WriteInt(PlayerStatusKey(i), i % 2);
  for (int t = 0; t < kThemeCount; ++t) store.WriteInt(ThemeFLevelKey(t), 5);
  store.WriteString(kNickname, "Trucker");
  store.WriteFloat(kSound, 0.8f);
  store.WriteFloat(kMusic, 0.6f);
}

void SetLatencyCounters(benchmark::State& state, std::vector<double>& us) {
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  auto at = [&](double q) {
    return us[std::min(us.size() - 1, static_cast<size_t>(q * static_cast<double>(us.size())))];
  };
  state.counters["p50_us"] = at(0.50);
  state.counters["p99_us"] = at(0.99);
  state.counters["max_us"] = us.back();
  state.counters["writes"] = static_cast<double>(us.size());
}

// Times one call of `write` for the latency counters; false (with the benchmark skipped) when
// the write failed.
template <class Write>
bool TimeOneWrite(benchmark::State& state, std::vector<double>& us, Write write) {
  const auto t0 = std::chrono::steady_clock::now();
  const bool ok = write();
  const auto t1 = std::chrono::steady_clock::now();
  if (!ok) {
    state.SkipWithError("write failed");
    return false;
  }
  const double seconds = std::chrono::duration<double>(t1 - t0).count();
  state.SetIterationTime(seconds);
  us.push_back(seconds * 1e6);
  return true;
}

// Arg: writes per run of the game. 5000 is one long run; there the first thousand writes grow
// the WAL and later ones reuse it. 200 is closer to a real play session: the store is closed
// and opened again (not timed) every 200 writes, so each write lands in a WAL that is growing.
void BM_SetIntFileStore(benchmark::State& state) {
  BenchDir dir;
  const int perRun = static_cast<int>(state.range(0));
  std::optional<rr::PrefStore> store;
  std::vector<double> us;
  us.reserve(static_cast<size_t>(state.max_iterations));
  int coins = 0;
  for (auto _ : state) {
    if (coins % perRun == 0) {
      store.reset();
      store.emplace(rr::PrefStore::Open(dir.str()));
      if (store->IsInMemory()) {
        state.SkipWithError("no file store");
        return;
      }
      if (coins == 0) FillLikeAPlayer(*store);
    }
    if (!TimeOneWrite(state, us, [&] { return store->WriteInt(rr::prefs::kTotalCoins, ++coins); }))
      break;
  }
  SetLatencyCounters(state, us);
}
BENCHMARK(BM_SetIntFileStore)
    ->ArgName("writes_per_run")
    ->Arg(5000)
    ->Arg(200)
    ->UseManualTime()
    ->Iterations(5000)
    ->Unit(benchmark::kMicrosecond);

// What the disk itself allows: overwrite one 4 KiB block of a file and fdatasync it. A durable
// write cannot be faster than this, nor have a shorter tail.
void BM_FdatasyncBaseline(benchmark::State& state) {
  BenchDir dir;
  const std::string path = dir.str() + "/blocks";
  const int fd = open(path.c_str(), O_RDWR | O_CREAT, 0644);
  if (fd < 0) {
    state.SkipWithError("cannot create file");
    return;
  }
  constexpr int kBlocks = 1000;
  std::vector<char> block(4096, 'x');
  for (int i = 0; i < kBlocks; ++i) {
    if (pwrite(fd, block.data(), block.size(), static_cast<off_t>(i) * 4096) < 0) std::abort();
  }
  fsync(fd);
  std::vector<double> us;
  us.reserve(static_cast<size_t>(state.max_iterations));
  int i = 0;
  for (auto _ : state) {
    const off_t at = static_cast<off_t>(i++ % kBlocks) * 4096;
    if (!TimeOneWrite(state, us, [&] {
          return pwrite(fd, block.data(), block.size(), at) == static_cast<ssize_t>(block.size()) &&
                 fdatasync(fd) == 0;
        }))
      break;
  }
  close(fd);
  SetLatencyCounters(state, us);
}
BENCHMARK(BM_FdatasyncBaseline)->UseManualTime()->Iterations(5000)->Unit(benchmark::kMicrosecond);

void BM_GetIntFileStore(benchmark::State& state) {
  BenchDir dir;
  rr::PrefStore store = rr::PrefStore::Open(dir.str());
  FillLikeAPlayer(store);
  store.WriteInt(rr::prefs::kTotalCoins, 1234);
  for (auto _ : state) benchmark::DoNotOptimize(store.ReadInt(rr::prefs::kTotalCoins));
}
BENCHMARK(BM_GetIntFileStore)->Unit(benchmark::kMicrosecond);

}  // namespace
