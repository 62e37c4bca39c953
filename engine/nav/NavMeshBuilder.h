#pragma once
// Builds a navigation mesh from plain level geometry: walkable ground triangles
// and boxes. Knows nothing of scenes; NavMeshSurface gathers the input from the
// level's objects, tests and tools fill it by hand.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"

namespace engine {

class NavMeshData;

struct NavMeshBuildSettings {
  float agentRadius = 0.5f;    // the mesh keeps this far from walls and obstacles
  float agentHeight = 2.0f;    // clearance needed under overhangs
  float agentMaxClimb = 0.4f;  // highest step an agent walks up
  float agentMaxSlope = 45.f;  // steepest walkable ground, degrees
  float cellSize = 0.2f;       // horizontal voxel size, metres
  float cellHeight = 0.1f;     // vertical voxel size, metres
  // Optional build volume; when empty (max <= min on any axis) the extent of
  // the walkable geometry is used.
  Vector3 boundsMin{0, 0, 0};
  Vector3 boundsMax{0, 0, 0};
};

// A box given by its eight corners (any parallelepiped: rotation, scale and
// parent transforms are already applied). Corner i is the one at
// (+x if i&1, +y if i&2, +z if i&4) of the box's own axes.
struct NavMeshBox {
  std::array<Vector3, 8> corners{};
  // A floor slab or low step: its upward faces are walkable. Otherwise the
  // box is an obstacle: it blocks, and its top is never walkable.
  bool walkableTop = false;

  static NavMeshBox Oriented(const Vector3& center, const Vector3& size, const Quaternion& rotation = math::Identity(),
                             bool walkableTop = false);
};

struct NavMeshBuildInput {
  std::vector<Vector3> groundVertices;
  std::vector<int> groundTriangles;  // three indices into groundVertices per triangle
  std::vector<NavMeshBox> boxes;

  // A horizontal ground rectangle of size.x by size.y (along x and z) centred on center.
  void AddGroundRectangle(const Vector3& center, const Vector2& size);
  // A ground quad from four corners in order around its edge.
  void AddGroundQuad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d);
  void AddBox(const Vector3& center, const Vector3& size, const Quaternion& rotation = math::Identity());
  void AddBox(const NavMeshBox& box) { boxes.push_back(box); }
};

struct NavMeshBuildResult {
  std::shared_ptr<NavMeshData> mesh;  // null when the build failed
  std::string error;                  // why it failed
  float seconds = 0;                  // wall time of the build
};

// Builds a single-tile mesh synchronously. Bad values (non-finite vertices,
// out-of-range indices, non-positive sizes) are skipped or replaced by defaults
// with a warning in the log; a level with no walkable ground fails with an error.
NavMeshBuildResult BuildNavMesh(const NavMeshBuildInput& input, const NavMeshBuildSettings& settings);

// A mesh and its query over one tile of Detour navigation data (allocated with
// dtAlloc; the mesh takes it over, and frees it on failure too). Null, with the
// reason in error, when Detour refuses the data.
std::shared_ptr<NavMeshData> MakeNavMeshData(unsigned char* data, int dataSize, const NavMeshBuildSettings& settings,
                                             Vector3 boundsMin, Vector3 boundsMax, int polygonCount,
                                             std::string* error);

}  // namespace engine
