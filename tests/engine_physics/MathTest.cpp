// The vector and rotation conventions that movement, turning and aiming rely on.

#include <gtest/gtest.h>

#include "engine/Math.h"

using namespace engine;

namespace {
// Compares each component on its own, so a failure names the axis. Trigonometric round trips need
// a wider eps than the default.
void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST(MathConventions, NormalisingNearZeroGivesZero) {
  // A length of 1e-5 still counts as zero, while 2e-5 below is normalised to full length. The zero
  // result is compared exactly.
  EXPECT_EQ(math::Normalized(Vector3(1e-5f, 0, 0)), Vector3(0));
  EXPECT_EQ(math::Normalized(Vector3(0, 0, 0)), Vector3(0));
  ExpectNear(math::Normalized(Vector3(2e-5f, 0, 0)), {1, 0, 0});
  ExpectNear(math::Normalized(Vector3(3, 0, 4)), {0.6f, 0, 0.8f});
  EXPECT_EQ(math::Normalized(Vector2(0, 1e-6f)), Vector2(0));
  EXPECT_FLOAT_EQ(math::Angle(Vector3(0), Vector3(0, 0, 1)), 0) << "an angle with a zero vector counts as 0";
}

TEST(MathConventions, EulerYawTurnsForwardTowardsRightAndPitchLooksDown) {
  // Forward is +z and right is +x, so a yaw of 90 degrees takes one to the other.
  ExpectNear(math::Euler(0, 90, 0) * math::Forward(), {1, 0, 0});
  // A positive pitch looks down: 30 degrees gives y = -sin 30 = -0.5 and z = cos 30.
  Vector3 pitched = math::Euler(30, 0, 0) * math::Forward();
  ExpectNear(pitched, {0, -0.5f, std::sqrt(3.f) / 2});
  // The round trip through Euler angles.
  ExpectNear(math::EulerAngles(math::Euler(20, 250, 0)), {20, 250, 0}, 1e-3f);
}

TEST(MathConventions, LookRotationPointsForwardAndKeepsUp) {
  Quaternion q = math::LookRotation({1, 0, 1});
  ExpectNear(q * math::Forward(), math::Normalized(Vector3(1, 0, 1)));
  ExpectNear(q * math::Up(), {0, 1, 0});
  // A zero direction has no heading, so the result is exactly the identity and holds no NaN.
  EXPECT_EQ(math::LookRotation(Vector3(0)), math::Identity());
  // Straight up still gives a rotation whose forward is up.
  ExpectNear(math::LookRotation({0, 2, 0}) * math::Forward(), {0, 1, 0});
}

TEST(MathConventions, RotateTowardsStepsByAtMostTheLimit) {
  Quaternion from = math::Identity(), to = math::Euler(0, 180, 0);
  // The target is 180 degrees away, but a limit of 10 allows only 10. Below, a target 5 degrees
  // away is reached without overshooting.
  EXPECT_NEAR(math::Angle(from, math::RotateTowards(from, to, 10)), 10, 1e-3);
  EXPECT_NEAR(math::Angle(math::RotateTowards(from, math::Euler(0, 5, 0), 10), math::Euler(0, 5, 0)), 0, 1e-3);
  EXPECT_NEAR(math::Angle(from, math::RotateTowards(from, to, 0)), 0, 1e-3);
}

TEST(MathConventions, InterpolationsClampTheirFactor) {
  Quaternion a = math::Identity(), b = math::Euler(0, 90, 0);
  EXPECT_NEAR(math::Angle(math::Slerp(a, b, 5), b), 0, 1e-3) << "factor 5 reaches the target at once";
  EXPECT_NEAR(math::Angle(math::Slerp(a, b, -1), a), 0, 1e-3);
  EXPECT_NEAR(math::Angle(math::Slerp(a, b, 0.5f), math::Euler(0, 45, 0)), 0, 1e-3);
  // A factor of 1.5 is cut to 1, giving 10 and not 15.
  ExpectNear(math::Lerp({0, 0, 0}, {10, 0, 0}, 1.5f), {10, 0, 0});
  ExpectNear(math::Lerp({0, 0, 0}, {10, 0, 0}, -0.5f), {0, 0, 0});
}
