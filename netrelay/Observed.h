#pragma once
// Observed state: components on a view's object that implement IObserved are
// asked, at the client's serialization rate, to write their state while this
// client controls the view, and to read it on every other client.

#include <cstddef>

#include "engine/Component.h"
#include "engine/Math.h"
#include "netrelay/Types.h"
#include "netrelay/Value.h"

namespace netrelay {

class SerializeStream {
 public:
  explicit SerializeStream(bool writing) : writing_(writing) {}
  SerializeStream(Value::Array values) : writing_(false), values_(std::move(values)) {}

  bool IsWriting() const { return writing_; }
  bool IsReading() const { return !writing_; }

  void SendNext(Value v) { values_.push_back(std::move(v)); }
  // The next value, or Null when none is left.
  Value ReceiveNext();
  bool HasNext() const { return next_ < values_.size(); }

  // Writing: sends v. Reading: takes the next value into v when it has v's
  // type and returns true; otherwise v is left alone and false is returned.
  template <class T>
  bool Serialize(T& v) {
    if (writing_) {
      SendNext(Value(v));
      return true;
    }
    if (next_ >= values_.size()) return false;
    if (const T* p = values_[next_].get_if<T>()) {
      v = *p;
      ++next_;
      return true;
    }
    return false;
  }

  size_t Count() const { return values_.size(); }
  const Value::Array& values() const { return values_; }
  Value::Array& values() { return values_; }

 private:
  bool writing_;
  Value::Array values_;
  size_t next_ = 0;
};

class IObserved {
 public:
  virtual ~IObserved() = default;
  virtual void OnNetworkSerializeView(SerializeStream& stream, const MessageInfo& info) = 0;
};

// Replicates the object's position and rotation; other clients glide toward
// the received pose and jump when it is far off.
class NetworkTransformSync : public engine::Component, public IObserved {
 public:
  bool syncPosition = true;
  bool syncRotation = true;
  float smoothing = 15;          // per second; higher follows closer
  float teleportDistance = 5;    // farther than this: jump

  void OnNetworkSerializeView(SerializeStream& stream, const MessageInfo& info) override;
  void Update() override;

  bool hasTarget() const { return hasTarget_; }
  const engine::Vector3& targetPosition() const { return targetPosition_; }

 private:
  bool hasTarget_ = false;
  engine::Vector3 targetPosition_{0};
  engine::Quaternion targetRotation_{1, 0, 0, 0};
};

}  // namespace netrelay
