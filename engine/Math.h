#pragma once
// Vector and rotation conventions of the game world: x right, y up, z forward,
// angles in degrees. Built on GLM; the helpers follow the usual game-engine
// semantics (normalising a near-zero vector gives zero, interpolations clamp).

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const Color&) const = default;
};

namespace math {

constexpr float kEpsilonNormal = 1e-5f;
constexpr float kDeg2Rad = 0.017453292519943295f;
constexpr float kRad2Deg = 57.29577951308232f;

inline Vector3 Up() { return {0, 1, 0}; }
inline Vector3 Forward() { return {0, 0, 1}; }
inline Vector3 Right() { return {1, 0, 0}; }
inline Quaternion Identity() { return Quaternion(1, 0, 0, 0); }

// Unit vector, or zero when the length is 1e-5 or less.
Vector3 Normalized(const Vector3& v);
Vector2 Normalized(const Vector2& v);
float Magnitude(const Vector3& v);
float SqrMagnitude(const Vector3& v);
float Distance(const Vector3& a, const Vector3& b);
// Angle in degrees between two directions; 0 when either is (near) zero.
float Angle(const Vector3& from, const Vector3& to);
Vector3 ClampMagnitude(const Vector3& v, float maxLength);
Vector3 Lerp(const Vector3& a, const Vector3& b, float t);  // t clamped to [0, 1]
Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDelta);
float Clamp01(float v);
float Clamp(float v, float lo, float hi);
int Clamp(int v, int lo, int hi);
float LerpFloat(float a, float b, float t);  // t clamped to [0, 1]
float InverseLerp(float a, float b, float v);

// Rotation from Euler angles in degrees: roll about z, then pitch about x, then yaw about y.
Quaternion Euler(const Vector3& degrees);
Quaternion Euler(float x, float y, float z);
Vector3 EulerAngles(const Quaternion& q);  // each in [0, 360)
Quaternion AngleAxis(float degrees, const Vector3& axis);
// Rotation whose forward (z) axis points along forward; identity for a zero vector.
Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3(0, 1, 0));
Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);  // t clamped to [0, 1]
float Angle(const Quaternion& a, const Quaternion& b);
Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees);
Vector3 Rotate(const Quaternion& q, const Vector3& v);

}  // namespace math
}  // namespace engine
