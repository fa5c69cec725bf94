// The game killed at random moments while the built-in driver plays the campaign, and started
// again on the same data directory each time: the store always opens, nothing is moved aside,
// no progress the game had saved or reported goes back, the wallet is exactly what the driver's
// reports of rewards and purchases add up to, every truck owned was paid for, and the themes and
// levels saved are ones play can reach. Seeded (RR_KILL_SEED=<seed>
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

int LastLevelOf(int theme) {
  return theme == 2 || theme == 3 ? 4 : 9;
}

// A wallet change the game may have saved without reporting it yet (killed in between): the
// coins it adds, from `least` to `most`, and whether it may not have been saved at all.
struct Unreported {
  int least = 0, most = 0;
  bool maybeUnsaved = true;
};

// The ledger of the wallet, kept from what the driver says as it plays: every report of the
// wallet ("..., wallet N," after a race, "(wallet N)" after a truck bought or a double reward)
// sets it; what may have been saved since without a report is kept apart.
struct Ledger {
  int wallet = 0;                      // as last reported
  std::set<std::string> trucksBought;  // reported, this round
  std::vector<Unreported> pending;     // since that report
  int races = 0;
  bool themeChosenNoLevel = false;  // map selection picked a theme, level selection did not follow

  void Read(const std::string& err) {
    trucksBought.clear();
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("autoplay: ", 0) != 0) continue;
      if (line.rfind("autoplay: pressed Theme", 0) == 0) themeChosenNoLevel = true;
      if (line.rfind("autoplay: pressed Level", 0) == 0 ||
          line.rfind("autoplay: took control", 0) == 0)
        themeChosenNoLevel = false;
      if (line.rfind("autoplay: unlocked ", 0) == 0)
        trucksBought.insert(line.substr(19, line.find(" for ") - 19));
      if (line.rfind("autoplay: finished the race", 0) == 0) {
        ++races;
        themeChosenNoLevel = false;  // a win or a restart set the level
      }
      // "results showing: won|lost, race time reward R, coins C": saved a moment later.
      if (line.rfind("autoplay: results showing: ", 0) == 0) {
        const bool won = line.find("showing: won") != std::string::npos;
        const int reward = std::stoi(line.substr(line.find("reward ") + 7));
        const int coins = std::stoi(line.substr(line.find("coins ") + 6));
        pending.push_back({reward + coins + (won ? 100 : 0), reward + coins + (won ? 149 : 0)});
      }
      // The double reward is offered only once the results were saved.
      if (line.rfind("autoplay: pressed DoubleRewardBtn", 0) == 0) {
        for (Unreported& u : pending) u.maybeUnsaved = false;
        pending.push_back({250, 250});
      }
      for (const char* mark : {", wallet ", "(wallet "})
        if (const auto at = line.rfind(mark); at != std::string::npos) {
          wallet = std::stoi(line.substr(at + std::strlen(mark)));
          pending.clear();
          break;
        }
    }
  }

  // Whether `excess` coins over the reported wallet are what the unreported changes can add.
  bool Explains(int excess) const { return Explains(excess, 0); }
  bool Explains(int excess, std::size_t from) const {
    if (from == pending.size()) return excess == 0;
    const Unreported& u = pending[from];
    for (int coins = u.least; coins <= u.most; ++coins)
      if (Explains(excess - coins, from + 1)) return true;
    return u.maybeUnsaved && Explains(excess, from + 1);
  }
};

TEST(KillTest, KilledAtRandomMomentsTheCampaignNeverLosesWhatItSaved) {
  const char* asked = std::getenv("RR_KILL_SEED");
  const unsigned seed = asked ? static_cast<unsigned>(std::strtoul(asked, nullptr, 10)) : 42;
  std::mt19937 rng(seed);
  auto uniform = [&](double a, double b) {
    return std::uniform_real_distribution<double>(a, b)(rng);
  };
  test::TempDir dir;
  const std::string data = dir / "data";

  std::map<std::string, int> highest;  // of each growing key, over every dump so far
  Ledger ledger;
  std::set<std::string> owned;  // trucks found owned, and paid for in the ledger
  int kills = 0, restarts = 0, exits = 0, lateKills = 0, walletHigh = 0;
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
    ledger.Read(game.text());
    if (game.text().find("prefs.db") != std::string::npos)
      find("the game spoke of its store:\n" + game.text());
    for (std::size_t at = game.text().find("saved progress broken"); at != std::string::npos;
         at = game.text().find("saved progress broken", at + 1))
      find(game.text().substr(at, game.text().find('\n', at) - at));

    // The next start must find the store whole.
    for (const auto& e : fs::directory_iterator(data))
      if (e.path().filename().string().find("damaged") != std::string::npos)
        find("moved aside: " + e.path().filename().string());
    auto dump = test::RunGameBinary({"prefs", "dump", "--data-dir", data});
    if (dump.status != 0 || !dump.err.empty())
      find("the store did not open: status " + std::to_string(dump.status) + ": " + dump.err);
    const auto values = Dump(dump.out);
    auto get = [&](const std::string& key) {
      return values.count(key) ? std::stoi(values.at(key)) : 0;
    };

    // Every truck owned was paid for: one bought unreported takes its price off the ledger.
    for (std::size_t i = 1; i < kGarageTrucks.size(); ++i) {
      const std::string name = kGarageTrucks[i].name;
      if (get("PlayerStatus" + std::to_string(i)) != 1 || owned.count(name)) continue;
      owned.insert(name);
      if (!ledger.trucksBought.count(name)) ledger.wallet -= kGarageTrucks[i].price;
    }
    const int wallet = get("totalCoins");
    walletHigh = std::max(walletHigh, wallet);
    if (!ledger.Explains(wallet - ledger.wallet))
      find("the wallet is " + std::to_string(wallet) + " where the ledger of what the game " +
           "reported (trucks bought unreported taken off) says " + std::to_string(ledger.wallet) +
           (ledger.pending.empty()
                ? std::string()
                : " plus " + std::to_string(ledger.pending.size()) + " unreported change(s)"));
    // The ledger follows the store from here (an unreported change was saved or it was not).
    ledger.wallet = wallet;
    ledger.pending.clear();

    // Progress: never lower, and a state play can reach.
    for (const auto& [key, text] : values) {
      if (!Grows(key)) continue;
      const int value = std::stoi(text);
      if (value < highest[key])
        find(key + " went down from " + std::to_string(highest[key]) + " to " + text);
      highest[key] = std::max(highest[key], value);
    }
    const int theme = get("CurTheme"), finalTheme = get("FinalTheme"), level = get("CurLevel");
    if (theme < 0 || theme > finalTheme || finalTheme > 3)
      find("not 0 <= CurTheme " + std::to_string(theme) + " <= FinalTheme " +
           std::to_string(finalTheme) + " <= 3");
    // A theme picked in map selection changes CurTheme alone, until a level is picked.
    if (!ledger.themeChosenNoLevel && theme >= 0 && theme <= 3 &&
        (level < 0 || level > LastLevelOf(theme)))
      find("CurLevel " + std::to_string(level) + " is no level of CurTheme " +
           std::to_string(theme));
    for (int t = 0; t <= 3; ++t) {
      const int furthest = get("Theme" + std::to_string(t) + "FLevel");
      if (furthest < 0 || furthest > LastLevelOf(t))
        find("Theme" + std::to_string(t) + "FLevel " + std::to_string(furthest) +
             " is no level of its theme");
    }
  }
  std::printf(
      "kill test: seed %u, %d kills, %d restarts, %d races finished between kills, "
      "%d kills past the wait, highest wallet %d, furthest level of theme 0 %d, findings: %d\n",
      seed, kills, restarts, ledger.races, lateKills, walletHigh, highest["Theme0FLevel"],
      static_cast<int>(std::count(findings.begin(), findings.end(), '\n')));
  EXPECT_EQ(findings, "") << "seed " << seed << " (replay with RR_KILL_SEED=" << seed << ")";
  EXPECT_EQ(kills, kKills);
  EXPECT_EQ(exits, 0);
  EXPECT_GT(ledger.races, 0) << "the campaign got somewhere between the kills";
}

}  // namespace
}  // namespace rr
