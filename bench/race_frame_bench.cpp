// Cost of one race frame against the bare physics underneath it.
//
// BM_RaceFrame: the real race scene (race controller, clock, nitro gauge, UI, music and the
// mixer, every update and routine, no drawing) with the player's truck, driven by the built-in
// driver through the player's keys, and three opponents following their lines on the bench
// track. Frames of 1/50 s, so every frame holds exactly one physics step.
//
// BM_BareBulletStep: a plain Bullet world with the same track mesh and four raycast vehicles of
// the same builds driving circles, stepped once per iteration: the floor the frame stands on.
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <memory>

#include "app/autoplay_driver.h"
#include "bench_track.h"
#include "core/prefs_keys.h"
#include "platform/audio/audio_mixer.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/physics/colliders.h"
#include "platform/prefs/player_prefs.h"
#include "platform/scene_manager.h"
#include "platform/time.h"
#include "platform/vehicle/driving_line.h"
#include "platform/vehicle/line_follower.h"
#include "platform/vehicle/vehicle_controller.h"
#include "scenes/game_clips.h"
#include "scenes/game_content.h"
#include "scenes/scene_builders.h"
#include "scenes/truck_model.h"

namespace {

using namespace rr;

constexpr int kBenchScene = 40;
constexpr double kFrame = 1.0 / 50;
constexpr int kPlayerTruck = 2;
constexpr int kOpponentKinds[3] = {1, 3, 4};

// Level 0 of the first theme, its road swapped for the bench track.
void BuildBenchRace(Scene& scene) {
  BuildRaceScene(scene, 0);
  GameObject* level = scene.Find("Levels/Level0");
  for (const char* old : {"Road", "Opponent"}) level->Find(old)->SetActive(false);
  const bench::TrackMesh mesh = bench::MakeTrackMesh();
  GameObject& track = scene.CreateObject("BenchTrack", level);
  track.AddComponent<MeshCollider>().SetMesh(mesh.vertices, mesh.indices);
  GameObject* start = level->Find("StartPoint");
  start->transform().localPosition = {bench::CircleRadius(0), 0.5f, 0};
  start->transform().localRotation = Quaternion::AngleAxis(180, Vector3::Up());
  level->Find("PlayerLine")->GetComponent<DrivingLine>()->points =
      bench::CirclePoints(bench::CircleRadius(0));
  for (int i = 1; i < bench::kTrucks; ++i) {
    const float r = bench::CircleRadius(i);
    auto& line =
        scene.CreateObject("BenchLine" + std::to_string(i), level).AddComponent<DrivingLine>();
    line.points = bench::CirclePoints(r);
    AddOpponentTruck(scene, level, "BenchOpponent" + std::to_string(i), kOpponentKinds[i - 1],
                     {r, 0.5f, 0}, 180, &line, FollowerTuning{});
  }
}

void BM_RaceFrame(benchmark::State& state) {
  Time::Reset();
  Input::Reset();
  PlayerPrefs::UseInMemory();
  PlayerPrefs::SetInt(prefs::kSelectedTruck, kPlayerTruck);
  LoadGameClips();
  RegisterGameContent();
  SceneManager::Register(kBenchScene, "BenchRace", BuildBenchRace);
  {
    Engine engine;
    engine.AddFrameEndHook(
        [] { AudioMixer::Instance().AdvanceHeadless(Time::unscaledDeltaTime()); });
    AutoplayDriver driver;
    engine.AddFrameStartHook([&] {
      GameObject* truck = FindWithTag("Player");
      auto* vehicle = truck ? truck->GetComponent<VehicleController>() : nullptr;
      if (vehicle && vehicle->canControl) driver.Steer(*vehicle);
    });
    CreatePersistentServices();
    engine.StartScene(kBenchScene);
    while (Time::time() < 10) engine.Frame(kFrame);  // past the countdown, up to speed
    int moving = 0;
    for (VehicleController* t : FindObjectsOfType<VehicleController>())
      moving += t->canControl && t->speed() > 5 ? 1 : 0;
    if (moving != bench::kTrucks) state.SkipWithError("the four trucks are not all driving");
    for (auto _ : state) engine.Frame(kFrame);
    state.counters["voices"] = AudioMixer::Instance().VoiceCount();
  }
  AutoplayDriver::Release();
  AudioMixer::Instance().Reset();
  Time::Reset();
}
BENCHMARK(BM_RaceFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same kind of world with nothing of ours in it.
struct BareWorld {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  bench::TrackMesh mesh = bench::MakeTrackMesh();
  std::unique_ptr<btTriangleIndexVertexArray> meshData;
  std::unique_ptr<btBvhTriangleMeshShape> meshShape;
  btTriangleInfoMap edges;
  std::unique_ptr<btRigidBody> ground;  // Bullet's own wheel rays only see rigid bodies
  struct Truck {
    TruckSpec spec;
    btBoxShape box{btVector3(1, 1, 1)};
    btCompoundShape compound;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btDefaultVehicleRaycaster> raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle;
    float radius = 0;
  };
  std::vector<std::unique_ptr<Truck>> trucks;

  BareWorld() {
    world.setGravity({0, -9.81f, 0});
    meshData = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(mesh.indices.size() / 3), mesh.indices.data(), 3 * sizeof(int),
        static_cast<int>(mesh.vertices.size()), &mesh.vertices[0].x, sizeof(Vector3));
    meshShape = std::make_unique<btBvhTriangleMeshShape>(meshData.get(), true);
    btGenerateInternalEdgeInfo(meshShape.get(), &edges);
    ground = std::make_unique<btRigidBody>(
        btRigidBody::btRigidBodyConstructionInfo(0, nullptr, meshShape.get()));
    world.addRigidBody(ground.get());
    const int kinds[bench::kTrucks] = {kPlayerTruck, kOpponentKinds[0], kOpponentKinds[1],
                                       kOpponentKinds[2]};
    for (int i = 0; i < bench::kTrucks; ++i)
      AddTruck(TruckSpecOf(kinds[i]), bench::CircleRadius(i));
  }
  ~BareWorld() {
    for (auto& t : trucks) {
      world.removeAction(t->vehicle.get());
      world.removeRigidBody(t->body.get());
    }
    world.removeRigidBody(ground.get());
  }

  void AddTruck(const TruckSpec& spec, float radius) {
    auto t = std::make_unique<Truck>();
    t->spec = spec;
    t->radius = radius;
    const Vector3 h = spec.chassisSize * 0.5f;
    t->box = btBoxShape(btVector3(h.x, h.y, h.z));
    t->compound.addChildShape(btTransform(btQuaternion::getIdentity(), {0, spec.chassisLift, 0}),
                              &t->box);
    btVector3 inertia;
    t->compound.calculateLocalInertia(spec.mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(spec.mass, nullptr, &t->compound, inertia);
    info.m_startWorldTransform =
        btTransform(btQuaternion(btVector3(0, 1, 0), 3.14159265f), {radius, 0.5f, 0});
    t->body = std::make_unique<btRigidBody>(info);
    t->body->setActivationState(DISABLE_DEACTIVATION);
    world.addRigidBody(t->body.get());
    btRaycastVehicle::btVehicleTuning tuning;
    tuning.m_suspensionStiffness = spec.suspensionStiffness;
    tuning.m_suspensionDamping = spec.dampingRelaxation;
    tuning.m_suspensionCompression = spec.dampingCompression;
    tuning.m_frictionSlip = spec.grip;
    tuning.m_maxSuspensionTravelCm = spec.suspensionTravel * 100;
    tuning.m_maxSuspensionForce = 60 * spec.mass;
    t->raycaster = std::make_unique<btDefaultVehicleRaycaster>(&world);
    t->vehicle = std::make_unique<btRaycastVehicle>(tuning, t->body.get(), t->raycaster.get());
    t->vehicle->setCoordinateSystem(0, 1, 2);
    for (float z : {spec.frontAxle, spec.rearAxle})
      for (float x : {-spec.halfTrack, spec.halfTrack})
        t->vehicle->addWheel({x, spec.mountHeight, z}, {0, -1, 0}, {-1, 0, 0},
                             spec.suspensionRestLength, spec.wheelRadius, tuning,
                             z == spec.frontAxle);
    world.addAction(t->vehicle.get());
    trucks.push_back(std::move(t));
  }

  // Round its circle at 15 m/s: a fixed steering angle, and throttle to hold the speed.
  void Step() {
    for (auto& t : trucks) {
      const float steer = std::atan(t->spec.wheelBase() / t->radius);
      const float speed = t->vehicle->getCurrentSpeedKmHour() / 3.6f;
      const float force =
          std::clamp((15 - speed) * t->spec.mass, -t->spec.engineForce, t->spec.engineForce) / 4;
      for (int w = 0; w < 4; ++w) {
        t->vehicle->applyEngineForce(force, w);
        t->vehicle->setSteeringValue(w < 2 ? steer : 0, w);
      }
    }
    world.stepSimulation(static_cast<btScalar>(kFrame), 0);
  }
};

void BM_BareBulletStep(benchmark::State& state) {
  BareWorld w;
  for (int i = 0; i < 500; ++i) w.Step();  // 10 s: settled and up to speed
  for (auto _ : state) w.Step();
  float slowest = 1e9f;
  for (auto& t : w.trucks) slowest = std::min(slowest, t->vehicle->getCurrentSpeedKmHour() / 3.6f);
  state.counters["slowest_mps"] = slowest;
  if (slowest < 5) state.SkipWithError("the bare trucks are not all driving");
}
BENCHMARK(BM_BareBulletStep)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
