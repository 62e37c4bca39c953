/*
 * Computes the popups' easing curves and reads an ease from a document. The quad, quart, expo and
 * back families are written in their In form, elastic and bounce in their Out form, and the
 * templates or a mirrored formula derive the rest. Read turns JSON into an Ease, and
 * GetEaseFunction turns that into a callable curve.
 */
#include "ui_kit/EasingFunctions.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace UIPopups::EasingFunctions {

namespace {

// Indexed by the numeric Ease value, so the order must follow the enum: entry 11 is "OutBack".
const char* const kNames[] = {"Linear",    "InQuad",    "OutQuad",    "InOutQuad",   "InQuart",
                              "OutQuart",  "InOutQuart", "InExpo",    "OutExpo",     "InOutExpo",
                              "InBack",    "OutBack",   "InOutBack",  "InElastic",   "OutElastic",
                              "InOutElastic", "InBounce", "OutBounce", "InOutBounce"};
constexpr int kCount = static_cast<int>(sizeof(kNames) / sizeof(kNames[0]));
static_assert(kCount == 19);

// Out(t) = 1 - In(1 - t); InOut takes the second half from t = 0.5 on.
template <float (*In)(float)>
float Out(float t) {
  return 1.f - In(1.f - t);
}
// Each half runs the whole In curve at double speed and half height, the second one mirrored. With
// InQuad, t = 0.25 gives 0.5 * 0.25 = 0.125 and t = 0.75 gives 1 - 0.125 = 0.875.
template <float (*In)(float)>
float InOut(float t) {
  if (t < 0.5f) return 0.5f * In(2.f * t);
  return 1.f - 0.5f * In(2.f * (1.f - t));
}

}  // namespace

const char* EaseName(Ease ease) {
  int v = static_cast<int>(ease);
  return v >= 0 && v < kCount ? kNames[v] : nullptr;
}

float Easing::Linear(float t) { return t; }

float Easing::InQuad(float t) { return t * t; }
float Easing::OutQuad(float t) { return Out<InQuad>(t); }
float Easing::InOutQuad(float t) { return InOut<InQuad>(t); }

float Easing::InQuart(float t) { return t * t * t * t; }
float Easing::OutQuart(float t) { return Out<InQuart>(t); }
float Easing::InOutQuart(float t) { return InOut<InQuart>(t); }

float Easing::InExpo(float t) { return std::exp2(10.f * (t - 1.f)); }
float Easing::OutExpo(float t) { return Out<InExpo>(t); }
float Easing::InOutExpo(float t) { return InOut<InExpo>(t); }

// Negative between 0 and about 0.63: at t = 0.5 it is 0.25 * (1.35079 - 1.70158), about -0.088, so
// the value first moves away from its target.
float Easing::InBack(float t) { return t * t * (2.70158f * t - 1.70158f); }
float Easing::OutBack(float t) { return Out<InBack>(t); }
float Easing::InOutBack(float t) { return InOut<InBack>(t); }

// 6.2831855 is 2 pi in single precision.
float Easing::OutElastic(float t) { return std::exp2(-10.f * t) * std::sin((t - 0.075f) * 6.2831855f / 0.3f) + 1.f; }
float Easing::InElastic(float t) { return 1.f - OutElastic(1.f - t); }
float Easing::InOutElastic(float t) { return InOut<InElastic>(t); }

// Four pieces of one parabola, shifted so that neighbours meet at 1 and the low points rise from 0
// through 0.75 and 0.9375 to 0.984375. At t = 0.5 the second piece applies: d is about -0.045,
// giving about 0.7656.
float Easing::OutBounce(float t) {
  const float k = 7.5625f;
  if (t < 1.f / 2.75f) return k * t * t;
  if (t < 2.f / 2.75f) {
    float d = t - 1.5f / 2.75f;
    return k * d * d + 0.75f;
  }
  // The third bound is compared in double precision; for a float t it picks
  // the same branch as the float bound would.
  if (t < 2.5 / 2.75) {
    float d = t - 2.25f / 2.75f;
    return k * d * d + 0.9375f;
  }
  float d = t - 2.625f / 2.75f;
  return k * d * d + 0.984375f;
}
float Easing::InBounce(float t) { return 1.f - OutBounce(1.f - t); }
float Easing::InOutBounce(float t) { return InOut<InBounce>(t); }

Easing::Function Easing::GetEaseFunction(Ease type) {
  switch (type) {
    case Ease::InQuad: return InQuad;
    case Ease::OutQuad: return OutQuad;
    case Ease::InOutQuad: return InOutQuad;
    case Ease::InQuart: return InQuart;
    case Ease::OutQuart: return OutQuart;
    case Ease::InOutQuart: return InOutQuart;
    case Ease::InExpo: return InExpo;
    case Ease::OutExpo: return OutExpo;
    case Ease::InOutExpo: return InOutExpo;
    case Ease::InBack: return InBack;
    case Ease::OutBack: return OutBack;
    case Ease::InOutBack: return InOutBack;
    case Ease::InElastic: return InElastic;
    case Ease::OutElastic: return OutElastic;
    case Ease::InOutElastic: return InOutElastic;
    case Ease::InBounce: return InBounce;
    case Ease::OutBounce: return OutBounce;
    case Ease::InOutBounce: return InOutBounce;
    default: return Linear;
  }
}

}  // namespace UIPopups::EasingFunctions

void engine::FieldIO<UIPopups::EasingFunctions::Ease>::Read(const Json& j, UIPopups::EasingFunctions::Ease& e,
                                                            LoadContext&) {
  using UIPopups::EasingFunctions::Ease;
  if (j.is_number_integer()) {
    long long v = j.get<long long>();
    // Checked before narrowing, so 4294967297 throws instead of wrapping to 1, which would be
    // InQuad.
    if (v < INT32_MIN || v > INT32_MAX) throw std::out_of_range("ease " + std::to_string(v) + " is not a 32-bit value");
    e = static_cast<Ease>(static_cast<std::int32_t>(v));
    return;
  }
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    // Must not pass the table's 19 entries: beyond them EaseName returns null, which a std::string
    // cannot be compared with.
    for (int i = 0; i < 19; ++i) {
      if (s == UIPopups::EasingFunctions::EaseName(static_cast<Ease>(i))) {
        e = static_cast<Ease>(i);
        return;
      }
    }
    throw std::invalid_argument("unknown ease '" + s + "'");
  }
  throw std::invalid_argument("expected an ease name or number");
}
