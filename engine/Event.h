#pragma once
// Events with subscriptions that die with their subscriber: a handler added with
// an owner is dropped once the owner has been destroyed.

#include <functional>
#include <memory>
#include <vector>

#include "engine/Object.h"

namespace engine {

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  // Returns a token for RemoveListener.
  int AddListener(Handler handler, const Object* owner = nullptr) {
    int id = ++nextId_;
    Entry e{id, std::move(handler), owner ? owner->lifetime() : nullptr, owner != nullptr};
    entries_.push_back(std::move(e));
    return id;
  }
  void RemoveListener(int token) {
    for (auto& e : entries_) {
      if (e.id == token) e.handler = nullptr;
    }
  }
  void RemoveAllListeners() { entries_.clear(); }

  bool HasListeners() const {
    for (auto& e : entries_) {
      if (e.handler && (!e.owned || (e.owner && e.owner->object))) return true;
    }
    return false;
  }

  // Handlers added while it runs wait for the next Invoke.
  void Invoke(Args... args) {
    size_t count = entries_.size();
    for (size_t i = 0; i < count && i < entries_.size(); ++i) {
      Handler h = entries_[i].handler;
      bool live = !entries_[i].owned || (entries_[i].owner && entries_[i].owner->object);
      if (h && live) h(args...);
    }
    Compact();
  }

 private:
  struct Entry {
    int id;
    Handler handler;
    std::shared_ptr<Lifetime> owner;
    bool owned;
  };
  void Compact() {
    std::erase_if(entries_, [](const Entry& e) { return !e.handler || (e.owned && !(e.owner && e.owner->object)); });
  }
  std::vector<Entry> entries_;
  int nextId_ = 0;
};

}  // namespace engine
