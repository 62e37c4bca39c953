#pragma once
// The typed service registry: one slot per service type for the whole run.
// Register<T> stores or replaces; Get<T> gives the stored service or nothing.

#include <functional>
#include <memory>
#include <vector>

class IService {
 public:
  virtual ~IService() = default;
};

class Services {
 public:
  template <class T>
  static void Register(std::shared_ptr<T> service) {
    ServiceContainer<T>::Service = std::move(service);
    ServiceContainer<T>::EnsureResetHook();
  }

  template <class T>
  static T* Get() {
    return ServiceContainer<T>::Service.get();
  }

  template <class T>
  static std::shared_ptr<T> GetShared() {
    return ServiceContainer<T>::Service;
  }

  // Empties every slot. The run ends here; tests call it between worlds.
  static void ResetAll();

 private:
  template <class T>
  struct ServiceContainer {
    static inline std::shared_ptr<T> Service;
    static inline bool hooked = false;
    static void EnsureResetHook() {
      if (hooked) return;
      hooked = true;
      ResetHooks().push_back([] { Service.reset(); });
    }
  };
  static std::vector<std::function<void()>>& ResetHooks();
};
