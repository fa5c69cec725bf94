/*
 * Runs the `prefs` commands dump, get and set and checks the exit status, both output streams and
 * what is left on disk. Tests arrange a store through PrefStore or by writing raw files, let go of
 * it, call RunPrefsCommand with string streams, then reopen the store or compare directory
 * snapshots. The statuses form the contract: 0 for success, 2 for bad arguments or an unknown key
 * that is not set, 1 for a store that cannot be read or written. Cases that need a killed process,
 * another user or a full disk run in a child process, and the command-line cases start the game
 * binary itself.
 */
#include "app/prefs_cli.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/prefs_keys.h"
#include "platform/prefs/pref_store.h"
#include "support/process.h"
#include "support/store_faults.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace rr {
namespace {

using Args = std::vector<std::string>;
using namespace prefs;

// What one command gave back, kept together so that a test can check that a failure printed
// nothing on `out` and a success nothing on `err`.
struct Result {
  int status;
  std::string out;
  std::string err;
};

// Leaves the data directory uncreated so that a test can tell whether a command made it. tmp_ has
// to stay declared before root_ and dataDir_: members are initialised in declaration order and
// both take their paths from it.
class PrefsCliTest : public ::testing::Test {
 protected:
  PrefsCliTest() : root_(tmp_.path()), dataDir_(tmp_ / "data") {}  // data: not created

  // Uses fresh streams for each call, so the output of one command cannot leak into the checks of
  // the next.
  Result Run(const Args& args) {
    std::ostringstream out, err;
    const int status = RunPrefsCommand(args, dataDir_, out, err);
    return {status, out.str(), err.str()};
  }
  // Opens the store by value. In `Store().WriteInt(...)` the temporary ends with the statement, so
  // the store is closed again before a command runs; named stores get a block of their own for the
  // same reason.
  PrefStore Store() { return PrefStore::Open(dataDir_); }
  bool DataDirExists() const { return fs::exists(dataDir_); }

  test::TempDir tmp_;
  fs::path root_;
  std::string dataDir_;
};

// Builds one expected dump line. `value` must already be in the form dump prints, with escapes
// applied: a stored newline is passed here as a backslash and an n.
std::string Line(const std::string& key, const char* type, const std::string& value) {
  return key + " " + type + " " + value + "\n";
}

TEST_F(PrefsCliTest, DumpPrintsEveryEntrySortedWithRoundTrippingFloats) {
  {
    PrefStore store = Store();
    store.WriteInt(kTotalCoins, 1200);
    store.WriteFloat(kSound, 1.0f);
    store.WriteFloat(kMusic, 0.125f);
    // 0.1f is not exactly 0.1; widened to double it is about 0.100000001490116. Dump must print
    // the short form "0.1", which still reads back as the same float.
    store.WriteFloat("zz.tenth", 0.1f);
    store.WriteFloat("zz.big", -3e20f);
    store.WriteString(kNickname, "Big Rig\nTwo\\");
    store.WriteInt(PlayerStatusKey(12), -1);
    store.WriteInt(PlayerStatusKey(2), 1);
  }
  const Result r = Run({"dump"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // Byte order: capitals first; PlayerStatus12 before PlayerStatus2. Control characters and
  // backslashes are escaped so that each entry stays on one line.
  EXPECT_EQ(r.out, Line(kMusic, "float", "0.125") + Line(PlayerStatusKey(12), "int", "-1") +
                       Line(PlayerStatusKey(2), "int", "1") + Line(kSound, "float", "1") +
                       Line(kNickname, "string", "Big Rig\\nTwo\\\\") +
                       Line(kTotalCoins, "int", "1200") + Line("zz.big", "float", "-3e+20") +
                       Line("zz.tenth", "float", "0.1"));
}

// A store that was never made counts as an empty one, not as an error, and reading must not create
// the directory as a side effect.
TEST_F(PrefsCliTest, DumpOfAMissingStoreIsEmptyAndCreatesNothing) {
  const Result r = Run({"dump"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(DataDirExists());
}

TEST_F(PrefsCliTest, GetPrintsTheStoredValueOrTheKnownDefault) {
  {
    PrefStore store = Store();
    store.WriteInt(kTotalCoins, 55);
    store.WriteFloat(kMusic, 0.3f);
    store.WriteString(kNickname, "Rig Two");
    store.WriteString("custom", "x");
  }
  // The first four keys are stored, with values that differ from any default; the other five are
  // absent, so their output comes from the defaults of known keys.
  const struct {
    std::string key;
    std::string out;
  } cases[] = {
      {kTotalCoins, "55\n"},
      {kMusic, "0.3\n"},
      {kNickname, "Rig Two\n"},
      {"custom", "x\n"},
      {kSound, "1\n"},
      {kControlType, "0\n"},
      {PlayerStatusKey(7), "0\n"},
      {ThemeFLevelKey(3), "0\n"},
      {kSelectedTruck, "0\n"},
  };
  for (const auto& c : cases) {
    const Result r = Run({"get", c.key});
    EXPECT_EQ(r.status, 0) << c.key;
    EXPECT_EQ(r.out, c.out) << c.key;
    EXPECT_EQ(r.err, "") << c.key;
  }
}

TEST_F(PrefsCliTest, GetOfAbsentKnownKeysNeedsNoStore) {
  for (const std::string& key : {std::string(kTotalCoins), std::string(kMusic),
                                 std::string(kNickname), PlayerStatusKey(0)}) {
    const Result r = Run({"get", key});
    EXPECT_EQ(r.status, 0) << key;
    // The default nickname is the empty string, so get prints a bare newline for it and still
    // exits 0.
    EXPECT_EQ(r.out, key == kMusic ? "1\n" : key == kNickname ? "\n" : "0\n") << key;
  }
  EXPECT_FALSE(DataDirExists());
}

// The store exists and opens, so only the key can be the cause of the failure. The bare prefix
// without a number is not a known key, and neither is ThemeFLevelKey(4), while ThemeFLevelKey(3)
// has a default in the test of stored and default values.
TEST_F(PrefsCliTest, GetOfAnUnknownAbsentKeyFails) {
  Store().WriteInt(kTotalCoins, 1);
  for (const std::string& key :
       {std::string("mystery"), std::string(kPlayerStatusPrefix), ThemeFLevelKey(4)}) {
    const Result r = Run({"get", key});
    EXPECT_EQ(r.status, 2) << key;
    EXPECT_EQ(r.out, "") << key;
    EXPECT_TRUE(r.err.starts_with("rigrally: ")) << r.err;
    // The first newline being the last character means exactly one line. For an empty string both
    // sides would be npos and compare equal, so it is the prefix check above that rules out
    // missing output.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
}

TEST_F(PrefsCliTest, SetWritesOneTypedValue) {
  // The lowest 32-bit int must be accepted; one less, -2147483649, is among the bad arguments
  // below.
  EXPECT_EQ(Run({"set", kTotalCoins, "int", "-2147483648"}).status, 0);
  EXPECT_EQ(Run({"set", kSound, "float", "0.1"}).status, 0);
  EXPECT_EQ(Run({"set", kNickname, "string", "Big Rig"}).status, 0);
  EXPECT_EQ(Run({"set", PlayerStatusKey(3), "int", "2"}).status, 0);
  EXPECT_EQ(Run({"set", "custom", "int", "5"}).status, 0);
  EXPECT_EQ(Run({"set", "custom", "string", "five"}).status, 0);  // unknown keys take any type

  {
    PrefStore store = Store();
    EXPECT_EQ(store.ReadInt(kTotalCoins), -2147483648);
    EXPECT_EQ(store.ReadFloat(kSound), 0.1f);
    EXPECT_EQ(store.ReadString(kNickname), "Big Rig");
    EXPECT_EQ(store.ReadInt(PlayerStatusKey(3)), 2);
    EXPECT_EQ(store.ReadString("custom"), "five");
    // Six sets leave five entries, because the second set of "custom" replaced the int with a
    // string instead of adding an entry beside it.
    EXPECT_EQ(store.All().size(), 5u);
  }

  const Result again = Run({"get", kSound});
  EXPECT_EQ(again.out, "0.1\n");
}

// Covers the edges of the value ranges: 3000000000 is over the int maximum of 2147483647, and 1e39
// is over the largest float, about 3.4e38. Text around a number, as in "12x" or " 12", is refused
// rather than skipped.
TEST_F(PrefsCliTest, BadArgumentsFailWithOneLineAndWriteNothing) {
  const Args cases[] = {
      // usage
      {},
      {"frob"},
      {"dump", "extra"},
      {"get"},
      {"get", "a", "b"},
      {"set", kTotalCoins, "int"},
      {"set", kTotalCoins, "int", "1", "2"},
      // type words and values
      {"set", kTotalCoins, "integer", "1"},
      {"set", "custom", "double", "1"},
      {"set", kTotalCoins, "int", "12x"},
      {"set", kTotalCoins, "int", " 12"},
      {"set", kTotalCoins, "int", ""},
      {"set", kTotalCoins, "int", "3000000000"},
      {"set", kTotalCoins, "int", "-2147483649"},
      {"set", kTotalCoins, "int", "1.0"},
      {"set", kSound, "float", "nan"},
      {"set", kSound, "float", "inf"},
      {"set", kSound, "float", "-infinity"},
      {"set", kSound, "float", "1e39"},
      {"set", kSound, "float", "0.5v"},
      {"set", kSound, "float", ""},
      // a type that contradicts the key's
      {"set", kTotalCoins, "float", "1.5"},
      {"set", kSound, "int", "1"},
      {"set", kNickname, "int", "3"},
      {"set", PlayerStatusKey(4), "string", "won"},
      {"set", ThemeFLevelKey(0), "float", "2"},
      // keys that could not be dumped one per line
      {"set", "", "int", "1"},
      {"set", "two words", "int", "1"},
  };
  // The first pass has no store and shows that a refused command does not create one; the second
  // has two entries and shows that it does not alter them. The order matters, since the store made
  // in the second pass would spoil the check for a missing directory.
  for (const bool withStore : {false, true}) {
    if (withStore) {
      PrefStore store = Store();
      store.WriteInt(kTotalCoins, 5);
      store.WriteFloat(kSound, 0.5f);
    }
    for (const Args& args : cases) {
      // Brackets keep empty arguments and spaces visible in a failure message: a set with an empty
      // key shows as [set][][int][1].
      std::string shown;
      for (const auto& a : args) shown += "[" + a + "]";
      const Result r = Run(args);
      EXPECT_EQ(r.status, 2) << shown;
      EXPECT_EQ(r.out, "") << shown;
      EXPECT_TRUE(r.err.starts_with("rigrally: ")) << shown << " -> " << r.err;
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << shown << " -> " << r.err;
    }
    if (!withStore) {
      EXPECT_FALSE(DataDirExists());
    } else {
      const auto all = Store().All();
      ASSERT_EQ(all.size(), 2u);
      // The float comes first because entries are expected in byte order of their keys, where the
      // sound key sorts before the coins key, as in the dump test.
      EXPECT_EQ(all[0].value, PrefValue(0.5f));
      EXPECT_EQ(all[1].value, PrefValue(std::int32_t{5}));
    }
  }
}

// One line on `err`, "rigrally: " first, no control character in it but its end.
bool IsOneCleanLine(const std::string& err) {
  // Must come before the scan: it guarantees that `err` is not empty, so `err.end() - 1` is valid.
  if (!err.starts_with("rigrally: ") || !err.ends_with("\n")) return false;
  // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 text, would be negative
  // and pass for control characters.
  return std::none_of(err.begin(), err.end() - 1,
                      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// A store whose latest values are only in its WAL, as after a game that was killed, next to
// the shared-memory file earlier versions left.
void MakeStoreWithWalOnlyValues(const std::string& dataDir) {
  {
    // This first store is closed normally with 5 in it. A reader that ignored the WAL would then
    // find 5 or nothing instead of 70, so the tests can tell the difference.
    PrefStore store = PrefStore::Open(dataDir);
    store.WriteInt(kTotalCoins, 5);
  }
  // Done in a child because _exit ends the whole process without running destructors, which is
  // what leaves the store unclosed.
  const std::string done = test::RunInChild([&] {
    PrefStore store = PrefStore::Open(dataDir);
    store.WriteInt(kTotalCoins, 70);
    store.WriteString(kNickname, "Killed Mid-Run");
    ::_exit(0);  // no clean close: no checkpoint
    // Not reached; it gives the lambda its std::string return type.
    return std::string();
  });
  ASSERT_EQ(done, "");
  test::WriteFile(fs::path(dataDir) / "prefs.db-shm", std::string(32768, '\0'));
}

TEST_F(PrefsCliTest, ReadingCommandsChangeNoByte) {
  MakeStoreWithWalOnlyValues(dataDir_);
  const auto before = test::Snapshot(dataDir_);
  // Guards the premise of the test: with an empty WAL the values would have to be in the main
  // file, and reading them would prove nothing about the WAL.
  ASSERT_GT(fs::file_size(fs::path(dataDir_) / "prefs.db-wal"), 0u);

  const Result dump = Run({"dump"});
  EXPECT_EQ(dump.status, 0) << dump.err;
  EXPECT_EQ(dump.out, Line(kNickname, "string", "Killed Mid-Run") + Line(kTotalCoins, "int", "70"));
  const Result coins = Run({"get", kTotalCoins});
  EXPECT_EQ(coins.out, "70\n");
  EXPECT_EQ(Run({"get", kMusic}).out, "1\n");  // absent: the known default
  const Result unknown = Run({"get", "mystery"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_TRUE(IsOneCleanLine(unknown.err)) << unknown.err;

  // The snapshot was taken before the first command, so this covers the failed get as well as the
  // successful reads.
  EXPECT_EQ(test::SnapshotDiff(before, test::Snapshot(dataDir_)), "");
}

// One way for a store to be unreadable. `name` becomes part of the test's name, so it must be
// unique and made of letters and digits; `says` is text the error line must contain; `arrange`
// gets a directory that already exists and, being a plain function pointer, takes only lambdas
// without captures.
struct BadStoreCase {
  const char* name;
  const char* says;
  void (*arrange)(const fs::path& dir);
};

const BadStoreCase kBadStoreCases[] = {
    {"Garbage", "is damaged",
     [](const fs::path& dir) { test::WriteFile(dir / "prefs.db", test::Garbage(3000)); }},
    {"OneByte", "is damaged", [](const fs::path& dir) { test::WriteFile(dir / "prefs.db", "x"); }},
    {"GarbageWithWal", "is damaged",
     [](const fs::path& dir) {
       test::WriteFile(dir / "prefs.db", test::Garbage(8192));
       test::WriteFile(dir / "prefs.db-wal", test::Garbage(5000));
     }},
    {"OverwrittenPages", "is damaged",
     [](const fs::path& dir) {
       {
         // 300 values of 200 bytes are at least 60,000 bytes, so the file reaches well past the
         // part overwritten below.
         PrefStore store = PrefStore::Open(dir.string());
         for (int i = 0; i < 300; ++i)
           store.WriteString("k" + std::to_string(i), std::string(200, 'v'));
       }
       // Without this, intact pages left in a WAL could stand in for the overwritten ones.
       // Removing a file that is not there is no error.
       fs::remove(dir / "prefs.db-wal");
       std::string bytes = test::ReadFile(dir / "prefs.db");
       // Overwrites bytes 8192 to 20479 and leaves the length and the first 8192 bytes as they
       // were, so the file still starts like a proper database and the damage lies further in.
       bytes.replace(4096 * 2, 4096 * 3, test::Garbage(4096 * 3));
       test::WriteFile(dir / "prefs.db", bytes);
     }},
    {"WalIsADirectory", "prefs.db-wal is a directory",
     [](const fs::path& dir) {
       PrefStore::Open(dir.string()).WriteInt(kTotalCoins, 5);
       // Frees the name, since a directory cannot be created where a file still stands.
       fs::remove(dir / "prefs.db-wal");
       fs::create_directory(dir / "prefs.db-wal");
     }},
    {"StoreIsADirectory", "prefs.db is a directory",
     [](const fs::path& dir) { fs::create_directory(dir / "prefs.db"); }},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BadStoreCase. Without it, parameters would be printed as the raw bytes of the struct, which are
// pointers.
void PrintTo(const BadStoreCase& c, std::ostream* os) {
  *os << c.name;
}

class PrefsCliBadStoreTest : public ::testing::TestWithParam<BadStoreCase> {
 protected:
  test::TempDir tmp_;
};

TEST_P(PrefsCliBadStoreTest, ReadingCommandsReportItExitOneAndChangeNothing) {
  const fs::path dir = tmp_.path() / "data";
  fs::create_directory(dir);
  GetParam().arrange(dir);
  const auto before = test::Snapshot(dir);
  // Even the unknown key must give 1 here, not 2: whether it is set cannot be known before the
  // store has been read.
  for (const Args& args : {Args{"dump"}, Args{"get", kTotalCoins}, Args{"get", "mystery"}}) {
    std::ostringstream out, err;
    EXPECT_EQ(RunPrefsCommand(args, dir.string(), out, err), 1) << args[0];
    EXPECT_EQ(out.str(), "") << args[0];
    EXPECT_TRUE(IsOneCleanLine(err.str())) << err.str();
    EXPECT_NE(err.str().find(GetParam().says), std::string::npos) << err.str();
  }
  EXPECT_EQ(test::SnapshotDiff(before, test::Snapshot(dir)), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, PrefsCliBadStoreTest, ::testing::ValuesIn(kBadStoreCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Here `set` is tried too, since it is the command that would create or write something; the file
// must keep its content.
TEST_F(PrefsCliTest, ADataDirThatIsAFileIsReportedAndExitsOne) {
  const fs::path file = tmp_.path() / "notes.txt";
  test::WriteFile(file, "not a directory");
  for (const Args& args :
       {Args{"dump"}, Args{"get", kTotalCoins}, Args{"set", kTotalCoins, "int", "5"}}) {
    std::ostringstream out, err;
    EXPECT_EQ(RunPrefsCommand(args, file.string(), out, err), 1) << args[0];
    EXPECT_EQ(out.str(), "") << args[0];
    EXPECT_TRUE(IsOneCleanLine(err.str())) << err.str();
    EXPECT_NE(err.str().find("notes.txt"), std::string::npos) << err.str();
  }
  EXPECT_EQ(test::ReadFile(file), "not a directory");
}

TEST_F(PrefsCliTest, WhileTheGameHoldsTheStoreCommandsSayItIsInUse) {
  Store().WriteInt(kTotalCoins, 5);
  test::StoreHolder game(dataDir_);
  ASSERT_TRUE(game.holding());
  // Taken once the holder has the store, so that files changed by its opening it are not blamed on
  // the commands.
  const auto before = test::Snapshot(dataDir_);
  for (const Args& args :
       {Args{"dump"}, Args{"get", kTotalCoins}, Args{"set", kTotalCoins, "int", "6"}}) {
    const Result r = Run(args);
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_EQ(r.out, "") << args[0];
    EXPECT_TRUE(IsOneCleanLine(r.err)) << r.err;
    EXPECT_NE(r.err.find("in use by another process (is rigrally running?)"), std::string::npos)
        << r.err;
  }
  EXPECT_EQ(test::SnapshotDiff(before, test::Snapshot(dataDir_)), "");
}

// `set` where the store cannot take a write: one line, status 1; the old values still read.
std::string SetThenDump(const std::string& dataDir) {
  std::ostringstream out, err;
  const int set = RunPrefsCommand({"set", kTotalCoins, "int", "6"}, dataDir, out, err);
  std::ostringstream dumpOut, dumpErr;
  const int dump = RunPrefsCommand({"dump"}, dataDir, dumpOut, dumpErr);
  // Folds both results into one string, because a child process hands back just a string. An
  // unexpected error text is put in brackets and any error from dump is appended, so a mismatch
  // shows what was printed.
  return "set " + std::to_string(set) +
         (IsOneCleanLine(err.str()) ? " one line" : " [" + err.str() + "]") + "; dump " +
         std::to_string(dump) + " " + dumpOut.str() + dumpErr.str();
}

TEST_F(PrefsCliTest, SetOnAnotherUsersStoreFailsWithOneLine) {
  if (!test::CanRunAsOtherUser()) GTEST_SKIP() << "needs root to try the store as another user";
  // Lets the other user enter the temporary directory and reach the store, but not write there;
  // otherwise the dump could not succeed either.
  fs::permissions(root_, fs::perms(0755));
  Store().WriteInt(kTotalCoins, 5);
  const auto before = test::Snapshot(dataDir_);
  EXPECT_EQ(test::RunInChild([&] { return SetThenDump(dataDir_); }, /*asOtherUser=*/true),
            "set 1 one line; dump 0 " + Line(kTotalCoins, "int", "5"));
  EXPECT_EQ(test::SnapshotDiff(before, test::Snapshot(dataDir_)), "");
}

TEST(PrefsCliFullDiskTest, SetFailsWithOneLine) {
  test::SmallFilesystem disk(2048);
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  const std::string dataDir = (disk.path() / "rigrally").string();
  // The store has to exist before the disk is filled, so that the failure comes from writing the
  // new value and there is an old value left to read.
  PrefStore::Open(dataDir).WriteInt(kTotalCoins, 5);
  disk.Fill();
  // In a child: should it die of a signal, the filesystem is still unmounted.
  const std::string report = test::RunInChild([&] {
    std::ostringstream out, err;
    // A value of 262,144 bytes cannot fit into space the small store already has, so the write
    // must ask the full filesystem for more.
    const int set = RunPrefsCommand({"set", kNickname, "string", std::string(256 * 1024, 'b')},
                                    dataDir, out, err);
    std::ostringstream dumpOut, dumpErr;
    const int dump = RunPrefsCommand({"dump"}, dataDir, dumpOut, dumpErr);
    return "set " + std::to_string(set) +
           (IsOneCleanLine(err.str()) ? " one line" : " [" + err.str() + "]") +
           (err.str().find("full") != std::string::npos ? " full" : "") + "; dump " +
           std::to_string(dump) + " " + dumpOut.str() + dumpErr.str();
  });
  EXPECT_EQ(report, "set 1 one line full; dump 0 " + Line(kTotalCoins, "int", "5"))
      << "on " << disk.kind();
}

TEST_F(PrefsCliTest, ErrorLinesShowControlCharactersEscaped) {
  Store().WriteInt(kTotalCoins, 5);
  // Newline and tab are shown by their short escapes, other control characters as two hex digits,
  // so the bell becomes \x07. Key, value and type word are each covered, since each is quoted back
  // in an error.
  const struct {
    Args args;
    std::string err;
  } cases[] = {
      {{"get", "two\nlines"}, "rigrally: unknown key 'two\\nlines' is not set\n"},
      {{"set", kTotalCoins, "int", "1\n2"}, "rigrally: '1\\n2' is not an int\n"},
      {{"set", "custom", "in\tt", "1"},
       "rigrally: unknown type 'in\\tt' (use int, float or string)\n"},
      {{"set", "bell\a", "int", "1"}, "rigrally: invalid key 'bell\\x07'\n"},
  };
  for (const auto& c : cases) {
    const Result r = Run(c.args);
    EXPECT_EQ(r.status, 2) << c.err;
    EXPECT_EQ(r.err, c.err);
  }
  // A data directory whose name holds a newline, with a damaged store in it.
  const fs::path odd = root_ / "da\nta";
  fs::create_directory(odd);
  // One byte is enough to count as damaged, as in the OneByte case; what matters here is that the
  // path in the error is escaped too.
  test::WriteFile(odd / "prefs.db", "x");
  std::ostringstream out, err;
  EXPECT_EQ(RunPrefsCommand({"dump"}, odd.string(), out, err), 1);
  EXPECT_TRUE(IsOneCleanLine(err.str())) << err.str();
  EXPECT_NE(err.str().find("da\\nta/prefs.db is damaged"), std::string::npos) << err.str();
}

TEST_F(PrefsCliTest, GetShowsControlCharactersOfStoredValuesEscaped) {
  Store().WriteString(kNickname, "Rig\t\x1b[2J\nTwo\\");
  const Result r = Run({"get", kNickname});
  EXPECT_EQ(r.status, 0);
  // The stored backslash comes out doubled, and only the last newline is real, ending the line.
  // Printed raw, the escape sequence would clear the terminal.
  EXPECT_EQ(r.out, "Rig\\t\\x1b[2J\\nTwo\\\\\n");
}

// Goes through the real binary because the --data-dir option is parsed before RunPrefsCommand gets
// its arguments. The option is tried before and after the command, with an empty value and with
// none, and also without `prefs`, where the same rule holds for starting the game.
TEST(PrefsCommandLineTest, EmptyDataDirAndOddArgumentsAreOneLineUsageErrors) {
  const Args cases[] = {
      {"prefs", "dump", "--data-dir="},
      {"prefs", "dump", "--data-dir", ""},
      {"prefs", "--data-dir=", "set", "totalCoins", "int", "1"},
      {"prefs", "get", "totalCoins", "--data-dir"},
      {"--headless", "--data-dir="},
      {"--headless", "--bogus\nsecond line"},
  };
  for (const Args& args : cases) {
    const auto run = test::RunGameBinary(args);
    EXPECT_EQ(run.status, 2) << args.back();
    EXPECT_TRUE(IsOneCleanLine(run.err)) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace
}  // namespace rr
