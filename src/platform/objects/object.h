#pragma once
// Base of everything a scene owns, and the weak reference that reads empty once its target
// has been destroyed.
#include <memory>
#include <string>
#include <type_traits>

namespace rr {

class Object {
 public:
  Object() : self_(std::make_shared<Object*>(this)) {}
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;

  // Called by the owner when the object is destroyed; every Ref to it reads empty from now on.
  void ExpireReferences() { self_.reset(); }
  bool Alive() const { return self_ != nullptr; }

 private:
  template <class T>
  friend class Ref;
  std::shared_ptr<Object*> self_;
};

// A non-owning reference to an object or component. It reads as empty after its target is
// destroyed, so a field that "may be unset" or may outlive its target is always safe to test.
// It converts as the pointer does: Ref<Derived> to Ref<Base> implicitly; the other way only
// through RefCast, which checks the target's type.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) {  // NOLINT: implicit on purpose, like a plain pointer
    if (target && target->self_) {
      link_ = target->self_;
      target_ = target;
    }
  }
  template <class U>
  requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other)
      : Ref(static_cast<T*>(other.get())) {}

  // The link expires exactly when the target is destroyed (its only owner lets go), so while
  // it has not, the pointer it was made from is the target. Read without taking the link
  // (no atomic update per read: references are read many times a frame).
  T* get() const { return target_ && !link_.expired() ? target_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }

 private:
  std::weak_ptr<Object*> link_;
  T* target_ = nullptr;
};

// A checked conversion: the target as a T, or an empty reference when it is not one (or is
// gone).
template <class T, class U>
Ref<T> RefCast(const Ref<U>& from) {
  return Ref<T>(dynamic_cast<T*>(from.get()));
}

}  // namespace rr
