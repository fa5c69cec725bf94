#pragma once
// Scene objects: a name, a tag, an active flag, a parent, a transform and components.
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/objects/component.h"
#include "platform/objects/math.h"

namespace rr {

class Scene;
class SceneObject;

// Position, rotation and scale relative to the parent; world values are composed up the
// hierarchy: a child's offset is scaled by its parent's scale, then rotated and moved.
// The world pose is cached. Setting a local value that differs marks this pose and every pose
// below it stale (stopping where one is stale already: below a stale pose all are stale), and a
// query composes again only what is stale, so reading a pose that did not change is a flag test.
class Transform {
 public:
  explicit Transform(SceneObject& owner);
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  const Vector3& localPosition() const { return localPosition_; }
  const Quaternion& localRotation() const { return localRotation_; }
  const Vector3& localScale() const { return localScale_; }
  // Writing the value already there (bit for bit) changes nothing and keeps the generation.
  void SetLocalPosition(const Vector3& position);
  void SetLocalRotation(const Quaternion& rotation);
  void SetLocalScale(const Vector3& scale);

  Vector3 position() const { return World(false).position; }
  Quaternion rotation() const { return World().rotation; }
  // The world scale: the local scales multiplied up the hierarchy, axis by axis (as engines
  // do, exact while no rotated parent scales unevenly).
  Vector3 WorldScale() const { return World().scale; }
  void SetPosition(const Vector3& world);
  void SetRotation(const Quaternion& world);
  Vector3 forward() const { return rotation() * Vector3::Forward(); }
  SceneObject& sceneObject() const { return owner_; }
  // A generation counter that changes whenever the world pose may have changed: the same generation
  // means the same local values here and above, under the same parents. Never 0.
  std::uint64_t poseGeneration() const { return World().generation; }
  // A generation counter that changes whenever one of this transform's own local values changes, to
  // a value larger than any generation given out before (of either kind). Never 0.
  std::uint64_t localGeneration() const { return localGeneration_; }

  // What a watcher of this pose wants to hear of: moves of its position, or of its turn too.
  enum class DirtyTracking : unsigned char { kNone, kPosition, kPose };
  // From now on, every change here or above that may move this pose (with kPosition: its world
  // position; with kPose: its turn as well) counts in DirtyPoseMoves. The stronger of two trackings
  // is kept. Watching changes nothing of the pose.
  void SetDirtyTracking(DirtyTracking tracking) const {
    if (tracking > dirtyTracking_) dirtyTracking_ = tracking;
  }
  // Counts the moves of dirty-tracked poses, in every scene. A move is counted when a pose that is
  // current stops being so: a watcher reads every pose it watches, then takes the count; while
  // the count stays, none of them moved.
  static std::uint64_t DirtyPoseMoves();

 private:
  friend class SceneObject;
  struct Pose {
    Vector3 position;
    Quaternion rotation;
    Vector3 scale{1, 1, 1};
    std::uint64_t generation = 0;
  };
  enum Staleness : unsigned char {
    kCurrent = 0,
    kTurnStale = 1,  // only its own turn changed: position and scale are current
    kStale = 2,      // all of it (its own position or scale, or anything above)
  };
  // With `turned` false only the position and scale are sure to be current: a pose whose own
  // turn alone changed (a spinning coin read for where it is) composes that turn when it is
  // next asked for.
  const Pose& World(bool turned = true) const {
    if (stale_ == kCurrent || (stale_ == kTurnStale && !turned)) return world_;
    return Compose();
  }
  const Pose& Compose() const;
  // Marks this pose and all below it stale.
  void MarkStale();
  void MarkChildrenStale();

  SceneObject& owner_;
  Vector3 localPosition_;
  Quaternion localRotation_;
  Vector3 localScale_{1, 1, 1};
  mutable Pose world_;
  mutable Staleness stale_ = kStale;
  mutable DirtyTracking dirtyTracking_ = DirtyTracking::kNone;
  std::uint64_t localGeneration_;
};

class SceneObject : public Object {
 public:
  SceneObject(Scene& scene, std::string name);
  ~SceneObject() override;

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool HasTag(const std::string& tag) const { return tag_ == tag; }

  bool ActiveFlag() const { return active_; }
  bool IsActive() const;
  // Hides or shows this object and, through it, its children.
  void SetActive(bool active);
  // Counts the times an object of a running scene was shown or hidden, in every scene: the same
  // count, nothing came up or went (the key focus looks for a new panel's controls only then).
  static std::uint64_t ShownChanges();

  SceneObject* parent() const { return parent_; }
  void SetParent(SceneObject* parent);
  // Counts the changes of parent in every scene: the same count, the same hierarchy.
  static std::uint64_t HierarchyChanges();
  const std::vector<SceneObject*>& children() const { return children_; }
  // A direct or deeper child by slash-separated path of names ("Panel/Text").
  SceneObject* Find(const std::string& path) const;
  // Slash-separated names from the root of the scene.
  std::string Path() const;

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  Scene& scene() const { return *scene_; }
  bool removed() const { return removed_; }

  template <class T, class... Args>
  T& Add(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    owned->hooks_ = Component::HooksOf<T>();
    T& ref = *owned;
    Attach(std::move(owned));
    return ref;
  }
  template <class T>
  T* Get() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  T* FindInChildren() const {
    if (auto* t = Get<T>()) return t;
    for (auto* child : children_)
      if (auto* t = child->FindInChildren<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

 private:
  friend class Scene;
  friend class Engine;
  friend class Transform;
  void Attach(std::unique_ptr<Component> component);
  // Runs the lifecycle hooks for a change of active-in-hierarchy state.
  void PropagateActivation(bool becameLive);
  // OnCreate and OnActivate on this object's components (not its children).
  void WakeComponents();
  // This object or one above it is being destroyed: what is added there is never woken.
  bool Dying() const;

  Scene* scene_;
  std::uint64_t serial_ = 0;  // creation order in its scene
  std::string name_;
  std::string tag_;  // empty: no tag
  bool active_ = true;
  bool removed_ = false;
  bool dying_ = false;  // destruction hooks are running
  SceneObject* parent_ = nullptr;
  std::vector<SceneObject*> children_;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
};

// Read many times a step (every coin's turn, every truck's pose): defined here, inline.
inline Transform& Component::transform() const {
  return owner_->transform();
}

// Shows or hides an object held by a reference that may be unset or gone (then nothing happens).
inline void SetActive(const Ref<SceneObject>& object, bool active) {
  if (object) object->SetActive(active);
}

}  // namespace rr
