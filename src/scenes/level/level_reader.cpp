/*
 * Turns level and theme files into checked Level and Theme values. A file is loaded under a size
 * limit, parsed as JSON and walked through Node, which pairs each value with its key; the first
 * value that breaks a rule throws a Refusal, which Parse turns into false and one line of error
 * text. Track positions are checked against the track's length, so the track is read before what
 * stands on it. ReadLevelFileOnce and ReadThemeFileOnce add a memo shared between threads, which
 * reads a file again when its size or modification time has changed.
 */
#include "scenes/level/level_reader.h"

#include <sys/stat.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/net/json_reader.h"

namespace rr::level {
namespace {

constexpr int kFormatVersion = 1;
constexpr float kMaxCoordinate = 50000;
constexpr std::size_t kMaxTrackPoints = 20000;
constexpr std::size_t kMaxLinePoints = 20000;
constexpr std::size_t kMaxItems = 5000;

// The first problem found, with the key where it sits ("track[12][3]").
struct Refusal {
  std::string key, problem;
};

// A JSON value together with where it sits in the file, so every refusal can name its key.
class Node {
 public:
  // Keeps a reference to the value, so the parsed document must outlive every Node made from it;
  // the key is a copy of its own.
  Node(const JsonValue& value, std::string key) : value_(value), key_(std::move(key)) {}

  const JsonValue& value() const { return value_; }
  const std::string& key() const { return key_; }
  [[noreturn]] void Refuse(const std::string& problem) const { throw Refusal{key_, problem}; }

  bool Has(const char* name) const { return value_.IsObject() && value_.Find(name); }
  // Every step down adds to the key: "colors" then "road" gives "colors.road", and a missing
  // member is refused under the key it would have had.
  Node operator[](const char* name) const {
    RequireObject();
    const JsonValue* member = value_.Find(name);
    if (!member) throw Refusal{Join(name), "is missing"};
    return Node(*member, Join(name));
  }
  // Does no length check of its own, so List comes first. Item(12) of "track" is keyed
  // "track[12]", and Item(3) of that "track[12][3]".
  Node Item(std::size_t i) const {
    // Made for every number of a track, so in one piece: "track[12]" fits a short string.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, i).ptr;
    std::string key;
    key.reserve(key_.size() + static_cast<std::size_t>(end - digits) + 2);
    key.append(key_).append(1, '[').append(digits, end).append(1, ']');
    return Node(value_[i], std::move(key));
  }

  void RequireObject() const {
    if (!value_.IsObject()) Refuse("must be an object");
  }
  // A list of at most `max` entries (and at least `min`).
  std::size_t List(std::size_t min, std::size_t max) const {
    if (!value_.IsArray()) Refuse("must be a list");
    if (value_.size() < min) Refuse("must have at least " + std::to_string(min) + " entries");
    if (value_.size() > max) Refuse("has more than " + std::to_string(max) + " entries");
    return value_.size();
  }
  float Number(float min, float max) const {
    if (!value_.IsNumber()) Refuse("must be a number");
    const double v = value_.Number();
    // NaN would slip through both comparisons below, so it is caught here.
    if (!std::isfinite(v)) Refuse("must be a finite number");
    // Compared as double, before the cast, so a huge number is refused and never overflows the
    // float.
    if (v < min || v > max)
      Refuse("must be between " + Format(min) + " and " + Format(max) + ", not " + Format(v));
    return static_cast<float>(v);
  }
  int Integer(int min, int max) const {
    if (!value_.IsInteger()) Refuse("must be a whole number");
    // Range-checked as long long first: 4294967296 would otherwise become 0 as an int.
    const long long v = value_.Integer();
    if (v < min || v > max)
      Refuse("must be between " + std::to_string(min) + " and " + std::to_string(max));
    return static_cast<int>(v);
  }
  bool Bool() const {
    if (!value_.IsBool()) Refuse("must be true or false");
    return value_.Bool();
  }
  // maxLength counts bytes, so a letter that takes two bytes in UTF-8 counts twice.
  std::string String(std::size_t maxLength) const {
    if (!value_.IsString()) Refuse("must be a text");
    const std::string& s = value_.String();
    if (s.size() > maxLength) Refuse("is longer than " + std::to_string(maxLength) + " characters");
    return s;
  }
  Vector3 Point() const {
    List(3, 3);
    // The braces fix the order of evaluation, so x is refused before y and y before z.
    return {Item(0).Number(-kMaxCoordinate, kMaxCoordinate),
            Item(1).Number(-kMaxCoordinate, kMaxCoordinate),
            Item(2).Number(-kMaxCoordinate, kMaxCoordinate)};
  }
  Color Colour() const {
    List(3, 4);
    Color c{Item(0).Number(0, 1), Item(1).Number(0, 1), Item(2).Number(0, 1), 1};
    if (value_.size() == 4) c.a = Item(3).Number(0, 1);
    return c;
  }

  // Optional members: the default when absent, checked like the required ones when present.
  float Number(const char* name, float fallback, float min, float max) const {
    return Has(name) ? (*this)[name].Number(min, max) : fallback;
  }
  bool Bool(const char* name, bool fallback) const {
    return Has(name) ? (*this)[name].Bool() : fallback;
  }

 private:
  // The top level has an empty key, so its members get no leading dot.
  std::string Join(const char* name) const { return key_.empty() ? name : key_ + "." + name; }
  static std::string Format(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
  }

  const JsonValue& value_;
  std::string key_;
};

// Two ways to place a thing: "at" gives a free point with an optional heading, otherwise "station"
// is required and "offset" may be added. With both present "at" wins and the station is not looked
// at.
Placement ReadPlacement(const Node& n) {
  n.RequireObject();
  Placement p;
  if (n.Has("at")) {
    p.onTrack = false;
    p.at = n["at"].Point();
    p.heading = n.Number("heading", 0, -360, 360);
  } else {
    // A coarse bound, as the track's length is not known here; CheckOnTrack makes the exact test
    // later.
    p.station = n["station"].Number(0, 1e6f);
    p.offset = n.Number("offset", 0, -200, 200);
  }
  return p;
}

// Points [x, y, z] or [x, y, z, speed limit].
Line ReadLine(const Node& n) {
  const std::size_t count = n.List(2, kMaxLinePoints);
  Line line;
  line.points.reserve(count);
  line.speedLimits.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const Node p = n.Item(i);
    p.List(3, 4);
    line.points.push_back({p.Item(0).Number(-kMaxCoordinate, kMaxCoordinate),
                           p.Item(1).Number(-kMaxCoordinate, kMaxCoordinate),
                           p.Item(2).Number(-kMaxCoordinate, kMaxCoordinate)});
    // One limit per point keeps the two lists the same length. A point of three entries gets 0,
    // the same as a written 0.
    line.speedLimits.push_back(p.value().size() == 4 ? p.Item(3).Number(0, 100) : 0);
  }
  return line;
}

// Each entry of an optional list read by `read`.
template <class T, class F>
void ReadList(const Node& root, const char* name, std::size_t max, std::vector<T>& out, F read) {
  // An absent list leaves `out` as it was; a present one is appended to it in file order.
  if (!root.Has(name)) return;
  const Node list = root[name];
  const std::size_t count = list.List(0, max);
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) out.push_back(read(list.Item(i)));
}

ObstacleKind ReadObstacleKind(const Node& n) {
  const std::string kind = n.String(16);
  if (kind == "block") return ObstacleKind::Block;
  if (kind == "barrel") return ObstacleKind::Barrel;
  if (kind == "rock") return ObstacleKind::Rock;
  if (kind == "cone") return ObstacleKind::Cone;
  n.Refuse("must be one of block, barrel, rock, cone");
}

StuntKind ReadStuntKind(const Node& n) {
  const std::string kind = n.String(16);
  if (kind == "quarterPipe") return StuntKind::QuarterPipe;
  if (kind == "halfPipe") return StuntKind::HalfPipe;
  if (kind == "gapJump") return StuntKind::GapJump;
  if (kind == "table") return StuntKind::Table;
  n.Refuse("must be one of quarterPipe, halfPipe, gapJump, table");
}

PropKind ReadPropKind(const Node& n) {
  static const std::pair<const char*, PropKind> kinds[] = {
      {"rock", PropKind::Rock},   {"pine", PropKind::Pine},   {"wall", PropKind::Wall},
      {"tower", PropKind::Tower}, {"stand", PropKind::Stand}, {"floodlight", PropKind::FloodLight},
      {"block", PropKind::Block}, {"lamp", PropKind::Lamp}};
  const std::string kind = n.String(16);
  for (auto& [name, value] : kinds)
    if (kind == name) return value;
  n.Refuse("must be one of rock, pine, wall, tower, stand, floodlight, block, lamp");
}

// Runs before the other keys are read, so a file of version 2 is told "must be 1" instead of being
// refused for some key that its format lacks.
void CheckVersion(const Node& root) {
  root.RequireObject();
  if (root["version"].Integer(0, 1000) != kFormatVersion)
    root["version"].Refuse("must be " + std::to_string(kFormatVersion));
}

// Straight distances from point to point, with the last-to-first stretch added for a loop. A
// square of four points 100 apart is 300 long open and 400 closed.
float TrackLength(const std::vector<TrackPoint>& track, bool closed) {
  float length = 0;
  for (std::size_t i = 1; i < track.size(); ++i) length += Distance(track[i - 1].at, track[i].at);
  if (closed) length += Distance(track.back().at, track.front().at);
  return length;
}

// Free placements pass untested. The message cuts the length to whole metres, so a 412.7 m track
// is reported as 412 m.
void CheckOnTrack(const Placement& p, float length, const std::string& key) {
  if (p.onTrack && p.station > length)
    throw Refusal{key + ".station", "lies past the end of the track (" +
                                        std::to_string(static_cast<int>(length)) + " m)"};
}

// Gold, silver and bronze in seconds, each no faster than the one before.
void ReadParInto(const Node& par, ParTimes& out) {
  // Each time becomes the lower bound of the next: with gold at 60, a silver of 55 is refused.
  out.gold = par["gold"].Number(1, 3600);
  out.silver = par["silver"].Number(out.gold, 3600);
  out.bronze = par["bronze"].Number(out.silver, 3600);
}

void ReadTrack(const Node& root, Level& level) {
  const Node track = root["track"];
  const std::size_t points = track.List(2, kMaxTrackPoints);
  level.track.reserve(points);
  for (std::size_t i = 0; i < points; ++i) {
    const Node p = track.Item(i);
    // Five entries are x, y, z, width and bank; a sixth, 0 or 1, marks a bridge. Without it the
    // point keeps TrackPoint's own default.
    p.List(5, 6);
    TrackPoint tp;
    tp.at = {p.Item(0).Number(-kMaxCoordinate, kMaxCoordinate),
             p.Item(1).Number(-kMaxCoordinate, kMaxCoordinate),
             p.Item(2).Number(-kMaxCoordinate, kMaxCoordinate)};
    tp.width = p.Item(3).Number(3, 80);
    tp.bank = p.Item(4).Number(-60, 60);
    if (p.value().size() == 6) tp.bridge = p.Item(5).Integer(0, 1) == 1;
    // Has to come before the push_back, while back() is still the preceding point. Two points in
    // one spot would leave a stretch with no direction.
    if (i > 0 && Distance(tp.at, level.track.back().at) < 0.01f)
      p.Refuse("repeats the point before it");
    level.track.push_back(tp);
  }
}

// The arena's size, the start points (a list, or the one "start"), the player's line and where
// the race finishes.
void ReadStartAndFinish(const Node& root, Level& level, float length) {
  // Read first: an arenaSize of 0 marks a race, both for the finish below and later in
  // ReadOpponents.
  if (root.Has("arena")) level.arenaSize = root["arena"]["size"].Number(20, 5000);
  if (root.Has("startPoints")) {
    ReadList(root, "startPoints", 10, level.starts,
             [](const Node& n) { return StartPoint{ReadPlacement(n)}; });
    // ReadList lets an empty list pass, so the minimum of one is enforced here.
    if (level.starts.empty()) root["startPoints"].Refuse("must have at least 1 entries");
  } else {
    level.starts.push_back({ReadPlacement(root["start"])});
  }
  for (std::size_t i = 0; i < level.starts.size(); ++i)
    CheckOnTrack(level.starts[i].place, length,
                 root.Has("startPoints") ? "startPoints[" + std::to_string(i) + "]" : "start");

  if (root.Has("playerLine")) level.playerLine = ReadLine(root["playerLine"]);
  if (root.Has("finish")) {
    level.finishStation = root["finish"]["station"].Number(0, length);
  } else if (!level.closed && level.arenaSize == 0) {
    // An open race without a "finish" ends 15 before the track's end: 400 long gives 385. The max
    // keeps a track shorter than 15 at 0 instead of below it.
    level.finishStation = std::max(0.0f, length - 15);
  }
}

Ramp ReadRamp(const Node& n) {
  Ramp r;
  r.place = ReadPlacement(n);
  // Passing the field as its own fallback keeps the struct's default when the key is absent; a
  // default is not range-checked.
  r.width = n.Number("width", r.width, 1, 40);
  r.length = n.Number("length", r.length, 1, 100);
  r.height = n.Number("height", r.height, 0.1f, 20);
  r.bigJump = n.Bool("bigJump", false);
  return r;
}

Obstacle ReadObstacle(const Node& n) {
  Obstacle o;
  o.kind = ReadObstacleKind(n["kind"]);
  o.place = ReadPlacement(n);
  if (n.Has("size")) {
    const Node s = n["size"];
    s.List(3, 3);
    o.size = {s.Item(0).Number(0.1f, 50), s.Item(1).Number(0.1f, 50), s.Item(2).Number(0.1f, 50)};
  }
  return o;
}

StuntPiece ReadStunt(const Node& n) {
  StuntPiece p;
  p.kind = ReadStuntKind(n["kind"]);
  p.place = ReadPlacement(n);
  p.width = n.Number("width", p.width, 2, 60);
  p.height = n.Number("height", p.height, 0.5f, 15);
  p.length = n.Number("length", p.length, 1, 60);
  p.gap = n.Number("gap", p.gap, 1, 40);
  return p;
}

Coin ReadCoin(const Node& n) {
  Coin c;
  c.place = ReadPlacement(n);
  c.height = n.Number("height", c.height, 0, 30);
  return c;
}

ViewChanger ReadViewChanger(const Node& n) {
  ViewChanger v;
  v.place = ReadPlacement(n);
  v.slowMoTime = n.Number("slowMoTime", v.slowMoTime, 0.1f, 10);
  v.width = n.Number("width", 0, 0, 200);
  return v;
}

// What stands along the track: ramps, obstacles, stunt pieces, coins, view changers, fireworks.
void ReadPieces(const Node& root, Level& level) {
  ReadList(root, "ramps", kMaxItems, level.ramps, ReadRamp);
  ReadList(root, "obstacles", kMaxItems, level.obstacles, ReadObstacle);
  ReadList(root, "stunts", kMaxItems, level.stunts, ReadStunt);
  ReadList(root, "coins", kMaxItems, level.coins, ReadCoin);
  ReadList(root, "viewChangers", kMaxItems, level.viewChangers, ReadViewChanger);
  ReadList(root, "fireworks", 64, level.fireworks, ReadPlacement);
}

// A race has 1 to 3 opponents; an arena may have up to 3.
void ReadOpponents(const Node& root, Level& level, float length) {
  const bool race = level.arenaSize == 0;
  // An arena may leave the key out; for a race the next line refuses a missing one.
  if (!race && !root.Has("opponents")) return;
  const Node opponents = root["opponents"];
  const std::size_t count = opponents.List(race ? 1 : 0, 5);
  for (std::size_t i = 0; i < count; ++i) {
    const Node n = opponents.Item(i);
    Opponent o;
    o.name = n.Has("name") ? n["name"].String(40) : "Opponent" + std::to_string(i);
    o.truck = n.Has("truck") ? n["truck"].Integer(0, 5) : 0;
    o.start = ReadPlacement(n["start"]);
    // Tested at once, as the node still knows its key; CheckPiecesOnTrack does not cover
    // opponents.
    CheckOnTrack(o.start, length, n.key() + ".start");
    o.skill = n["skill"].Number(0.2f, 1.5f);
    o.cornerGrip = n.Number("cornerGrip", o.cornerGrip, 1, 30);
    o.line = ReadLine(n["line"]);
    level.opponents.push_back(std::move(o));
  }
}

// The Nodes are gone by now, so the keys are rebuilt from list name and index, as in "coins[3]".
// `place` picks the placement out of each type; a firework is itself one.
void CheckPiecesOnTrack(const Level& level, float length) {
  auto checkAll = [&](const char* name, auto& items, auto place) {
    for (std::size_t i = 0; i < items.size(); ++i)
      CheckOnTrack(place(items[i]), length, std::string(name) + "[" + std::to_string(i) + "]");
  };
  checkAll("ramps", level.ramps, [](const Ramp& r) { return r.place; });
  checkAll("obstacles", level.obstacles, [](const Obstacle& o) { return o.place; });
  checkAll("stunts", level.stunts, [](const StuntPiece& p) { return p.place; });
  checkAll("coins", level.coins, [](const Coin& c) { return c.place; });
  checkAll("viewChangers", level.viewChangers, [](const ViewChanger& v) { return v.place; });
  checkAll("fireworks", level.fireworks, [](const Placement& p) { return p; });
}

// Reads the parts in a fixed order: a level with several faults is refused for the first met.
void ReadLevelInto(const Node& root, Level& level) {
  CheckVersion(root);
  level.name = root.Has("name") ? root["name"].String(80) : std::string();
  level.closed = root.Bool("closed", false);
  ReadTrack(root, level);
  // Needs both the points and `closed`, so it follows them; the finish, the pieces and the
  // opponents are given it as their limit.
  const float length = TrackLength(level.track, level.closed);
  ReadStartAndFinish(root, level, length);
  ReadPieces(root, level);
  ReadOpponents(root, level, length);
  CheckPiecesOnTrack(level, length);
  // Without "scenery" Level's defaults stay. An empty "scenery" object sets density 1 and seed 1.
  if (root.Has("scenery")) {
    const Node s = root["scenery"];
    level.sceneryDensity = s.Number("density", 1, 0, 5);
    level.scenerySeed = s.Has("seed") ? s["seed"].Integer(0, 1 << 30) : 1;
  }
  if (root.Has("par")) ReadParInto(root["par"], level.par);
}

void ReadThemeInto(const Node& root, Theme& theme) {
  CheckVersion(root);
  theme.name = root["name"].String(40);
  const Node colors = root["colors"];
  // Each key is paired with the address of its field. All eleven are required, and the first one
  // missing in this order is the one refused.
  std::pair<const char*, Color*> fields[] = {{"road", &theme.road},
                                             {"roadLine", &theme.roadLine},
                                             {"kerbA", &theme.kerbA},
                                             {"kerbB", &theme.kerbB},
                                             {"barrier", &theme.barrier},
                                             {"ground", &theme.ground},
                                             {"ramp", &theme.ramp},
                                             {"obstacle", &theme.obstacle},
                                             {"coin", &theme.coin},
                                             {"propPrimary", &theme.propPrimary},
                                             {"propSecondary", &theme.propSecondary}};
  for (auto& [name, field] : fields) *field = colors[name].Colour();

  theme.sky = root["sky"].Colour();
  const Node fog = root["fog"];
  theme.fog = fog["color"].Colour();
  theme.fogStart = fog["start"].Number(0, 100000);
  // The start is the lower bound, so fog from 80 to 60 is refused.
  theme.fogEnd = fog["end"].Number(theme.fogStart, 100000);
  const Node sun = root["sun"];
  theme.sun = sun["color"].Colour();
  theme.sunIntensity = sun["intensity"].Number(0, 10);
  theme.sunPitch = sun["pitch"].Number(0, 90);
  theme.sunHeading = sun["heading"].Number(-360, 360);
  theme.ambient = root["ambient"].Colour();

  // Lets a file without "props" end with none, whatever list Theme starts out with.
  theme.props.clear();
  ReadList(root, "props", 16, theme.props, [](const Node& n) {
    PropRule r;
    r.kind = ReadPropKind(n["kind"]);
    r.spacing = n["spacing"].Number(2, 1000);
    r.minDistance = n.Number("minDistance", r.minDistance, 0, 500);
    r.maxDistance = n.Number("maxDistance", r.maxDistance, r.minDistance, 1000);
    r.minScale = n.Number("minScale", r.minScale, 0.1f, 10);
    r.maxScale = n.Number("maxScale", r.maxScale, r.minScale, 10);
    return r;
  });
}

template <class T, class F>
bool Parse(std::string_view text, T& out, std::string& error, F readInto) {
  const std::optional<JsonValue> doc = ParseJson(text, error);
  if (!doc) return false;
  try {
    T value;
    readInto(Node(*doc, ""), value);
    // `out` is assigned after the whole document has passed, so a refused file leaves it as it
    // was.
    out = std::move(value);
    return true;
  } catch (const Refusal& r) {
    error = "key \"" + (r.key.empty() ? std::string("(top level)") : r.key) + "\" " + r.problem;
    return false;
  }
}

}  // namespace

// Type and size are judged by stat before opening, so a folder or an oversized file is turned away
// without being read.
bool ReadSmallFile(const std::string& path, std::string& text, std::string& error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    error = "cannot be read (missing)";
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    error = "is not a regular file";
    return false;
  }
  if (static_cast<std::size_t>(st.st_size) > kMaxFileBytes) {
    error = "is larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB";
    return false;
  }
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) {
    error = "cannot be opened";
    return false;
  }
  text.assign(static_cast<std::size_t>(st.st_size), '\0');
  const std::size_t got = std::fread(text.data(), 1, text.size(), file.get());
  // A file that shrank since stat gives fewer bytes and is refused; one that grew is cut at the
  // old size.
  if (got != text.size() || std::ferror(file.get())) {
    error = "cannot be read";
    return false;
  }
  return true;
}

bool ParseLevel(std::string_view text, Level& out, std::string& error) {
  return Parse(text, out, error, ReadLevelInto);
}

bool ParseTheme(std::string_view text, Theme& out, std::string& error) {
  return Parse(text, out, error, ReadThemeInto);
}

bool ReadLevelFile(const std::string& path, Level& out, std::string& error) {
  std::string text;
  return ReadSmallFile(path, text, error) && ParseLevel(text, out, error);
}

bool ReadThemeFile(const std::string& path, Theme& out, std::string& error) {
  std::string text;
  return ReadSmallFile(path, text, error) && ParseTheme(text, out, error);
}

namespace {

// What one file held when it was last read, by path. A file being read is waited for, not read
// a second time.
template <class T>
struct FileMemo {
  struct Read {
    std::shared_ptr<const T> value;
    std::string error;
  };
  struct Entry {
    long long size = -1, modified = -1;
    std::shared_future<Read> read;
  };
  std::mutex mutex;
  std::map<std::string, Entry> entries;
};

template <class T, class ReadFile>
std::shared_ptr<const T> ReadOnce(FileMemo<T>& memo, const std::string& path, std::string& error,
                                  ReadFile readFile) {
  using Read = typename FileMemo<T>::Read;
  // The stamp is taken before the read: if the file changes in between, the next call sees a
  // different stamp and reads again.
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  const long long size = exists ? static_cast<long long>(st.st_size) : -1;
  const long long modified =
      exists ? static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec : -1;
  std::promise<Read> reading;
  const std::shared_future<Read> mine = reading.get_future().share();
  std::shared_future<Read> read;
  {
    std::lock_guard lock(memo.mutex);
    auto& entry = memo.entries[path];
    // A match hands out the earlier result, failures included, or one still being read. A missing
    // file never matches, so each call tries it anew.
    if (exists && entry.read.valid() && entry.size == size && entry.modified == modified) {
      read = entry.read;
    } else {
      // Published under the lock, so a later caller with the same stamp waits on this future.
      entry = {size, modified, mine};
    }
  }
  if (!read.valid()) {  // this caller reads it, outside the lock: other files are read meanwhile
    Read made;
    auto value = std::make_shared<T>();
    if (readFile(path, *value, made.error)) made.value = std::move(value);
    // Wakes the callers waiting in get(); a failed read passes on a null value with its error.
    reading.set_value(std::move(made));
    read = mine;
  }
  // Blocks until the reading thread has set the result. `read` is this caller's own copy, so a
  // replaced entry does not take it away.
  const Read& result = read.get();
  error = result.error;
  return result.value;
}

}  // namespace

// One memo for the process, kept apart from that of themes. The Level is shared and const, so
// holders keep theirs when a changed file replaces the entry.
std::shared_ptr<const Level> ReadLevelFileOnce(const std::string& path, std::string& error) {
  static FileMemo<Level> memo;
  return ReadOnce(memo, path, error, ReadLevelFile);
}

std::shared_ptr<const Theme> ReadThemeFileOnce(const std::string& path, std::string& error) {
  static FileMemo<Theme> memo;
  return ReadOnce(memo, path, error, ReadThemeFile);
}

}  // namespace rr::level
