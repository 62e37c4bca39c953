#pragma once
// A set of object layers, one bit per layer (0..31). Documents write a mask as
// an integer of bits (256 = layer 8 only, -1 = every layer) or as a list of
// layer numbers ([8, 9]).

#include <cstdint>

#include "engine/Reflection.h"

namespace engine {

struct LayerMask {
  static constexpr int kEverything = -1;
  static constexpr int kNothing = 0;

  int value = kNothing;

  constexpr LayerMask() = default;
  constexpr LayerMask(int bits) : value(bits) {}  // NOLINT: a mask is its bits
  constexpr operator int() const { return value; }

  static constexpr LayerMask Everything() { return LayerMask(kEverything); }
  static constexpr LayerMask Layer(int layer) {
    return layer >= 0 && layer < 32 ? LayerMask(static_cast<int>(1u << layer)) : LayerMask();
  }
  constexpr bool Contains(int layer) const {
    return layer >= 0 && layer < 32 && (static_cast<std::uint32_t>(value) >> layer & 1u) != 0;
  }
};

template <>
struct FieldIO<LayerMask> {
  static void Read(const Json& j, LayerMask& mask, LoadContext& ctx);
};

}  // namespace engine
