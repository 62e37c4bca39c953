/*
 * Turns a tween's progress t into an eased factor. EaseValue settles both ends first and then
 * picks the curve's formula, with helpers for bounce and elastic. The in-out curves play an in
 * half squeezed into the first half of t and an out half into the second. One table of names, in
 * the order of the enum, serves both EaseName and reading from JSON.
 */
#include "engine/tween/Ease.h"

#include <cmath>

#include "engine/ui/NamedEnum.h"

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kBack = 1.70158f;

// Four parabolas of equal steepness, each moved to its own low point and raised so that neighbours
// meet at 1. At t = 2/2.75 the second gives 7.5625 * (0.5/2.75)^2 + 0.75 = 1, and the third gives
// 0.0625 + 0.9375 = 1.
float OutBounce(float t) {
  const float k = 7.5625f;
  if (t < 1 / 2.75f) return k * t * t;
  if (t < 2 / 2.75f) {
    t -= 1.5f / 2.75f;
    return k * t * t + 0.75f;
  }
  if (t < 2.5f / 2.75f) {
    t -= 2.25f / 2.75f;
    return k * t * t + 0.9375f;
  }
  t -= 2.625f / 2.75f;
  return k * t * t + 0.984375f;
}

// A sine of period 0.3 whose swing doubles with every 0.1 of t. The shift s, a quarter period,
// makes it land on 1 at t = 1. At t = 0 the formula leaves a small remainder, hence the early
// return.
float InElastic(float t) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  const float p = 0.3f, s = p / 4;
  float u = t - 1;
  return -(std::exp2(10 * u) * std::sin((u - s) * (2 * kPi) / p));
}

// InElastic turned around, 1 - InElastic(1 - t): the swing is widest at the start and dies away
// around 1.
float OutElastic(float t) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  const float p = 0.3f, s = p / 4;
  return std::exp2(-10 * t) * std::sin((t - s) * (2 * kPi) / p) + 1;
}

const char* const kNames[] = {"Linear",    "InSine",     "OutSine",     "InOutSine",   "InQuad",   "OutQuad",
                              "InOutQuad", "InCubic",    "OutCubic",    "InOutCubic",  "InQuart",  "OutQuart",
                              "InOutQuart", "InQuint",   "OutQuint",    "InOutQuint",  "InExpo",   "OutExpo",
                              "InOutExpo", "InCirc",     "OutCirc",     "InOutCirc",   "InElastic", "OutElastic",
                              "InOutElastic", "InBack",  "OutBack",     "InOutBack",   "InBounce", "OutBounce",
                              "InOutBounce"};
// This checks the number of names but not their order, so a new curve must go to the same place in
// the enum and the table.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == static_cast<size_t>(Ease::Count));

}  // namespace

// The first test is written as a negation so that a NaN also gives 0.
float EaseValue(Ease ease, float t) {
  // Exact ends for every curve; t outside 0..1 holds the end.
  if (!(t > 0)) return 0;
  if (t >= 1) return 1;
  switch (ease) {
    case Ease::InSine: return t >= 1 ? 1 : 1 - std::cos(t * kPi / 2);
    case Ease::OutSine: return t >= 1 ? 1 : std::sin(t * kPi / 2);
    case Ease::InOutSine: return t >= 1 ? 1 : -(std::cos(kPi * t) - 1) / 2;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
    // Both halves give 0.5 at t = 0.5, so there is no jump; t = 0.75 gives 1 - 0.25 / 2 = 0.875.
    // The higher powers below are built the same way.
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - (-2 * t + 2) * (-2 * t + 2) / 2;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1 - std::pow(1 - t, 3.f);
    case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.f) / 2;
    case Ease::InQuart: return t * t * t * t;
    case Ease::OutQuart: return 1 - std::pow(1 - t, 4.f);
    case Ease::InOutQuart: return t < 0.5f ? 8 * t * t * t * t : 1 - std::pow(-2 * t + 2, 4.f) / 2;
    case Ease::InQuint: return t * t * t * t * t;
    case Ease::OutQuint: return 1 - std::pow(1 - t, 5.f);
    case Ease::InOutQuint: return t < 0.5f ? 16 * t * t * t * t * t : 1 - std::pow(-2 * t + 2, 5.f) / 2;
    // Just above t = 0 this is already 2^-10, a step of about 0.001 from the exact 0.
    case Ease::InExpo: return t <= 0 ? 0 : (t >= 1 ? 1 : std::exp2(10 * t - 10));
    case Ease::OutExpo: return t >= 1 ? 1 : (t <= 0 ? 0 : 1 - std::exp2(-10 * t));
    case Ease::InOutExpo:
      if (t <= 0) return 0;
      if (t >= 1) return 1;
      return t < 0.5f ? std::exp2(20 * t - 10) / 2 : (2 - std::exp2(-20 * t + 10)) / 2;
    // The fmax keeps rounding from passing a negative number to the square root.
    case Ease::InCirc: return 1 - std::sqrt(std::fmax(0.f, 1 - t * t));
    case Ease::OutCirc: return std::sqrt(std::fmax(0.f, 1 - (t - 1) * (t - 1)));
    case Ease::InOutCirc:
      return t < 0.5f ? (1 - std::sqrt(std::fmax(0.f, 1 - 4 * t * t))) / 2
                      : (std::sqrt(std::fmax(0.f, 1 - (-2 * t + 2) * (-2 * t + 2))) + 1) / 2;
    case Ease::InElastic: return InElastic(t);
    case Ease::OutElastic: return OutElastic(t);
    case Ease::InOutElastic:
      if (t <= 0) return 0;
      if (t >= 1) return 1;
      return t < 0.5f ? InElastic(2 * t) / 2 : OutElastic(2 * t - 1) / 2 + 0.5f;
    // Dips to about -0.1 near t = 0.42 before it rises.
    case Ease::InBack: return t >= 1 ? 1 : t * t * ((kBack + 1) * t - kBack);
    case Ease::OutBack: {
      if (t >= 1) return 1;
      float u = t - 1;
      return u * u * ((kBack + 1) * u + kBack) + 1;
    }
    case Ease::InOutBack: {
      if (t >= 1) return 1;
      // Each half is drawn at half height, so the constant grows to about 2.59 to keep the
      // overshoot near 0.1.
      const float s = kBack * 1.525f;
      if (t < 0.5f) return (2 * t) * (2 * t) * ((s + 1) * 2 * t - s) / 2;
      float u = 2 * t - 2;
      return (u * u * ((s + 1) * u + s) + 2) / 2;
    }
    case Ease::InBounce: return 1 - OutBounce(1 - t);
    case Ease::OutBounce: return t >= 1 ? 1 : OutBounce(t);
    // At t = 0.25 the first half gives (1 - OutBounce(0.5)) / 2 = (1 - 0.765625) / 2, about 0.117.
    case Ease::InOutBounce: return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (t >= 1 ? 1 : (1 + OutBounce(2 * t - 1)) / 2);
    case Ease::Linear:
    default: return t;
  }
}

const char* EaseName(Ease ease) {
  int i = static_cast<int>(ease);
  return i >= 0 && i < static_cast<int>(Ease::Count) ? kNames[i] : "Linear";
}

void FieldIO<Ease>::Read(const Json& j, Ease& e, LoadContext&) { ReadNamedEnum(j, e, kNames); }

}  // namespace engine
