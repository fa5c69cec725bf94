#include "platform/engine.h"

#include <map>
#include <utility>

#include "platform/input.h"
#include "platform/log.h"
#include "platform/physics/physics_world.h"
#include "platform/time.h"
#include "platform/ui/widgets.h"

namespace rr {
namespace {

struct SceneEntry {
  std::string name;
  SceneBuilder build;
};
std::map<int, SceneEntry>& SceneTable() {
  static std::map<int, SceneEntry> table;
  return table;
}
std::map<std::string, ObjectTemplate>& Templates() {
  static std::map<std::string, ObjectTemplate> templates;
  return templates;
}

Engine* current = nullptr;
constexpr int kMaxFixedStepsPerFrame = 8;
constexpr double kStepTolerance = 1e-9;

}  // namespace

void SceneManager::Register(int buildIndex, std::string name, SceneBuilder builder) {
  SceneTable()[buildIndex] = {std::move(name), std::move(builder)};
}
bool SceneManager::IsRegistered(int buildIndex) {
  return SceneTable().count(buildIndex) > 0;
}
std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex) {
  return Engine::Current().LoadSceneAsync(buildIndex);
}
Scene& SceneManager::GetActiveScene() {
  return Engine::Current().activeScene();
}

void Resources::Register(const std::string& path, ObjectTemplate build) {
  Templates()[path] = std::move(build);
}
const ObjectTemplate* Resources::Load(const std::string& path) {
  auto it = Templates().find(path);
  return it == Templates().end() ? nullptr : &it->second;
}

Engine::Engine()
    : active_(std::make_unique<Scene>(-1, "Empty")),
      persistent_(std::make_unique<Scene>(-1, "DontDestroyOnLoad")) {
  current = this;
  active_->Activate();
  persistent_->Activate();
  physics_ = std::make_unique<PhysicsWorld>();
  AddFixedStepHook([this](float dt) { physics_->Step(dt); });
}

Engine::~Engine() {
  // The running scene ends first, while the persistent objects are still there to be found;
  // each scene ends while an empty one stands in for it, so hooks can still look objects up.
  EndScene(active_);
  EndScene(persistent_);
  physics_.reset();
  if (current == this) current = nullptr;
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
  auto it = SceneTable().find(index);
  if (it == SceneTable().end()) {
    Log("Scene " + std::to_string(index) + " is not in the build");
    return;
  }
  // The old scene ends completely before the new one is built.
  EndScene(active_);
  active_ = std::make_unique<Scene>(index, it->second.name);
  it->second.build(*active_);
  active_->Activate();
  for (auto& hook : sceneHooks_) hook(*active_);
}

std::shared_ptr<AsyncOperation> Engine::LoadSceneAsync(int index) {
  auto op = std::shared_ptr<AsyncOperation>(new AsyncOperation(index));
  op->requestedFrame_ = Time::frameCount();
  if (!SceneTable().count(index)) {
    Log("Scene " + std::to_string(index) + " is not in the build");
    return op;  // never progresses
  }
  loads_.push_back(op);
  return op;
}

std::vector<Component*> Engine::LiveComponents() {
  std::vector<Component*> out;
  for (Scene* scene : scenes())
    for (GameObject* o : scene->Objects())
      if (o->activeInHierarchy())
        for (auto& c : o->components()) out.push_back(c.get());
  return out;
}

void Engine::Frame(double unscaledDelta) {
  Time::BeginFrame(unscaledDelta);
  Input::BeginFrame();
  for (auto& hook : frameStartHooks_) hook();
  DispatchPointer();

  // The scene data is ready one frame after the request; activation may still be held back.
  for (auto& op : loads_)
    if (op->requestedFrame_ < Time::frameCount()) op->progress_ = 0.9f;

  // Components created during this frame (in a hook, a fixed step or another Start) wait for
  // the next one.
  auto startPending = [this] {
    for (Component* c : LiveComponents())
      if (!c->started_ && c->createdFrame_ != Time::frameCount() && c->isActiveAndEnabled()) {
        c->started_ = true;
        c->Start();
      }
  };

  startPending();
  fixedAccumulator_ += Time::deltaTime();
  int steps = 0;
  const double step = Time::fixedDeltaTime();
  while (fixedAccumulator_ + kStepTolerance >= step) {
    if (steps == kMaxFixedStepsPerFrame) {  // a long stall: drop the backlog, don't spiral
      fixedAccumulator_ = 0;
      break;
    }
    for (Component* c : LiveComponents())
      if (c->started_ && c->isActiveAndEnabled()) c->FixedUpdate();
    for (auto& hook : fixedHooks_) hook(static_cast<float>(step));
    fixedAccumulator_ -= step;
    ++steps;
  }

  startPending();
  for (Component* c : LiveComponents())
    if (c->started_ && c->isActiveAndEnabled()) c->Update();

  for (Component* c : LiveComponents())
    if (c->owner_->activeInHierarchy() && !c->owner_->destroyed()) c->routines_.Tick();
  // Scheduled calls run on hidden objects too. A call may add components: visit a snapshot.
  std::vector<Component*> scheduled;
  for (Scene* scene : scenes())
    for (GameObject* o : scene->Objects())
      for (auto& c : o->components())
        if (c->routines_.HasScheduled()) scheduled.push_back(c.get());
  for (Component* c : scheduled) c->routines_.TickScheduled();

  for (Component* c : LiveComponents())
    if (c->started_ && c->isActiveAndEnabled()) c->LateUpdate();

  for (auto& hook : frameEndHooks_) hook();

  ApplyDestroys();
  ApplySceneChange();
}

void Engine::Destroy(GameObject& object, float delay) {
  destroys_.push_back({Ref<GameObject>(&object), Time::time() + delay});
}

void Engine::ApplyDestroys() {
  std::vector<PendingDestroy> due;
  std::erase_if(destroys_, [&](PendingDestroy& d) {
    if (!d.object) return true;
    if (Time::time() + 1e-7 < d.at) return false;
    due.push_back(d);
    return true;
  });
  for (auto& d : due)
    if (GameObject* o = d.object.get()) o->scene().DestroyNow(*o);
}

void Engine::ApplySceneChange() {
  if (loads_.empty()) return;
  auto op = loads_.front();
  if (op->progress_ < 0.9f || !op->allowSceneActivation) return;
  loads_.pop_front();
  StartScene(op->index_);
  op->progress_ = 1.0f;
  op->done_ = true;
}

void Engine::DontDestroyOnLoad(GameObject& object) {
  GameObject* root = &object;
  while (root->parent()) root = root->parent();
  persistent_->Adopt(*root);
}

GameObject& Engine::Instantiate(const ObjectTemplate& build, const std::string& name,
                                const Vector3& position, const Quaternion& rotation) {
  GameObject& root = active_->CreateObject(name);
  root.active_ = false;  // hold the lifecycle back until the whole template is built
  build(root);
  root.transform().SetPosition(position);
  root.transform().SetRotation(rotation);
  root.SetActive(true);
  return root;
}

GameObject* FindWithTag(const std::string& tag) {
  for (Scene* scene : Engine::Current().scenes())
    for (GameObject* o : scene->Objects())
      if (o->activeInHierarchy() && o->CompareTag(tag)) return o;
  return nullptr;
}

GameObject* FindObject(const std::string& path) {
  // Scene::Find gives the first object at the path, shown or not; a hidden one must not hide a
  // shown one of the same path.
  for (Scene* scene : Engine::Current().scenes())
    for (GameObject* o : scene->Objects())
      if (o->activeInHierarchy() && o->Path() == path) return o;
  return nullptr;
}

GameObject* Instantiate(const std::string& templatePath, const Vector3& position,
                        const Quaternion& rotation) {
  const ObjectTemplate* build = Resources::Load(templatePath);
  if (!build) {
    Log("No template at " + templatePath);
    return nullptr;
  }
  std::string name = templatePath.substr(templatePath.rfind('/') + 1) + "(Clone)";
  return &Engine::Current().Instantiate(*build, name, position, rotation);
}

void Destroy(GameObject& object, float delay) {
  Engine::Current().Destroy(object, delay);
}
void DontDestroyOnLoad(GameObject& object) {
  Engine::Current().DontDestroyOnLoad(object);
}

}  // namespace rr
