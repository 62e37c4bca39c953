#pragma once
// Camera and object matrices in the world's conventions: x right, y up, z
// forward (left-handed). A camera looking along +z sees +x on the right of the
// screen and +y at the top; depth maps to OpenGL's [-1, 1].

#include "engine/Math.h"

namespace engine {
class Camera;
class Transform;
class PrimitiveRenderer;
}  // namespace engine

namespace engine::render {

// World to camera space: camera space has x right, y up, z along the view.
glm::mat4 ViewMatrix(const Vector3& position, const Quaternion& rotation);
// Camera space to clip space; fovY in degrees, aspect = width / height.
glm::mat4 ProjectionMatrix(float fovY, float aspect, float nearPlane, float farPlane);

struct CameraView {
  glm::mat4 view{1}, projection{1}, viewProjection{1};
  Vector3 position{0};
  Vector3 forward{0, 0, 1}, right{1, 0, 0}, up{0, 1, 0};
  int width = 1, height = 1;  // the target in pixels
};
// The view of a camera (or a default view from the origin along +z) for a
// width x height target.
CameraView MakeCameraView(const Camera* camera, int width, int height);

// Window pixel (origin top-left, y down) of a world point; false when the point
// is behind the camera or outside the clip range.
bool WorldToScreen(const CameraView& view, const Vector3& world, Vector2& pixel);

// The object-to-world matrix of a primitive: the object's transform, then the
// renderer's offset and size. heightScale divides size.y for shapes whose mesh
// is taller than one unit (capsules).
glm::mat4 PrimitiveModelMatrix(const Transform& transform, const PrimitiveRenderer& renderer, float meshHeight = 1);

}  // namespace engine::render
