#pragma once
// Base of every engine object (scene objects and components) and the weak handle
// Ref<T> that reads as empty once its object has been destroyed.

#include <memory>
#include <type_traits>

namespace engine {

class Object;

// Shared between an object and every Ref to it; outlives the object.
struct Lifetime {
  Object* object = nullptr;  // null once the object is destroyed
};

class Object {
 public:
  Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object();

  int GetInstanceID() const { return id_; }
  // True until the object has been destroyed (at the end of the frame of Destroy).
  bool IsAlive() const { return life_->object != nullptr; }
  // True from the Destroy call on.
  bool IsDestroyRequested() const { return destroyRequested_; }

  const std::shared_ptr<Lifetime>& lifetime() const { return life_; }

 private:
  friend class World;
  void MarkDead() { life_->object = nullptr; }
  std::shared_ptr<Lifetime> life_;
  int id_;
  bool destroyRequested_ = false;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* object) : ptr_(object) {
    if (object) life_ = static_cast<const Object*>(object)->lifetime();
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : life_(other.life_), ptr_(other.ptr_) {}

  T* get() const { return life_ && life_->object ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }

  // Two handles are equal when they name the same live object, or are both empty.
  template <class U>
  bool operator==(const Ref<U>& other) const { return get() == other.get(); }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  bool operator==(const T* other) const { return get() == other; }

  void reset() { life_.reset(); ptr_ = nullptr; }

 private:
  template <class U>
  friend class Ref;
  std::shared_ptr<Lifetime> life_;
  T* ptr_ = nullptr;
};

template <class T, class U>
Ref<T> RefCast(const Ref<U>& ref) {
  return Ref<T>(dynamic_cast<T*>(ref.get()));
}

// True when the pointer names a live object (the engine's "is not null" test).
inline bool Alive(const Object* object) { return object && object->IsAlive(); }

}  // namespace engine
