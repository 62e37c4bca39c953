/*
 * Turns a camera and a target size into view and projection matrices, projects world points to
 * pixels with them, and builds the model matrices of primitives. MakeCameraView joins ViewMatrix
 * and ProjectionMatrix into one CameraView, which WorldToScreen then reads together with its
 * target size. Unusable projection settings are replaced with usable ones, not reported.
 */
#include "engine/render/RenderMath.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/Transform.h"
#include "engine/render/Renderers.h"

namespace engine::render {

glm::mat4 ViewMatrix(const Vector3& position, const Quaternion& rotation) {
  // The camera's rigid transform, inverted: rotation transposed, then the
  // position moved to the origin.
  glm::mat4 r = glm::mat4_cast(glm::conjugate(glm::normalize(rotation)));
  return r * glm::translate(glm::mat4(1), -position);
}

glm::mat4 ProjectionMatrix(float fovY, float aspect, float nearPlane, float farPlane) {
  fovY = std::clamp(fovY, 1.f, 179.f);
  // Negated so that NaN, which fails every comparison, also takes the fallback.
  if (!(aspect > 0) || !std::isfinite(aspect)) aspect = 1;
  if (!(nearPlane > 0)) nearPlane = 0.01f;
  // Runs after the near plane is fixed, since it depends on it: near 5 with far 2 gives far 6.
  if (!(farPlane > nearPlane)) farPlane = nearPlane + 1;
  return glm::perspectiveLH_NO(fovY * math::kDeg2Rad, aspect, nearPlane, farPlane);
}

CameraView MakeCameraView(const Camera* camera, int width, int height) {
  CameraView v;
  v.width = std::max(width, 1);
  v.height = std::max(height, 1);
  float aspect = static_cast<float>(v.width) / static_cast<float>(v.height);
  Quaternion rotation = math::Identity();
  float fov = 60, nearPlane = 0.1f, farPlane = 500;
  if (camera) {
    v.position = camera->transform()->position();
    rotation = camera->transform()->rotation();
    fov = camera->fieldOfView;
    nearPlane = camera->nearClipPlane;
    farPlane = camera->farClipPlane;
  }
  v.forward = math::Rotate(rotation, math::Forward());
  v.right = math::Rotate(rotation, math::Right());
  v.up = math::Rotate(rotation, math::Up());
  v.view = ViewMatrix(v.position, rotation);
  v.projection = ProjectionMatrix(fov, aspect, nearPlane, farPlane);
  v.viewProjection = v.projection * v.view;
  return v;
}

bool WorldToScreen(const CameraView& view, const Vector3& world, Vector2& pixel) {
  glm::vec4 clip = view.viewProjection * glm::vec4(world, 1);
  // Here w is the depth along the view, so this avoids dividing by zero and mirroring points
  // behind the camera.
  if (clip.w <= 1e-6f) return false;
  glm::vec3 ndc = glm::vec3(clip) / clip.w;
  pixel.x = (ndc.x * 0.5f + 0.5f) * static_cast<float>(view.width);
  // Flips y: at height 600, ndc.y 0.5 gives pixel 150.
  pixel.y = (0.5f - ndc.y * 0.5f) * static_cast<float>(view.height);
  return ndc.z >= -1 && ndc.z <= 1;
}

glm::mat4 PrimitiveModelMatrix(const Transform& transform, const PrimitiveRenderer& renderer, float meshHeight) {
  Vector3 size = renderer.size;
  if (meshHeight > 0) size.y /= meshHeight;
  return transform.localToWorld() * glm::translate(glm::mat4(1), renderer.offset) * glm::scale(glm::mat4(1), size);
}

}  // namespace engine::render
