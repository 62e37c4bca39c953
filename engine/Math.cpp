/*
 * Vector, interpolation and rotation helpers over GLM, with no shared state. Angles enter and
 * leave in degrees and become radians only around the trigonometric calls. Some rotation helpers
 * build on others: RotateTowards measures the gap with Angle and turns with Slerp, and EulerAngles
 * undoes Euler.
 */
#include "engine/Math.h"

#include <algorithm>
#include <cmath>

namespace engine::math {

Vector3 Normalized(const Vector3& v) {
  float len = glm::length(v);
  return len > kEpsilonNormal ? v / len : Vector3(0);
}

Vector2 Normalized(const Vector2& v) {
  float len = glm::length(v);
  return len > kEpsilonNormal ? v / len : Vector2(0);
}

float Magnitude(const Vector3& v) { return glm::length(v); }
float SqrMagnitude(const Vector3& v) { return glm::dot(v, v); }
float Distance(const Vector3& a, const Vector3& b) { return glm::length(a - b); }

float Angle(const Vector3& from, const Vector3& to) {
  float denom = std::sqrt(SqrMagnitude(from) * SqrMagnitude(to));
  if (denom < 1e-15f) return 0.f;
  // Rounding can push the quotient just past 1, where acos returns NaN.
  float dot = std::clamp(glm::dot(from, to) / denom, -1.f, 1.f);
  return std::acos(dot) * kRad2Deg;
}

Vector3 ClampMagnitude(const Vector3& v, float maxLength) {
  float sq = SqrMagnitude(v);
  if (sq > maxLength * maxLength) return v / std::sqrt(sq) * maxLength;
  return v;
}

float Clamp01(float v) { return std::clamp(v, 0.f, 1.f); }
// With lo above hi the result is lo, a case std::clamp leaves undefined.
float Clamp(float v, float lo, float hi) { return std::max(lo, std::min(hi, v)); }
int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(hi, v)); }

Vector3 Lerp(const Vector3& a, const Vector3& b, float t) {
  t = Clamp01(t);
  return a + (b - a) * t;
}

float LerpFloat(float a, float b, float t) { return a + (b - a) * Clamp01(t); }

float InverseLerp(float a, float b, float v) {
  if (a == b) return 0.f;
  return Clamp01((v - a) / (b - a));
}

Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDelta) {
  Vector3 d = target - current;
  float len = glm::length(d);
  // The zero test matters for a negative maxDelta: the first test then fails and the division
  // below would be by zero.
  if (len <= maxDelta || len == 0.f) return target;
  return current + d / len * maxDelta;
}

Quaternion AngleAxis(float degrees, const Vector3& axis) {
  return glm::angleAxis(degrees * kDeg2Rad, glm::normalize(axis));
}

Quaternion Euler(const Vector3& d) {
  return AngleAxis(d.y, Up()) * AngleAxis(d.x, Right()) * AngleAxis(d.z, Forward());
}

Quaternion Euler(float x, float y, float z) { return Euler(Vector3(x, y, z)); }

Vector3 EulerAngles(const Quaternion& q) {
  // Inverse of Euler(): yaw (y), pitch (x), roll (z) from the rotation matrix.
  glm::mat3 m = glm::mat3_cast(q);
  // m[col][row]; forward = m[2], up = m[1], right = m[0].
  float sinPitch = -m[2][1];
  sinPitch = std::clamp(sinPitch, -1.f, 1.f);
  float pitch = std::asin(sinPitch);
  float yaw, roll;
  if (std::abs(sinPitch) < 0.9999f) {
    yaw = std::atan2(m[2][0], m[2][2]);
    roll = std::atan2(m[0][1], m[1][1]);
  } else {
    // Within about 0.8 degrees of straight up or down, yaw and roll turn about nearly the same
    // axis, so roll is fixed at 0 and yaw takes the whole turn.
    yaw = std::atan2(-m[0][2], m[0][0]);
    roll = 0.f;
  }
  auto wrap = [](float rad) {
    float deg = rad * kRad2Deg;
    deg = std::fmod(deg, 360.f);
    // asin and atan2 give signed angles: -30 becomes 330.
    if (deg < 0) deg += 360.f;
    return deg;
  };
  return {wrap(pitch), wrap(yaw), wrap(roll)};
}

Quaternion LookRotation(const Vector3& forward, const Vector3& up) {
  Vector3 z = Normalized(forward);
  if (z == Vector3(0)) return Identity();
  Vector3 x = glm::cross(up, z);
  if (glm::length(x) < 1e-6f) {
    // Looking straight along up: pick any perpendicular right axis.
    x = glm::cross(Vector3(1, 0, 0), z);
    if (glm::length(x) < 1e-6f) x = glm::cross(Vector3(0, 0, 1), z);
  }
  x = glm::normalize(x);
  // The order matters: x cross z would give a mirrored matrix, which no quaternion can express.
  Vector3 y = glm::cross(z, x);
  glm::mat3 m(x, y, z);
  return glm::normalize(glm::quat_cast(m));
}

Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) {
  return glm::normalize(glm::slerp(a, b, Clamp01(t)));
}

float Angle(const Quaternion& a, const Quaternion& b) {
  // q and -q are the same rotation, so the sign is dropped. The dot is the cosine of half the
  // angle: 0.7071 gives 45 * 2 = 90 degrees.
  float dot = std::min(std::abs(glm::dot(a, b)), 1.f);
  return dot > 1.f - 1e-6f ? 0.f : std::acos(dot) * 2.f * kRad2Deg;
}

Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees) {
  float angle = Angle(from, to);
  if (angle == 0.f) return to;
  // 90 degrees apart with maxDegrees 30 gives t = 1/3; a step larger than the gap ends at to.
  return Slerp(from, to, std::min(1.f, maxDegrees / angle));
}

Vector3 Rotate(const Quaternion& q, const Vector3& v) { return q * v; }

}  // namespace engine::math
