#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/prefs/player_prefs.h"
#include "platform/prefs/pref_store.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace rr {
namespace {

using test::TempDir;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// Files in `dir` whose names start with prefs.db.damaged-.
std::vector<std::string> DamagedFiles(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.starts_with("prefs.db.damaged-")) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string Garbage(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + 7) % 251);
  return s;
}

// ---------------------------------------------------------------------------------------------
// Behaviour shared by the memory store and the file store.

enum class Kind { Memory, File };

class PrefStoreKindTest : public ::testing::TestWithParam<Kind> {
 protected:
  PrefStore Make() {
    return GetParam() == Kind::Memory ? PrefStore::InMemory() : PrefStore::Open(dir_.str());
  }
  TempDir dir_;
};

TEST_P(PrefStoreKindTest, ValuesRoundTripExactly) {
  PrefStore store = Make();
  const std::string withNul("a\0b", 3);
  const std::string longText(100000, 'x');

  for (int v : {INT_MIN, -1, 0, 7, INT_MAX}) {
    ASSERT_TRUE(store.SetInt("i", v));
    EXPECT_EQ(store.GetInt("i", 42), v);
  }
  for (float v : {0.1f, -2.5f, 1e-40f /* subnormal */, std::numeric_limits<float>::max(),
                  std::numeric_limits<float>::lowest()}) {
    ASSERT_TRUE(store.SetFloat("f", v));
    EXPECT_EQ(store.GetFloat("f", 42.0f), v);
  }
  for (const std::string& v : {std::string(), std::string("Großer Laster 🚚"), withNul, longText}) {
    ASSERT_TRUE(store.SetString("s", v));
    EXPECT_EQ(store.GetString("s", "default"), v);
  }
  ASSERT_TRUE(store.SetInt(withNul, 5));  // keys are bytes too
  EXPECT_EQ(store.GetInt(withNul), 5);
  EXPECT_FALSE(store.HasKey("a"));
}

TEST_P(PrefStoreKindTest, AbsentKeyAndOtherTypeReadAsTheGivenDefault) {
  PrefStore store = Make();
  EXPECT_EQ(store.GetInt("none", -3), -3);
  EXPECT_EQ(store.GetFloat("none", 0.75f), 0.75f);
  EXPECT_EQ(store.GetString("none", "dflt"), "dflt");

  store.SetInt("i", 12);
  store.SetFloat("f", 12.0f);
  store.SetString("s", "12");
  EXPECT_EQ(store.GetFloat("i", -1.0f), -1.0f);
  EXPECT_EQ(store.GetString("i", "d"), "d");
  EXPECT_EQ(store.GetInt("f", -1), -1);
  EXPECT_EQ(store.GetString("f", "d"), "d");
  EXPECT_EQ(store.GetInt("s", -1), -1);
  EXPECT_EQ(store.GetFloat("s", -1.0f), -1.0f);
}

TEST_P(PrefStoreKindTest, WriteOfAnotherTypeReplacesTheKey) {
  PrefStore store = Make();
  store.SetInt("k", 3);
  store.SetString("k", "three");
  EXPECT_EQ(store.GetInt("k", -1), -1);
  EXPECT_EQ(store.GetString("k"), "three");
  store.SetFloat("k", 3.5f);
  EXPECT_EQ(store.GetString("k", "gone"), "gone");

  const auto all = store.All();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].key, "k");
  EXPECT_EQ(all[0].type(), PrefType::Float);
  EXPECT_EQ(std::get<float>(all[0].value), 3.5f);
}

TEST_P(PrefStoreKindTest, DeleteKeyAndDeleteAll) {
  PrefStore store = Make();
  store.SetInt("a", 1);
  store.SetString("b", "2");
  store.SetFloat("c", 3.0f);
  EXPECT_TRUE(store.HasKey("a"));

  EXPECT_TRUE(store.DeleteKey("a"));
  EXPECT_FALSE(store.HasKey("a"));
  EXPECT_EQ(store.GetInt("a", -1), -1);
  EXPECT_TRUE(store.DeleteKey("a"));  // deleting an absent key is not an error
  EXPECT_TRUE(store.HasKey("b"));

  EXPECT_TRUE(store.DeleteAll());
  EXPECT_TRUE(store.All().empty());
  EXPECT_FALSE(store.HasKey("b"));
  store.SetInt("a", 9);  // still usable
  EXPECT_EQ(store.GetInt("a"), 9);
}

TEST_P(PrefStoreKindTest, AllListsEveryEntrySortedByKeyBytes) {
  PrefStore store = Make();
  store.SetInt("b", 2);
  store.SetString("a1", "x y");
  store.SetFloat("B", 0.5f);
  store.SetInt("a", 1);

  const auto all = store.All();
  std::vector<std::string> keys;
  for (const auto& e : all) keys.push_back(e.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"B", "a", "a1", "b"}));
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0].value, PrefValue(0.5f));
  EXPECT_EQ(all[1].value, PrefValue(std::int32_t{1}));
  EXPECT_EQ(all[2].value, PrefValue(std::string("x y")));
  EXPECT_EQ(all[3].value, PrefValue(std::int32_t{2}));
}

TEST_P(PrefStoreKindTest, NonFiniteFloatsAreRefused) {
  PrefStore store = Make();
  store.SetFloat("vol", 0.25f);
  LogCapture log;
  for (float bad : {std::nanf(""), INFINITY, -INFINITY}) {
    EXPECT_FALSE(store.SetFloat("vol", bad));
    EXPECT_EQ(store.GetFloat("vol"), 0.25f);
  }
  EXPECT_FALSE(log.lines().empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, PrefStoreKindTest, ::testing::Values(Kind::Memory, Kind::File),
                         [](const auto& info) {
                           return info.param == Kind::Memory ? "Memory" : "File";
                         });

// ---------------------------------------------------------------------------------------------
// The file store.

TEST(PrefStoreFileTest, CreatesMissingDirectoriesAndUsesDurableWal) {
  TempDir tmp;
  const fs::path dir = tmp.path() / "a" / "b" / "rigrally";
  LogCapture log;
  PrefStore store = PrefStore::Open(dir.string());
  EXPECT_FALSE(store.IsInMemory());
  EXPECT_EQ(store.Path(), (dir / "prefs.db").string());
  EXPECT_TRUE(fs::is_regular_file(dir / "prefs.db"));
  EXPECT_EQ(store.JournalMode(), "wal");
  EXPECT_EQ(store.SynchronousLevel(), 2);  // FULL: a commit is on disk when the write returns
  EXPECT_TRUE(log.lines().empty());
}

TEST(PrefStoreFileTest, ValuesSurviveReopening) {
  TempDir dir;
  {
    PrefStore store = PrefStore::Open(dir.str());
    store.SetInt("coins", 1200);
    store.SetFloat("vol", 0.125f);
    store.SetString("name", "Rig");
    store.SetInt("gone", 1);
    store.DeleteKey("gone");
  }
  PrefStore store = PrefStore::Open(dir.str());
  const auto all = store.All();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].key, "coins");
  EXPECT_EQ(all[0].value, PrefValue(std::int32_t{1200}));
  EXPECT_EQ(all[1].key, "name");
  EXPECT_EQ(all[1].value, PrefValue(std::string("Rig")));
  EXPECT_EQ(all[2].key, "vol");
  EXPECT_EQ(all[2].value, PrefValue(0.125f));
}

TEST(PrefStoreFileTest, CleanCloseLeavesEveryValueInTheMainFile) {
  TempDir dir, copy;
  {
    PrefStore store = PrefStore::Open(dir.str());
    for (int i = 0; i < 50; ++i) store.SetInt("coins", i);
    store.SetString("name", "Rig");
  }
  fs::copy_file(dir.path() / "prefs.db", copy.path() / "prefs.db");
  PrefStore store = PrefStore::Open(copy.str());
  EXPECT_EQ(store.GetInt("coins"), 49);
  EXPECT_EQ(store.GetString("name"), "Rig");
}

TEST(PrefStoreFileTest, LaterRunsReuseTheWalInsteadOfGrowingIt) {
  // Writes that overwrite the WAL's existing blocks sync much faster than ones that grow it.
  TempDir dir;
  const fs::path wal = dir.path() / "prefs.db-wal";
  std::uintmax_t firstRunSize = 0;
  for (int run = 0; run < 3; ++run) {
    {
      PrefStore store = PrefStore::Open(dir.str());
      for (int i = 0; i < 40; ++i) ASSERT_TRUE(store.SetInt("coins", run * 100 + i));
    }
    ASSERT_TRUE(fs::exists(wal));
    if (run == 0) {
      firstRunSize = fs::file_size(wal);
    } else {
      EXPECT_EQ(fs::file_size(wal), firstRunSize) << "run " << run;
    }
  }
  EXPECT_EQ(PrefStore::Open(dir.str()).GetInt("coins"), 239);
}

TEST(PrefStoreFileTest, WritesAreSeenAtOnceByAnotherConnection) {
  // The prefs command line may change a value while the game has the store open.
  TempDir dir;
  PrefStore game = PrefStore::Open(dir.str());
  PrefStore tool = PrefStore::Open(dir.str());
  EXPECT_EQ(game.GetInt("coins", -1), -1);
  ASSERT_TRUE(tool.SetInt("coins", 50));
  EXPECT_EQ(game.GetInt("coins"), 50);
  ASSERT_TRUE(game.SetInt("coins", 60));
  EXPECT_EQ(tool.GetInt("coins"), 60);
  ASSERT_TRUE(tool.DeleteAll());
  EXPECT_FALSE(game.HasKey("coins"));
}

// The -wal/-shm files the store keeps between runs. After a clean close prefs.db alone holds
// everything; a fixture that damages prefs.db drops them so no WAL copy of a page hides it.
void RemoveCompanions(const fs::path& dir) {
  fs::remove(dir / "prefs.db-wal");
  fs::remove(dir / "prefs.db-shm");
}

// A healthy store with enough rows to span several pages, closed cleanly.
void MakeStoreWithManyRows(const std::string& dir) {
  {
    PrefStore store = PrefStore::Open(dir);
    for (int i = 0; i < 400; ++i) store.SetString("key" + std::to_string(i), std::string(200, 'v'));
  }
  RemoveCompanions(dir);
}

struct DamageCase {
  const char* name;
  // Damages the store in `dir`; returns true when the damaged thing is a plain file whose bytes
  // must be kept in the moved-aside copy.
  bool (*damage)(const fs::path& dir);
  bool withWal;  // a -wal file lies next to it and must move along
};

const DamageCase kDamageCases[] = {
    {"GarbageBytes",
     [](const fs::path& dir) {
       WriteFile(dir / "prefs.db", Garbage(3000));
       return true;
     },
     false},
    {"GarbageWithWalAndShm",
     [](const fs::path& dir) {
       WriteFile(dir / "prefs.db", Garbage(8192));
       WriteFile(dir / "prefs.db-wal", Garbage(5000));
       WriteFile(dir / "prefs.db-shm", Garbage(32768));
       return true;
     },
     true},
    {"TruncatedDatabase",
     [](const fs::path& dir) {
       MakeStoreWithManyRows(dir.string());
       fs::resize_file(dir / "prefs.db", 4096 * 3 + 100);
       return true;
     },
     false},
    {"OverwrittenPages",
     [](const fs::path& dir) {
       MakeStoreWithManyRows(dir.string());
       std::string bytes = ReadFile(dir / "prefs.db");
       if (bytes.size() < 4096 * 6) std::abort();
       bytes.replace(4096 * 2, 4096 * 3, Garbage(4096 * 3));  // header intact, pages 3-5 not
       WriteFile(dir / "prefs.db", bytes);
       return true;
     },
     false},
    {"DirectoryInTheWay",
     [](const fs::path& dir) {
       fs::create_directory(dir / "prefs.db");
       return false;
     },
     false},
};

void PrintTo(const DamageCase& c, std::ostream* os) {
  *os << c.name;
}

class PrefStoreDamageTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(PrefStoreDamageTest, IsMovedAsideWithOneLogLineAndAFreshStoreWorks) {
  TempDir dir;
  const bool keepsBytes = GetParam().damage(dir.path());
  const std::string before = keepsBytes ? ReadFile(dir.path() / "prefs.db") : "";
  const std::string walBefore = GetParam().withWal ? ReadFile(dir.path() / "prefs.db-wal") : "";

  {
    LogCapture log;
    PrefStore store = PrefStore::Open(dir.str());
    ASSERT_EQ(log.lines().size(), 1u) << (log.lines().empty() ? "" : log.lines()[0]);
    EXPECT_FALSE(store.IsInMemory());
    EXPECT_EQ(store.JournalMode(), "wal");
    EXPECT_TRUE(store.All().empty());
    EXPECT_TRUE(store.SetInt("coins", 7));
    EXPECT_EQ(store.GetInt("coins"), 7);

    const auto moved = DamagedFiles(dir.path());
    ASSERT_FALSE(moved.empty());
    const std::string& main = moved[0];
    EXPECT_TRUE(std::regex_match(main, std::regex(R"(prefs\.db\.damaged-\d{8}-\d{6})"))) << main;
    EXPECT_NE(log.lines()[0].find(main), std::string::npos) << log.lines()[0];
    if (keepsBytes) {
      EXPECT_TRUE(ReadFile(dir.path() / main) == before) << "moved-aside bytes differ";
    }
    for (const auto& name : moved) {  // only this store and its companions were moved
      EXPECT_TRUE(name == main || name == main + "-wal" || name == main + "-shm") << name;
    }
    if (GetParam().withWal) {
      EXPECT_EQ(moved, (std::vector<std::string>{main, main + "-shm", main + "-wal"}));
      EXPECT_TRUE(ReadFile(dir.path() / (main + "-wal")) == walBefore) << "moved-aside WAL differs";
    }
  }
  LogCapture log;  // the fresh store is healthy and kept
  PrefStore again = PrefStore::Open(dir.str());
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(again.GetInt("coins"), 7);
}

INSTANTIATE_TEST_SUITE_P(Cases, PrefStoreDamageTest, ::testing::ValuesIn(kDamageCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PrefStoreFileTest, DamageFoundWhileOpenIsHandledOnFirstUse) {
  // The file goes bad under an open store: its pages are overwritten, then another connection's
  // commit makes the open store drop its page cache and read the damaged pages.
  TempDir dir;
  const std::string path = (dir.path() / "prefs.db").string();
  MakeStoreWithManyRows(dir.str());
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE other(x)", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_schema WHERE name = 'other'", -1, &st,
                     nullptr);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  const int otherPage = sqlite3_column_int(st, 0);
  sqlite3_finalize(st);
  sqlite3_close(db);

  PrefStore store = PrefStore::Open(dir.str());
  ASSERT_EQ(store.GetString("key5").size(), 200u);
  std::string bytes = ReadFile(path);
  for (size_t page = 2; page * 4096 <= bytes.size(); ++page) {
    if (page != static_cast<size_t>(otherPage))
      bytes.replace((page - 1) * 4096, 4096, Garbage(4096));
  }
  WriteFile(path, bytes);
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "INSERT INTO other VALUES(1)", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);

  LogCapture log;
  EXPECT_EQ(store.GetString("key5", "default"), "default");
  ASSERT_EQ(log.lines().size(), 1u);
  const auto moved = DamagedFiles(dir.path());
  ASSERT_FALSE(moved.empty());
  EXPECT_TRUE(std::regex_match(moved[0], std::regex(R"(prefs\.db\.damaged-\d{8}-\d{6})")));
  EXPECT_FALSE(store.IsInMemory());
  EXPECT_TRUE(store.SetInt("coins", 3));
  EXPECT_EQ(store.GetInt("coins"), 3);
  EXPECT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(PrefStore::Open(dir.str()).GetInt("coins"), 3);
}

TEST(PrefStoreFileTest, RepeatedDamageKeepsEveryMovedAsideCopy) {
  TempDir dir;
  for (int i = 0; i < 3; ++i) {
    RemoveCompanions(dir.path());
    WriteFile(dir.path() / "prefs.db", "damage " + std::to_string(i) + Garbage(2000));
    LogCapture log;
    PrefStore store = PrefStore::Open(dir.str());
    EXPECT_EQ(log.lines().size(), 1u);
  }
  const auto moved = DamagedFiles(dir.path());
  ASSERT_EQ(moved.size(), 3u);  // same second or not, none overwrote another
  std::vector<std::string> heads;
  for (const auto& name : moved) heads.push_back(ReadFile(dir.path() / name).substr(0, 8));
  std::sort(heads.begin(), heads.end());
  EXPECT_EQ(heads, (std::vector<std::string>{"damage 0", "damage 1", "damage 2"}));
}

TEST(PrefStoreFileTest, UnusableDirectoryFallsBackToMemoryWithOneLogLine) {
  TempDir tmp;
  WriteFile(tmp.path() / "plain-file", "x");
  const std::string dir = (tmp.path() / "plain-file" / "rigrally").string();

  LogCapture log;
  PrefStore store = PrefStore::Open(dir);
  EXPECT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(store.IsInMemory());
  EXPECT_TRUE(store.Path().empty());
  EXPECT_TRUE(store.SetString("name", "still playing"));
  EXPECT_EQ(store.GetString("name"), "still playing");
  EXPECT_EQ(ReadFile(tmp.path() / "plain-file"), "x");
}

// ---------------------------------------------------------------------------------------------
// Durability: a write that returned is on disk even if the process dies right after.

TEST(PrefStoreDurabilityTest, LastReportedWriteSurvivesSigkill) {
  TempDir dir;
  const std::string key = "progress";
  int stored = 0;
  for (int reportsBeforeKill : {1, 25, 300}) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Child: keep writing increasing values, reporting each only after SetInt returned.
      close(fds[0]);
      PrefStore store = PrefStore::Open(dir.str());
      if (store.IsInMemory()) _exit(3);
      for (int v = store.GetInt(key) + 1; v < 1'000'000; ++v) {
        if (!store.SetInt(key, v)) _exit(4);
        if (write(fds[1], &v, sizeof v) != sizeof v) _exit(5);
      }
      for (;;) pause();
    }
    close(fds[1]);

    int last = stored, v = 0, seen = 0;
    while (seen < reportsBeforeKill && read(fds[0], &v, sizeof v) == sizeof v) {
      last = v;
      ++seen;
    }
    kill(pid, SIGKILL);
    while (read(fds[0], &v, sizeof v) == sizeof v) last = v;  // reports sent before it died
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
    ASSERT_EQ(seen, reportsBeforeKill);

    LogCapture log;
    PrefStore store = PrefStore::Open(dir.str());
    EXPECT_TRUE(log.lines().empty());
    stored = store.GetInt(key);
    // At least the last write that returned; at most the one after it, killed mid-report.
    EXPECT_GE(stored, last);
    EXPECT_LE(stored, last + 1);
  }
}

// ---------------------------------------------------------------------------------------------
// The game's facade.

class PlayerPrefsTest : public ::testing::Test {
 protected:
  void TearDown() override { PlayerPrefs::UseInMemory(); }
  TempDir dir_;
};

TEST_F(PlayerPrefsTest, WritesGoStraightToTheFileStoreAndReadsAreNeverCached) {
  PlayerPrefs::Open(dir_.str());
  EXPECT_FALSE(PlayerPrefs::Store().IsInMemory());
  PlayerPrefs::SetInt("coins", 10);
  PlayerPrefs::SetFloat("vol", 0.5f);
  PlayerPrefs::SetString("name", "Rig");

  PrefStore other = PrefStore::Open(dir_.str());
  EXPECT_EQ(other.GetInt("coins"), 10);
  EXPECT_EQ(other.GetFloat("vol"), 0.5f);
  EXPECT_EQ(other.GetString("name"), "Rig");

  other.SetInt("coins", 11);
  other.DeleteKey("name");
  EXPECT_EQ(PlayerPrefs::GetInt("coins"), 11);
  EXPECT_FALSE(PlayerPrefs::HasKey("name"));
  EXPECT_EQ(PlayerPrefs::GetString("name", "none"), "none");
  EXPECT_EQ(PlayerPrefs::GetFloat("coins", -1.0f), -1.0f);

  PlayerPrefs::DeleteKey("vol");
  EXPECT_FALSE(other.HasKey("vol"));
  PlayerPrefs::DeleteAll();
  EXPECT_TRUE(other.All().empty());
}

TEST_F(PlayerPrefsTest, UseInMemoryStartsEmptyAndLeavesTheFileAlone) {
  PlayerPrefs::Open(dir_.str());
  PlayerPrefs::SetInt("coins", 10);
  PlayerPrefs::UseInMemory();
  EXPECT_TRUE(PlayerPrefs::Store().IsInMemory());
  EXPECT_FALSE(PlayerPrefs::HasKey("coins"));
  PlayerPrefs::SetInt("coins", 99);

  PlayerPrefs::Open(dir_.str());
  EXPECT_EQ(PlayerPrefs::GetInt("coins"), 10);
}

}  // namespace
}  // namespace rr
