/*
 * Exercises the preference store from single values up to a killed process, mostly by opening a
 * store in a temporary directory, disturbing it, and opening it again. The shared tests run
 * against both the memory and the file store; later ones damage, block, lock or fill up the files
 * and check what is moved aside, kept in memory or reported. An open file store locks its file, so
 * tests close one, by scope or by assigning a memory store, before expecting another to get in.
 * LogCapture counts the lines, since a fault should be logged once.
 */
#include "platform/prefs/prefs.h"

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

#include "platform/prefs/pref_store.h"
#include "platform/services/log.h"
#include "support/store_faults.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace rr {
namespace {

using test::Garbage;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Files in `dir` whose names start with prefs.db.damaged-.
std::vector<std::string> DamagedFiles(const fs::path& dir) {
  // Directory order is unspecified, so the names are sorted. A moved-aside store then comes before
  // its own "-shm" and "-wal" companions, because its name is a prefix of theirs; callers rely on
  // this when they take element 0 as the main file.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.starts_with("prefs.db.damaged-")) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// ---------------------------------------------------------------------------------------------
// Behaviour shared by the memory store and the file store.

enum class Kind { Memory, File };

// Each test in this suite runs once per Kind, so whatever it expects has to hold for both stores.
class PrefStoreKindTest : public ::testing::TestWithParam<Kind> {
 protected:
  // The memory store ignores dir_. The file store opens in it, so a second Make() within one test
  // would find the first store's file locked.
  PrefStore Make() {
    return GetParam() == Kind::Memory ? PrefStore::InMemory() : PrefStore::Open(dir_.str());
  }
  TempDir dir_;
};

TEST_P(PrefStoreKindTest, ValuesRoundTripExactly) {
  PrefStore store = Make();
  // The length is passed explicitly because the constructor from a plain literal would stop at the
  // NUL and store just "a".
  const std::string withNul("a\0b", 3);
  const std::string longText(100000, 'x');

  for (int v : {INT_MIN, -1, 0, 7, INT_MAX}) {
    ASSERT_TRUE(store.WriteInt("i", v));
    EXPECT_EQ(store.ReadInt("i", 42), v);
  }
  // Floats are compared for exact equality, with no tolerance. Rounding on the way to the file and
  // back, or flushing the subnormal to zero, would fail here.
  for (float v : {0.1f, -2.5f, 1e-40f /* subnormal */, std::numeric_limits<float>::max(),
                  std::numeric_limits<float>::lowest()}) {
    ASSERT_TRUE(store.WriteFloat("f", v));
    EXPECT_EQ(store.ReadFloat("f", 42.0f), v);
  }
  // The empty string is a stored value like the others: reading it must give "" and not the
  // default.
  for (const std::string& v : {std::string(), std::string("Großer Laster 🚚"), withNul, longText}) {
    ASSERT_TRUE(store.WriteString("s", v));
    EXPECT_EQ(store.ReadString("s", "default"), v);
  }
  ASSERT_TRUE(store.WriteInt(withNul, 5));  // keys are bytes too
  EXPECT_EQ(store.ReadInt(withNul), 5);
  // Had the key been cut at its NUL, the write above would have landed under "a".
  EXPECT_FALSE(store.Contains("a"));
}

TEST_P(PrefStoreKindTest, AbsentKeyAndOtherTypeReadAsTheGivenDefault) {
  PrefStore store = Make();
  EXPECT_EQ(store.ReadInt("none", -3), -3);
  EXPECT_EQ(store.ReadFloat("none", 0.75f), 0.75f);
  EXPECT_EQ(store.ReadString("none", "dflt"), "dflt");

  // The three values all look like twelve, so a store that converted between types would return 12
  // or "12" below instead of the default.
  store.WriteInt("i", 12);
  store.WriteFloat("f", 12.0f);
  store.WriteString("s", "12");
  EXPECT_EQ(store.ReadFloat("i", -1.0f), -1.0f);
  EXPECT_EQ(store.ReadString("i", "d"), "d");
  EXPECT_EQ(store.ReadInt("f", -1), -1);
  EXPECT_EQ(store.ReadString("f", "d"), "d");
  EXPECT_EQ(store.ReadInt("s", -1), -1);
  EXPECT_EQ(store.ReadFloat("s", -1.0f), -1.0f);
}

TEST_P(PrefStoreKindTest, WriteOfAnotherTypeReplacesTheKey) {
  PrefStore store = Make();
  store.WriteInt("k", 3);
  store.WriteString("k", "three");
  // A key has one value of one type. After the string write the integer is gone, not kept beside
  // it, so the integer read falls back to its default.
  EXPECT_EQ(store.ReadInt("k", -1), -1);
  EXPECT_EQ(store.ReadString("k"), "three");
  store.WriteFloat("k", 3.5f);
  EXPECT_EQ(store.ReadString("k", "gone"), "gone");

  const auto all = store.All();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].key, "k");
  EXPECT_EQ(all[0].type(), PrefType::Float);
  EXPECT_EQ(std::get<float>(all[0].value), 3.5f);
}

TEST_P(PrefStoreKindTest, DeleteKeyAndDeleteAll) {
  PrefStore store = Make();
  store.WriteInt("a", 1);
  store.WriteString("b", "2");
  store.WriteFloat("c", 3.0f);
  EXPECT_TRUE(store.Contains("a"));

  EXPECT_TRUE(store.Erase("a"));
  EXPECT_FALSE(store.Contains("a"));
  EXPECT_EQ(store.ReadInt("a", -1), -1);
  EXPECT_TRUE(store.Erase("a"));  // deleting an absent key is not an error
  EXPECT_TRUE(store.Contains("b"));

  EXPECT_TRUE(store.EraseAll());
  EXPECT_TRUE(store.All().empty());
  EXPECT_FALSE(store.Contains("b"));
  store.WriteInt("a", 9);  // still usable
  EXPECT_EQ(store.ReadInt("a"), 9);
}

TEST_P(PrefStoreKindTest, AllListsEveryEntrySortedByKeyBytes) {
  PrefStore store = Make();
  store.WriteInt("b", 2);
  store.WriteString("a1", "x y");
  store.WriteFloat("B", 0.5f);
  store.WriteInt("a", 1);

  const auto all = store.All();
  std::vector<std::string> keys;
  for (const auto& e : all) keys.push_back(e.key);
  // The order is by byte value, not alphabetical: 'B' is 0x42 and 'a' is 0x61, so "B" comes first,
  // and "a" precedes "a1" as its prefix. The keys were written in another order.
  EXPECT_EQ(keys, (std::vector<std::string>{"B", "a", "a1", "b"}));
  ASSERT_EQ(all.size(), 4u);
  // Comparing whole PrefValues checks the stored type along with the value, so a 1 kept as a float
  // would not match the integer 1.
  EXPECT_EQ(all[0].value, PrefValue(0.5f));
  EXPECT_EQ(all[1].value, PrefValue(std::int32_t{1}));
  EXPECT_EQ(all[2].value, PrefValue(std::string("x y")));
  EXPECT_EQ(all[3].value, PrefValue(std::int32_t{2}));
}

TEST_P(PrefStoreKindTest, NonFiniteFloatsAreRefused) {
  PrefStore store = Make();
  store.WriteFloat("vol", 0.25f);
  LogCapture log;
  for (float bad : {std::nanf(""), INFINITY, -INFINITY}) {
    EXPECT_FALSE(store.WriteFloat("vol", bad));
    // A refused write leaves the earlier value in place; it neither erases the key nor stores a
    // substitute.
    EXPECT_EQ(store.ReadFloat("vol"), 0.25f);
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
  // None of the three directory levels exists yet, so Open has to create the whole chain, and it
  // does so without logging anything.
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
    // The scope closes this store before the next Open. While it is alive it holds the file, and
    // the second store would fall back to an empty memory store.
    PrefStore store = PrefStore::Open(dir.str());
    store.WriteInt("coins", 1200);
    store.WriteFloat("vol", 0.125f);
    store.WriteString("name", "Rig");
    store.WriteInt("gone", 1);
    store.Erase("gone");
  }
  PrefStore store = PrefStore::Open(dir.str());
  const auto all = store.All();
  // Three entries, not four: the erased key must not come back from the file or its WAL.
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
    for (int i = 0; i < 50; ++i) store.WriteInt("coins", i);
    store.WriteString("name", "Rig");
  }
  // Just the main file is copied, without its WAL. The last of the fifty writes, 49, can then be
  // read from the copy only if closing moved it into prefs.db.
  fs::copy_file(dir.path() / "prefs.db", copy.path() / "prefs.db");
  PrefStore store = PrefStore::Open(copy.str());
  EXPECT_EQ(store.ReadInt("coins"), 49);
  EXPECT_EQ(store.ReadString("name"), "Rig");
}

TEST(PrefStoreFileTest, LaterRunsReuseTheWalInsteadOfGrowingIt) {
  // Writes that overwrite the WAL's existing blocks sync much faster than ones that grow it.
  TempDir dir;
  const fs::path wal = dir.path() / "prefs.db-wal";
  std::uintmax_t firstRunSize = 0;
  // The first run sets the size of the WAL. The later runs make the same number of writes and must
  // fit in the space it already has.
  for (int run = 0; run < 3; ++run) {
    {
      PrefStore store = PrefStore::Open(dir.str());
      for (int i = 0; i < 40; ++i) ASSERT_TRUE(store.WriteInt("coins", run * 100 + i));
    }
    ASSERT_TRUE(fs::exists(wal));
    if (run == 0) {
      firstRunSize = fs::file_size(wal);
    } else {
      EXPECT_EQ(fs::file_size(wal), firstRunSize) << "run " << run;
    }
  }
  // The last write of the last run is 2 * 100 + 39 = 239.
  EXPECT_EQ(PrefStore::Open(dir.str()).ReadInt("coins"), 239);
}

TEST(PrefStoreFileTest, OneProcessAtATimeHoldsTheStore) {
  // Without shared memory the store's file stays locked while a store is open: a second one
  // finds it in use, leaves it alone, and the first keeps working.
  TempDir dir;
  // The lock also works within one process, so two stores in this test can stand in for two
  // programs.
  PrefStore game = PrefStore::Open(dir.str());
  ASSERT_TRUE(game.WriteInt("coins", 50));
  {
    LogCapture log;
    PrefStore second = PrefStore::Open(dir.str());
    EXPECT_TRUE(second.IsInMemory());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("in use"), std::string::npos) << log.lines()[0];
    // The second store starts empty. It does not show the 50 held by the first, which would
    // suggest that progress had been loaded.
    EXPECT_EQ(second.ReadInt("coins", -1), -1);
    EXPECT_TRUE(second.WriteInt("coins", 7));  // in its own memory only
    EXPECT_NE(PrefStore::OpenForReading(dir.str()).Problem().find("in use"), std::string::npos);
    EXPECT_NE(PrefStore::OpenForWriting(dir.str()).Problem().find("in use"), std::string::npos);
  }
  EXPECT_EQ(game.ReadInt("coins"), 50);
  ASSERT_TRUE(game.WriteInt("coins", 60));
  // The assignment destroys the old file store, which releases the lock. The reader below would
  // otherwise report the store as in use.
  game = PrefStore::InMemory();  // closes the file store
  const PrefStore reader = PrefStore::OpenForReading(dir.str());
  EXPECT_EQ(reader.Problem(), "");
  EXPECT_EQ(reader.ReadInt("coins"), 60);
  // The store runs its WAL without shared memory, so using it leaves no -shm file behind.
  EXPECT_FALSE(fs::exists(dir.path() / "prefs.db-shm"));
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
    // 400 values of 200 bytes are 80000 bytes, more than 19 pages of 4096. The damage cases that
    // cut or overwrite pages need at least six.
    for (int i = 0; i < 400; ++i)
      store.WriteString("key" + std::to_string(i), std::string(200, 'v'));
  }
  RemoveCompanions(dir);
}

// A store whose last run was killed after 20 writes: they live in its WAL alone.
void MakeStoreLeftInWal(const fs::path& dir) {
  PrefStore store = PrefStore::Open(dir.string());
  for (int i = 1; i <= 20; ++i) store.WriteInt("coins", i);
  // Without this the store would close cleanly at the end of the function, and a clean close
  // copies the WAL's content into prefs.db.
  store.CrashAfterWrites(0);
}

// Flips one byte in the page of WAL frame `frame` (1-based) of the store in `dir`.
void FlipWalFrameByte(const fs::path& dir, int frame) {
  std::string wal = ReadFile(dir / "prefs.db-wal");
  // A WAL starts with a 32-byte header, and each frame is a 24-byte header followed by a 4096-byte
  // page. For frame 2 this gives 32 + 4120 + 24 + 100 = 4276, a byte inside the page, so the
  // frame's checksum no longer matches.
  const std::size_t at = 32 + static_cast<std::size_t>(frame - 1) * (24 + 4096) + 24 + 100;
  // Stops the run if the frame does not exist; a case that damaged nothing would otherwise be
  // tested as if it had.
  if (wal.size() <= at) std::abort();
  wal[at] = static_cast<char>(wal[at] ^ 0x10);
  WriteFile(dir / "prefs.db-wal", wal);
}

// One way to damage a store. The name becomes the suffix of the generated test, so it has to be
// unique and a valid identifier.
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
       // The file has no SQLite header, so it cannot be recognised as a database at all.
       WriteFile(dir / "prefs.db", Garbage(3000));
       return true;
     },
     false},
    {"GarbageWithWalAndShm",
     [](const fs::path& dir) {
       // Both companions hold garbage as well. They must follow the main file under its new name,
       // or they would be left lying next to the fresh store.
       WriteFile(dir / "prefs.db", Garbage(8192));
       WriteFile(dir / "prefs.db-wal", Garbage(5000));
       WriteFile(dir / "prefs.db-shm", Garbage(32768));
       return true;
     },
     true},
    {"TruncatedDatabase",
     [](const fs::path& dir) {
       MakeStoreWithManyRows(dir.string());
       // The new size is 12388 bytes, which ends 100 bytes into the fourth page. The header
       // survives, but it belongs to a longer file.
       fs::resize_file(dir / "prefs.db", 4096 * 3 + 100);
       return true;
     },
     false},
    {"OverwrittenPages",
     [](const fs::path& dir) {
       MakeStoreWithManyRows(dir.string());
       std::string bytes = ReadFile(dir / "prefs.db");
       // The range overwritten below ends at byte 20480. Requiring six pages, or 24576 bytes,
       // keeps it inside the file, so the size stays as the header expects.
       if (bytes.size() < 4096 * 6) std::abort();
       bytes.replace(4096 * 2, 4096 * 3, Garbage(4096 * 3));  // header intact, pages 3-5 not
       WriteFile(dir / "prefs.db", bytes);
       return true;
     },
     false},
    {"OneByte",
     [](const fs::path& dir) {
       WriteFile(dir / "prefs.db", "x");  // SQLite alone would take it for a new store
       return true;
     },
     false},
    {"EmptyBesideAWal",
     [](const fs::path& dir) {
       MakeStoreLeftInWal(dir);
       fs::resize_file(dir / "prefs.db", 0);  // SQLite alone would delete the WAL unread
       return true;
     },
     true},
    {"WalFrameThatNoLongerMatches",
     [](const fs::path& dir) {
       // Intact frames follow the damaged one, so this is not the unfinished end of a killed run:
       // commits that had completed would be lost.
       MakeStoreLeftInWal(dir);
       FlipWalFrameByte(dir, 2);  // SQLite alone would stop there and show "coins" 1
       return true;
     },
     true},
    {"ForeignTable",
     [](const fs::path& dir) {
       // This is a valid SQLite file whose table even has the right name and two columns. The
       // column definitions alone tell it apart from a preference store.
       sqlite3* db = nullptr;
       sqlite3_open((dir / "prefs.db").c_str(), &db);
       sqlite3_exec(db, "CREATE TABLE prefs(name, score)", nullptr, nullptr, nullptr);
       sqlite3_close(db);
       return true;
     },
     false},
};

// GoogleTest finds this overload through the type's namespace, so it has to stay in the same one.
// Without it a failing case would be shown as raw bytes.
void PrintTo(const DamageCase& c, std::ostream* os) {
  *os << c.name;
}

class PrefStoreDamageTest : public ::testing::TestWithParam<DamageCase> {};

// Damages a store, opens it, and follows the files: the old bytes must be kept under a new name
// while an empty file store takes over the old path.
TEST_P(PrefStoreDamageTest, IsMovedAsideWithOneLogLineAndAFreshStoreWorks) {
  TempDir dir;
  const bool keepsBytes = GetParam().damage(dir.path());
  // The bytes are read before Open, because Open renames the file.
  const std::string before = keepsBytes ? ReadFile(dir.path() / "prefs.db") : "";
  const std::string walBefore = GetParam().withWal ? ReadFile(dir.path() / "prefs.db-wal") : "";
  // Not every case leaves a -shm file, so its presence is noted here to build the list of expected
  // files below.
  const bool hadShm = fs::exists(dir.path() / "prefs.db-shm");
  // Opening for reading reports the damage but must not move anything: the Open below still has to
  // find the damaged files in place.
  if (GetParam().withWal) {
    EXPECT_NE(PrefStore::OpenForReading(dir.str()).Problem().find("is damaged"), std::string::npos)
        << "prefs dump shows the damage too";
  }

  {
    LogCapture log;
    PrefStore store = PrefStore::Open(dir.str());
    ASSERT_EQ(log.lines().size(), 1u) << (log.lines().empty() ? "" : log.lines()[0]);
    EXPECT_FALSE(store.IsInMemory());
    EXPECT_EQ(store.JournalMode(), "wal");
    EXPECT_TRUE(store.All().empty());
    EXPECT_TRUE(store.WriteInt("coins", 7));
    EXPECT_EQ(store.ReadInt("coins"), 7);

    const auto moved = DamagedFiles(dir.path());
    ASSERT_FALSE(moved.empty());
    // The sorted list puts the main file first. Its full name, with the time stamp, is also what
    // the log line must contain so that the player can find the copy.
    const std::string& main = moved[0];
    EXPECT_TRUE(std::regex_match(main, std::regex(R"(prefs\.db\.damaged-\d{8}-\d{6})"))) << main;
    EXPECT_NE(log.lines()[0].find(main), std::string::npos) << log.lines()[0];
    if (keepsBytes) {
      // The comparison sits inside EXPECT_TRUE so that a failure does not print thousands of
      // binary bytes.
      EXPECT_TRUE(ReadFile(dir.path() / main) == before) << "moved-aside bytes differ";
    }
    for (const auto& name : moved) {  // only this store and its companions were moved
      EXPECT_TRUE(name == main || name == main + "-wal" || name == main + "-shm") << name;
    }
    if (GetParam().withWal) {
      // The list is built in the sorted order of DamagedFiles: the main name, then "-shm", then
      // "-wal".
      std::vector<std::string> expected{main};
      if (hadShm) expected.push_back(main + "-shm");
      expected.push_back(main + "-wal");
      EXPECT_EQ(moved, expected);
      EXPECT_TRUE(ReadFile(dir.path() / (main + "-wal")) == walBefore) << "moved-aside WAL differs";
    }
  }
  LogCapture log;  // the fresh store is healthy and kept
  PrefStore again = PrefStore::Open(dir.str());
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(again.ReadInt("coins"), 7);
}

TEST(PrefStoreFileTest, ACheckpointLeavesWhatWasWrittenInTheMainFileWhileTheStoreStaysOpen) {
  TempDir dir, copy;
  PrefStore store = PrefStore::Open(dir.str());
  ASSERT_TRUE(store.WriteInt("coins", 7));
  store.BeginBatch();
  ASSERT_TRUE(store.WriteInt("coins", 8));
  // The batch has to survive this call: EndBatch must still succeed afterwards, and it is the next
  // Checkpoint that brings the 8 into the main file.
  store.Checkpoint();  // nothing of an open batch
  EXPECT_TRUE(store.EndBatch());
  store.Checkpoint();
  fs::copy_file(dir.path() / "prefs.db", copy.path() / "prefs.db");  // without its WAL
  EXPECT_EQ(PrefStore::OpenForReading(copy.str()).ReadInt("coins"), 8);
}

TEST(PrefStoreFileTest, AKilledRunsLastCommitsAreReadBackAndATornLastOneIsDropped) {
  // What SQLite skips at the end of a WAL is a commit that never finished: no damage.
  TempDir whole, torn;
  MakeStoreLeftInWal(whole.path());
  MakeStoreLeftInWal(torn.path());
  // Counts the whole frames after the 32-byte header. A WAL of 8272 bytes, for example, holds
  // (8272 - 32) / 4120 = 2 frames. The last one belongs to the twentieth write.
  const auto frames = (fs::file_size(torn.path() / "prefs.db-wal") - 32) / (24 + 4096);
  FlipWalFrameByte(torn.path(), static_cast<int>(frames));
  LogCapture log;
  // The reader goes first because Open may move the WAL into prefs.db when it closes. In this
  // order the reader has to find the 20 in the WAL by itself.
  EXPECT_EQ(PrefStore::OpenForReading(whole.str()).ReadInt("coins"), 20);
  EXPECT_EQ(PrefStore::Open(whole.str()).ReadInt("coins"), 20);
  const PrefStore reader = PrefStore::OpenForReading(torn.str());
  EXPECT_EQ(reader.Problem(), "");
  EXPECT_EQ(reader.ReadInt("coins"), 19);
  // The reader above is still alive, yet Open gets the file and logs nothing, so a reader does not
  // hold the store against others. The torn twentieth commit is dropped and 19 remains.
  EXPECT_EQ(PrefStore::Open(torn.str()).ReadInt("coins"), 19);
  EXPECT_TRUE(log.lines().empty()) << log.lines()[0];
  EXPECT_TRUE(DamagedFiles(torn.path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, PrefStoreDamageTest, ::testing::ValuesIn(kDamageCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PrefStoreFileTest, DamageFoundWhileOpenIsHandledOnFirstUse) {
  // The file goes bad under an open store: a store larger than SQLite's page cache, its pages
  // overwritten on disk, so that some read has to fetch a damaged page.
  TempDir dir;
  const std::string path = (dir.path() / "prefs.db").string();
  { PrefStore::Open(dir.str()).WriteInt("coins", 1); }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* insert = nullptr;
  // The rows go in through SQLite directly and in one transaction. Writing them through the store
  // would make 4000 separate commits, each synced to disk.
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO prefs VALUES(?1, ?2)", -1, &insert, nullptr);
  constexpr int kRows = 4000;  // about 1000 pages; the cache holds about 500
  const std::string value(1000, 'v');
  for (int i = 0; i < kRows; ++i) {
    const std::string key = "key" + std::to_string(i);
    // The key is a temporary that dies with each pass, so SQLite is told to copy it. The value
    // outlives the statement and can be bound without a copy.
    sqlite3_bind_text(insert, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, value.c_str(), -1, SQLITE_STATIC);
    ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  ASSERT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  // A WAL left beside the file could hold good copies of pages and hide the damage made below.
  RemoveCompanions(dir.path());

  PrefStore store = PrefStore::Open(dir.str());
  ASSERT_FALSE(store.IsInMemory());
  ASSERT_EQ(store.ReadString("key5").size(), 1000u);
  std::string bytes = ReadFile(path);
  // Pages count from 1, so page 2 covers bytes 4096 to 8191. Page 1 stays intact and the file
  // keeps its header, which leaves the damage to be found when a later page is fetched.
  for (size_t page = 2; page * 4096 <= bytes.size(); ++page) {
    bytes.replace((page - 1) * 4096, 4096, Garbage(4096));
  }
  WriteFile(path, bytes);

  LogCapture log;
  int firstDefault = -1;
  // Every row holds 1000 letters, so "default" can only mean that a read failed. Pages still in
  // the cache may answer the first reads, and the loop goes on until one has to come from disk.
  for (int i = 0; i < kRows && firstDefault < 0; ++i) {
    if (store.ReadString("key" + std::to_string(i), "default") == "default") firstDefault = i;
  }
  ASSERT_GE(firstDefault, 0) << "every read was served from the cache";
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("is damaged"), std::string::npos) << log.lines()[0];
  const auto moved = DamagedFiles(dir.path());
  ASSERT_FALSE(moved.empty());
  EXPECT_TRUE(std::regex_match(moved[0], std::regex(R"(prefs\.db\.damaged-\d{8}-\d{6})")));
  EXPECT_TRUE(ReadFile(dir.path() / moved[0]) == bytes) << "moved-aside bytes differ";
  // The same store object carries on with a fresh file, without being reopened by its owner, and
  // the writes that follow add no further log lines.
  EXPECT_FALSE(store.IsInMemory());
  EXPECT_TRUE(store.WriteInt("coins", 3));
  EXPECT_EQ(store.ReadInt("coins"), 3);
  EXPECT_EQ(log.lines().size(), 1u);
  // Releases the file so that the next line can open it and show that the 3 was saved there, not
  // just held in memory.
  store = PrefStore::InMemory();
  EXPECT_EQ(PrefStore::Open(dir.str()).ReadInt("coins"), 3);
}

TEST(PrefStoreFileTest, RepeatedDamageKeepsEveryMovedAsideCopy) {
  TempDir dir;
  for (int i = 0; i < 3; ++i) {
    // The previous round's fresh store leaves its WAL behind. It would be moved aside with the new
    // garbage and add to the three files counted below.
    RemoveCompanions(dir.path());
    WriteFile(dir.path() / "prefs.db", "damage " + std::to_string(i) + Garbage(2000));
    LogCapture log;
    PrefStore store = PrefStore::Open(dir.str());
    EXPECT_EQ(log.lines().size(), 1u);
  }
  const auto moved = DamagedFiles(dir.path());
  // The names carry a time stamp in whole seconds, and three rounds can fall within one second.
  // The store must then pick a different name instead of replacing an earlier copy.
  ASSERT_EQ(moved.size(), 3u);  // same second or not, none overwrote another
  std::vector<std::string> heads;
  // Eight characters are the length of "damage 0", which identifies the round that each copy came
  // from.
  for (const auto& name : moved) heads.push_back(ReadFile(dir.path() / name).substr(0, 8));
  std::sort(heads.begin(), heads.end());
  EXPECT_EQ(heads, (std::vector<std::string>{"damage 0", "damage 1", "damage 2"}));
}

TEST(PrefStoreFileTest, UnusableDirectoryFallsBackToMemoryWithOneLogLine) {
  TempDir tmp;
  WriteFile(tmp.path() / "plain-file", "x");
  // The path leads through a plain file, so the directory cannot be created even by root, whom
  // permission bits would not stop.
  const std::string dir = (tmp.path() / "plain-file" / "rigrally").string();

  LogCapture log;
  PrefStore store = PrefStore::Open(dir);
  EXPECT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(store.IsInMemory());
  EXPECT_TRUE(store.Path().empty());
  EXPECT_TRUE(store.WriteString("name", "still playing"));
  EXPECT_EQ(store.ReadString("name"), "still playing");
  EXPECT_EQ(ReadFile(tmp.path() / "plain-file"), "x");
}

// ---------------------------------------------------------------------------------------------
// Faults that are not damage: the store is left as it is.

// A healthy store holding totalCoins 5 and a nickname, closed cleanly.
void MakeHealthyStore(const std::string& dir) {
  // ASSERT macros return from this helper alone, so a calling test continues after a failed setup,
  // though it is marked as failed.
  PrefStore store = PrefStore::Open(dir);
  ASSERT_TRUE(store.WriteInt("totalCoins", 5));
  ASSERT_TRUE(store.WriteString("nickname", "Rig"));
}

// Something unexpected sits where a store file belongs. This is not damage: the store must report
// the culprit by name and leave all files where they are.
struct StrayCase {
  const char* name;
  const char* culprit;  // named in the log line and the problem
  void (*arrange)(const fs::path& dir);
};

const StrayCase kStrayCases[] = {
    {"WalIsADirectory", "prefs.db-wal",
     [](const fs::path& dir) {
       MakeHealthyStore(dir.string());
       // The WAL file stays behind after a clean close, so it has to go before a directory can
       // take its name.
       fs::remove(dir / "prefs.db-wal");
       fs::create_directory(dir / "prefs.db-wal");
       // The file inside keeps the directory from being removed as an empty one, and the snapshot
       // would show its loss.
       WriteFile(dir / "prefs.db-wal" / "someone's", "x");
     }},
    {"StoreIsADirectory", "prefs.db",
     [](const fs::path& dir) {
       fs::create_directory(dir / "prefs.db");
       WriteFile(dir / "prefs.db" / "someone's", "x");
     }},
    {"JournalIsADirectory", "prefs.db-journal",
     [](const fs::path& dir) {
       MakeHealthyStore(dir.string());
       fs::create_directory(dir / "prefs.db-journal");
     }},
};

void PrintTo(const StrayCase& c, std::ostream* os) {
  *os << c.name;
}

class PrefStoreStrayTest : public ::testing::TestWithParam<StrayCase> {};

TEST_P(PrefStoreStrayTest, IsReportedAndTheStoreIsLeftAlone) {
  TempDir dir;
  GetParam().arrange(dir.path());
  const auto before = test::Snapshot(dir.path());
  // The trailing " is" ends the match at the full name. Without it "prefs.db" would also be found
  // in a message about "prefs.db-wal".
  const std::string culprit = (dir.path() / GetParam().culprit).string() + " is";
  {
    LogCapture log;
    PrefStore game = PrefStore::Open(dir.str());
    EXPECT_TRUE(game.IsInMemory());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find(culprit), std::string::npos) << log.lines()[0];
    EXPECT_NE(log.lines()[0].find("progress cannot be saved"), std::string::npos);
    // The word "damaged" belongs to stores that were moved aside, which must not happen here.
    EXPECT_EQ(log.lines()[0].find("damaged"), std::string::npos) << log.lines()[0];
    EXPECT_TRUE(game.WriteInt("totalCoins", 9));  // plays on in memory
    EXPECT_EQ(game.ReadInt("totalCoins"), 9);
    EXPECT_EQ(log.lines().size(), 1u);

    EXPECT_NE(PrefStore::OpenForReading(dir.str()).Problem().find(culprit), std::string::npos);
    EXPECT_NE(PrefStore::OpenForWriting(dir.str()).Problem().find(culprit), std::string::npos);
    // The openers for reading and writing report through Problem() alone; the log still holds the
    // single line from Open.
    EXPECT_EQ(log.lines().size(), 1u);
  }
  EXPECT_EQ(test::SnapshotDiff(before, test::Snapshot(dir.path())), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, PrefStoreStrayTest, ::testing::ValuesIn(kStrayCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PrefStoreFileTest, StoreHeldByAnotherProcessIsLeftAlone) {
  TempDir dir;
  MakeHealthyStore(dir.str());
  test::StoreHolder holder(dir.str());
  ASSERT_TRUE(holder.holding());
  // Taken once the holder has the store, so that changes made by the holder's own opening are not
  // blamed on Open.
  const auto before = test::Snapshot(dir.path());

  LogCapture log;
  PrefStore game = PrefStore::Open(dir.str());
  EXPECT_TRUE(game.IsInMemory());
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("is in use by another process"), std::string::npos)
      << log.lines()[0];
  EXPECT_TRUE(DamagedFiles(dir.path()).empty());
  EXPECT_EQ(test::SnapshotDiff(before, test::Snapshot(dir.path())), "");
}

// Stores that can be read but not written. Set up by root, tried by another user.
struct ReadOnlyCase {
  const char* name;
  void (*arrange)(const fs::path& dir);
};

const ReadOnlyCase kReadOnlyCases[] = {
    {"FileMode0444",
     [](const fs::path& dir) {
       test::GiveToOtherUser(dir);
       fs::permissions(dir / "prefs.db", fs::perms(0444));
     }},
    {"OwnedByAnotherUser",  // directory and files
     [](const fs::path&) {}},
    {"AnotherUsersFilesInTheDataDirectory",  // as after one run with sudo
     [](const fs::path& dir) {
       // This changes the owner of the directory alone. The files in it keep theirs, so the other
       // user may create new files beside a store that is not theirs to write.
       if (::chown(dir.c_str(), 65534, 65534) != 0) std::abort();
     }},
    {"ReadOnlyDataDirectory",
     [](const fs::path& dir) {
       fs::remove(dir / "prefs.db-wal");  // a clean close left everything in prefs.db
       test::GiveToOtherUser(dir);
       // Nothing can be created in a directory with mode 0555, so the WAL removed above cannot be
       // made again and the store has to be read without one.
       fs::permissions(dir, fs::perms(0555));
     }},
};

void PrintTo(const ReadOnlyCase& c, std::ostream* os) {
  *os << c.name;
}

class PrefStoreReadOnlyTest : public ::testing::TestWithParam<ReadOnlyCase> {};

TEST_P(PrefStoreReadOnlyTest, OpensReadOnlyPlaysWithoutSavingAndSaysSoOnce) {
  if (!test::CanRunAsOtherUser()) GTEST_SKIP() << "needs root to try the store as another user";
  TempDir tmp;
  // The other user has to pass through this directory to reach the store inside it.
  fs::permissions(tmp.path(), fs::perms(0755));
  const fs::path dir = tmp.path() / "data";
  MakeHealthyStore(dir.string());
  GetParam().arrange(dir);
  const auto before = test::Snapshot(dir);

  // An expectation that failed in the child process would not fail this test, so the child writes
  // what it saw into a string and the parent compares it.
  const std::string report = test::RunInChild(
      [&] {
        std::string r;
        LogCapture log;
        {
          PrefStore game = PrefStore::Open(dir.string());
          r += "coins " + std::to_string(game.ReadInt("totalCoins")) + ";";
          // The write counts as successful because memory accepts it, although the file cannot.
          // The report therefore reads "coins 5;set;coins 8": the first value comes from the file,
          // the second from memory.
          r += game.WriteInt("totalCoins", 8) ? "set;" : "refused;";
          r += "coins " + std::to_string(game.ReadInt("totalCoins")) + ";";
          game.WriteString("nickname", "Other");
          r += "name " + game.ReadString("nickname") + ";";
          r += game.IsInMemory() ? "memory;" : "file;";
        }
        r += "lines " + std::to_string(log.lines().size()) + ";";
        for (const auto& line : log.lines()) {
          if (line.find("progress cannot be saved") != std::string::npos) r += "says so;";
          // The expected report has no "damaged!", so one such log line is enough to fail the
          // comparison.
          if (line.find("damaged") != std::string::npos) r += "damaged!;";
        }
        // The file still says 5 after the game wrote 8. A reader has no problem with a store it
        // cannot write, which is why the brackets in the report are empty.
        const PrefStore reader = PrefStore::OpenForReading(dir.string());
        r +=
            "read " + std::to_string(reader.ReadInt("totalCoins")) + " [" + reader.Problem() + "];";
        PrefStore writer = PrefStore::OpenForWriting(dir.string());
        r += writer.Problem().find("cannot be written") != std::string::npos ? "write refused"
                                                                             : "write allowed";
        return r;
      },
      /*asOtherUser=*/true);
  EXPECT_EQ(report,
            "coins 5;set;coins 8;name Other;memory;lines 1;says so;read 5 [];write refused");
  EXPECT_TRUE(DamagedFiles(dir).empty());
  fs::permissions(dir, fs::perms(0755));
  EXPECT_EQ(test::SnapshotDiff(before, test::Snapshot(dir)), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, PrefStoreReadOnlyTest, ::testing::ValuesIn(kReadOnlyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PrefStoreFileTest, ABatchTheFullDiskRefusesIsKeptWholeInMemoryAndNoneOfItOnDisk) {
  test::SmallFilesystem disk(2048);
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  const fs::path dir = disk.path() / "rigrally";
  MakeHealthyStore(dir.string());
  // The disk is filled after the healthy store exists, so the store can be opened and read but has
  // no room to grow.
  disk.Fill();
  const std::string big(256 * 1024, 'b');  // needs blocks the disk does not have
  const std::string report = test::RunInChild([&] {
    std::string r;
    LogCapture log;
    PrefStore game = PrefStore::Open(dir.string());
    game.BeginBatch();
    // This write is small and might have fitted by itself. It belongs to the batch, though, so it
    // must stay out of the file along with the big one.
    game.WriteInt("totalCoins", 6);
    game.WriteString("big", big);
    game.WriteInt("PlayerStatus1", 1);
    // EndBatch returns false because nothing reached the file. All three values can still be read,
    // so the game continues with a consistent set.
    r += game.EndBatch() ? "kept in the file;" : "not kept;";
    r += "coins " + std::to_string(game.ReadInt("totalCoins")) + ";";
    r += game.ReadString("big") == big ? "big kept;" : "big lost;";
    r += "truck " + std::to_string(game.ReadInt("PlayerStatus1")) + ";";
    r += "lines " + std::to_string(log.lines().size());
    return r;
  });
  EXPECT_EQ(report, "not kept;coins 6;big kept;truck 1;lines 1") << "on " << disk.kind();
  disk.Unfill();
  const PrefStore after = PrefStore::OpenForReading(dir.string());
  EXPECT_EQ(after.ReadInt("totalCoins"), 5) << "none of the batch reached the file";
  EXPECT_FALSE(after.Contains("big"));
  EXPECT_FALSE(after.Contains("PlayerStatus1"));
}

TEST(PrefStoreFileTest, FullDiskKeepsPlayingInMemoryWithOneLogLine) {
  test::SmallFilesystem disk(2048);
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  const fs::path dir = disk.path() / "rigrally";
  MakeHealthyStore(dir.string());
  // A shared-memory file as earlier versions left it: one byte written per 4 KiB page, so on
  // 1 KiB blocks most of a mapped page has no block behind it.
  {
    WriteFile(dir / "prefs.db-shm", "");
    const int fd = ::open((dir / "prefs.db-shm").c_str(), O_WRONLY);
    // Writes one zero byte, the terminator of "", at offsets 4095, 8191 and so on up to 32767.
    // Those eight writes make a 32768-byte file that is mostly holes.
    for (off_t at = 4095; at < 32768; at += 4096) ASSERT_EQ(::pwrite(fd, "", 1, at), 1);
    ::close(fd);
  }
  disk.Fill();

  const std::string big(256 * 1024, 'b');  // needs blocks the disk does not have
  const std::string report = test::RunInChild([&] {
    std::string r;
    LogCapture log;
    PrefStore game = PrefStore::Open(dir.string());
    r += "coins " + std::to_string(game.ReadInt("totalCoins")) + ";";
    // This is the write that fails on disk. The value must be readable right after it, which means
    // that the store has changed over to memory.
    game.WriteString("big", big);
    r += game.ReadString("big") == big ? "big kept;" : "big lost;";
    game.WriteInt("totalCoins", 6);
    r += "coins " + std::to_string(game.ReadInt("totalCoins")) + ";";
    // The nickname was not read before the disk refused the write. Finding it here shows that the
    // change to memory took along what the file held.
    r += "name " + game.ReadString("nickname") + ";";
    r += "lines " + std::to_string(log.lines().size()) + ";";
    for (const auto& line : log.lines()) {
      if (line.find("progress cannot be saved") != std::string::npos) r += "says so;";
    }
    PrefStore writer = PrefStore::OpenForWriting(dir.string());
    // A store opened for writing does not fall back to memory as the game's does: the caller is
    // told that the write failed.
    r += writer.WriteString("big", big) ? "command wrote" : "command failed";
    return r;
  });
  EXPECT_EQ(report, "coins 5;big kept;coins 6;name Rig;lines 1;says so;command failed")
      << "on " << disk.kind();

  // With room on the disk again the store opens normally and without a log line, so the failed
  // write has left no damage behind.
  disk.Unfill();
  LogCapture log;
  PrefStore again = PrefStore::Open(dir.string());
  EXPECT_TRUE(log.lines().empty()) << log.lines()[0];
  EXPECT_FALSE(again.IsInMemory());
  EXPECT_EQ(again.ReadInt("totalCoins"), 5);  // nothing of the full-disk run reached the file
  EXPECT_FALSE(again.Contains("big"));
  EXPECT_TRUE(DamagedFiles(dir).empty());
}

// ---------------------------------------------------------------------------------------------
// Durability: a write that returned is on disk even if the process dies right after.

TEST(PrefStoreDurabilityTest, LastReportedWriteSurvivesSigkill) {
  TempDir dir;
  const std::string key = "progress";
  // Carries the stored value from one round to the next, because each child continues counting in
  // the same file.
  int stored = 0;
  for (int reportsBeforeKill : {1, 25, 300}) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Child: keep writing increasing values, reporting each only after WriteInt returned.
      close(fds[0]);
      PrefStore store = PrefStore::Open(dir.str());
      // The child leaves through _exit so that it does not run the test program's own cleanup. The
      // different codes show up in the status message below if the child ends before it is killed.
      if (store.IsInMemory()) _exit(3);
      for (int v = store.ReadInt(key) + 1; v < 1'000'000; ++v) {
        if (!store.WriteInt(key, v)) _exit(4);
        // A pipe passes on such a small write in one piece, so the parent reads whole integers
        // even if the child is killed in between.
        if (write(fds[1], &v, sizeof v) != sizeof v) _exit(5);
      }
      for (;;) pause();
    }
    // The parent has to give up its own write end. Otherwise the pipe would stay open after the
    // child's death, and the loop that drains it would wait forever.
    close(fds[1]);

    int last = stored, v = 0, seen = 0;
    // Waits for a number of confirmed writes, so the kill comes while the child is in the middle
    // of its work. The three rounds vary how far it gets.
    while (seen < reportsBeforeKill && read(fds[0], &v, sizeof v) == sizeof v) {
      last = v;
      ++seen;
    }
    kill(pid, SIGKILL);
    while (read(fds[0], &v, sizeof v) == sizeof v) last = v;  // reports sent before it died
    close(fds[0]);
    int status = 0;
    // The child has to be gone before the store is opened again, since a living one still holds
    // the file's lock.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
    ASSERT_EQ(seen, reportsBeforeKill);

    LogCapture log;
    PrefStore store = PrefStore::Open(dir.str());
    EXPECT_TRUE(log.lines().empty());
    stored = store.ReadInt(key);
    // At least the last write that returned; at most the one after it, killed mid-report.
    EXPECT_GE(stored, last);
    // If the child dies after WriteInt(26) returns but before reporting it, last is 25 and the
    // store holds 26.
    EXPECT_LE(stored, last + 1);
  }
}

// ---------------------------------------------------------------------------------------------
// The game's facade.

class PrefsFacadeTest : public ::testing::Test {
 protected:
  // Prefs keeps one store for the whole program. Switching to memory closes the file before dir_
  // is removed and gives the next test an empty store.
  void TearDown() override { Prefs::UseInMemory(); }
  TempDir dir_;
};

TEST_F(PrefsFacadeTest, WritesGoStraightToTheFileStoreAndReadsAreNeverCached) {
  Prefs::Open(dir_.str());
  EXPECT_FALSE(Prefs::Store().IsInMemory());
  Prefs::WriteInt("coins", 10);
  Prefs::WriteFloat("vol", 0.5f);
  Prefs::WriteString("name", "Rig");
  Prefs::WriteInt("gone", 1);
  Prefs::Erase("gone");
  EXPECT_EQ(Prefs::ReadInt("coins"), 10);
  // "coins" was written as an integer, so the facade gives the default for a float, just as the
  // store does.
  EXPECT_EQ(Prefs::ReadFloat("coins", -1.0f), -1.0f);
  Prefs::UseInMemory();  // lets go of the file

  {
    PrefStore other = PrefStore::Open(dir_.str());
    EXPECT_EQ(other.ReadInt("coins"), 10);
    EXPECT_EQ(other.ReadFloat("vol"), 0.5f);
    EXPECT_EQ(other.ReadString("name"), "Rig");
    EXPECT_FALSE(other.Contains("gone"));
    // Changes the file while the facade is not looking. Had it kept its earlier values, the reads
    // after the next Open would still give 10 and "Rig".
    other.WriteInt("coins", 11);
    other.Erase("name");
  }
  Prefs::Open(dir_.str());
  EXPECT_EQ(Prefs::ReadInt("coins"), 11);
  EXPECT_FALSE(Prefs::Contains("name"));
  EXPECT_EQ(Prefs::ReadString("name", "none"), "none");
  Prefs::EraseAll();
  Prefs::UseInMemory();
  // Read through a separate store, so the empty result comes from the file and not from the
  // facade.
  EXPECT_TRUE(PrefStore::OpenForReading(dir_.str()).All().empty());
}

TEST_F(PrefsFacadeTest, UseInMemoryStartsEmptyAndLeavesTheFileAlone) {
  Prefs::Open(dir_.str());
  Prefs::WriteInt("coins", 10);
  Prefs::UseInMemory();
  EXPECT_TRUE(Prefs::Store().IsInMemory());
  EXPECT_FALSE(Prefs::Contains("coins"));
  // This goes to memory alone. Reopening the file below must bring back 10, with no trace of the
  // 99.
  Prefs::WriteInt("coins", 99);

  Prefs::Open(dir_.str());
  EXPECT_EQ(Prefs::ReadInt("coins"), 10);
}

}  // namespace
}  // namespace rr
