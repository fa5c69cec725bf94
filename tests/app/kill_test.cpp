// The game killed at random moments while the built-in driver plays the campaign, and started
// again on the same data directory each time: the store always opens, nothing is moved aside,
// and no progress the game had saved or reported goes back. Seeded (RR_KILL_SEED=<seed>
// replays a run); the moments follow what the game prints, not the clock, so a slow machine
// sees the same kind of moments, only later.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "scenes/garage_data.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace rr {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kKills = 60;
// A game that has not printed the awaited line by then is killed anyway (and counted): the
// bound of the whole test, far above the quiet figure (a second or two for a race).
constexpr double kMaxWaitSeconds = 120;

// The game, started with its stderr on a pipe the test reads.
class Game {
 public:
  Game(const std::string& dataDir, unsigned seed) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    std::vector<std::string> args{RR_BINARY,         "--headless", "--data-dir",
                                  dataDir,           "--seed",     std::to_string(seed),
                                  "--autoplay=1000", "--fps",      "10"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, RR_BINARY, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    err_ = fds[0];
  }
  ~Game() {
    Kill();
    if (err_ >= 0) ::close(err_);
  }

  // Reads what the game printed, for at most `seconds`; false once it closed its stderr.
  bool Read(double seconds) {
    pollfd p{err_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(seconds * 1000)) <= 0) return true;
    char buf[4096];
    const ssize_t n = ::read(err_, buf, sizeof buf);
    if (n <= 0) return false;
    text_.append(buf, static_cast<std::size_t>(n));
    return true;
  }
  // Waits until the game has printed `count` lines starting with `mark` (or has ended, or the
  // wait is over); returns whether it got there.
  bool WaitForLines(const std::string& mark, int count) {
    const auto until = Clock::now() + std::chrono::duration<double>(kMaxWaitSeconds);
    while (Count(mark) < count) {
      if (Clock::now() > until || !Read(0.05)) return false;
    }
    return true;
  }
  int Count(const std::string& mark) const {
    int n = 0;
    for (std::size_t at = text_.find(mark); at != std::string::npos; at = text_.find(mark, at + 1))
      n += at == 0 || text_[at - 1] == '\n';
    return n;
  }
  // SIGKILL; returns how the game ended: -1 killed, else its exit status.
  int Kill() {
    if (pid_ <= 0) return status_;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    status_ = WIFSIGNALED(status) ? -1 : WEXITSTATUS(status);
    while (Read(0)) {
    }
    return status_;
  }
  bool started() const { return pid_ > 0; }
  const std::string& text() const { return text_; }

 private:
  pid_t pid_ = -1;
  int err_ = -1;
  int status_ = -2;
  std::string text_;
};

// Every "key type value" line of `rigrally prefs dump`.
std::map<std::string, std::string> Dump(const std::string& out) {
  std::map<std::string, std::string> values;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    const auto a = line.find(' '), b = line.find(' ', a + 1);
    if (a != std::string::npos && b != std::string::npos)
      values[line.substr(0, a)] = line.substr(b + 1);
  }
  return values;
}

// The keys of progress, which never go down.
bool Grows(const std::string& key) {
  return key == "FinalTheme" || key == "MissionCount" || key.rfind("PlayerStatus", 0) == 0 ||
         (key.rfind("Theme", 0) == 0 && key.find("FLevel") != std::string::npos);
}

// What the driver said about the wallet, in order: the wallet after a race ("..., wallet N,"),
// a double reward or a truck bought ("(wallet N)"), and the trucks it bought.
struct Reports {
  std::vector<int> wallets;
  std::set<std::string> trucksBought;
  int races = 0;
};

Reports ReportsOf(const std::string& err) {
  Reports r;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("autoplay: ", 0) != 0) continue;
    r.races += line.rfind("autoplay: finished the race", 0) == 0;
    if (line.rfind("autoplay: unlocked ", 0) == 0)
      r.trucksBought.insert(line.substr(19, line.find(" for ") - 19));
    for (const char* mark : {", wallet ", "(wallet "})
      if (const auto at = line.rfind(mark); at != std::string::npos) {
        r.wallets.push_back(std::stoi(line.substr(at + std::strlen(mark))));
        break;
      }
  }
  return r;
}

TEST(KillTest, KilledAtRandomMomentsTheCampaignNeverLosesWhatItSaved) {
  const char* asked = std::getenv("RR_KILL_SEED");
  const unsigned seed = asked ? static_cast<unsigned>(std::strtoul(asked, nullptr, 10)) : 1225;
  std::mt19937 rng(seed);
  auto uniform = [&](double a, double b) {
    return std::uniform_real_distribution<double>(a, b)(rng);
  };
  test::TempDir dir;
  const std::string data = dir / "data";

  std::map<std::string, int> highest;  // of each growing key, over every dump so far
  // The wallet only goes down when the driver buys a truck. It reports each purchase with the
  // new balance, unless it is killed first: such a truck, owned in the store but not reported,
  // may take its price off the last wallet the game reported.
  int reportedWallet = 0, unreportedSpending = 0;
  int kills = 0, restarts = 0, races = 0, exits = 0, lateKills = 0, walletHigh = 0;
  std::string findings;
  auto find = [&](const std::string& what) {
    findings += "kill " + std::to_string(kills) + ": " + what + "\n";
  };

  for (int round = 0; round < kKills; ++round) {
    if (round > 0) ++restarts;
    Game game(data, seed + static_cast<unsigned>(round));
    ASSERT_TRUE(game.started());
    // The moment: during start-up and the store's opening; or after the n-th menu press, the
    // taking of control, or the end of a race (the saves cluster there), a little later.
    const double r = uniform(0, 1);
    bool reached = true;
    if (r < 0.2) {
      game.Read(uniform(0, 0.15));
    } else if (r < 0.6) {
      reached = game.WaitForLines("autoplay: pressed", 1 + static_cast<int>(uniform(0, 6)));
    } else if (r < 0.8) {
      reached = game.WaitForLines("autoplay: took control", 1);
    } else {
      reached =
          game.WaitForLines("autoplay: finished the race", 1 + static_cast<int>(uniform(0, 2)));
    }
    if (r >= 0.2) {  // just after it, or somewhere in what follows (a race, its results)
      const double later = uniform(0, 1) < 0.5 ? uniform(0, 0.03) : uniform(0, 0.3);
      std::this_thread::sleep_for(std::chrono::duration<double>(later));
    }
    if (game.Kill() == -1) {
      ++kills;
    } else {
      ++exits;  // it ended by itself before the moment came
      find("the game ended by itself before it was killed:\n" + game.text());
    }
    lateKills += !reached;
    const Reports reports = ReportsOf(game.text());
    races += reports.races;
    if (!reports.wallets.empty()) {
      reportedWallet = reports.wallets.back();
      unreportedSpending = 0;
    }
    if (game.text().find("prefs.db") != std::string::npos)
      find("the game spoke of its store:\n" + game.text());

    // The next start must find the store whole.
    for (const auto& e : fs::directory_iterator(data))
      if (e.path().filename().string().find("damaged") != std::string::npos)
        find("moved aside: " + e.path().filename().string());
    auto dump = test::RunGameBinary({"prefs", "dump", "--data-dir", data});
    if (dump.status != 0 || !dump.err.empty())
      find("the store did not open: status " + std::to_string(dump.status) + ": " + dump.err);
    const auto values = Dump(dump.out);
    for (std::size_t i = 1; i < kGarageTrucks.size(); ++i) {
      const std::string key = "PlayerStatus" + std::to_string(i);
      const bool owned = values.count(key) && values.at(key) == "1";
      if (owned && highest[key] == 0 && !reports.trucksBought.count(kGarageTrucks[i].name))
        unreportedSpending += kGarageTrucks[i].price;
    }
    for (const auto& [key, text] : values) {
      if (!Grows(key)) continue;
      const int value = std::stoi(text);
      if (value < highest[key])
        find(key + " went down from " + std::to_string(highest[key]) + " to " + text);
      highest[key] = std::max(highest[key], value);
    }
    const int wallet = values.count("totalCoins") ? std::stoi(values.at("totalCoins")) : 0;
    walletHigh = std::max(walletHigh, wallet);
    if (wallet < reportedWallet - unreportedSpending)
      find("the wallet is " + std::to_string(wallet) + " after the game reported " +
           std::to_string(reportedWallet) +
           " (trucks bought unreported: " + std::to_string(unreportedSpending) + " coins)");
  }
  std::printf(
      "kill test: seed %u, %d kills, %d restarts, %d races finished between kills, "
      "%d kills past the wait, highest wallet %d, furthest level of theme 0 %d, findings: %d\n",
      seed, kills, restarts, races, lateKills, walletHigh, highest["Theme0FLevel"],
      static_cast<int>(std::count(findings.begin(), findings.end(), '\n')));
  EXPECT_EQ(findings, "") << "seed " << seed << " (replay with RR_KILL_SEED=" << seed << ")";
  EXPECT_EQ(kills, kKills);
  EXPECT_EQ(exits, 0);
  EXPECT_GT(races, 0) << "the campaign got somewhere between the kills";
}

}  // namespace
}  // namespace rr
