// The popups' nineteen curves: end points, known values per family, the
// branch points, overshoots, and the lookup of a curve by its value.

#include <gtest/gtest.h>

#include <cmath>

#include "ui_kit/EasingFunctions.h"

using UIPopups::EasingFunctions::Ease;
using UIPopups::EasingFunctions::Easing;

namespace {

using Curve = float (*)(float);

// Pairs an enum value with its function, so the lookup can be checked against a direct call.
struct Named {
  Ease ease;
  Curve curve;
};

// The end point table follows the same order and is compared with this one entry by entry, so a
// curve added here needs a row there.
const Named kCurves[] = {
    {Ease::Linear, Easing::Linear},         {Ease::InQuad, Easing::InQuad},
    {Ease::OutQuad, Easing::OutQuad},       {Ease::InOutQuad, Easing::InOutQuad},
    {Ease::InQuart, Easing::InQuart},       {Ease::OutQuart, Easing::OutQuart},
    {Ease::InOutQuart, Easing::InOutQuart}, {Ease::InExpo, Easing::InExpo},
    {Ease::OutExpo, Easing::OutExpo},       {Ease::InOutExpo, Easing::InOutExpo},
    {Ease::InBack, Easing::InBack},         {Ease::OutBack, Easing::OutBack},
    {Ease::InOutBack, Easing::InOutBack},   {Ease::InElastic, Easing::InElastic},
    {Ease::OutElastic, Easing::OutElastic}, {Ease::InOutElastic, Easing::InOutElastic},
    {Ease::InBounce, Easing::InBounce},     {Ease::OutBounce, Easing::OutBounce},
    {Ease::InOutBounce, Easing::InOutBounce},
};

TEST(EasingTest, EndPointsOfEveryCurve) {
  // Expo keeps no special case at the ends; Elastic lands within its own ripple.
  struct End {
    Ease ease;
    float at0, at1, tolerance;
  };
  // InExpo is 2 to the power 10(t - 1), so it starts at 1/1024 = 0.0009765625 instead of 0, and
  // OutExpo stops as far short of 1. InOutExpo fits each half into half the height, which halves
  // the gap to 1/2048.
  const End ends[] = {
      {Ease::Linear, 0, 1, 0},          {Ease::InQuad, 0, 1, 0},
      {Ease::OutQuad, 0, 1, 0},         {Ease::InOutQuad, 0, 1, 0},
      {Ease::InQuart, 0, 1, 0},         {Ease::OutQuart, 0, 1, 0},
      {Ease::InOutQuart, 0, 1, 0},      {Ease::InExpo, 0.0009765625f, 1, 0},
      {Ease::OutExpo, 0, 0.9990234375f, 0}, {Ease::InOutExpo, 0.00048828125f, 0.99951171875f, 0},
      {Ease::InBack, 0, 1, 1e-6f},      {Ease::OutBack, 0, 1, 1e-6f},
      {Ease::InOutBack, 0, 1, 1e-6f},   {Ease::InElastic, 0, 1, 1e-3f},
      {Ease::OutElastic, 0, 1, 1e-3f},  {Ease::InOutElastic, 0, 1, 1e-3f},
      {Ease::InBounce, 0, 1, 0},        {Ease::OutBounce, 0, 1, 0},
      {Ease::InOutBounce, 0, 1, 0},
  };
  // Stops before the loop if the lengths differ, as one index is used for both tables.
  ASSERT_EQ(std::size(ends), std::size(kCurves));
  for (size_t i = 0; i < std::size(ends); ++i) {
    ASSERT_EQ(ends[i].ease, kCurves[i].ease);
    const char* name = UIPopups::EasingFunctions::EaseName(ends[i].ease);
    // A tolerance of 0 marks the curves whose ends come out exact in float arithmetic; Back and
    // Elastic are given room.
    if (ends[i].tolerance == 0) {
      EXPECT_EQ(kCurves[i].curve(0), ends[i].at0) << name;
      EXPECT_EQ(kCurves[i].curve(1), ends[i].at1) << name;
    } else {
      EXPECT_NEAR(kCurves[i].curve(0), ends[i].at0, ends[i].tolerance) << name;
      EXPECT_NEAR(kCurves[i].curve(1), ends[i].at1, ends[i].tolerance) << name;
    }
  }
}

TEST(EasingTest, KnownValuesPerFamily) {
  struct Case {
    Curve curve;
    const char* name;
    float t, value;
  };
  // OutBounce at 0.5 lies on the second arc: 0.5 - 1.5/2.75 is about -0.04545, its square times
  // 7.5625 is 0.015625, and adding 0.75 gives 0.765625. InBounce mirrors it as 1 - 0.765625 =
  // 0.234375. OutElastic at 0.15 has its sine at 1, which leaves 1 + 2^-1.5 = 1.35355.
  const Case cases[] = {
      {Easing::Linear, "Linear", 0.3f, 0.3f},
      {Easing::InQuad, "InQuad", 0.5f, 0.25f},
      {Easing::OutQuad, "OutQuad", 0.5f, 0.75f},
      {Easing::InOutQuad, "InOutQuad", 0.25f, 0.125f},
      {Easing::InOutQuad, "InOutQuad at the branch", 0.5f, 0.5f},
      {Easing::InOutQuad, "InOutQuad", 0.75f, 0.875f},
      {Easing::InQuart, "InQuart", 0.5f, 0.0625f},
      {Easing::OutQuart, "OutQuart", 0.5f, 0.9375f},
      {Easing::InOutQuart, "InOutQuart", 0.25f, 0.03125f},
      {Easing::InExpo, "InExpo", 0.5f, 0.03125f},
      {Easing::OutExpo, "OutExpo", 0.5f, 0.96875f},
      {Easing::InOutExpo, "InOutExpo", 0.25f, 0.015625f},
      {Easing::InOutExpo, "InOutExpo at the branch", 0.5f, 0.5f},
      {Easing::InOutBack, "InOutBack at the branch", 0.5f, 0.5f},
      {Easing::OutElastic, "OutElastic at a zero of its sine", 0.075f, 1},
      {Easing::OutElastic, "OutElastic first crest", 0.15f, 1.35355339f},
      {Easing::InElastic, "InElastic", 0.85f, 1 - 1.35355339f},
      {Easing::OutBounce, "OutBounce first arc", 0.2f, 0.3025f},
      {Easing::OutBounce, "OutBounce second arc", 0.5f, 0.765625f},
      {Easing::OutBounce, "OutBounce third arc", 0.8f, 0.9400f},
      {Easing::OutBounce, "OutBounce last arc", 0.95f, 0.984531f},
      {Easing::InBounce, "InBounce", 0.5f, 0.234375f},
      {Easing::InOutBounce, "InOutBounce at the branch", 0.5f, 0.5f},
  };
  // Some listed values are rounded, such as 0.984531 for 0.98453125, hence the tolerance.
  for (const Case& c : cases) EXPECT_NEAR(c.curve(c.t), c.value, 1e-4) << c.name << " at " << c.t;
  // Exact where the arithmetic is exact.
  EXPECT_EQ(Easing::InOutQuad(0.5f), 0.5f);
  // This is 2 to the power -5, which a float holds exactly.
  EXPECT_EQ(Easing::InExpo(0.5f), 0.03125f);
}

TEST(EasingTest, BounceBranchesMeetAtTheirBounds) {
  // At t = 1/2.75 the second arc is taken and gives exactly 1, as the first would.
  EXPECT_EQ(Easing::OutBounce(1.f / 2.75f), 1.f);
  // The nearest float below the bound still takes the first arc, 7.5625 times t squared. The
  // products are taken in a fixed order, since another grouping could round differently and break
  // the equality.
  EXPECT_EQ(Easing::OutBounce(std::nextafter(1.f / 2.75f, 0.f)), 7.5625f * std::nextafter(1.f / 2.75f, 0.f) *
                                                                   std::nextafter(1.f / 2.75f, 0.f));
  // The later bounds join their arcs continuously.
  for (float bound : {2.f / 2.75f, static_cast<float>(2.5 / 2.75)}) {
    // Compares the last float of one arc with the first of the next; a wrong offset in either arc
    // would show as a jump.
    EXPECT_NEAR(Easing::OutBounce(std::nextafter(bound, 0.f)), Easing::OutBounce(bound), 1e-5) << bound;
  }
}

TEST(EasingTest, BackAndElasticOvershoot) {
  // Scans 1001 points, 0.001 apart, for the deepest dip of InBack instead of solving for it.
  float lowest = 1, at = 0;
  for (int i = 0; i <= 1000; ++i) {
    float t = i / 1000.f;
    if (Easing::InBack(t) < lowest) lowest = Easing::InBack(t), at = t;
  }
  EXPECT_NEAR(lowest, -0.1f, 1e-3);
  EXPECT_NEAR(at, 0.42f, 0.01f);
  // OutBack(t) is 1 - InBack(1 - t), so a dip to -0.1 near 0.42 becomes a peak of 1.1 near 0.58.
  EXPECT_NEAR(Easing::OutBack(1 - at), 1.1f, 1e-3);
  EXPECT_GT(Easing::OutElastic(0.15f), 1.3f);
  EXPECT_LT(Easing::InElastic(0.85f), -0.3f);
}

TEST(EasingTest, GetEaseFunctionGivesEachCurveAndLinearForOtherValues) {
  for (const Named& n : kCurves) {
    // The result must match a direct call exactly, and several points are tried because different
    // curves can cross at a single t, as the InOut ones do at 0.5.
    auto f = Easing::GetEaseFunction(n.ease);
    for (float t : {0.1f, 0.37f, 0.5f, 0.81f})
      EXPECT_EQ(Easing::Calculate(t, f), n.curve(t)) << UIPopups::EasingFunctions::EaseName(n.ease) << " at " << t;
  }
  // The numbers are cast without a check, so the lookup has to give a usable function for values
  // far outside the enum too.
  for (int v : {0, 19, 255, -1, 1 << 30}) {
    auto f = Easing::GetEaseFunction(static_cast<Ease>(v));
    EXPECT_EQ(Easing::Calculate(0.3f, f), 0.3f) << v;
    // An input below 0 comes back unchanged, so neither Calculate nor Linear clamps to the range 0
    // to 1.
    EXPECT_EQ(Easing::Calculate(-2.f, f), -2.f) << v;
  }
}

}  // namespace
