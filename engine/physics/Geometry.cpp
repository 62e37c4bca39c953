/*
 * Computes distances, overlaps and push-out vectors for world shapes, without keeping state
 * between calls. ShapesOverlap picks a method by the pair of kinds: segment distance for two swept
 * shapes, separating axes for two boxes, and a search along the segment for a mixed pair. For
 * horizontal separation, FootprintOf flattens a shape onto the ground plane and SeparationPush
 * turns two footprints into a displacement. Box code compares projections directly with half
 * extents, so box axes must be unit length.
 */
#include "engine/physics/Geometry.h"

#include <algorithm>
#include <cmath>

namespace engine::physics {

namespace {
// Often compared with squared lengths, where it treats segments shorter than about 1e-4 as points.
constexpr float kTiny = 1e-8f;

float Clamp01(float t) { return std::clamp(t, 0.f, 1.f); }

Vec2 Sub(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
Vec2 Add(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
Vec2 Mul(Vec2 a, float s) { return {a.x * s, a.y * s}; }
float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
float Len(Vec2 a) { return std::sqrt(Dot(a, a)); }

Vec2 ClosestOnSegment2(Vec2 a, Vec2 b, Vec2 p) {
  Vec2 ab = Sub(b, a);
  float l2 = Dot(ab, ab);
  if (l2 < kTiny) return a;
  return Add(a, Mul(ab, Clamp01(Dot(Sub(p, a), ab) / l2)));
}

// Closest points of two 2D segments (by the 3D routine with y = 0).
void ClosestSegments2(Vec2 p1, Vec2 q1, Vec2 p2, Vec2 q2, Vec2& c1, Vec2& c2) {
  Vector3 r1, r2;
  SegmentSegmentDistSq({p1.x, 0, p1.y}, {q1.x, 0, q1.y}, {p2.x, 0, p2.y}, {q2.x, 0, q2.y}, &r1, &r2);
  c1 = {r1.x, r1.z};
  c2 = {r2.x, r2.z};
}

// Clamps the offset from the centre along each rectangle axis. A point inside comes back
// unchanged, so zero distance does not tell how deep it lies.
Vec2 ClosestOnRect(const Footprint& r, Vec2 p) {
  Vec2 d = Sub(p, r.c);
  float lu = std::clamp(Dot(d, r.u), -r.hu, r.hu);
  float lv = std::clamp(Dot(d, r.v), -r.hv, r.hv);
  return Add(r.c, Add(Mul(r.u, lu), Mul(r.v, lv)));
}
}  // namespace

Aabb WorldShape::Bounds() const {
  if (kind == Kind::Swept) {
    Vector3 r(radius);
    return {glm::min(a, b) - r, glm::max(a, b) + r};
  }
  Vector3 ext(0);
  // Sums each axis's reach along the world axes: a box with halves of 1 turned 45 degrees about y
  // reaches 0.707 + 0.707 = 1.414 along x.
  for (int i = 0; i < 3; ++i) ext += glm::abs(axes[i]) * half[i];
  return {center - ext, center + ext};
}

// Finds s and t in 0..1 for the points p1 + d1 * s and p2 + d2 * t. Segments of no length take
// separate branches, because the general formulas divide by a and e. Either output pointer may be
// null.
float SegmentSegmentDistSq(const Vector3& p1, const Vector3& q1, const Vector3& p2, const Vector3& q2, Vector3* c1,
                           Vector3* c2) {
  Vector3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
  float a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
  float s = 0, t = 0;
  if (a <= kTiny && e <= kTiny) {
    s = t = 0;
  } else if (a <= kTiny) {
    s = 0;
    t = Clamp01(f / e);
  } else {
    float c = glm::dot(d1, r);
    if (e <= kTiny) {
      t = 0;
      s = Clamp01(-c / a);
    } else {
      float b = glm::dot(d1, d2);
      float denom = a * e - b * b;
      // Near-parallel lines have no unique closest pair, so s starts at 0 and the clamping of t
      // below corrects it where needed.
      s = denom > kTiny ? Clamp01((b * f - c * e) / denom) : 0.f;
      t = (b * s + f) / e;
      // Clamping t makes the earlier s stale. For (0,0,0)-(4,0,0) and (1,1,0)-(3,3,0), s = 0 and t
      // = -0.5; with t set to 0, s becomes 0.25 and the squared distance is 1, where the old s
      // would give 2.
      if (t < 0) {
        t = 0;
        s = Clamp01(-c / a);
      } else if (t > 1) {
        t = 1;
        s = Clamp01((b - c) / a);
      }
    }
  }
  Vector3 x1 = p1 + d1 * s, x2 = p2 + d2 * t;
  if (c1) *c1 = x1;
  if (c2) *c2 = x2;
  Vector3 diff = x1 - x2;
  return glm::dot(diff, diff);
}

Vector3 ClosestPointOnSegment(const Vector3& a, const Vector3& b, const Vector3& p) {
  Vector3 ab = b - a;
  float l2 = glm::dot(ab, ab);
  if (l2 <= kTiny) return a;
  return a + ab * Clamp01(glm::dot(p - a, ab) / l2);
}

// A point inside the box is its own closest point, so distances measured through this are zero
// there.
Vector3 ClosestPointOnBox(const WorldShape& box, const Vector3& p) {
  Vector3 d = p - box.center;
  Vector3 q = box.center;
  for (int i = 0; i < 3; ++i) {
    float dist = std::clamp(glm::dot(d, box.axes[i]), -box.half[i], box.half[i]);
    q += box.axes[i] * dist;
  }
  return q;
}

float SegmentBoxDistSq(const Vector3& a, const Vector3& b, const WorldShape& box) {
  auto distSq = [&](float t) {
    Vector3 p = a + (b - a) * t;
    Vector3 q = ClosestPointOnBox(box, p);
    return glm::dot(p - q, p - q);
  };
  if (glm::dot(b - a, b - a) <= kTiny) return distSq(0);
  // The distance from a point moving along the segment to a convex box is convex
  // in t: a ternary search finds its minimum.
  float lo = 0, hi = 1;
  // Each round keeps two thirds of the range, so 24 rounds narrow it to about 0.00006 of the
  // segment.
  for (int i = 0; i < 24; ++i) {
    float m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
    if (distSq(m1) <= distSq(m2)) {
      hi = m2;
    } else {
      lo = m1;
    }
  }
  // The search only approaches the ends, so both are measured exactly as well.
  return std::min({distSq((lo + hi) / 2), distSq(0), distSq(1)});
}

// One separating axis proves the boxes apart; overlap needs all 15 to fail: three face axes of
// each box and nine edge cross products. Touching counts as overlap.
bool BoxesOverlap(const WorldShape& A, const WorldShape& B) {
  // Separating axis test of two oriented boxes.
  float R[3][3], AbsR[3][3];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      R[i][j] = glm::dot(A.axes[i], B.axes[j]);
      // Nearly parallel edges give a cross product close to zero, where rounding could fake a gap.
      // The small addition biases those cases towards overlap.
      AbsR[i][j] = std::abs(R[i][j]) + 1e-6f;
    }
  }
  Vector3 tw = B.center - A.center;
  float t[3] = {glm::dot(tw, A.axes[0]), glm::dot(tw, A.axes[1]), glm::dot(tw, A.axes[2])};
  const Vector3& a = A.half;
  const Vector3& b = B.half;
  for (int i = 0; i < 3; ++i) {
    float ra = a[i], rb = b[0] * AbsR[i][0] + b[1] * AbsR[i][1] + b[2] * AbsR[i][2];
    if (std::abs(t[i]) > ra + rb) return false;
  }
  for (int j = 0; j < 3; ++j) {
    float ra = a[0] * AbsR[0][j] + a[1] * AbsR[1][j] + a[2] * AbsR[2][j], rb = b[j];
    // B's axis is expressed in A's frame through column j of R, so t can be reused.
    if (std::abs(t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j]) > ra + rb) return false;
  }
  // The cross products are not normalised; distance and radii scale alike, so the comparison still
  // holds.
  for (int i = 0; i < 3; ++i) {
    int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      float ra = a[i1] * AbsR[i2][j] + a[i2] * AbsR[i1][j];
      float rb = b[j1] * AbsR[i][j2] + b[j2] * AbsR[i][j1];
      float dist = std::abs(t[i2] * R[i1][j] - t[i1] * R[i2][j]);
      if (dist > ra + rb) return false;
    }
  }
  return true;
}

// Compares squared distances, which avoids a square root and counts touching as overlap. Argument
// order does not matter.
bool ShapesOverlap(const WorldShape& x, const WorldShape& y) {
  using K = WorldShape::Kind;
  if (x.kind == K::Swept && y.kind == K::Swept) {
    float r = x.radius + y.radius;
    return SegmentSegmentDistSq(x.a, x.b, y.a, y.b) <= r * r;
  }
  if (x.kind == K::Box && y.kind == K::Box) return BoxesOverlap(x, y);
  // Exactly one of the two is swept by now, so these selections cannot pick the same shape.
  const WorldShape& s = x.kind == K::Swept ? x : y;
  const WorldShape& box = x.kind == K::Box ? x : y;
  return SegmentBoxDistSq(s.a, s.b, box) <= s.radius * s.radius;
}

Footprint FootprintOf(const WorldShape& shape) {
  Footprint f;
  if (shape.kind == WorldShape::Kind::Swept) {
    // An upright capsule's ends coincide here, which makes its footprint a circle.
    f.a = {shape.a.x, shape.a.z};
    f.b = {shape.b.x, shape.b.z};
    f.radius = shape.radius;
    return f;
  }
  f.rect = true;
  f.c = {shape.center.x, shape.center.z};
  // A box standing upright (turned about y only) keeps its rectangle; a tilted
  // one is taken by its bounds on the ground plane.
  int upAxis = -1;
  for (int i = 0; i < 3; ++i) {
    // Any local axis may be the vertical one, pointing up or down, within about 2.6 degrees.
    if (std::abs(shape.axes[i].y) > 0.999f) upAxis = i;
  }
  if (upAxis >= 0) {
    int i = (upAxis + 1) % 3, j = (upAxis + 2) % 3;
    Vec2 u{shape.axes[i].x, shape.axes[i].z}, v{shape.axes[j].x, shape.axes[j].z};
    float lu = Len(u), lv = Len(v);
    // Dropping y can leave the axis slightly short, so it is rescaled to unit length.
    f.u = lu > kTiny ? Mul(u, 1 / lu) : Vec2{1, 0};
    f.v = lv > kTiny ? Mul(v, 1 / lv) : Vec2{0, 1};
    f.hu = shape.half[i];
    f.hv = shape.half[j];
  } else {
    Aabb b = shape.Bounds();
    f.u = {1, 0};
    f.v = {0, 1};
    f.hu = (b.max.x - b.min.x) / 2;
    f.hv = (b.max.z - b.min.z) / 2;
  }
  return f;
}

// The body is read as a swept circle whatever its rect flag says. The result is a displacement to
// add to the body's position.
Vec2 SeparationPush(const Footprint& body, const Footprint& obstacle) {
  if (!obstacle.rect) {
    Vec2 p, q;
    ClosestSegments2(body.a, body.b, obstacle.a, obstacle.b, p, q);
    float r = body.radius + obstacle.radius;
    Vec2 d = Sub(p, q);
    float len = Len(d);
    if (len >= r) return {0, 0};
    if (len < 1e-6f) {
      // Centres on top of each other: push along the line between the shapes' middles.
      Vec2 bm = Mul(Add(body.a, body.b), 0.5f), om = Mul(Add(obstacle.a, obstacle.b), 0.5f);
      Vec2 dm = Sub(bm, om);
      float lm = Len(dm);
      // dm has length lm, so r / lm yields a push of length r. When the middles coincide too, +x
      // is used so that the push is not zero.
      return lm > 1e-6f ? Mul(dm, r / lm) : Vec2{r, 0};
    }
    // d points from obstacle to body: with r = 1 and len = 0.6 the push is 0.4 long, just enough
    // to touch.
    return Mul(d, (r - len) / len);
  }
  // Swept circle against a rectangle: find the point of the body's segment
  // nearest the rectangle by alternating projections (both sets are convex).
  Vec2 p = Mul(Add(body.a, body.b), 0.5f);
  Vec2 q = ClosestOnRect(obstacle, p);
  // Each projection brings the points closer or leaves them as they are; six rounds give an
  // approximation when the body is a long segment.
  for (int i = 0; i < 6; ++i) {
    p = ClosestOnSegment2(body.a, body.b, q);
    q = ClosestOnRect(obstacle, p);
  }
  Vec2 d = Sub(p, q);
  float len = Len(d);
  if (len > 1e-6f) {
    if (len >= body.radius) return {0, 0};
    return Mul(d, (body.radius - len) / len);
  }
  // The body's core is inside the rectangle: leave by the nearest side.
  Vec2 rel = Sub(p, obstacle.c);
  float lu = Dot(rel, obstacle.u), lv = Dot(rel, obstacle.v);
  // Depth to the side plus the radius, so a circle ends up just touching it. With hu = 2, hv = 1,
  // radius 0.5 and the centre at (1.5, 0), penU = 1 beats penV = 1.5, and the centre moves to 2.5
  // along u.
  float penU = obstacle.hu - std::abs(lu) + body.radius;
  float penV = obstacle.hv - std::abs(lv) + body.radius;
  if (penU <= penV) return Mul(obstacle.u, lu >= 0 ? penU : -penU);
  return Mul(obstacle.v, lv >= 0 ? penV : -penV);
}

}  // namespace engine::physics
