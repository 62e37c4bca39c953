// Geometry the renderer builds without a window: meshes and camera matrices.
#include <gtest/gtest.h>

#include "engine/render/Meshes.h"
#include "engine/render/RenderMath.h"

namespace engine::render {
namespace {

struct NamedMesh {
  const char* name;
  MeshData mesh;
};

// Checks winding, size and normals together: each mesh must fit a box one unit across, and its
// triangles must turn outwards by the cross product of their edges.
TEST(Meshes, EveryTriangleFacesOutAndFitsTheUnitCube) {
  std::vector<NamedMesh> meshes = {{"box", BoxMesh()},
                                   {"sphere", SphereMesh()},
                                   {"cylinder", CylinderMesh()},
                                   {"capsule", CapsuleMesh(1)},
                                   {"plane", PlaneMesh()}};
  for (const auto& [name, m] : meshes) {
    SCOPED_TRACE(name);
    ASSERT_FALSE(m.indices.empty());
    ASSERT_EQ(m.indices.size() % 3, 0u);
    ASSERT_EQ(m.positions.size(), m.normals.size());
    // The bounds start inside out, so the first vertex sets both; this is why an empty mesh has to
    // fail earlier.
    Vector3 lo(1e9f), hi(-1e9f);
    for (const Vector3& p : m.positions) {
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
    EXPECT_NEAR(hi.x - lo.x, 1, 1e-4);
    EXPECT_NEAR(hi.z - lo.z, 1, 1e-4);
    // The plane has no thickness, so its height is 0 where the other shapes measure 1.
    EXPECT_NEAR(hi.y - lo.y, std::string(name) == "plane" ? 0 : 1, 1e-4);
    int bad = 0, degenerate = 0;
    for (size_t i = 0; i < m.indices.size(); i += 3) {
      Vector3 a = m.positions[m.indices[i]], b = m.positions[m.indices[i + 1]], c = m.positions[m.indices[i + 2]];
      Vector3 n = glm::cross(b - a, c - a);
      // The cross product's length is twice the triangle's area. A collapsed triangle has no
      // direction to test, so it is counted and skipped before the dot products.
      if (glm::length(n) < 1e-9f) {
        ++degenerate;  // pole triangles of the round shapes
        continue;
      }
      // Convex shapes around the origin: outward means away from the centre;
      // the plane faces up.
      Vector3 out = std::string(name) == "plane" ? Vector3(0, 1, 0) : (a + b + c) / 3.f;
      if (glm::dot(n, out) <= 0) ++bad;
      // Vertex normals agree with the winding.
      if (glm::dot(n, m.normals[m.indices[i]] + m.normals[m.indices[i + 1]] + m.normals[m.indices[i + 2]]) <= 0) ++bad;
    }
    EXPECT_EQ(bad, 0);
    // Integer division twice: a mesh of 12 triangles may have 3 collapsed ones, a mesh of 3 none.
    EXPECT_LE(degenerate, static_cast<int>(m.indices.size() / 3) / 4);
  }
}

TEST(Meshes, CapsuleKeepsRoundCapsWhateverItsHeight) {
  for (float ratio : {0.2f, 1.f, 2.f, 3.5f}) {
    MeshData m = CapsuleMesh(ratio);
    float top = -1e9f, bottom = 1e9f, widest = 0;
    for (const Vector3& p : m.positions) {
      top = std::max(top, p.y);
      bottom = std::min(bottom, p.y);
      widest = std::max(widest, std::hypot(p.x, p.z));
    }
    // The height never falls below the width: ratios 0.2 and 1 both give a height of 1, while 3.5
    // gives 3.5. The radius stays 0.5 throughout, so the caps are not stretched.
    EXPECT_NEAR(top - bottom, std::max(1.f, ratio), 1e-4) << ratio;
    EXPECT_NEAR(widest, 0.5f, 1e-4) << ratio;
  }
}

TEST(CameraMath, LeftHandedViewPutsRightOnTheRightAndUpAtTheTop) {
  struct Case {
    const char* what;
    Vector3 cameraEuler;
    Vector3 point;
    int side;      // -1 left half, +1 right half, 0 centre column
    int vertical;  // -1 upper half, +1 lower half, 0 middle row
  };
  // The camera sits at the origin of a 200x100 target.
  const Case cases[] = {
      {"ahead", {0, 0, 0}, {0, 0, 10}, 0, 0},
      {"right of a camera looking along +z", {0, 0, 0}, {3, 0, 10}, 1, 0},
      {"above", {0, 0, 0}, {0, 3, 10}, 0, -1},
      {"looking along +x, -z is on the right", {0, 90, 0}, {10, 0, -3}, 1, 0},
      {"pitched down 30 degrees, a point below the horizon is centred", {30, 0, 0},
       {0, -10 * 0.57735f, 10}, 0, 0},
  };
  // In the last case 0.57735 is the tangent of 30 degrees, so the pitched camera looks straight at
  // the point and it lands in the middle.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CameraView v;
    Quaternion q = math::Euler(c.cameraEuler);
    v.width = 200;
    v.height = 100;
    v.view = ViewMatrix({0, 0, 0}, q);
    v.projection = ProjectionMatrix(60, 2, 0.1f, 100);
    v.viewProjection = v.projection * v.view;
    Vector2 px;
    ASSERT_TRUE(WorldToScreen(v, c.point, px));
    // Half a pixel either way counts as centred, which absorbs rounding. Pixel y grows downwards,
    // so a point above the camera gives -1.
    auto sign = [](float d) { return std::abs(d) < 0.5f ? 0 : d > 0 ? 1 : -1; };
    EXPECT_EQ(sign(px.x - 100), c.side) << px.x;
    EXPECT_EQ(sign(px.y - 50), c.vertical) << px.y;
  }
  CameraView v;
  v.view = ViewMatrix({0, 0, 0}, math::Identity());
  v.projection = ProjectionMatrix(60, 1, 0.1f, 100);
  v.viewProjection = v.projection * v.view;
  Vector2 px;
  EXPECT_FALSE(WorldToScreen(v, {0, 0, -5}, px)) << "behind the camera";
}

TEST(CameraMath, BadCameraSettingsStillGiveAFiniteProjection) {
  // Each tuple spoils one setting: no field of view, no aspect, a near plane at 0, then a far
  // plane nearer than the near one. Only finiteness is checked, not what the matrix shows.
  for (auto [fov, aspect, n, f] : {std::tuple{0.f, 1.f, 0.1f, 10.f}, {60.f, 0.f, 0.1f, 10.f},
                                   {60.f, 1.f, 0.f, 10.f}, {60.f, 1.f, 5.f, 1.f}}) {
    glm::mat4 p = ProjectionMatrix(fov, aspect, n, f);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) EXPECT_TRUE(std::isfinite(p[i][j]));
  }
}

}  // namespace
}  // namespace engine::render
