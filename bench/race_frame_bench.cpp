// Cost of one race frame against the bare physics underneath it.
//
// BM_RaceFrame: the real race scene (race controller, clock, nitro gauge, UI, music and the
// mixer, every update and routine, no drawing) on the level with the biggest pack, five
// opponents, the player's
// truck driven by the built-in driver through the player's keys. Frames of 1/50 s, so every
// frame holds exactly one physics step. A level still on the straight placeholder road gets the
// bench track of bench_track.h and five opponents instead.
//
// BM_BareBulletStep: a plain Bullet world with the same level's collision meshes and boxes and
// the same six truck builds, each steered along its own driving line by a few lines of pursuit
// here, stepped once per iteration: the floor the frame stands on.
//
// Instruction counts of the measured loops alone, where timings are noisy:
//   valgrind --tool=callgrind --collect-atstart=no rigrally_bench --benchmark_filter=^BM_RaceFrame
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include "app/autoplay_driver.h"
#include "bench_track.h"
#include "content/game_clips.h"
#include "core/prefs_keys.h"
#include "platform/audio/audio_mixer.h"
#include "platform/engine.h"
#include "platform/objects/scenes.h"
#include "platform/physics/colliders.h"
#include "platform/prefs/prefs.h"
#include "platform/services/input.h"
#include "platform/services/time.h"
#include "platform/vehicle/driving_line.h"
#include "platform/vehicle/line_follower.h"
#include "platform/vehicle/vehicle_controller.h"
#include "scenes/game_content.h"
#include "scenes/scene_builders.h"
#include "scenes/truck_assembly.h"

namespace {

using namespace rr;

// Under callgrind with --collect-atstart=no, only the measured loops are counted: instruction
// counts per frame and per step without the set-up and warm-up around them.
struct MeasuredLoop {
  MeasuredLoop() { CALLGRIND_TOGGLE_COLLECT; }
  ~MeasuredLoop() { CALLGRIND_TOGGLE_COLLECT; }
};

constexpr int kBenchScene = 40;
// The stadium's fourth level: a pack of five opponents, the most a level has.
constexpr int kBenchTheme = 2;
constexpr int kBenchLevel = 3;
constexpr std::size_t kBenchTrucks = 6;
constexpr double kFrame = 1.0 / 50;
constexpr int kPlayerTruck = 2;
constexpr int kOpponentKinds[5] = {1, 3, 4, 2, 3};

// The race scene of the bench theme; a placeholder level gets the bench track and five
// opponents.
void BuildBenchRace(Scene& scene) {
  BuildRaceScene(scene, kBenchTheme);
  SceneObject* level = scene.Find("Levels/Level" + std::to_string(kBenchLevel));
  // The placeholder level: a straight road, one opponent and the lines beside it.
  SceneObject* road = level ? level->Find("Road") : nullptr;
  SceneObject* opponent = level ? level->Find("Opponent") : nullptr;
  SceneObject* playerLine = level ? level->Find("PlayerLine") : nullptr;
  if (!road || !opponent || !playerLine || !level->Find("StartPoint")) return;  // a real track
  road->SetActive(false);
  opponent->SetActive(false);
  const bench::TrackMesh mesh = bench::MakeTrackMesh();
  SceneObject& track = scene.CreateObject("BenchTrack", level);
  track.Add<MeshShape>().SetMesh(mesh.vertices, mesh.indices);
  SceneObject* start = level->Find("StartPoint");
  start->transform().SetLocalPosition({bench::CircleRadius(0), 0.5f, 0});
  start->transform().SetLocalRotation(Quaternion::FromAxisAngle(180, Vector3::Up()));
  playerLine->Get<DrivingLine>()->SetPoints(bench::CirclePoints(bench::CircleRadius(0)));
  for (int i = 1; i < static_cast<int>(kBenchTrucks); ++i) {
    const float r = bench::CircleRadius(i);
    auto& line = scene.CreateObject("BenchLine" + std::to_string(i), level).Add<DrivingLine>();
    line.SetPoints(bench::CirclePoints(r));
    AddOpponentTruck(scene, level, "BenchOpponent" + std::to_string(i), kOpponentKinds[i - 1],
                     {r, 0.5f, 0}, 180, &line, FollowerTuning{}, (i - 1) % kOpponentPaintCount);
  }
}

// After the engine is built: its fresh state is what this fills.
void PrepareRun() {
  Prefs::UseInMemory();
  Prefs::WriteInt(prefs::kCurrentTheme, kBenchTheme);
  Prefs::WriteInt(prefs::kCurrentLevel, kBenchLevel);
  Prefs::WriteInt(prefs::kSelectedTruck, kPlayerTruck);
  LoadGameClips();
  RegisterGameContent();
  Scenes::Register(kBenchScene, "BenchRace", BuildBenchRace);
}

// What the bare world is made of, read from the bench scene once it has started.
struct TrackCopy {
  std::vector<Vector3> vertices;  // world space
  std::vector<int> indices;
  struct Box {
    Vector3 size, position;
    Quaternion rotation;
  };
  std::vector<Box> boxes;
  struct Truck {
    TruckBuild build;
    Vector3 position;
    Quaternion rotation;
    std::vector<Vector3> line;  // world space, every 2 m
  };
  std::vector<Truck> trucks;
};

std::vector<Vector3> Sampled(const DrivingLine& line) {
  std::vector<Vector3> points;
  for (float d = 0; d <= line.length(); d += 2) points.push_back(line.PointAt(d));
  return points;
}

TrackCopy CopyBenchTrack() {
  TrackCopy copy;
  {
    Engine engine;
    PrepareRun();
    engine.StartScene(kBenchScene);
    engine.Frame(kFrame);  // the level is shown, the trucks placed
    SceneObject* level = engine.runningScene().Find("Levels/Level" + std::to_string(kBenchLevel));
    std::vector<SceneObject*> walk{level};
    while (!walk.empty()) {
      SceneObject* o = walk.back();
      walk.pop_back();
      if (!o || !o->IsActive()) continue;
      for (SceneObject* child : o->children()) walk.push_back(child);
      const Transform& t = o->transform();
      if (auto* mesh = o->Get<MeshShape>(); mesh && !mesh->trigger()) {
        const int base = static_cast<int>(copy.vertices.size());
        for (const Vector3& v : mesh->vertices())
          copy.vertices.push_back(t.position() + t.rotation() * v);
        for (int i : mesh->indices()) copy.indices.push_back(base + i);
      }
      if (auto* box = o->Get<BoxShape>();  // not a truck's own chassis box
          box && !box->trigger() && !o->parent()->Get<VehicleController>())
        copy.boxes.push_back(
            {box->size(), t.position() + t.rotation() * box->center(), t.rotation()});
    }
    for (VehicleController* truck : FindAll<VehicleController>()) {
      TrackCopy::Truck t{
          truck->build, truck->transform().position(), truck->transform().rotation(), {}};
      if (auto* driver = truck->sceneObject().Get<OpponentDriver>()) {
        if (DrivingLine* line = driver->line.get()) t.line = Sampled(*line);
      } else {
        for (DrivingLine* line : FindAll<DrivingLine>())
          if (line->forPlayer) t.line = Sampled(*line);
      }
      copy.trucks.push_back(std::move(t));
    }
  }
  return copy;
}

// The race of the bench scene, up to speed: Frame() runs one frame of it.
class BenchRace {
 public:
  BenchRace() {
    PrepareRun();
    engine_.AddFrameEndHook(
        [] { AudioMixer::Instance().AdvanceHeadless(Time::UnscaledFrameSeconds()); });
    // The player's truck is looked up again only when the one found before is gone, hidden or
    // no longer the player's.
    engine_.AddFrameStartHook([this] {
      VehicleController* vehicle = player_.get();
      if (!vehicle || !vehicle->IsLive() || !vehicle->sceneObject().HasTag("Player")) {
        SceneObject* truck = FindTagged("Player");
        vehicle = truck ? truck->Get<VehicleController>() : nullptr;
        player_ = vehicle;
      }
      if (vehicle && vehicle->canControl) driver_.Steer(*vehicle);
    });
    CreatePersistentServices();
    engine_.StartScene(kBenchScene);
    while (Time::GameSeconds() < 10) Frame();  // past the countdown, up to speed
  }
  ~BenchRace() { AutoplayDriver::Release(); }
  BenchRace(const BenchRace&) = delete;

  void Frame() { engine_.Frame(kFrame); }
  // The player and the five opponents all on the move.
  bool AllDriving() const {
    int moving = 0;
    const auto trucks = FindAll<VehicleController>();
    for (VehicleController* t : trucks) moving += t->canControl && t->speed() > 5 ? 1 : 0;
    return trucks.size() == kBenchTrucks && moving == static_cast<int>(kBenchTrucks);
  }

 private:
  Engine engine_;
  AutoplayDriver driver_;
  Ref<VehicleController> player_;
};

void BM_RaceFrame(benchmark::State& state) {
  {
    BenchRace race;
    if (!race.AllDriving())
      state.SkipWithError("the player and five opponents are not all driving");
    MeasuredLoop on;
    for (auto _ : state) race.Frame();
    state.counters["voices"] = AudioMixer::Instance().VoiceCount();
  }
}
// The same with the wheels' rays walking the static batch as a general ray walk does (the bare
// step's way): what of the difference to the bare step is our own code's.
void BM_RaceFrameWithGeneralWheelRays(benchmark::State& state) {
  PhysicsWorld::SetWheelRayWalk(PhysicsWorld::WheelRayWalk::kGeneral);
  BM_RaceFrame(state);
  PhysicsWorld::SetWheelRayWalk(PhysicsWorld::WheelRayWalk::kBounds);
}

// 2000 frames (40 s of racing after the start) per repetition: the trucks are still on their
// lines at the end, on the real levels and on the bench track.
// Repetitions come from the command line, so that the two benchmarks' repetitions can be
// interleaved and both meet the same spells of a shared machine:
//   build/rigrally_bench --benchmark_filter='^BM_RaceFrame|^BM_Bare' --benchmark_repetitions=15
//       --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
BENCHMARK(BM_RaceFrame)->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(BM_RaceFrameWithGeneralWheelRays)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// The same kind of world with nothing of ours in it.
struct BareWorld {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  TrackCopy track;
  std::unique_ptr<btTriangleIndexVertexArray> meshData;
  std::unique_ptr<btBvhTriangleMeshShape> meshShape;
  btTriangleInfoMap edges;
  // Bullet's own wheel rays only see rigid bodies: the scenery is made of static ones.
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btRigidBody>> scenery;
  struct Truck {
    TruckBuild build;
    btBoxShape box{btVector3(1, 1, 1)};
    btCompoundShape compound;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btDefaultVehicleRaycaster> raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle;
    std::vector<Vector3> line;
    std::size_t next = 0;  // the line point it heads for
  };
  std::vector<std::unique_ptr<Truck>> trucks;

  explicit BareWorld(TrackCopy copy) : track(std::move(copy)) {
    world.setGravity({0, -9.81f, 0});
    if (!track.indices.empty()) {
      meshData = std::make_unique<btTriangleIndexVertexArray>(
          static_cast<int>(track.indices.size() / 3), track.indices.data(), 3 * sizeof(int),
          static_cast<int>(track.vertices.size()), &track.vertices[0].x, sizeof(Vector3));
      meshShape = std::make_unique<btBvhTriangleMeshShape>(meshData.get(), true);
      btGenerateInternalEdgeInfo(meshShape.get(), &edges);
      AddScenery(meshShape.get(), btTransform::getIdentity());
    }
    for (const TrackCopy::Box& b : track.boxes) {
      shapes.push_back(std::make_unique<btBoxShape>(btVector3(b.size.x, b.size.y, b.size.z) / 2));
      AddScenery(shapes.back().get(),
                 btTransform(btQuaternion(b.rotation.x, b.rotation.y, b.rotation.z, b.rotation.w),
                             {b.position.x, b.position.y, b.position.z}));
    }
    for (const TrackCopy::Truck& t : track.trucks) AddTruck(t);
  }
  ~BareWorld() {
    for (auto& t : trucks) {
      world.removeAction(t->vehicle.get());
      world.removeRigidBody(t->body.get());
    }
    for (auto& s : scenery) world.removeRigidBody(s.get());
  }

  void AddScenery(btCollisionShape* shape, const btTransform& pose) {
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, shape);
    info.m_startWorldTransform = pose;
    scenery.push_back(std::make_unique<btRigidBody>(info));
    world.addRigidBody(scenery.back().get());
  }

  void AddTruck(const TrackCopy::Truck& from) {
    auto t = std::make_unique<Truck>();
    const TruckBuild& build = t->build = from.build;
    t->line = from.line;
    const Vector3 h = build.chassisSize * 0.5f;
    t->box = btBoxShape(btVector3(h.x, h.y, h.z));
    t->compound.addChildShape(btTransform(btQuaternion::getIdentity(), {0, build.chassisLift, 0}),
                              &t->box);
    btVector3 inertia;
    t->compound.calculateLocalInertia(build.mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(build.mass, nullptr, &t->compound, inertia);
    const Quaternion& r = from.rotation;
    info.m_startWorldTransform = btTransform(btQuaternion(r.x, r.y, r.z, r.w),
                                             {from.position.x, from.position.y, from.position.z});
    t->body = std::make_unique<btRigidBody>(info);
    t->body->setActivationState(DISABLE_DEACTIVATION);
    world.addRigidBody(t->body.get());
    btRaycastVehicle::btVehicleTuning tuning;
    tuning.m_suspensionStiffness = build.suspensionStiffness;
    tuning.m_suspensionDamping = build.dampingRelaxation;
    tuning.m_suspensionCompression = build.dampingCompression;
    tuning.m_frictionSlip = build.grip;
    tuning.m_maxSuspensionTravelCm = build.suspensionTravel * 100;
    tuning.m_maxSuspensionForce = 60 * build.mass;
    t->raycaster = std::make_unique<btDefaultVehicleRaycaster>(&world);
    t->vehicle = std::make_unique<btRaycastVehicle>(tuning, t->body.get(), t->raycaster.get());
    t->vehicle->setCoordinateSystem(0, 1, 2);
    for (float z : {build.frontAxle, build.rearAxle})
      for (float x : {-build.halfTrack, build.halfTrack})
        t->vehicle->addWheel({x, build.mountHeight, z}, {0, -1, 0}, {-1, 0, 0},
                             build.suspensionRestLength, build.wheelRadius, tuning,
                             z == build.frontAxle);
    world.addAction(t->vehicle.get());
    trucks.push_back(std::move(t));
  }

  // Each truck heads for a point 12 m on along its line at 15 m/s.
  void Step() {
    for (auto& t : trucks) {
      const btTransform& pose = t->body->getWorldTransform();
      const btVector3 at = pose.getOrigin();
      float steer = 0;
      if (!t->line.empty()) {
        while (
            t->next + 1 < t->line.size() &&
            (btVector3(t->line[t->next].x, t->line[t->next].y, t->line[t->next].z) - at).length() <
                12)
          ++t->next;
        const Vector3& p = t->line[t->next];
        const btVector3 local = pose.getBasis().transpose() * (btVector3(p.x, p.y, p.z) - at);
        steer = std::clamp(std::atan2(local.x(), local.z()), -0.5f, 0.5f);
      }
      const float speed = t->vehicle->getCurrentSpeedKmHour() / 3.6f;
      const float force =
          std::clamp((15 - speed) * t->build.mass, -t->build.engineForce, t->build.engineForce) / 4;
      for (int w = 0; w < 4; ++w) {
        t->vehicle->applyEngineForce(force, w);
        t->vehicle->setSteeringValue(w < 2 ? steer : 0, w);
      }
    }
    world.stepSimulation(static_cast<btScalar>(kFrame), 0);
  }
};

void BM_BareBulletStep(benchmark::State& state) {
  BareWorld w(CopyBenchTrack());
  if (w.trucks.size() != kBenchTrucks) state.SkipWithError("not six trucks on the track");
  for (int i = 0; i < 250; ++i) w.Step();  // settled and up to speed
  float slowest = 1e9f;
  for (auto& t : w.trucks) slowest = std::min(slowest, t->vehicle->getCurrentSpeedKmHour() / 3.6f);
  state.counters["slowest_mps"] = slowest;
  if (slowest < 5) state.SkipWithError("the bare trucks are not all driving");
  MeasuredLoop on;
  for (auto _ : state) w.Step();
}
BENCHMARK(BM_BareBulletStep)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// The race frame and the bare step side by side in one process, in turns of 100 frames each,
// so that both meet the same spells of a shared machine: "ratio" is the median of the turns'
// ratios, "race_us" and "bare_us" the medians of their times per frame. Each repetition runs
// 2000 of each (the trucks are still on their lines at the end of both).
void BM_RaceFrameOverBareStep(benchmark::State& state) {
  constexpr int kTurn = 100, kTurns = 20;
  BareWorld bare(CopyBenchTrack());
  for (int i = 0; i < 250; ++i) bare.Step();
  BenchRace race;
  if (bare.trucks.size() != kBenchTrucks || !race.AllDriving())
    state.SkipWithError("not all four trucks driving in both worlds");
  std::vector<double> ratios, raceTimes, bareTimes;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    for (int turn = 0; turn < kTurns; ++turn) {
      const auto t0 = Clock::now();
      for (int i = 0; i < kTurn; ++i) race.Frame();
      const auto t1 = Clock::now();
      for (int i = 0; i < kTurn; ++i) bare.Step();
      const auto t2 = Clock::now();
      const double r = std::chrono::duration<double, std::micro>(t1 - t0).count() / kTurn;
      const double b = std::chrono::duration<double, std::micro>(t2 - t1).count() / kTurn;
      raceTimes.push_back(r);
      bareTimes.push_back(b);
      ratios.push_back(r / b);
    }
  }
  auto median = [](std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
  };
  state.counters["ratio"] = median(ratios);
  state.counters["race_us"] = median(raceTimes);
  state.counters["bare_us"] = median(bareTimes);
}
BENCHMARK(BM_RaceFrameOverBareStep)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
