#include "platform/engine.h"

#include <exception>
#include <map>
#include <string>
#include <utility>

#include "platform/audio/audio_mixer.h"
#include "platform/internal/engine_only.h"
#include "platform/internal/facility_state.h"
#include "platform/physics/physics_world.h"
#include "platform/services/input.h"
#include "platform/services/log.h"
#include "platform/services/time.h"
#include "platform/services/work_beside.h"
#include "platform/ui/widgets.h"

namespace rr {
namespace {

struct SceneEntry {
  std::string name;
  SceneBuilder build;
  ScenePreparer prepare;
};
// The scenes in the build and the templates, by build index and by path.
struct TableState {
  std::map<int, SceneEntry> scenes;
  std::map<std::string, ObjectTemplate> templates;
};

std::map<int, SceneEntry>& SceneTable() {
  return internal::StateOf<TableState>().scenes;
}
std::map<std::string, ObjectTemplate>& TemplateTable() {
  return internal::StateOf<TableState>().templates;
}

Engine* current = nullptr;
constexpr double kStepTolerance = 1e-9;

}  // namespace

void Scenes::Register(int buildIndex, std::string name, SceneBuilder builder,
                      ScenePreparer prepare) {
  SceneTable()[buildIndex] = {std::move(name), std::move(builder), std::move(prepare)};
}
bool Scenes::IsRegistered(int buildIndex) {
  return SceneTable().count(buildIndex) > 0;
}
std::shared_ptr<SceneLoad> Scenes::Load(int buildIndex) {
  return Engine::Current().LoadScene(buildIndex);
}
Scene& Scenes::Running() {
  return Engine::Current().runningScene();
}
bool Scenes::Available() {
  return Engine::Exists();
}
Scene& Scenes::Persistent() {
  return Engine::Current().persistentScene();
}
std::array<Scene*, 2> Scenes::Searched() {
  return Engine::Current().scenes();
}
bool Scenes::Loading() {
  return Engine::Current().loading();
}
bool Scenes::InFrame() {
  return Engine::Current().inFrame();
}
void Scenes::SetSuspended(bool suspended) {
  Engine::Current().SetSuspended(suspended);
}
PhysicsWorld* PhysicsWorld::Current() {
  return Engine::Exists() ? &Engine::Current().physics() : nullptr;
}

void Templates::Register(const std::string& path, ObjectTemplate build) {
  TemplateTable()[path] = std::move(build);
}
const ObjectTemplate* Templates::Find(const std::string& path) {
  auto it = TemplateTable().find(path);
  return it == TemplateTable().end() ? nullptr : &it->second;
}

Engine::Engine() : states_(std::make_unique<internal::FacilityStates>()) {
  // Everything behind the static facades starts fresh with the engine.
  previous_ = current;
  internal::UseStates(states_.get());
  current = this;
  active_ = std::make_unique<Scene>(-1, "Empty");
  persistent_ = std::make_unique<Scene>(-1, "Persistent");
  active_->Activate();
  persistent_->Activate();
  physics_ = std::make_unique<PhysicsWorld>();
  AddPhysicsStepHook([this](float dt) { physics_->Step(dt); });
}

Engine::~Engine() {
  FinishWork(alongside_, active_->buildIndex());
  // The running scene ends first, while the persistent objects are still there to be found;
  // each scene ends while an empty one stands in for it, so hooks can still look objects up.
  EndScene(active_);
  EndScene(persistent_);
  physics_.reset();
  if (current == this) {  // an engine built inside another one hands the facades back
    current = previous_;
    internal::UseStates(previous_ ? previous_->states_.get() : nullptr);
  }
}

void Engine::EndScene(std::unique_ptr<Scene>& slot) {
  auto ending = std::exchange(slot, std::make_unique<Scene>(-1, "Empty"));
  slot->Activate();
  ending.reset();
}

Engine& Engine::Current() {
  return *current;
}
bool Engine::Exists() {
  return current != nullptr;
}

void Engine::StartScene(int index) {
  if (inFrame_) {  // the running scene is being walked: replace it at the frame's end
    pendingStart_ = index;
    return;
  }
  auto it = SceneTable().find(index);
  if (it == SceneTable().end()) {
    Log("Scene " + std::to_string(index) + " is not in the build");
    return;
  }
  // Started without a loading bar: what a load preloads is made beside the build instead;
  // the builder and the scene's first frame find it made, or wait for the part they need.
  // Without a thread there is no beside: it is made before the build.
  FinishWork(alongside_, index);
  if (it->second.prepare) {
    alongside_ = StartPreparing(it->second.prepare);
    if (alongside_.inSlices()) FinishWork(alongside_, index);
  }
  BuildScene(index);
}

WorkInSteps Engine::StartPreparing(const std::function<WorkSteps()>& prepare) const {
  WorkSteps steps = prepare();
  if (steps.empty()) return {};
  return WorkInSteps(std::move(steps), prepareWhere_);
}

void Engine::FinishWork(WorkInSteps& work, int index) {
  if (work.inSlices() && !work.done()) ++finishedByWaiting_;
  try {
    work.Finish();
  } catch (const std::exception& e) {
    Log("Scene " + std::to_string(index) + " was not made ahead: " + e.what());
  }
}

void Engine::BuildScene(int index) {
  auto it = SceneTable().find(index);
  if (it == SceneTable().end()) return;
  // The old scene ends completely before the new one is built.
  EndScene(active_);
  active_ = std::make_unique<Scene>(index, it->second.name);
  it->second.build(*active_);
  active_->Activate();
  for (auto& hook : sceneHooks_) hook(*active_);
}

std::shared_ptr<SceneLoad> Engine::LoadScene(int index) {
  auto op = std::shared_ptr<SceneLoad>(new SceneLoad(index));
  op->requestedFrame_ = Time::FrameNumber();
  auto it = SceneTable().find(index);
  if (it == SceneTable().end()) {
    Log("Scene " + std::to_string(index) + " is not in the build");
    return op;  // never progresses
  }
  // Preloaded while the bar runs. On a thread the progress the bar follows is unchanged by it;
  // in slices the progress follows the steps done.
  if (it->second.prepare) op->prepared_ = StartPreparing(it->second.prepare);
  loads_.push_back(op);
  return op;
}

template <class List, class Visit>
void Engine::ForEachLive(List list, Visit visit) {
  for (Scene* scene : scenes()) {
    // Entries are never removed during a walk (only marked), so indices stay valid; the size is
    // taken once: what becomes live during the walk waits for the next one.
    const std::vector<Component*>& live = list(*scene);
    const std::size_t count = live.size();
    for (std::size_t i = 0; i < count; ++i) {
      Component* c = live[i];
      if (scene->IsLiveHere(c)) visit(*c);
    }
  }
}

void Engine::Frame(double unscaledDelta) {
  inFrame_ = true;
  held_ = suspended_ && active_->holdsWhileSuspended && loads_.empty();
  internal::BeginTimeFrame(unscaledDelta, held_);
  internal::BeginInputFrame();
  for (auto& hook : frameStartHooks_) hook();
  internal::GiveBackKeyToPopups();
  internal::DispatchPointer();
  internal::DispatchKeyFocus();

  // The scene data is ready one frame after the request, or once its preparation in slices is
  // done; activation may still be held back.
  for (auto& op : loads_)
    if (op->requestedFrame_ < Time::FrameNumber())
      op->progress_ = op->prepared_.inSlices() ? 0.9f * op->prepared_.doneFraction() : 0.9f;

  // Components created during this frame (in a hook, a physics step or another OnFirstFrame) wait
  // for the next one. While suspended only the components that run while suspended get their hooks.
  auto runs = [this](const Component& c) { return !held_ || c.runsWhileSuspended; };
  auto startPending = [this, runs] {
    ForEachLive(
        [](Scene & s) -> auto& { return s.LiveNotStarted(); },
        [runs](Component& c) {
          if (!c.firstFrameRan_ && c.createdFrame_ != Time::FrameNumber() && c.enabled_ &&
              runs(c)) {
            c.firstFrameRan_ = true;
            c.OnFirstFrame();
          }
        });
  };

  startPending();
  fixedAccumulator_ += Time::FrameSeconds();
  int steps = 0;
  const double step = Time::StepSeconds();
  while (fixedAccumulator_ + kStepTolerance >= step) {
    // Frame time is capped at these steps, so only a rounding remainder is ever dropped here.
    if (steps == Time::kMaxStepsPerFrame) {
      fixedAccumulator_ = 0;
      break;
    }
    ForEachLive(
        [](Scene & s) -> auto& { return s.LiveWith(Component::kPhysicsStepHook); },
        [](Component& c) {
          if (c.firstFrameRan_ && c.enabled_) c.OnPhysicsStep();
        });
    for (auto& hook : physicsStepHooks_) hook(static_cast<float>(step));
    fixedAccumulator_ -= step;
    ++steps;
  }

  startPending();
  ForEachLive(
      [](Scene & s) -> auto& { return s.LiveWith(Component::kFrameHook); },
      [runs](Component& c) {
        if (c.firstFrameRan_ && c.enabled_ && runs(c)) c.OnFrame();
      });

  ForEachLive(
      [](Scene & s) -> auto& { return s.WithRoutines(); },
      [runs](Component& c) {
        if (runs(c)) c.routines_.Tick();
      });
  // Scheduled calls run on hidden objects too.
  for (Scene* scene : scenes())
    for (Component* c : scene->ScheduledComponents())
      if (!c->owner_->removed_ && runs(*c)) c->routines_.TickScheduled();

  ForEachLive(
      [](Scene & s) -> auto& { return s.LiveWith(Component::kAfterFrameHook); },
      [runs](Component& c) {
        if (c.firstFrameRan_ && c.enabled_ && runs(c)) c.OnAfterFrame();
      });

  for (auto& hook : frameEndHooks_) hook();

  ApplyRemovals();
  inFrame_ = false;
  active_->Sweep();
  persistent_->Sweep();
  if (auto index = std::exchange(pendingStart_, std::nullopt)) StartScene(*index);
  ApplySceneChange();
}

void Engine::SetSuspended(bool suspended) {
  suspended_ = suspended;
  AudioMixer::Instance().SetPaused(suspended);
}

void Engine::Remove(SceneObject& object, float delay) {
  removals_.push_back({Ref<SceneObject>(&object), Time::GameSeconds() + delay});
}

void Engine::ApplyRemovals() {
  std::vector<PendingRemoval> due;
  std::erase_if(removals_, [&](PendingRemoval& d) {
    if (!d.object) return true;
    if (Time::GameSeconds() + 1e-7 < d.at) return false;
    due.push_back(d);
    return true;
  });
  for (auto& d : due)
    if (SceneObject* o = d.object.get()) o->scene().RemoveNow(*o);
}

void Engine::ApplySceneChange() {
  // A held-back load that only the engine still holds (its routine stopped, its caller gone)
  // can never be let in: it goes, so it cannot hold up the loads behind it.
  std::erase_if(loads_, [](const std::shared_ptr<SceneLoad>& op) {
    return op.use_count() == 1 && !op->activateWhenReady;
  });
  if (loads_.empty()) return;
  auto op = loads_.front();
  if (op->progress_ < 0.9f || !op->activateWhenReady) return;
  loads_.pop_front();
  FinishWork(op->prepared_, op->index_);  // done by now, unless the bar was skipped
  BuildScene(op->index_);
  op->progress_ = 1.0f;
  op->done_ = true;
}

void Engine::KeepAcrossScenes(SceneObject& object) {
  SceneObject* root = &object;
  while (root->parent()) root = root->parent();
  persistent_->Adopt(*root);
}

SceneObject& Engine::Spawn(const ObjectTemplate& build, const std::string& name,
                           const Vector3& position, const Quaternion& rotation) {
  SceneObject& root = active_->CreateObject(name);
  root.active_ = false;  // hold the lifecycle back until the whole template is built
  root.transform().SetPosition(position);  // the builder sees the pose too
  root.transform().SetRotation(rotation);
  build(root);
  root.transform().SetPosition(position);
  root.transform().SetRotation(rotation);
  root.SetActive(true);
  return root;
}

SceneObject* FindTagged(const std::string& tag) {
  for (Scene* scene : Engine::Current().scenes())
    if (SceneObject* o =
            scene->FindFirst([&](const SceneObject& o) { return o.HasTag(tag) && o.IsActive(); }))
      return o;
  return nullptr;
}

SceneObject* FindObject(const std::string& path) {
  // Scene::Find gives the first object at the path, shown or not; a hidden one must not hide a
  // shown one of the same path.
  for (Scene* scene : Engine::Current().scenes())
    for (SceneObject* o : scene->Objects())
      if (o->IsActive() && o->Path() == path) return o;
  return nullptr;
}

SceneObject* Spawn(const std::string& templatePath, const Vector3& position,
                   const Quaternion& rotation) {
  const ObjectTemplate* build = Templates::Find(templatePath);
  if (!build) {
    Log("No template at " + templatePath);
    return nullptr;
  }
  std::string name = templatePath.substr(templatePath.rfind('/') + 1);
  return &Engine::Current().Spawn(*build, name, position, rotation);
}

void Remove(SceneObject& object, float delay) {
  Engine::Current().Remove(object, delay);
}
void KeepAcrossScenes(SceneObject& object) {
  Engine::Current().KeepAcrossScenes(object);
}

}  // namespace rr
