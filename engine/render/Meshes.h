#pragma once
// Procedural meshes for the primitive shapes. Every shape fits the unit cube
// [-0.5, 0.5]^3 (the plane lies at y = 0, facing +y), so a renderer's size is the
// extent of the drawn shape. Triangles wind so that cross(b - a, c - a) points
// out of the shape.

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/Math.h"

namespace engine::render {

struct MeshData {
  std::vector<Vector3> positions;
  std::vector<Vector3> normals;
  std::vector<uint32_t> indices;  // triangles
};

MeshData BoxMesh();
MeshData SphereMesh(int slices = 24, int stacks = 16);
// A capsule of radius 0.5 whose total height is max(1, heightOverDiameter),
// centred on the origin. The renderer picks heightOverDiameter from the
// renderer's size and scales y by size.y / height, so the caps stay round.
MeshData CapsuleMesh(float heightOverDiameter, int slices = 24, int capStacks = 8);
MeshData CylinderMesh(int slices = 24);
MeshData PlaneMesh();
// A quad in the xy plane facing -z (towards a camera looking along +z).
MeshData QuadMesh();

enum class Shape { Box, Sphere, Capsule, Cylinder, Plane, Unknown };
Shape ParseShape(std::string_view name);

}  // namespace engine::render
