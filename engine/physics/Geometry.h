#pragma once
// World-space collision shapes and the overlap tests between them. Spheres and
// capsules are both "swept spheres" (a segment with a radius; a sphere's segment
// has no length); boxes are oriented boxes.

#include "engine/Math.h"

namespace engine::physics {

struct Aabb {
  Vector3 min{0}, max{0};
  bool Overlaps(const Aabb& o) const {
    return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y && min.z <= o.max.z &&
           max.z >= o.min.z;
  }
};

struct WorldShape {
  enum class Kind { Swept, Box };
  Kind kind = Kind::Swept;
  // Swept sphere: segment a-b with radius.
  Vector3 a{0}, b{0};
  float radius = 0;
  // Box: centre, unit axes and half extents along them.
  Vector3 center{0};
  Vector3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  Vector3 half{0};

  Aabb Bounds() const;
};

// Squared distance between segments p1-q1 and p2-q2, and the closest points.
float SegmentSegmentDistSq(const Vector3& p1, const Vector3& q1, const Vector3& p2, const Vector3& q2,
                           Vector3* c1 = nullptr, Vector3* c2 = nullptr);
Vector3 ClosestPointOnSegment(const Vector3& a, const Vector3& b, const Vector3& p);
Vector3 ClosestPointOnBox(const WorldShape& box, const Vector3& p);
float SegmentBoxDistSq(const Vector3& a, const Vector3& b, const WorldShape& box);
bool BoxesOverlap(const WorldShape& a, const WorldShape& b);
bool ShapesOverlap(const WorldShape& a, const WorldShape& b);

// ---- horizontal (x, z) separation, used to keep bodies out of obstacles ----

struct Vec2 {
  float x = 0, y = 0;
};

// A body's or obstacle's footprint on the ground plane: a swept circle, or a rectangle.
struct Footprint {
  bool rect = false;
  Vec2 a, b;        // swept circle: segment (a == b for a circle)
  float radius = 0;
  Vec2 c;           // rectangle: centre, unit axes, half extents
  Vec2 u{1, 0}, v{0, 1};
  float hu = 0, hv = 0;
};

Footprint FootprintOf(const WorldShape& shape);
// The horizontal push that moves the swept-circle body out of the obstacle, or
// (0, 0) when they do not overlap.
Vec2 SeparationPush(const Footprint& body, const Footprint& obstacle);

}  // namespace engine::physics
