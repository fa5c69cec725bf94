#include "platform/objects/scene.h"

#include <algorithm>
#include <set>

#include "platform/internal/engine_only.h"
#include "platform/objects/scenes.h"

namespace rr {

Scene::Scene(int buildIndex, std::string name) : buildIndex_(buildIndex), name_(std::move(name)) {}

Scene::~Scene() {
  ++destroyDepth_;  // nothing is freed under the loops below; all goes at the end
  for (SceneObject* root : Roots()) RemoveTree(*root);
  // Objects that destruction hooks created meanwhile go too.
  for (int round = 0; round < 8 && !Roots().empty(); ++round)
    for (SceneObject* root : Roots()) RemoveTree(*root);
  live_.clear();
  liveAdded_.clear();
  livePhysicsStep_.clear();
  liveFrame_.clear();
  liveAfterFrame_.clear();
  liveNotStarted_.clear();
  scheduled_.clear();
  routined_.clear();
  objects_.clear();
}

SceneObject& Scene::CreateObject(std::string name, SceneObject* parent) {
  objects_.push_back(std::make_unique<SceneObject>(*this, std::move(name)));
  SceneObject& object = *objects_.back();
  object.serial_ = nextSerial_++;
  if (parent) object.SetParent(parent);
  return object;
}

void Scene::Activate() {
  if (running_) return;
  running_ = true;
  // Object by object in creation order, not tree by tree: builders create what others look up
  // in OnCreate first. An object its builder (or a hook) moved elsewhere is woken where it is.
  for (SceneObject* o : Objects())
    if (!o->removed_ && o->IsActive() && o->scene().running()) o->WakeComponents();
}

std::vector<SceneObject*> Scene::Objects() const {
  std::vector<SceneObject*> out;
  out.reserve(objects_.size());
  for (auto& o : objects_)
    if (!o->removed_) out.push_back(o.get());
  return out;
}

std::vector<SceneObject*> Scene::Roots() const {
  std::vector<SceneObject*> out;
  for (auto& o : objects_)
    if (!o->removed_ && !o->parent_) out.push_back(o.get());
  return out;
}

SceneObject* Scene::Find(const std::string& path) const {
  std::string head = path, rest;
  if (auto slash = path.find('/'); slash != std::string::npos) {
    head = path.substr(0, slash);
    rest = path.substr(slash + 1);
  }
  for (SceneObject* root : Roots()) {
    if (root->name() != head) continue;
    if (rest.empty()) return root;
    if (SceneObject* found = root->Find(rest)) return found;
  }
  return nullptr;
}

struct internal::SceneAccess {
  static void RemoveNow(SceneObject& object) { object.scene().RemoveNow(object); }
};
void internal::RemoveNow(SceneObject& object) {
  SceneAccess::RemoveNow(object);
}

void Scene::RemoveNow(SceneObject& object) {
  if (object.removed_ || object.scene_ != this) return;
  RemoveTree(object);
  Sweep();
}

void Scene::RemoveTree(SceneObject& object) {
  // A hook of an object being destroyed may destroy it (or its parent) again: once is enough.
  if (object.removed_ || object.dying_) return;
  object.dying_ = true;
  // A hook may remove another object at once: it is freed only when the outermost destruction
  // is over, since the loops here may still hold it.
  struct Depth {
    int& depth;
    explicit Depth(int& d) : depth(d) { ++depth; }
    ~Depth() { --depth; }
  } depth(destroyDepth_);
  if (object.IsActive() && running_) object.PropagateActivation(false);
  for (auto& c : object.components_) MarkNotLive(*c);
  // Hooks may add components (they go with the object, never woken) and children (they are
  // destroyed with it): index loops, and the children again until none are left.
  for (int round = 0; round < 8 && !object.children_.empty(); ++round) {
    std::vector<SceneObject*> kids = object.children_;
    for (SceneObject* child : kids) RemoveTree(*child);
    std::erase_if(object.children_, [](SceneObject* c) { return c->removed_; });
  }
  for (std::size_t i = 0; i < object.components_.size(); ++i) {
    Component& c = *object.components_[i];
    c.StopRoutines();
    c.CancelCallsLater();
    if (c.created_) {
      c.created_ = false;  // OnRemove once
      c.OnRemove();
    }
  }
  std::vector<SceneObject*> late = object.children_;  // made by OnRemove
  for (SceneObject* child : late) RemoveTree(*child);
  for (auto& c : object.components_) {
    c->StopRoutines();
    c->CancelCallsLater();
    MarkNotLive(*c);
    c->ExpireReferences();
  }
  object.removed_ = true;
  sweepDue_ = true;
  object.ExpireReferences();
  if (object.parent_ && !object.parent_->removed_) std::erase(object.parent_->children_, &object);
  object.parent_ = nullptr;
  for (SceneObject* child : object.children_) child->parent_ = nullptr;
  object.children_.clear();
}

void Scene::Sweep() {
  if (Scenes::Available() && Scenes::InFrame()) return;  // at the frame's end
  if (destroyDepth_ > 0) return;                         // when the outermost destruction is over
  if (!sweepDue_) return;
  sweepDue_ = false;
  // No list may keep a component that is about to be freed.
  CompactLive();
  std::erase_if(scheduled_, [](Component* c) { return !c || c->owner_->removed_; });
  std::erase_if(routined_, [](Component* c) { return !c || c->owner_->removed_; });
  std::erase_if(objects_, [](const std::unique_ptr<SceneObject>& o) { return o->removed_; });
}

void Scene::MarkLive(Component& c) {
  if (c.liveIn_ == this) return;
  c.liveIn_ = this;
  liveAdded_.push_back(&c);
  liveDirty_ = true;
}

void Scene::MarkNotLive(Component& c) {
  if (c.liveIn_ != this) return;
  c.liveIn_ = nullptr;
  liveDirty_ = true;
}

void Scene::Forget(Component& c) {
  MarkNotLive(c);
  // The entries go now (not at the next Compact): the component may be freed in its new scene.
  for (auto& entry : live_)
    if (entry == &c) entry = nullptr;
  for (auto& entry : liveAdded_)
    if (entry == &c) entry = nullptr;
  for (auto* list : {&livePhysicsStep_, &liveFrame_, &liveAfterFrame_, &liveNotStarted_})
    for (auto& entry : *list)
      if (entry == &c) entry = nullptr;
  for (auto& entry : scheduled_)
    if (entry == &c) entry = nullptr;
  for (auto& entry : routined_)
    if (entry == &c) entry = nullptr;
  c.scheduledListed_ = false;
  c.routinesListed_ = false;
}

void Scene::CompactLive() {
  if (!liveDirty_) return;
  liveDirty_ = false;
  auto gone = [this](Component* c) { return !c || c->liveIn_ != this; };
  std::erase_if(live_, gone);
  std::erase_if(liveAdded_, gone);
  auto byOrder = [](const Component* a, const Component* b) { return a->order_ < b->order_; };
  std::sort(liveAdded_.begin(), liveAdded_.end(), byOrder);
  const auto middle = static_cast<std::ptrdiff_t>(live_.size());
  live_.insert(live_.end(), liveAdded_.begin(), liveAdded_.end());
  liveAdded_.clear();
  std::inplace_merge(live_.begin(), live_.begin() + middle, live_.end(), byOrder);
  // A component that went and came back within one Compact is listed twice.
  live_.erase(std::unique(live_.begin(), live_.end()), live_.end());
  livePhysicsStep_.clear();
  liveFrame_.clear();
  liveAfterFrame_.clear();
  liveNotStarted_.clear();
  for (Component* c : live_) {
    if (c->Overrides(Component::kPhysicsStepHook)) livePhysicsStep_.push_back(c);
    if (c->Overrides(Component::kFrameHook)) liveFrame_.push_back(c);
    if (c->Overrides(Component::kAfterFrameHook)) liveAfterFrame_.push_back(c);
    if (!c->firstFrameRan_) liveNotStarted_.push_back(c);
  }
}

const std::vector<Component*>& Scene::LiveComponents() {
  CompactLive();
  return live_;
}

const std::vector<Component*>& Scene::LiveWith(Component::Hook hook) {
  CompactLive();
  switch (hook) {
    case Component::kPhysicsStepHook:
      return livePhysicsStep_;
    case Component::kFrameHook:
      return liveFrame_;
    case Component::kAfterFrameHook:
      break;
  }
  return liveAfterFrame_;
}

const std::vector<Component*>& Scene::LiveNotStarted() {
  CompactLive();
  // Most of the time every live component has started: drop them once they all have.
  if (!liveNotStarted_.empty() &&
      std::all_of(liveNotStarted_.begin(), liveNotStarted_.end(),
                  [](const Component* c) { return !c || c->firstFrameRan_; }))
    liveNotStarted_.clear();
  return liveNotStarted_;
}

void Scene::NoteScheduled(Component& c) {
  if (c.scheduledListed_) return;
  c.scheduledListed_ = true;
  scheduled_.push_back(&c);
}

void Scene::NoteRoutines(Component& c) {
  if (c.routinesListed_) return;
  c.routinesListed_ = true;
  routined_.push_back(&c);
  routinedDirty_ = true;
}

const std::vector<Component*>& Scene::WithRoutines() {
  // Between walks only: those whose routines have all ended leave, newcomers take their place
  // in the order.
  std::erase_if(routined_, [](Component* c) {
    if (!c) return true;
    if (!c->routines_.Empty() && !c->owner_->removed_) return false;
    c->routinesListed_ = false;
    return true;
  });
  if (routinedDirty_) {
    routinedDirty_ = false;
    std::sort(routined_.begin(), routined_.end(),
              [](const Component* a, const Component* b) { return a->order_ < b->order_; });
  }
  return routined_;
}

std::vector<Component*> Scene::ScheduledComponents() {
  std::erase_if(scheduled_, [](Component* c) {
    if (!c) return true;
    if (c->routines_.HasScheduled() && !c->owner_->removed_) return false;
    c->scheduledListed_ = false;
    return true;
  });
  return scheduled_;
}

void Scene::Adopt(SceneObject& object) {
  if (object.scene_ == this) return;
  Scene& from = *object.scene_;
  if (object.parent_) object.SetParent(nullptr);
  // Move the object and its children, keeping their creation order.
  std::set<SceneObject*> tree;
  std::vector<SceneObject*> stack{&object};
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    tree.insert(o);
    for (SceneObject* c : o->children_) stack.push_back(c);
  }
  std::vector<SceneObject*> moved;
  for (auto& p : from.objects_) {
    if (!tree.count(p.get())) continue;
    SceneObject& o = *p;
    const bool wasLive = o.IsActive() && from.running_;
    std::vector<bool> scheduled;
    std::vector<bool> routined;
    for (auto& c : o.components_) {
      scheduled.push_back(c->scheduledListed_);
      routined.push_back(c->routinesListed_);
      from.Forget(*c);
    }
    o.scene_ = this;
    o.serial_ = nextSerial_++;
    for (std::size_t i = 0; i < o.components_.size(); ++i) {
      Component& c = *o.components_[i];
      c.order_ = (o.serial_ << 16) + i;
      if (scheduled[i]) NoteScheduled(c);
      if (routined[i]) NoteRoutines(c);
      if (wasLive && running_) MarkLive(c);
    }
    moved.push_back(&o);
    objects_.push_back(std::move(p));
  }
  std::erase_if(from.objects_, [](const std::unique_ptr<SceneObject>& p) { return !p; });
  // Taken from a scene that is still being built: its Activate will not see them any more.
  if (running_ && !from.running_)
    for (SceneObject* o : moved)
      if (o->IsActive()) o->WakeComponents();
}

}  // namespace rr
