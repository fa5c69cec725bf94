#include "app/prefs_cli.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/prefs_keys.h"
#include "platform/prefs/pref_store.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace rr {
namespace {

using Args = std::vector<std::string>;
using namespace prefs;

struct Result {
  int status;
  std::string out;
  std::string err;
};

class PrefsCliTest : public ::testing::Test {
 protected:
  PrefsCliTest() : root_(tmp_.path()), dataDir_(tmp_ / "data") {}  // data: not created

  Result Run(const Args& args) {
    std::ostringstream out, err;
    const int status = RunPrefsCommand(args, dataDir_, out, err);
    return {status, out.str(), err.str()};
  }
  PrefStore Store() { return PrefStore::Open(dataDir_); }
  bool DataDirExists() const { return fs::exists(dataDir_); }

  test::TempDir tmp_;
  fs::path root_;
  std::string dataDir_;
};

std::string Line(const std::string& key, const char* type, const std::string& value) {
  return key + " " + type + " " + value + "\n";
}

TEST_F(PrefsCliTest, DumpPrintsEveryEntrySortedWithRoundTrippingFloats) {
  {
    PrefStore store = Store();
    store.SetInt(kTotalCoins, 1200);
    store.SetFloat(kSound, 1.0f);
    store.SetFloat(kMusic, 0.125f);
    store.SetFloat("zz.tenth", 0.1f);
    store.SetFloat("zz.big", -3e20f);
    store.SetString(kNickname, "Big Rig\nTwo\\");
    store.SetInt(PlayerStatusKey(12), -1);
    store.SetInt(PlayerStatusKey(2), 1);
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

TEST_F(PrefsCliTest, DumpOfAMissingStoreIsEmptyAndCreatesNothing) {
  const Result r = Run({"dump"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(DataDirExists());
}

TEST_F(PrefsCliTest, GetPrintsTheStoredValueOrTheKnownDefault) {
  {
    PrefStore store = Store();
    store.SetInt(kTotalCoins, 55);
    store.SetFloat(kMusic, 0.3f);
    store.SetString(kNickname, "Rig Two");
    store.SetString("custom", "x");
  }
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
    EXPECT_EQ(r.out, key == kMusic ? "1\n" : key == kNickname ? "\n" : "0\n") << key;
  }
  EXPECT_FALSE(DataDirExists());
}

TEST_F(PrefsCliTest, GetOfAnUnknownAbsentKeyFails) {
  Store().SetInt(kTotalCoins, 1);
  for (const std::string& key :
       {std::string("mystery"), std::string(kPlayerStatusPrefix), ThemeFLevelKey(4)}) {
    const Result r = Run({"get", key});
    EXPECT_EQ(r.status, 2) << key;
    EXPECT_EQ(r.out, "") << key;
    EXPECT_TRUE(r.err.starts_with("rigrally: ")) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
}

TEST_F(PrefsCliTest, SetWritesOneTypedValue) {
  EXPECT_EQ(Run({"set", kTotalCoins, "int", "-2147483648"}).status, 0);
  EXPECT_EQ(Run({"set", kSound, "float", "0.1"}).status, 0);
  EXPECT_EQ(Run({"set", kNickname, "string", "Big Rig"}).status, 0);
  EXPECT_EQ(Run({"set", PlayerStatusKey(3), "int", "2"}).status, 0);
  EXPECT_EQ(Run({"set", "custom", "int", "5"}).status, 0);
  EXPECT_EQ(Run({"set", "custom", "string", "five"}).status, 0);  // unknown keys take any type

  PrefStore store = Store();
  EXPECT_EQ(store.GetInt(kTotalCoins), -2147483648);
  EXPECT_EQ(store.GetFloat(kSound), 0.1f);
  EXPECT_EQ(store.GetString(kNickname), "Big Rig");
  EXPECT_EQ(store.GetInt(PlayerStatusKey(3)), 2);
  EXPECT_EQ(store.GetString("custom"), "five");
  EXPECT_EQ(store.All().size(), 5u);

  const Result again = Run({"get", kSound});
  EXPECT_EQ(again.out, "0.1\n");
}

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
  for (const bool withStore : {false, true}) {
    if (withStore) {
      PrefStore store = Store();
      store.SetInt(kTotalCoins, 5);
      store.SetFloat(kSound, 0.5f);
    }
    for (const Args& args : cases) {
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
      EXPECT_EQ(all[0].value, PrefValue(0.5f));
      EXPECT_EQ(all[1].value, PrefValue(std::int32_t{5}));
    }
  }
}

}  // namespace
}  // namespace rr
