#pragma once
// Base of everything a scene owns, and the weak reference that reads empty once its target
// has been destroyed.
#include <memory>
#include <string>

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
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) {  // NOLINT: implicit on purpose, like a plain pointer
    if (target && target->self_) link_ = target->self_;
  }
  template <class U>
  Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get())) {}

  T* get() const {
    auto p = link_.lock();
    return p && *p ? static_cast<T*>(*p) : nullptr;
  }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }

 private:
  std::weak_ptr<Object*> link_;
};

}  // namespace rr
