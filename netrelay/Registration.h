#pragma once
// Registers a netrelay component under its plain name, so documents write
// {"type": "NetworkView"}. Use at global scope in the component's .cpp.

#include "engine/Reflection.h"

#define NETRELAY_COMPONENT(Type)                                                                       \
  template <>                                                                                          \
  void engine::Reflect<netrelay::Type>(engine::TypeBuilder<netrelay::Type> & r);                       \
  [[maybe_unused]] static const bool ENGINE_CAT(netrelay_registered_, __LINE__) =                      \
      engine::ComponentRegistry::Add<netrelay::Type>(#Type);                                           \
  template <>                                                                                          \
  void engine::Reflect<netrelay::Type>([[maybe_unused]] engine::TypeBuilder<netrelay::Type> & r)
