#pragma once
// The easing curves of tweens: t in 0..1 to an eased factor, 0 at t = 0 and
// exactly 1 at t = 1. Back and Elastic overshoot between the ends.

#include "engine/Reflection.h"

namespace engine {

enum class Ease {
  Linear = 0,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InElastic, OutElastic, InOutElastic,
  InBack, OutBack, InOutBack,
  InBounce, OutBounce, InOutBounce,
  Count
};

// The eased factor of t (held at 0 below 0 and at 1 above 1); an unknown value eases linearly.
float EaseValue(Ease ease, float t);
const char* EaseName(Ease ease);

// By name ("OutBack") or number.
template <>
struct FieldIO<Ease> {
  static void Read(const Json& j, Ease& e, LoadContext& ctx);
};

}  // namespace engine
