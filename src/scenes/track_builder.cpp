#include "scenes/track_builder.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "content/track/track_mesh.h"
#include "core/prefs_keys.h"
#include "platform/physics/colliders.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh.h"
#include "platform/services/log.h"
#include "platform/services/work_beside.h"
#include "platform/vehicle/driving_line.h"
#include "platform/vehicle/line_follower.h"
#include "race/camera_view_changer.h"
#include "race/game_manager.h"
#include "race/race_cameras.h"
#include "scenes/level/asset_paths.h"
#include "scenes/level/level_reader.h"
#include "scenes/level/level_track.h"
#include "scenes/road_room.h"
#include "scenes/scene_builders.h"
#include "scenes/track_props.h"
#include "scenes/truck_assembly.h"

namespace rr {
namespace {

using level::Level;
using level::Theme;
using level::TrackGeometry;

constexpr float kStartLift = 0.6f;  // trucks are placed just above the road and settle on it

MeshDrawer& Draw(SceneObject& object, std::shared_ptr<const Mesh> mesh) {
  auto& renderer = object.Add<MeshDrawer>();
  renderer.mesh = std::move(mesh);
  return renderer;
}

// Marker objects the race's props are put on by name (DressLevel): the finish, its fireworks
// launchers, coins, slow-motion view changers and the fireworks beside the start.
SceneObject& AddMarker(Scene& scene, SceneObject& parent, const char* name, Vector3 at,
                       float heading) {
  SceneObject& marker = scene.CreateObject(name, &parent);
  marker.transform().SetLocalPosition(at);
  marker.transform().SetLocalRotation(Quaternion::FromAxisAngle(heading, Vector3::Up()));
  return marker;
}

// Where the level's start and finish cameras stand: ahead of the grid on its right, looking
// back at the trucks; beside the road a little past the finish line, looking at it.
void AddCameraSpots(Scene& scene, SceneObject& levelObject, const Level& data,
                    const TrackGeometry& track) {
  const level::Placement& start = data.starts.front().place;
  if (start.onTrack) {
    const float width = track.At(start.station).width;
    SceneObject& spot = scene.CreateObject("StartCameraSpot", &levelObject);
    spot.transform().SetLocalPosition(
        track.Position({true, start.station + 22, width * 0.5f + 1, {}, 0}, 4.5f));
    auto& camera = spot.Add<CameraSpot>();
    camera.kind = CameraSpot::Kind::Start;
    camera.focus = track.Position({true, start.station + 4, 0, {}, 0}, 1);
  }
  if (data.finishStation >= 0) {
    const float width = track.At(data.finishStation).width;
    SceneObject& spot = scene.CreateObject("FinishCameraSpot", &levelObject);
    spot.transform().SetLocalPosition(
        track.Position({true, data.finishStation + 28, -(width * 0.5f + 2.5f), {}, 0}, 4.5f));
    auto& camera = spot.Add<CameraSpot>();
    camera.kind = CameraSpot::Kind::Finish;
    camera.focus = track.Position({true, data.finishStation, 0, {}, 0}, 1);
  }
}

void AddFinishAndFireworks(Scene& scene, SceneObject& levelObject, const Level& data,
                           const TrackGeometry& track) {
  if (data.finishStation < 0) return;
  const level::TrackFrame f = track.At(data.finishStation);
  AddMarker(scene, levelObject, "Finish", f.centre, level::HeadingOf(f.forward));
  for (const level::Placement& p : data.fireworks)
    AddMarker(scene, levelObject, "FireworksLauncher", track.Position(p, 0.5f), track.Heading(p));
}

DrivingLine& AddLine(Scene& scene, SceneObject& parent, const std::string& name,
                     const level::Line& data, const Level& level, const TrackGeometry& track) {
  auto& line = scene.CreateObject(name, &parent).Add<DrivingLine>();
  line.SetPoints(data.points);
  line.speedLimits = data.speedLimits;
  if (level.arenaSize <= 0) line.road = RoadSpansOf(data, level, track);
  return line;
}

// The player's line (the built-in driver and the truck resets follow it) and each opponent on
// its own line.
void AddDrivers(Scene& scene, SceneObject& levelObject, const Level& data,
                const TrackGeometry& track) {
  level::Line playerLine = data.playerLine;
  if (playerLine.points.size() < 2) {
    playerLine = {};
    for (const level::TrackFrame& f : track.frames()) {
      playerLine.points.push_back(f.centre);
      playerLine.speedLimits.push_back(0);
    }
  }
  SceneObject& lines = scene.CreateObject("DrivingLines", &levelObject);
  DrivingLine& player = AddLine(scene, lines, "PlayerLine", playerLine, data, track);
  player.forPlayer = true;
  // A truck further from its line than the road and its barriers reach has left the track (the
  // stunt arena's open field has no such edge).
  float widest = 0;
  for (const level::TrackPoint& p : data.track) widest = std::max(widest, p.width);
  const float keepWithin = data.arenaSize > 0 ? 0 : widest * 0.5f + 8;
  player.keepWithin = keepWithin;
  if (data.opponents.empty()) return;

  SceneObject& group = scene.CreateObject("Opponents", &levelObject);
  for (std::size_t i = 0; i < data.opponents.size(); ++i) {
    const level::Opponent& o = data.opponents[i];
    const std::string name = "Opponent" + std::to_string(i);
    DrivingLine& line = AddLine(scene, lines, name + "Line", o.line, data, track);
    line.keepWithin = keepWithin;
    FollowerTuning tuning;
    tuning.skill = o.skill;
    tuning.cornerGrip = o.cornerGrip;
    AddOpponentTruck(scene, &group, name, o.truck, track.Position(o.start, kStartLift),
                     track.Heading(o.start), &line, tuning,
                     static_cast<int>(i) % kOpponentPaintCount);
  }
}

void AddCoins(Scene& scene, SceneObject& levelObject, const Level& data, const TrackGeometry& track,
              const Theme& theme) {
  if (data.coins.empty()) return;
  auto mesh = std::make_shared<const Mesh>(level::CoinMesh(theme.coin));
  for (const level::Coin& c : data.coins) {
    SceneObject& coin = AddMarker(scene, levelObject, "Coin", track.Position(c.place, c.height),
                                  track.Heading(c.place));
    Draw(coin, mesh).material.castsShadow = false;
  }
}

void AddViewChangers(Scene& scene, SceneObject& levelObject, const Level& data,
                     const TrackGeometry& track) {
  for (const level::ViewChanger& v : data.viewChangers)
    AddMarker(scene, levelObject, "CameraViewChanger", track.Position(v.place),
              track.Heading(v.place));
}

// The race's components on the markers, then each view changer's own slow-motion length.
void Dress(Scene& scene, SceneObject& levelObject, const Level& data) {
  float widest = 0;
  for (const level::TrackPoint& p : data.track) widest = std::max(widest, p.width);
  TrackPropSizes sizes;
  sizes.trackWidth = widest + 2 * 0.9f;  // the kerbs too
  DressLevel(scene, levelObject, sizes);
  std::size_t next = 0;
  for (SceneObject* child : levelObject.children())
    if (auto* view = child->Get<CameraViewChanger>(); view && next < data.viewChangers.size())
      view->slowMoTime = data.viewChangers[next++].slowMoTime;
}

const char* PartName(level::LevelTrack::Part part) {
  using Part = level::LevelTrack::Part;
  switch (part) {
    case Part::Ground:
      return "Ground";
    case Part::Road:
      return "Road";
    case Part::Barriers:
      return "Barriers";
    case Part::Pillars:
      return "Pillars";
    case Part::Ramps:
      return "Ramps";
    case Part::Obstacles:
      return "Obstacles";
    case Part::Scenery:
      return "Scenery";
    case Part::FinishBanner:
      return "FinishBanner";
    case Part::Fence:
      break;
  }
  return "Fence";
}

// The objects that draw a level and that the trucks drive on; their meshes are made when the
// level is first shown (LevelTrack).
void AddTrackParts(Scene& scene, SceneObject& object, std::shared_ptr<const Level> data,
                   std::shared_ptr<const Theme> theme, const TrackGeometry& track) {
  using Part = level::LevelTrack::Part;
  auto& loader = object.Add<level::LevelTrack>();
  loader.level = data;
  loader.theme = theme;
  auto add = [&](const char* name, Part part, bool collides) -> SceneObject& {
    SceneObject& o = scene.CreateObject(name, &object);
    level::LevelTrack::Slot slot{part, &o.Add<MeshDrawer>(), nullptr};
    if (collides) slot.collider = &o.Add<MeshShape>();
    loader.slots.push_back(slot);
    return o;
  };

  const float groundY = level::GroundHeight(track, data->arenaSize <= 0);
  for (const level::LevelTrack::PartSpec& spec : level::LevelTrack::PartsOf(*data)) {
    SceneObject& o = add(PartName(spec.part), spec.part, spec.meshCollider);
    if (spec.part != Part::Ground) continue;
    auto& box = o.Add<BoxShape>();
    if (data->arenaSize > 0) {
      box.SetCenter({0, groundY - 1, 0});
      box.SetSize({data->arenaSize, 2, data->arenaSize});
    } else {
      Vector3 centre, size;
      level::GroundBounds(track, groundY, level::kGroundMargin, centre, size);
      box.SetCenter(centre - Vector3{0, 1, 0});
      box.SetSize({size.x, 2, size.z});
    }
  }
}

// Everything of one level under `object`, which sits at the level's origin.
void BuildLevel(Scene& scene, SceneObject& object, std::shared_ptr<const Level> shared,
                std::shared_ptr<const Theme> theme, bool withStartPoint) {
  const Level& data = *shared;
  const TrackGeometry track(data);
  AddTrackParts(scene, object, shared, theme, track);

  if (withStartPoint) {
    SceneObject& start = scene.CreateObject("StartPoint", &object);
    const level::Placement& p = data.starts.front().place;
    start.transform().SetLocalPosition(track.Position(p, kStartLift));
    start.transform().SetLocalRotation(Quaternion::FromAxisAngle(track.Heading(p), Vector3::Up()));
  }

  AddFinishAndFireworks(scene, object, data, track);
  if (withStartPoint) AddCameraSpots(scene, object, data, track);
  AddCoins(scene, object, data, track, *theme);
  AddViewChangers(scene, object, data, track);
  if (withStartPoint && data.finishStation >= 0) {
    const level::Placement& p = data.starts.front().place;
    level::Placement ahead = p;
    ahead.station += 25;
    ahead.offset = 0;
    if (p.onTrack)
      AddMarker(scene, object, "StartFireworks", track.Position(ahead), track.Heading(ahead));
  }
  Dress(scene, object, data);
  AddDrivers(scene, object, data, track);
}

// The theme's sky and fog on every camera of the scene, and its sun.
void ApplyThemeLook(Scene& scene, const Theme& theme) {
  for (SceneObject* o : scene.Objects())
    if (auto* camera = o->Get<Camera>()) {
      camera->skyColor = theme.sky;
      camera->fogColor = theme.fog;
      camera->fogStart = theme.fogStart;
      camera->fogEnd = theme.fogEnd;
    }
  SceneObject& sun = scene.CreateObject("Sun");
  // The light shines along its forward axis: down from where the sun stands.
  sun.transform().SetLocalRotation(
      Quaternion::FromEuler(theme.sunPitch, theme.sunHeading + 180, 0));
  auto& light = sun.Add<Light>();
  light.color = theme.sun;
  light.intensity = theme.sunIntensity;
  light.ambient = theme.ambient;
}

}  // namespace

std::string ThemeFolder(int theme) {
  static const char* const kFolders[] = {"mountain", "castle", "stadium", "city"};
  return theme >= 0 && theme < 4 ? kFolders[theme] : "stunt";
}

std::string LevelFilePath(int theme, int index) {
  const std::string dir = AssetsDir() + "/levels/" + ThemeFolder(theme) + "/";
  return theme < 0 ? dir + "arena.json" : dir + std::to_string(index) + ".json";
}

Level PlainLevel() {
  Level data;
  data.name = "Plain road";
  for (int i = 0; i <= 20; ++i) data.track.push_back({{0, 0, i * 30.0f}, 14, 0, false});
  data.starts.push_back({});
  data.starts.back().place = {true, 15, -2.5f, {}, 0};
  data.finishStation = 585;
  level::Opponent rival;
  rival.name = "Rival";
  rival.start = {true, 15, 2.5f, {}, 0};
  rival.skill = 0.6f;
  rival.line.points = {{2.5f, 0, 15}, {2.5f, 0, 600}};
  rival.line.speedLimits = {0, 0};
  data.opponents.push_back(rival);
  return data;
}

Level LoadLevelOrPlain(const std::string& path, int index) {
  Level data;
  std::string error;
  if (level::ReadLevelFile(path, data, error)) return data;
  Log("Level file " + path + " not used: " + error + "; level " + std::to_string(index) +
      " is a plain straight road instead");
  return PlainLevel();
}

Theme LoadThemeOrDefault(const std::string& path) {
  Theme theme;
  std::string error;
  if (level::ReadThemeFile(path, theme, error)) return theme;
  Log("Theme file " + path + " not used: " + error + "; the default look is used instead");
  return Theme{};
}

namespace {

std::string ThemeFilePath(int theme) {
  return AssetsDir() + "/levels/" + ThemeFolder(theme) + "/theme.json";
}

// The files as read once for the run; a broken one is logged each time it is asked for.
std::shared_ptr<const Level> SharedLevelOrPlain(const std::string& path, int index) {
  std::string error;
  if (auto data = level::ReadLevelFileOnce(path, error)) return data;
  Log("Level file " + path + " not used: " + error + "; level " + std::to_string(index) +
      " is a plain straight road instead");
  return std::make_shared<const Level>(PlainLevel());
}

std::shared_ptr<const Theme> SharedThemeOrDefault(const std::string& path, bool quiet = false) {
  std::string error;
  if (auto theme = level::ReadThemeFileOnce(path, error)) return theme;
  if (!quiet)
    Log("Theme file " + path + " not used: " + error + "; the default look is used instead");
  return std::make_shared<const Theme>();
}

}  // namespace

namespace {

// Where there are no threads: a step per file, the raced level's preparation first.
WorkSteps PrepareInSteps(const std::string& themePath, const std::string& racedPath,
                         const std::vector<std::string>& rest) {
  WorkSteps steps = level::LevelTrack::PrepareInSteps([themePath, racedPath] {
    auto look = SharedThemeOrDefault(themePath, true);
    std::string error;
    // A broken file is replaced by a fresh plain road at load: nothing to preload for it.
    return std::make_pair(level::ReadLevelFileOnce(racedPath, error), std::move(look));
  });
  for (const std::string& path : rest)
    steps.push_back([path] {
      std::string error;
      level::ReadLevelFileOnce(path, error);
    });
  return steps;
}

}  // namespace

WorkSteps PrepareRaceScene(int theme, int racedLevel, WorkInSteps::Where where) {
  // The paths are found here, on the caller's thread; the work only reads and makes.
  const std::string themePath = ThemeFilePath(theme);
  std::vector<std::string> levelPaths;
  for (int i = 0; i < (theme < 0 ? 1 : LevelCount(theme)); ++i)
    levelPaths.push_back(LevelFilePath(theme, i));
  const auto raced = static_cast<std::size_t>(
      theme < 0 ? 0 : std::clamp(racedLevel, 0, static_cast<int>(levelPaths.size()) - 1));
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < levelPaths.size(); ++i)
    if (i != raced) rest.push_back(levelPaths[i]);
  if (!kHasThreads || where == WorkInSteps::Where::InSlices)
    return PrepareInSteps(themePath, levelPaths[raced], rest);
  // One step, on the load's thread, with threads of its own for the other files.
  return {[themePath, racedPath = levelPaths[raced], rest] {
    // The other files are read beside the raced one, in order, by a few threads that take the
    // next unread one; a builder asking for one meanwhile waits for it instead of reading it
    // again. More threads than this only contend for the memory they all allocate.
    std::atomic<std::size_t> next{0};
    std::vector<std::future<void>> others;  // waited for as they go, before what they read
    const std::size_t readers = std::min<std::size_t>(3, rest.size());
    for (std::size_t r = 0; r < readers; ++r)
      others.push_back(std::async(kBesideLaunch, [&next, &rest] {
        for (std::size_t i; (i = next.fetch_add(1)) < rest.size();) {
          std::string error;
          level::ReadLevelFileOnce(rest[i], error);
        }
      }));
    const auto look = SharedThemeOrDefault(themePath, true);
    std::string error;
    // A broken file is replaced by a fresh plain road at load: nothing to preload for it.
    if (auto data = level::ReadLevelFileOnce(racedPath, error))
      level::LevelTrack::Prepare(std::move(data), look);
  }};
}

WorkSteps ReadEveryLevelFile() {
  WorkSteps steps;
  for (int theme = 0; theme < prefs::kThemeCount; ++theme)
    for (int i = 0; i < LevelCount(theme); ++i)
      steps.push_back([path = LevelFilePath(theme, i)] {
        std::string error;
        level::ReadLevelFileOnce(path, error);
      });
  return steps;
}

ParTimes LevelParTimes(int theme, int level) {
  std::string error;
  const auto data = level::ReadLevelFileOnce(LevelFilePath(theme, level), error);
  if (!data) return {};
  return {data->par.gold, data->par.silver, data->par.bronze};
}

void AddLevels(Scene& scene, SceneObject& levels, int theme, GameManager& race) {
  const auto look = SharedThemeOrDefault(ThemeFilePath(theme));
  ApplyThemeLook(scene, *look);

  if (theme < 0) {
    // The stunt arena is one place with ten start points; each "level" is one of them.
    const auto shared = SharedLevelOrPlain(LevelFilePath(theme, 0), 0);
    const Level& arena = *shared;
    SceneObject& arenaObject = scene.CreateObject("Arena", &levels);
    BuildLevel(scene, arenaObject, shared, look, false);
    const TrackGeometry track(arena);
    for (int i = 0; i < LevelCount(theme); ++i) {
      SceneObject& spot = scene.CreateObject("Stunt" + std::to_string(i), &levels);
      SceneObject& start = scene.CreateObject("StartPoint", &spot);
      const level::Placement& p = arena.starts[i % arena.starts.size()].place;
      start.transform().SetLocalPosition(track.Position(p, kStartLift));
      start.transform().SetLocalRotation(
          Quaternion::FromAxisAngle(track.Heading(p), Vector3::Up()));
      spot.SetActive(false);
      race.levelsArr.push_back(&spot);
      race.startPointArr.push_back(&start);
    }
    return;
  }

  for (int i = 0; i < LevelCount(theme); ++i) {
    auto data = SharedLevelOrPlain(LevelFilePath(theme, i), i);
    race.parTimes.push_back({data->par.gold, data->par.silver, data->par.bronze});
    SceneObject& object = scene.CreateObject("Level" + std::to_string(i), &levels);
    BuildLevel(scene, object, std::move(data), look, true);
    object.SetActive(false);  // the race shows the one it races
    race.levelsArr.push_back(&object);
    race.startPointArr.push_back(object.Find("StartPoint"));
  }
}

}  // namespace rr
