#pragma once
// The popups' own easing curves: nineteen single-precision functions of t
// (callers pass 0..1). Unlike the tween library's eases they keep no special
// case at the ends (InExpo(0) is 2^-10), and nothing clamps an overshoot; a
// popup applies its exact end value once its animation is over.

#include <cstdint>
#include <functional>

#include "engine/Reflection.h"

namespace UIPopups::EasingFunctions {

enum class Ease : std::int32_t {
  Linear = 0,
  InQuad = 1,
  OutQuad = 2,
  InOutQuad = 3,
  InQuart = 4,
  OutQuart = 5,
  InOutQuart = 6,
  InExpo = 7,
  OutExpo = 8,
  InOutExpo = 9,
  InBack = 10,
  OutBack = 11,
  InOutBack = 12,
  InElastic = 13,
  OutElastic = 14,
  InOutElastic = 15,
  InBounce = 16,
  OutBounce = 17,
  InOutBounce = 18,
};

// "InOutQuad" for a known value, null for any other.
const char* EaseName(Ease ease);

class Easing {
 public:
  using Function = std::function<float(float)>;

  static float Linear(float t);
  static float InQuad(float t);
  static float OutQuad(float t);
  static float InOutQuad(float t);
  static float InQuart(float t);
  static float OutQuart(float t);
  static float InOutQuart(float t);
  static float InExpo(float t);
  static float OutExpo(float t);
  static float InOutExpo(float t);
  static float InBack(float t);
  static float OutBack(float t);
  static float InOutBack(float t);
  static float InElastic(float t);
  static float OutElastic(float t);
  static float InOutElastic(float t);
  static float InBounce(float t);
  static float OutBounce(float t);
  static float InOutBounce(float t);

  // The curve of type; 1 to 18 have their own, every other value (0, negative,
  // above 18) is Linear. A new function object per call.
  static Function GetEaseFunction(Ease type);
  static float Calculate(float value, const Function& function) { return function(value); }
};

}  // namespace UIPopups::EasingFunctions

// Documents write an ease by name ("OutBack") or by number; any number is kept
// (unknown ones animate linearly), an unknown name is an error.
template <>
struct engine::FieldIO<UIPopups::EasingFunctions::Ease> {
  static void Read(const Json& j, UIPopups::EasingFunctions::Ease& e, LoadContext& ctx);
};
