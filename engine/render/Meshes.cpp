#include "engine/render/Meshes.h"

#include <algorithm>
#include <cmath>

namespace engine::render {
namespace {

constexpr float kPi = 3.14159265358979f;

// Appends a quad a-b-c-d (in order around its edge) with one flat normal,
// wound so that the triangles face along the normal.
void AddQuad(MeshData& m, Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector3 n) {
  uint32_t base = static_cast<uint32_t>(m.positions.size());
  for (const Vector3& p : {a, b, c, d}) {
    m.positions.push_back(p);
    m.normals.push_back(n);
  }
  bool facesNormal = glm::dot(glm::cross(b - a, c - a), n) > 0;
  if (facesNormal) {
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  } else {
    m.indices.insert(m.indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
  }
}

// Adds the triangles of a grid of rings (ring r has slices + 1 vertices, the seam
// duplicated), facing outwards.
void AddRingTriangles(MeshData& m, uint32_t first, int rings, int slices) {
  const uint32_t stride = static_cast<uint32_t>(slices + 1);
  for (int r = 0; r + 1 < rings; ++r) {
    for (int s = 0; s < slices; ++s) {
      uint32_t a = first + r * stride + s, b = a + 1;
      uint32_t c = a + stride, d = c + 1;
      // Ring r is above ring r + 1; slices go around by increasing angle.
      m.indices.insert(m.indices.end(), {a, d, b, a, c, d});
    }
  }
}

// Point on a ring of the given radius at height y, angle t (radians, around y).
Vector3 RingPoint(float radius, float y, float t) { return {radius * std::sin(t), y, radius * std::cos(t)}; }

}  // namespace

MeshData BoxMesh() {
  MeshData m;
  const float h = 0.5f;
  // +x, -x, +y, -y, +z, -z
  AddQuad(m, {h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h}, {1, 0, 0});
  AddQuad(m, {-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-1, 0, 0});
  AddQuad(m, {-h, h, -h}, {-h, h, h}, {h, h, h}, {h, h, -h}, {0, 1, 0});
  AddQuad(m, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, {0, -1, 0});
  AddQuad(m, {-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}, {0, 0, 1});
  AddQuad(m, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {h, -h, -h}, {0, 0, -1});
  return m;
}

MeshData SphereMesh(int slices, int stacks) {
  slices = std::max(slices, 3);
  stacks = std::max(stacks, 2);
  MeshData m;
  for (int i = 0; i <= stacks; ++i) {
    float phi = kPi * i / stacks;  // 0 at the top
    float y = 0.5f * std::cos(phi), r = (i == 0 || i == stacks) ? 0.f : 0.5f * std::sin(phi);
    for (int s = 0; s <= slices; ++s) {
      float t = 2 * kPi * s / slices;
      Vector3 p = RingPoint(r, y, t);
      m.positions.push_back(p);
      m.normals.push_back(math::Normalized(p) == Vector3(0) ? Vector3(0, y > 0 ? 1 : -1, 0) : math::Normalized(p));
    }
  }
  AddRingTriangles(m, 0, stacks + 1, slices);
  return m;
}

MeshData CapsuleMesh(float heightOverDiameter, int slices, int capStacks) {
  slices = std::max(slices, 3);
  capStacks = std::max(capStacks, 2);
  const float height = std::max(1.f, std::isfinite(heightOverDiameter) ? heightOverDiameter : 1.f);
  const float halfBody = 0.5f * height - 0.5f;  // half the straight part
  MeshData m;
  // Rings from the top pole down: the upper cap, then the lower cap; the straight
  // part is the band between the last ring of the upper cap and the first of the lower.
  int rings = 0;
  for (int half = 0; half < 2; ++half) {
    for (int i = 0; i <= capStacks; ++i) {
      float phi = 0.5f * kPi * i / capStacks + (half ? 0.5f * kPi : 0.f);
      bool pole = (half == 0 && i == 0) || (half == 1 && i == capStacks);
      float ny = std::cos(phi), r = pole ? 0.f : std::sin(phi);
      float y = 0.5f * ny + (half ? -halfBody : halfBody);
      for (int s = 0; s <= slices; ++s) {
        float t = 2 * kPi * s / slices;
        m.positions.push_back(RingPoint(0.5f * r, y, t));
        Vector3 n = RingPoint(r, ny, t);
        m.normals.push_back(math::Normalized(n) == Vector3(0) ? Vector3(0, ny, 0) : math::Normalized(n));
      }
      ++rings;
    }
  }
  AddRingTriangles(m, 0, rings, slices);
  return m;
}

MeshData CylinderMesh(int slices) {
  slices = std::max(slices, 3);
  MeshData m;
  // Side: two rings with outward normals.
  for (float y : {0.5f, -0.5f}) {
    for (int s = 0; s <= slices; ++s) {
      float t = 2 * kPi * s / slices;
      m.positions.push_back(RingPoint(0.5f, y, t));
      m.normals.push_back(RingPoint(1, 0, t));
    }
  }
  AddRingTriangles(m, 0, 2, slices);
  // Caps: a centre and a ring each, flat normals.
  for (float y : {0.5f, -0.5f}) {
    Vector3 n{0, y > 0 ? 1.f : -1.f, 0};
    uint32_t centre = static_cast<uint32_t>(m.positions.size());
    m.positions.push_back({0, y, 0});
    m.normals.push_back(n);
    for (int s = 0; s <= slices; ++s) {
      float t = 2 * kPi * s / slices;
      m.positions.push_back(RingPoint(0.5f, y, t));
      m.normals.push_back(n);
    }
    for (int s = 0; s < slices; ++s) {
      uint32_t a = centre + 1 + s, b = a + 1;
      Vector3 pa = m.positions[a], pb = m.positions[b], pc = m.positions[centre];
      if (glm::dot(glm::cross(pb - pc, pa - pc), n) > 0) {
        m.indices.insert(m.indices.end(), {centre, b, a});
      } else {
        m.indices.insert(m.indices.end(), {centre, a, b});
      }
    }
  }
  return m;
}

MeshData PlaneMesh() {
  MeshData m;
  AddQuad(m, {-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}, {0, 1, 0});
  return m;
}

MeshData QuadMesh() {
  MeshData m;
  AddQuad(m, {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {0, 0, -1});
  return m;
}

Shape ParseShape(std::string_view name) {
  if (name == "box" || name == "cube") return Shape::Box;
  if (name == "sphere") return Shape::Sphere;
  if (name == "capsule") return Shape::Capsule;
  if (name == "cylinder") return Shape::Cylinder;
  if (name == "plane" || name == "quad") return Shape::Plane;
  return Shape::Unknown;
}

}  // namespace engine::render
