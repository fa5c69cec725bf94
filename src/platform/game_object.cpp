/*
 * Keeps a tree of game objects and decides when their components' Awake, OnEnable and OnDisable
 * hooks run. An object is live when it and its ancestors are active, it is not destroyed and its
 * scene is running. SetActive and SetParent read that state before and after their change, and a
 * difference starts PropagateActivation, which walks down the tree waking or disabling components.
 * Attach wakes a component added to a live object. Transforms store local values and work out
 * world ones by climbing the parents.
 */
#include "platform/game_object.h"

#include <algorithm>

#include "platform/scene.h"
#include "platform/time.h"

namespace rr {

Vector3 Transform::position() const {
  GameObject* p = owner_.parent();
  if (!p) return localPosition;
  // With the parent at (10, 0, 0) turned 90 degrees about y, a local (0, 0, 2) gives (12, 0, 0).
  return p->transform().position() + p->transform().rotation() * localPosition;
}

Quaternion Transform::rotation() const {
  GameObject* p = owner_.parent();
  if (!p) return localRotation;
  return p->transform().rotation() * localRotation;
}

namespace {
// The conjugate equals the inverse only for a unit quaternion.
Quaternion Inverse(const Quaternion& q) {
  return {-q.x, -q.y, -q.z, q.w};
}
}  // namespace

void Transform::SetPosition(const Vector3& world) {
  GameObject* p = owner_.parent();
  if (!p) {
    localPosition = world;
    return;
  }
  localPosition = Inverse(p->transform().rotation()) * (world - p->transform().position());
}

void Transform::SetRotation(const Quaternion& world) {
  GameObject* p = owner_.parent();
  localRotation = p ? Inverse(p->transform().rotation()) * world : world;
}

GameObject::GameObject(Scene& scene, std::string name)
    : scene_(&scene), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;

bool GameObject::activeInHierarchy() const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (!o->active_) return false;
  return !destroyed_;
}

void GameObject::SetActive(bool active) {
  if (active_ == active) return;
  // Read before the flag changes: under a hidden parent both readings are false, so the flag is
  // stored and no hook runs.
  bool wasLive = activeInHierarchy() && scene_->running();
  active_ = active;
  bool isLive = activeInHierarchy() && scene_->running();
  if (wasLive != isLive) PropagateActivation(isLive);
}

void GameObject::WakeComponents() {
  // Hooks may add components or children, or hide this object again: index loops, re-checks.
  for (std::size_t i = 0; i < components_.size(); ++i) {
    if (!activeInHierarchy()) return;
    Component& c = *components_[i];
    if (!c.awoken_) {
      // Marked before the call, so an Awake that leads back here does not run twice.
      c.awoken_ = true;
      c.Awake();
    }
    if (c.enabled_ && !c.enableCalled_ && activeInHierarchy()) {
      c.enableCalled_ = true;
      c.OnEnable();
    }
  }
}

void GameObject::PropagateActivation(bool becameLive) {
  // Called on the object whose state changed, whatever its own flag now says; below it, a
  // child hidden on its own was not live before and is not now, so its subtree is left alone.
  if (becameLive) {
    WakeComponents();
  } else {
    for (std::size_t i = 0; i < components_.size(); ++i) {
      Component& c = *components_[i];
      if (c.enableCalled_) {
        c.enableCalled_ = false;
        c.OnDisable();
      }
      // Outside the check above, so a component that is not enabled has its routines stopped too.
      c.StopAllCoroutines();
    }
  }
  // Hooks may change children_, so a copy is walked and each child is checked again at its turn.
  std::vector<GameObject*> kids = children_;
  for (GameObject* child : kids) {
    if (child->destroyed_ || child->parent_ != this || !child->active_) continue;
    if (becameLive && !activeInHierarchy()) return;
    child->PropagateActivation(becameLive);
  }
}

// On an object that is not live the hooks wait for WakeComponents.
void GameObject::Attach(std::unique_ptr<Component> component) {
  Component& c = *component;
  c.owner_ = this;
  c.createdFrame_ = Time::frameCount();
  components_.push_back(std::move(component));
  if (activeInHierarchy() && scene_->running()) {
    c.awoken_ = true;
    c.Awake();
    if (c.enabled_ && !c.enableCalled_ && activeInHierarchy()) {
      c.enableCalled_ = true;
      c.OnEnable();
    }
  }
}

void GameObject::SetParent(GameObject* parent) {
  if (parent_ == parent) return;
  bool wasLive = activeInHierarchy() && scene_->running();
  if (parent_) std::erase(parent_->children_, this);
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  bool isLive = activeInHierarchy() && scene_->running();
  if (wasLive != isLive) PropagateActivation(isLive);
}

// Same-named siblings are tried in order: for "A/B", an A without a B does not end the search.
// Hidden children are found too.
GameObject* GameObject::Find(const std::string& path) const {
  std::string head = path, rest;
  if (auto slash = path.find('/'); slash != std::string::npos) {
    head = path.substr(0, slash);
    rest = path.substr(slash + 1);
  }
  for (GameObject* child : children_) {
    if (child->destroyed_ || child->name_ != head) continue;
    if (rest.empty()) return child;
    if (GameObject* found = child->Find(rest)) return found;
  }
  return nullptr;
}

std::string GameObject::Path() const {
  return parent_ ? parent_->Path() + "/" + name_ : name_;
}

}  // namespace rr
