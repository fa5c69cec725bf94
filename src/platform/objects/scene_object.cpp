#include "platform/objects/scene_object.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>

#include "platform/objects/scene.h"
#include "platform/services/time.h"

namespace rr {

namespace {

// Generations are handed out from blocks taken from one counter, so that giving one out is no
// locked instruction: a race frame hands out a few hundred. A thread's block serves while no
// other block was taken after it; then every generation given out anywhere so far is below the
// block's end, and the next from the block is larger than all of them. Once another thread
// took a block, the next generation comes from a fresh block above it.
constexpr std::uint64_t kStampBlock = 1024;
std::atomic<std::uint64_t> stampsTaken{1};  // the start of the next block
thread_local std::uint64_t blockNext = 0, blockEnd = 0;

std::uint64_t NextGeneration() {
  if (blockNext == blockEnd || stampsTaken.load(std::memory_order_relaxed) != blockEnd) {
    blockNext = stampsTaken.fetch_add(kStampBlock, std::memory_order_relaxed);
    blockEnd = blockNext + kStampBlock;
  }
  return blockNext++;
}

std::atomic<std::uint64_t> hierarchyChanges{0};
std::atomic<std::uint64_t> shownChanges{0};

std::atomic<std::uint64_t> dirtyPoseMoves{0};

// Bit for bit, so that -0 and 0 (or one NaN and another) count as a change. Compared in
// 64-bit words (and one 32-bit tail): this runs for every level above every pose queried.
template <class T>
inline bool SameBits(const T& a, const T& b) {
  static_assert(sizeof(T) % sizeof(std::uint32_t) == 0);
  const auto* x = reinterpret_cast<const unsigned char*>(&a);
  const auto* y = reinterpret_cast<const unsigned char*>(&b);
  std::uint64_t diff = 0;
  std::size_t i = 0;
  for (; i + 8 <= sizeof(T); i += 8) {
    std::uint64_t u, v;
    std::memcpy(&u, x + i, 8);
    std::memcpy(&v, y + i, 8);
    diff |= u ^ v;
  }
  if constexpr (sizeof(T) % 8 != 0) {
    std::uint32_t u, v;
    std::memcpy(&u, x + i, 4);
    std::memcpy(&v, y + i, 4);
    diff |= u ^ v;
  }
  return diff == 0;
}

}  // namespace

Transform::Transform(SceneObject& owner) : owner_(owner), localGeneration_(NextGeneration()) {}

void Transform::SetLocalPosition(const Vector3& position) {
  if (SameBits(position, localPosition_)) return;
  localPosition_ = position;
  localGeneration_ = NextGeneration();
  MarkStale();
}

void Transform::SetLocalScale(const Vector3& scale) {
  if (SameBits(scale, localScale_)) return;
  localScale_ = scale;
  localGeneration_ = NextGeneration();
  MarkStale();
}

void Transform::SetLocalRotation(const Quaternion& rotation) {
  if (SameBits(rotation, localRotation_)) return;
  localRotation_ = rotation;
  localGeneration_ = NextGeneration();
  // Its own position does not depend on its own turn; everything below it does (and below a
  // pose that is stale at all, every pose is stale already).
  if (stale_ != kCurrent) return;
  if (dirtyTracking_ == DirtyTracking::kPose)
    dirtyPoseMoves.fetch_add(1, std::memory_order_relaxed);
  stale_ = kTurnStale;
  MarkChildrenStale();
}

void Transform::MarkStale() {
  if (stale_ == kStale) return;  // and so is everything below
  if (dirtyTracking_ != DirtyTracking::kNone)
    dirtyPoseMoves.fetch_add(1, std::memory_order_relaxed);
  stale_ = kStale;
  MarkChildrenStale();
}

std::uint64_t Transform::DirtyPoseMoves() {
  return dirtyPoseMoves.load(std::memory_order_relaxed);
}

void Transform::MarkChildrenStale() {
  for (SceneObject* child : owner_.children_) child->transform_.MarkStale();
}

const Transform::Pose& Transform::Compose() const {
  SceneObject* p = owner_.parent();
  const Pose* above = p ? &p->transform().World() : nullptr;
  if (stale_ == kTurnStale) {
    world_.rotation = above ? above->rotation * localRotation_ : localRotation_;
  } else if (!above) {
    world_.position = localPosition_;
    world_.rotation = localRotation_;
    world_.scale = localScale_;
  } else {
    const Vector3 s = above->scale;
    const Vector3 offset{localPosition_.x * s.x, localPosition_.y * s.y, localPosition_.z * s.z};
    world_.position = above->position + above->rotation * offset;
    world_.rotation = above->rotation * localRotation_;
    world_.scale = {s.x * localScale_.x, s.y * localScale_.y, s.z * localScale_.z};
  }
  world_.generation = NextGeneration();
  stale_ = kCurrent;
  return world_;
}

namespace {
Quaternion Inverse(const Quaternion& q) {
  return {-q.x, -q.y, -q.z, q.w};
}
}  // namespace

void Transform::SetPosition(const Vector3& world) {
  SceneObject* p = owner_.parent();
  if (!p) {
    SetLocalPosition(world);
    return;
  }
  const Pose& above = p->transform().World();  // composed once for all three
  const Vector3 offset = Inverse(above.rotation) * (world - above.position);
  const Vector3 s = above.scale;
  // A parent scaled to zero on an axis leaves that axis of the offset as it was.
  auto unscale = [](float v, float scale, float keep) { return scale != 0 ? v / scale : keep; };
  SetLocalPosition({unscale(offset.x, s.x, localPosition_.x),
                    unscale(offset.y, s.y, localPosition_.y),
                    unscale(offset.z, s.z, localPosition_.z)});
}

void Transform::SetRotation(const Quaternion& world) {
  SceneObject* p = owner_.parent();
  SetLocalRotation(p ? Inverse(p->transform().World().rotation) * world : world);
}

SceneObject::SceneObject(Scene& scene, std::string name)
    : scene_(&scene), name_(std::move(name)), transform_(*this) {}

SceneObject::~SceneObject() = default;

std::uint64_t SceneObject::ShownChanges() {
  return shownChanges.load(std::memory_order_relaxed);
}

std::uint64_t SceneObject::HierarchyChanges() {
  return hierarchyChanges.load(std::memory_order_relaxed);
}

bool SceneObject::IsActive() const {
  for (const SceneObject* o = this; o; o = o->parent_)
    if (!o->active_) return false;
  return !removed_;
}

void SceneObject::SetActive(bool active) {
  if (active_ == active) return;
  bool wasLive = IsActive() && scene_->running();
  active_ = active;
  bool isLive = IsActive() && scene_->running();
  if (wasLive == isLive) return;
  shownChanges.fetch_add(1, std::memory_order_relaxed);
  PropagateActivation(isLive);
}

bool SceneObject::Dying() const {
  for (const SceneObject* o = this; o; o = o->parent_)
    if (o->dying_) return true;
  return false;
}

void SceneObject::WakeComponents() {
  if (Dying()) return;
  for (auto& c : components_) scene_->MarkLive(*c);
  // Hooks may add components or children, or hide this object again: index loops, re-checks.
  for (std::size_t i = 0; i < components_.size(); ++i) {
    if (!IsActive()) return;
    Component& c = *components_[i];
    if (!c.created_) {
      c.created_ = true;
      c.OnCreate();
    }
    if (c.enabled_ && !c.activated_ && IsActive()) {
      c.activated_ = true;
      c.OnActivate();
    }
  }
}

void SceneObject::PropagateActivation(bool becameLive) {
  // Called on the object whose state changed, whatever its own flag now says; below it, a
  // child hidden on its own was not live before and is not now, so its subtree is left alone.
  if (becameLive) {
    WakeComponents();
  } else {
    for (auto& c : components_) scene_->MarkNotLive(*c);
    for (std::size_t i = 0; i < components_.size(); ++i) {
      Component& c = *components_[i];
      if (c.activated_) {
        c.activated_ = false;
        c.OnDeactivate();
      }
      c.StopRoutines();
    }
  }
  std::vector<SceneObject*> kids = children_;
  for (SceneObject* child : kids) {
    if (child->removed_ || child->parent_ != this || !child->active_) continue;
    if (becameLive && !IsActive()) return;
    child->PropagateActivation(becameLive);
  }
}

void SceneObject::Attach(std::unique_ptr<Component> component) {
  Component& c = *component;
  c.owner_ = this;
  c.createdFrame_ = Time::FrameNumber();
  c.order_ = (serial_ << 16) + components_.size();
  components_.push_back(std::move(component));
  // A component added while its object is being destroyed goes with it, never woken.
  if (Dying()) return;
  if (IsActive() && scene_->running()) {
    scene_->MarkLive(c);
    c.created_ = true;
    c.OnCreate();
    if (c.enabled_ && !c.activated_ && IsActive()) {
      c.activated_ = true;
      c.OnActivate();
    }
  }
}

void SceneObject::SetParent(SceneObject* parent) {
  if (parent_ == parent) return;
  bool wasLive = IsActive() && scene_->running();
  if (parent_) std::erase(parent_->children_, this);
  parent_ = parent;
  hierarchyChanges.fetch_add(1, std::memory_order_relaxed);
  if (parent_) parent_->children_.push_back(this);
  transform_.MarkStale();
  bool isLive = IsActive() && scene_->running();
  if (wasLive != isLive) PropagateActivation(isLive);
}

SceneObject* SceneObject::Find(const std::string& path) const {
  std::string head = path, rest;
  if (auto slash = path.find('/'); slash != std::string::npos) {
    head = path.substr(0, slash);
    rest = path.substr(slash + 1);
  }
  for (SceneObject* child : children_) {
    if (child->removed_ || child->name_ != head) continue;
    if (rest.empty()) return child;
    if (SceneObject* found = child->Find(rest)) return found;
  }
  return nullptr;
}

std::string SceneObject::Path() const {
  return parent_ ? parent_->Path() + "/" + name_ : name_;
}

}  // namespace rr
