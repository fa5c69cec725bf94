// Level and theme files: a good file reads into the level it describes; a broken one is refused
// with one line that names the key at fault, never a crash.
#include "scenes/level/level_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "content/track/track_geometry.h"
#include "support/temp_dir.h"

namespace rr::level {
namespace {

using json = nlohmann::json;

// Feeds level and theme JSON to the reader and checks both what comes out and how bad input is
// refused. One valid level is the base: tests take a fresh copy, change a few keys, dump it to
// text and hand it to the parser, directly or through a file in a temporary folder. Success is a
// true or non-null result with the values filled in; a refusal is false or null with the reason in
// the error string. The refusal tables match a fragment of that reason, so rewording a message in
// the reader means editing them too.
json GoodLevel() {
  return json::parse(R"({
    "version": 1,
    "name": "Test Run",
    "track": [[0,0,0,12,0], [0,0,50,12,5], [0,2,100,10,0,1], [0,2,150,10,0]],
    "start": {"station": 10, "offset": -2.5},
    "playerLine": [[0,0,10], [0,1,80,18], [0,2,140]],
    "finish": {"station": 130},
    "ramps": [{"station": 60, "width": 8, "length": 10, "height": 1.5, "bigJump": true}],
    "obstacles": [{"kind": "barrel", "station": 90, "offset": 3, "size": [1.4,1.4,1.4]}],
    "coins": [{"station": 40}, {"station": 45, "offset": 2, "height": 2}],
    "viewChangers": [{"station": 35}],
    "fireworks": [{"station": 135, "offset": 9}, {"at": [4, 0, 140]}],
    "opponents": [{"name": "Rex", "truck": 2, "start": {"station": 10, "offset": 2.5},
                   "skill": 0.7, "line": [[2.5,0,10], [2.5,2,140]]}],
    "scenery": {"density": 0.5, "seed": 7},
    "par": {"gold": 31.5, "silver": 36, "bronze": 42.5}
  })");
}

// The good level gives several optional values in one entry and leaves them out in another, so one
// parse shows both the value read and the default.
TEST(LevelReaderTest, AGoodFileReadsIntoTheLevelItDescribes) {
  Level level;
  std::string error;
  ASSERT_TRUE(ParseLevel(GoodLevel().dump(), level, error)) << error;
  EXPECT_EQ(level.name, "Test Run");
  ASSERT_EQ(level.track.size(), 4u);
  EXPECT_EQ(level.track[1].bank, 5);
  // The fifth number of a track point is its bank and the sixth its bridge flag; the last point
  // has no sixth number and reads as no bridge.
  EXPECT_TRUE(level.track[2].bridge);
  EXPECT_FALSE(level.track[3].bridge);
  // A race file has one "start" object, which arrives as a list of one, the same field that holds
  // an arena's many start points.
  ASSERT_EQ(level.starts.size(), 1u);
  EXPECT_EQ(level.starts[0].place.offset, -2.5f);
  EXPECT_EQ(level.finishStation, 130);
  // A line point's fourth number is its speed limit. The first and last points have three numbers,
  // so their limit reads as 0, and the list stays as long as the line.
  EXPECT_EQ(level.playerLine.speedLimits, (std::vector<float>{0, 18, 0}));
  ASSERT_EQ(level.ramps.size(), 1u);
  EXPECT_TRUE(level.ramps[0].bigJump);
  EXPECT_EQ(level.obstacles[0].kind, ObstacleKind::Barrel);
  EXPECT_EQ(level.coins[1].height, 2);
  // The first coin names no height; comparing with a fresh Coin keeps this check right if the
  // default changes.
  EXPECT_EQ(level.coins[0].height, Coin{}.height);
  // This firework is placed by "at", a point in the world, instead of by a station along the
  // track.
  EXPECT_FALSE(level.fireworks[1].onTrack);
  ASSERT_EQ(level.opponents.size(), 1u);
  EXPECT_EQ(level.opponents[0].truck, 2);
  EXPECT_EQ(level.opponents[0].line.points.size(), 2u);
  EXPECT_EQ(level.par.gold, 31.5f);
  EXPECT_EQ(level.par.silver, 36.0f);
  EXPECT_EQ(level.par.bronze, 42.5f);
  EXPECT_EQ(level.scenerySeed, 7);

  // Stations map onto the centre line: 75 m along is half way up the second leg, banked.
  const TrackGeometry track(level);
  // The middle leg climbs 2 m over 50 m, so it is about 50.04 m long and the whole track about
  // 150.04 m. Stations run along the slope, not along z.
  EXPECT_NEAR(track.length(), 50 + Distance({0, 0, 50}, {0, 2, 100}) + 50, 1e-3);
  const TrackFrame at = track.At(25);
  EXPECT_NEAR(at.centre.z, 25, 1e-3);
  // At station 10 the road still runs straight along z, so the sideways offset of -2.5 is the x
  // position itself and the heading is 0.
  EXPECT_NEAR(track.Position(level.starts[0].place).x, -2.5f, 1e-3);
  EXPECT_NEAR(track.Heading(level.starts[0].place), 0, 1e-3);
}

// One way to spoil a good document: the damage edits the copy it is given in place.
struct Broken {
  const char* name;
  std::function<void(json&)> damage;
  const char* key;  // the key the refusal must name
};

// Each case makes one change, so the key named can be traced to it. The edits index into the good
// level and rely on its shape: "track[2][5]" is there because the third point has a bridge flag,
// and "playerLine[1][3]" because the second point has a speed limit. The coordinate 1e300 is a
// legal JSON number but far beyond the range of a float.
TEST(LevelReaderTest, ABrokenFileIsRefusedWithTheKeyAtFault) {
  const Broken cases[] = {
      {"no version", [](json& j) { j.erase("version"); }, "\"version\" is missing"},
      {"future version", [](json& j) { j["version"] = 2; }, "\"version\" must be 1"},
      {"not an object",
       [](json& j) {
         // The document itself is replaced, so there is no key to name and the refusal speaks of
         // the top level.
         j = json::array({1, 2});
       },
       "(top level)"},
      {"no track", [](json& j) { j.erase("track"); }, "\"track\" is missing"},
      {"track not a list", [](json& j) { j["track"] = "road"; }, "\"track\" must be a list"},
      {"one point",
       [](json& j) {
         j["track"] = json::array({{0, 0, 0, 12, 0}});
       },
       "\"track\""},
      {"point too short",
       [](json& j) {
         // Three numbers give a position but no width or bank.
         j["track"][2] = {0, 0, 1};
       },
       "\"track[2]\""},
      {"coordinate a text", [](json& j) { j["track"][1][2] = "50"; },
       "\"track[1][2]\" must be a number"},
      {"infinite coordinate", [](json& j) { j["track"][1][0] = 1e300; }, "\"track[1][0]\""},
      {"absurd width", [](json& j) { j["track"][0][3] = 5000; }, "\"track[0][3]\""},
      {"absurd bank", [](json& j) { j["track"][0][4] = -90; }, "\"track[0][4]\""},
      {"repeated point", [](json& j) { j["track"][1] = j["track"][0]; }, "\"track[1]\""},
      {"no start", [](json& j) { j.erase("start"); }, "\"start\" is missing"},
      {"start past the end", [](json& j) { j["start"]["station"] = 900; },
       "\"start.station\" lies past the end"},
      {"start without station", [](json& j) { j["start"].erase("station"); },
       "\"start.station\" is missing"},
      {"finish past the end", [](json& j) { j["finish"]["station"] = 400; }, "\"finish.station\""},
      {"ramp height a bool", [](json& j) { j["ramps"][0]["height"] = true; },
       "\"ramps[0].height\" must be a number"},
      {"huge ramp", [](json& j) { j["ramps"][0]["length"] = 1e6; }, "\"ramps[0].length\""},
      {"unknown obstacle", [](json& j) { j["obstacles"][0]["kind"] = "tank"; },
       "\"obstacles[0].kind\""},
      {"coin list an object", [](json& j) { j["coins"] = json::object(); },
       "\"coins\" must be a list"},
      {"coin past the end", [](json& j) { j["coins"][1]["station"] = 1000; }, "\"coins[1]"},
      {"too many coins",
       [](json& j) {
         // Starting from an empty list makes the count exactly one over the limit of 5000.
         j["coins"] = json::array();
         // The double braces make an object with a "station" key; single braces would push a list
         // of two values.
         for (int i = 0; i < 5001; ++i) j["coins"].push_back({{"station", 1}});
       },
       "\"coins\" has more than 5000 entries"},
      {"no opponents", [](json& j) { j.erase("opponents"); }, "\"opponents\" is missing"},
      {"empty opponents", [](json& j) { j["opponents"] = json::array(); }, "\"opponents\""},
      {"six opponents",
       [](json& j) {
         // The good level has one opponent already, so five copies make six, one over the limit.
         for (int i = 0; i < 5; ++i) j["opponents"].push_back(j["opponents"][0]);
       },
       "\"opponents\" has more than 5 entries"},
      {"truck kind out of range", [](json& j) { j["opponents"][0]["truck"] = 6; },
       "\"opponents[0].truck\""},
      {"truck kind a fraction", [](json& j) { j["opponents"][0]["truck"] = 1.5; },
       "\"opponents[0].truck\" must be a whole number"},
      {"opponent without line", [](json& j) { j["opponents"][0].erase("line"); },
       "\"opponents[0].line\" is missing"},
      {"line point a text", [](json& j) { j["opponents"][0]["line"][1] = "far"; },
       "\"opponents[0].line[1]\" must be a list"},
      {"speed limit negative", [](json& j) { j["playerLine"][1][3] = -4; }, "\"playerLine[1][3]\""},
      {"name a number", [](json& j) { j["name"] = 7; }, "\"name\" must be a text"},
      {"bridge flag 2", [](json& j) { j["track"][2][5] = 2; }, "\"track[2][5]\""},
      {"par without bronze", [](json& j) { j["par"].erase("bronze"); },
       "\"par.bronze\" is missing"},
      {"silver faster than gold", [](json& j) { j["par"]["silver"] = 30; }, "\"par.silver\""},
      {"par time zero", [](json& j) { j["par"]["gold"] = 0; }, "\"par.gold\""},
  };
  for (const Broken& c : cases) {
    SCOPED_TRACE(c.name);
    // A new copy for each case, so that damage does not add up from one to the next.
    json doc = GoodLevel();
    c.damage(doc);
    Level level;
    // A marker that is not in the document, so a parser that filled in the name before refusing
    // would be caught.
    level.name = "untouched";
    std::string error;
    EXPECT_FALSE(ParseLevel(doc.dump(), level, error));
    // This matches a fragment, so a case may give the key alone or the key with its complaint.
    // "coins[1] without its closing quote also accepts a longer path such as coins[1].station.
    EXPECT_NE(error.find(c.key), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
    EXPECT_EQ(level.name, "untouched") << "a refused file leaves the level as it was";
  }
}

// These fail before any key is looked at: empty text, text cut short, NaN, which JSON does not
// have, bytes that are not UTF-8, and 1e999, which is well formed but overflows a double.
TEST(LevelReaderTest, TextThatIsNotJsonIsRefusedWithWhereItBreaks) {
  const std::pair<const char*, const char*> texts[] = {
      {"", "not valid JSON"},
      {"{\"version\": 1,", "not valid JSON"},
      {"{\"version\": NaN}", "not valid JSON"},
      {"\xff\xfe{}", "not valid JSON"},
      {"{\"version\": 1e999, \"track\": []}", "not valid JSON"},
  };
  for (auto [text, expected] : texts) {
    SCOPED_TRACE(text);
    Level level;
    std::string error;
    EXPECT_FALSE(ParseLevel(text, level, error));
    EXPECT_NE(error.find(expected), std::string::npos) << error;
  }
}

TEST(LevelReaderTest, FilesThatCannotBeReadAreRefusedUnread) {
  test::TempDir dir;
  // The name ends like a level file, so the refusal has to come from what the path is, not from
  // how it is called.
  std::filesystem::create_directory(dir / "folder.json");
  {
    std::ofstream big(dir / "big.json");
    // With its two brackets the file is two bytes over the limit. Its content is valid JSON, so
    // the expected message can only be about size.
    big << "[" << std::string(kMaxFileBytes, ' ') << "]";
  }
  {
    // The inner block closes the stream, which puts the whole text in the file before it is read.
    std::ofstream good(dir / "good.json");
    good << GoodLevel().dump();
  }
  const std::pair<std::string, const char*> files[] = {
      {dir / "missing.json", "cannot be read"},
      {dir / "folder.json", "not a regular file"},
      {dir / "big.json", "larger than"},
  };
  for (const auto& [path, expected] : files) {
    SCOPED_TRACE(path);
    Level level;
    std::string error;
    EXPECT_FALSE(ReadLevelFile(path, level, error));
    EXPECT_NE(error.find(expected), std::string::npos) << error;
  }
  // The same call must accept a good file from the same folder, which shows that the refusals
  // above are not due to the folder.
  Level level;
  std::string error;
  EXPECT_TRUE(ReadLevelFile(dir / "good.json", level, error)) << error;
}

TEST(LevelReaderTest, AFileIsReadOnceForTheRunUntilItChanges) {
  test::TempDir dir;
  const std::string path = dir / "level.json";
  // The temporary stream closes at the end of the statement, so the file is complete when the next
  // read looks at it.
  auto write = [&](const json& content) { std::ofstream(path) << content.dump(); };
  write(GoodLevel());
  std::string error;
  const auto first = ReadLevelFileOnce(path, error);
  ASSERT_NE(first, nullptr) << error;
  EXPECT_EQ(first->name, "Test Run");
  // Pointers are compared here, so equality means the very same level object, not one with equal
  // values.
  EXPECT_EQ(ReadLevelFileOnce(path, error), first) << "shared, not read again";

  json renamed = GoodLevel();
  // Two quick writes can carry the same file time; the longer name changes the size of the file as
  // well.
  renamed["name"] = "Other Run, a longer name";
  write(renamed);
  const auto second = ReadLevelFileOnce(path, error);
  ASSERT_NE(second, nullptr) << error;
  EXPECT_EQ(second->name, "Other Run, a longer name");
  EXPECT_EQ(first->name, "Test Run") << "what was handed out stays as it was";

  renamed.erase("track");
  write(renamed);
  for (int i = 0; i < 2; ++i) {  // refused each time it is asked for, with its reason
    // Cleared so that the second round cannot pass on the message left by the first.
    error.clear();
    EXPECT_EQ(ReadLevelFileOnce(path, error), nullptr);
    EXPECT_NE(error.find("track"), std::string::npos) << error;
  }
}

// A race level without "start" or "opponents" is refused, as the cases above show; with "arena"
// and "startPoints" the same gaps are accepted.
TEST(LevelReaderTest, TheStuntArenaHasStartPointsInsteadOfARaceStart) {
  json arena = GoodLevel();
  arena.erase("start");
  arena.erase("opponents");
  arena.erase("finish");
  arena["arena"] = {{"size", 300}};
  arena["closed"] = true;
  arena["startPoints"] = json::array();
  // Ten points are exactly the limit, so this file must still be read.
  for (int i = 0; i < 10; ++i)
    arena["startPoints"].push_back({{"at", {i * 5, 0, -20}}, {"heading", i * 30}});
  Level level;
  std::string error;
  ASSERT_TRUE(ParseLevel(arena.dump(), level, error)) << error;
  EXPECT_EQ(level.starts.size(), 10u);
  EXPECT_TRUE(level.opponents.empty());
  EXPECT_LT(level.finishStation, 0) << "a free arena has no finish line";

  // The eleventh is a copy of a valid point, which leaves the count as the one thing wrong.
  arena["startPoints"].push_back(arena["startPoints"][0]);
  EXPECT_FALSE(ParseLevel(arena.dump(), level, error));
  EXPECT_NE(error.find("\"startPoints\" has more than 10"), std::string::npos) << error;
}

TEST(LevelReaderTest, ABrokenThemeFileNamesItsKey) {
  const json good = json::parse(R"({"version":1,"name":"t",
    "colors":{"road":[0,0,0],"roadLine":[1,1,1],"kerbA":[1,0,0],"kerbB":[1,1,1],
      "barrier":[0.5,0.5,0.5],"ground":[0,1,0],"ramp":[1,0.5,0],"obstacle":[1,0,0],
      "coin":[1,1,0],"propPrimary":[0.5,0.5,0.5],"propSecondary":[0,0.5,0]},
    "sky":[0.5,0.7,0.9],"fog":{"color":[0.7,0.8,0.9],"start":100,"end":800},
    "sun":{"color":[1,1,1],"intensity":1,"pitch":45,"heading":0},"ambient":[0.3,0.3,0.3],
    "props":[{"kind":"pine","spacing":20}]})");
  Theme theme;
  std::string error;
  ASSERT_TRUE(ParseTheme(good.dump(), theme, error)) << error;
  // The file gives three numbers for a colour; the fourth, alpha, comes out as 1.
  EXPECT_EQ(theme.sky, (Color{0.5f, 0.7f, 0.9f, 1}));
  ASSERT_EQ(theme.props.size(), 1u);
  EXPECT_EQ(theme.props[0].kind, PropKind::Pine);

  // Each case breaks a different rule: a colour part above 1, a required key gone, a fog end of 10
  // before its start of 100, and a prop kind that does not exist.
  const Broken cases[] = {
      {"colour out of range", [](json& j) { j["colors"]["road"][0] = 2; }, "\"colors.road[0]\""},
      {"missing sky", [](json& j) { j.erase("sky"); }, "\"sky\" is missing"},
      {"fog ends before it starts", [](json& j) { j["fog"]["end"] = 10; }, "\"fog.end\""},
      {"unknown prop", [](json& j) { j["props"][0]["kind"] = "castle"; }, "\"props[0].kind\""},
  };
  for (const Broken& c : cases) {
    SCOPED_TRACE(c.name);
    json doc = good;
    c.damage(doc);
    EXPECT_FALSE(ParseTheme(doc.dump(), theme, error));
    EXPECT_NE(error.find(c.key), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace rr::level
