/*
 * Turns the world's components into one lit frame in two stages. Prepare reads the camera, light,
 * primitives and billboard sources into pass_ and three lists; Draw then issues the OpenGL calls
 * from those lists alone, so the world isn't touched while drawing. Record writes out the same
 * prepared data and fits between the two. Within Draw the shadow map comes first, because the lit
 * shader samples it, then opaque items, transparent items and billboards. Init must succeed before
 * Prepare gathers anything or Draw draws.
 */
#include "engine/render/SceneRenderer.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Text.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "engine/render/Renderers.h"

namespace engine::render {
namespace {

// Normals get their own matrix because uModel may scale unevenly. vLight carries the light's clip
// position, so the fragment stage can look up the shadow map without another matrix product.
const char* kLitVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProjection;
uniform mat4 uLightViewProjection;
out vec3 vNormal;
out vec3 vWorld;
out vec4 vLight;
void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
  vWorld = world.xyz;
  vNormal = uNormalMatrix * aNormal;
  vLight = uLightViewProjection * world;
  gl_Position = uViewProjection * world;
}
)";

// Lit returns the lit share of a fragment: 1 outside the map, otherwise the mean of 3 x 3 depth
// comparisons, which softens edges. The bias grows from 0.0015 on faces turned to the light to
// 0.0055 at grazing angles, where one texel spans more depth. Fog is held to 0.85, so even the
// farthest surface keeps 15% of its own colour.
const char* kLitFragment = R"(#version 330 core
in vec3 vNormal;
in vec3 vWorld;
in vec4 vLight;
uniform vec4 uColor;
uniform vec3 uLightDirection;  // the way the light travels
uniform vec3 uLightColor;
uniform float uAmbient;
uniform vec3 uCameraPosition;
uniform vec3 uFogColor;
uniform vec2 uFog;  // start, end
uniform int uShadows;
uniform int uGrid;  // faint lines every 2 units on wide floors, so movement reads
uniform sampler2DShadow uShadowMap;
out vec4 fragColor;

float Lit(vec3 n) {
  if (uShadows == 0) return 1.0;
  vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float slope = 1.0 - max(dot(n, -uLightDirection), 0.0);
  float bias = 0.0015 + 0.004 * slope;
  vec2 texel = 1.0 / vec2(textureSize(uShadowMap, 0));
  float sum = 0.0;
  for (int x = -1; x <= 1; ++x)
    for (int y = -1; y <= 1; ++y)
      sum += texture(uShadowMap, vec3(p.xy + vec2(x, y) * texel, p.z - bias));
  return sum / 9.0;
}

void main() {
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  float ndl = max(dot(n, -uLightDirection), 0.0);
  float light = ndl > 0.0 ? ndl * Lit(n) : 0.0;
  // Sky above, ground bounce below: keeps the unlit sides readable.
  float hemisphere = mix(0.8, 1.2, 0.5 + 0.5 * n.y);
  vec3 colour = uColor.rgb * (uAmbient * hemisphere + (1.0 - uAmbient) * uLightColor * light);
  if (uGrid == 1 && n.y > 0.9) {
    vec2 cell = vWorld.xz * 0.5;
    vec2 w = fwidth(cell);
    vec2 line = 1.0 - smoothstep(vec2(0.0), w * 1.5, abs(fract(cell - 0.5) - 0.5));
    colour *= 1.0 - 0.07 * max(line.x, line.y);
  }
  float fog = clamp((distance(vWorld, uCameraPosition) - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);
  fragColor = vec4(mix(colour, uFogColor, fog * 0.85), uColor.a);
}
)";

const char* kDepthVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
uniform mat4 uModel;
uniform mat4 uLightViewProjection;
void main() { gl_Position = uLightViewProjection * uModel * vec4(aPosition, 1.0); }
)";

// Empty because the shadow framebuffer has no colour target; depth is written without any fragment
// output.
const char* kDepthFragment = R"(#version 330 core
void main() {}
)";

// There is no model matrix: DrawBillboards has already placed the corners in world space. aCorner
// runs from -1 to 1 across the square, so its length is the distance from the centre.
const char* kBillboardVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aCorner;
uniform mat4 uViewProjection;
out vec4 vColor;
out vec2 vCorner;
void main() {
  vColor = aColor;
  vCorner = aCorner;
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

const char* kBillboardFragment = R"(#version 330 core
in vec4 vColor;
in vec2 vCorner;
out vec4 fragColor;
void main() {
  float d = length(vCorner);
  if (d > 1.0) discard;
  fragColor = vec4(vColor.rgb, vColor.a * smoothstep(1.0, 0.6, d));
}
)";

}  // namespace

SceneRenderer::SceneRenderer() = default;

// The deletions need the OpenGL context that Init ran in to be current still. Names that are still
// 0 were never created and are skipped.
SceneRenderer::~SceneRenderer() {
  if (shadowTexture_) glDeleteTextures(1, &shadowTexture_);
  if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
  if (billboardVbo_) glDeleteBuffers(1, &billboardVbo_);
  if (billboardVao_) glDeleteVertexArrays(1, &billboardVao_);
}

// A shader failure returns early with ready_ still false, which makes Prepare and Draw do nothing.
// A failed shadow framebuffer only turns shadows off, and Init still succeeds.
bool SceneRenderer::Init(std::string* error) {
  if (!lit_.Build(kLitVertex, kLitFragment, error)) return false;
  if (!depth_.Build(kDepthVertex, kDepthFragment, error)) return false;
  if (!billboard_.Build(kBillboardVertex, kBillboardFragment, error)) return false;
  box_.Upload(BoxMesh());
  sphere_.Upload(SphereMesh());
  cylinder_.Upload(CylinderMesh());
  plane_.Upload(PlaneMesh());
  quad_.Upload(QuadMesh());

  glGenTextures(1, &shadowTexture_);
  glBindTexture(GL_TEXTURE_2D, shadowTexture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize_, shadowSize_, 0, GL_DEPTH_COMPONENT, GL_FLOAT,
               nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // The comparison mode is what sampler2DShadow requires: a lookup returns the result of
  // "reference <= stored depth", so 1 means lit, rather than the depth itself.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &shadowFbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
  // With no colour attachment, the draw and read buffers must be none, or the framebuffer counts
  // as incomplete in OpenGL 3.3.
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    Log::Warning("Shadow map unavailable; drawing without shadows");
    shadows_ = false;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);

  glGenVertexArrays(1, &billboardVao_);
  glGenBuffers(1, &billboardVbo_);
  glBindVertexArray(billboardVao_);
  glBindBuffer(GL_ARRAY_BUFFER, billboardVbo_);
  // Nine floats a vertex: position (3), colour (4), corner (2), at byte offsets 0, 12 and 28.
  // DrawBillboards writes the same order, so the two must change together.
  const GLsizei stride = 9 * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(7 * sizeof(float)));
  glBindVertexArray(0);
  CheckGlErrors("scene renderer start");
  ready_ = true;
  return true;
}

// Picks the mesh for a shape and reports its height, which the model matrix needs to undo the
// capsule's extra length. Box and Unknown both fall to the default. The reference stays valid as
// more capsules are added, since each sits behind its own pointer; items rely on this.
const GpuMesh& SceneRenderer::MeshFor(int shape, float heightOverDiameter, float* meshHeight) {
  *meshHeight = 1;
  switch (static_cast<Shape>(shape)) {
    case Shape::Sphere: return sphere_;
    case Shape::Cylinder: return cylinder_;
    case Shape::Plane: return plane_;
    case Shape::Capsule: {
      // The key counts twentieths of the ratio, so near-equal capsules share a mesh: 2.03 * 20 =
      // 40.6 rounds to 41, giving height 2.05. The clamp keeps heights within 1 to 20 and bounds
      // the number of cached meshes.
      int key = std::clamp(static_cast<int>(std::lround(heightOverDiameter * 20)), 20, 400);
      *meshHeight = key / 20.f;
      auto& mesh = capsules_[key];
      if (!mesh) {
        mesh = std::make_unique<GpuMesh>();
        mesh->Upload(CapsuleMesh(*meshHeight));
      }
      return *mesh;
    }
    default: return box_;
  }
}

void SceneRenderer::ShadowPass(const std::vector<Item>& items, const CameraView& view, const Vector3& lightDir) {
  // An orthographic box along the light, around the part of the world in front
  // of the camera; its centre snaps to whole shadow texels so edges stay still.
  const float radius = 30;
  // The focus lies 18 units ahead of the camera, so along a view direction square to the light the
  // box reaches 12 units behind and 48 ahead.
  Vector3 focus = view.position + view.forward * (radius * 0.6f);
  // A nearly vertical light would be parallel to the up vector and leave the rotation undefined,
  // so forward takes its place.
  Quaternion lightRotation = math::LookRotation(lightDir, std::abs(lightDir.y) > 0.99f ? math::Forward() : math::Up());
  // The eye stays at the origin so that light space depends on the light's direction alone. If it
  // followed the camera, the texel grid would move too and the snapping below would achieve
  // nothing.
  glm::mat4 lightView = ViewMatrix({0, 0, 0}, lightRotation);
  glm::vec4 centre = lightView * glm::vec4(focus, 1);
  // A texel is 60 / 2048, about 0.0293 units. A centre.x of 1.0 is 34.13 texels, floored to 34,
  // giving 0.9961.
  float texel = 2 * radius / static_cast<float>(shadowSize_);
  centre.x = std::floor(centre.x / texel) * texel;
  centre.y = std::floor(centre.y / texel) * texel;
  // The depth range is far longer than the box is wide, so tall or distant casters between the
  // light and the visible area still land in the map.
  glm::mat4 projection = glm::orthoLH_NO(centre.x - radius, centre.x + radius, centre.y - radius, centre.y + radius,
                                         centre.z - 150.f, centre.z + 150.f);
  lightViewProj_ = projection * lightView;

  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glViewport(0, 0, shadowSize_, shadowSize_);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  // With culling off, mirrored items need no change of winding here, unlike in the main pass.
  glDisable(GL_CULL_FACE);
  // Pushes the stored depths slightly away from the light, which together with the shader's bias
  // keeps surfaces from shadowing themselves. It must be off again before the main pass.
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 2.f);
  depth_.Use();
  glUniformMatrix4fv(depth_.Uniform("uLightViewProjection"), 1, GL_FALSE, glm::value_ptr(lightViewProj_));
  for (const Item& item : items) {
    if (!item.castShadows || item.color.a < 0.5f) continue;
    glUniformMatrix4fv(depth_.Uniform("uModel"), 1, GL_FALSE, glm::value_ptr(item.model));
    item.mesh->Draw();
    ++stats_.shadowCasters;
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void SceneRenderer::Render(World& world, const CameraView& view) {
  Prepare(world, view);
  Draw(view);
}

// Everything is reset before the ready_ check, so a renderer that isn't ready records defaults and
// empty lists instead of the last frame.
void SceneRenderer::Prepare(World& world, const CameraView& view) {
  Pass& p = pass_;
  p = Pass{};
  opaque_.clear();
  transparent_.clear();
  billboards_.clear();
  if (!ready_) return;
  const Camera* camera = Camera::main();
  if (camera) p.background = camera->backgroundColor;
  p.farPlane = camera ? camera->farClipPlane : 500.f;

  // The light: the first enabled one, shining along its forward axis.
  for (Light* light : world.FindObjectsOfType<Light>()) {
    if (!light->enabled()) continue;
    Vector3 d = math::Normalized(light->transform()->forward());
    // A zero forward axis keeps the default direction, while colour and intensity still come from
    // this light.
    if (d != Vector3(0)) p.lightDir = d;
    p.lightColor = light->color;
    p.intensity = std::max(0.f, light->intensity);
    p.ambient = math::Clamp01(light->ambient);
    break;
  }
  p.shadows = shadows_ && p.intensity > 0;

  for (PrimitiveRenderer* r : world.FindObjectsOfType<PrimitiveRenderer>()) {
    if (!r->enabled()) continue;
    Shape shape = ParseShape(r->shape);
    // insert reports true only the first time a name is seen, so a misspelt shape warns once and
    // not every frame.
    if (shape == Shape::Unknown && warnedShapes_.insert(r->shape).second) {
      Log::Warning(Cat("Unknown primitive shape \"", r->shape, "\" on ", r->name(), "; drawing a box"));
    }
    // The ratio compares height with the wider horizontal side: size (1, 3, 2) gives 1.5.
    // Near-zero widths use 1 to avoid dividing by almost nothing.
    float diameter = std::max(std::abs(r->size.x), std::abs(r->size.z));
    float ratio = diameter > 1e-5f ? std::abs(r->size.y) / diameter : 1.f;
    Item item;
    float meshHeight = 1;
    item.mesh = &MeshFor(static_cast<int>(shape), ratio, &meshHeight);
    item.model = PrimitiveModelMatrix(*r->transform(), *r, meshHeight);
    item.color = r->color;
    item.castShadows = r->castShadows && shape != Shape::Plane;
    // Wide floors (more than 8 x 8 units across) carry the grid.
    Vector3 sx = glm::vec3(item.model[0]), sz = glm::vec3(item.model[2]);
    // Columns 0 and 2 of the model matrix are the object's x and z axes in world units, so parent
    // scale counts as well as the renderer's size.
    item.grid = (shape == Shape::Plane || shape == Shape::Box) && glm::length(sx) > 8 && glm::length(sz) > 8;
    Vector3 centre = glm::vec3(item.model[3]);
    item.distance = math::Distance(centre, view.position);
    if (r->color.a <= 0.001f) continue;
    (r->color.a < 0.999f ? transparent_ : opaque_).push_back(item);
  }
  // Blending needs far items first. The stable sort keeps items at equal distance in the same
  // order, so they don't swap between frames.
  std::stable_sort(transparent_.begin(), transparent_.end(),
                   [](const Item& a, const Item& b) { return a.distance > b.distance; });

  // Sources append to one shared list, so particles from different sources are sorted against each
  // other below.
  for (auto& source : billboardSources_) source(world, billboards_);
  std::stable_sort(billboards_.begin(), billboards_.end(), [&](const Billboard& a, const Billboard& b) {
    return math::SqrMagnitude(a.position - view.position) > math::SqrMagnitude(b.position - view.position);
  });
}

// Each list's length goes in before its items, so an item moving from opaque to transparent
// changes the record. Distance is left out, as it shows only through the order.
void SceneRenderer::Record(FrameRecord& record) const {
  const Pass& p = pass_;
  record.AddAll(ready_, p.background, p.lightDir, p.lightColor, p.intensity, p.ambient, p.farPlane, p.shadows);
  for (const std::vector<Item>* list : {&opaque_, &transparent_}) {
    record.Add(list->size());
    for (const Item& item : *list) record.AddAll(item.mesh, item.model, item.color, item.castShadows, item.grid);
  }
  record.Add(billboards_.size());
  for (const Billboard& b : billboards_) record.AddAll(b.position, b.size, b.color);
}

void SceneRenderer::Draw(const CameraView& view) {
  stats_ = {};
  if (!ready_) return;
  const Pass& p = pass_;
  // Runs before the main pass sets its viewport and state, and fills lightViewProj_, which is
  // uploaded below.
  if (p.shadows) ShadowPass(opaque_, view, p.lightDir);

  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, view.width, view.height);
  glClearColor(p.background.r, p.background.g, p.background.b, 1);
  glClearDepth(1);
  // glClear obeys the depth mask, so writing must be on before the depth buffer is cleared.
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glDisable(GL_BLEND);

  lit_.Use();
  glUniformMatrix4fv(lit_.Uniform("uViewProjection"), 1, GL_FALSE, glm::value_ptr(view.viewProjection));
  glUniformMatrix4fv(lit_.Uniform("uLightViewProjection"), 1, GL_FALSE, glm::value_ptr(lightViewProj_));
  glUniform3f(lit_.Uniform("uLightDirection"), p.lightDir.x, p.lightDir.y, p.lightDir.z);
  glUniform3f(lit_.Uniform("uLightColor"), p.lightColor.r * p.intensity, p.lightColor.g * p.intensity,
              p.lightColor.b * p.intensity);
  glUniform1f(lit_.Uniform("uAmbient"), p.ambient);
  glUniform3f(lit_.Uniform("uCameraPosition"), view.position.x, view.position.y, view.position.z);
  glUniform3f(lit_.Uniform("uFogColor"), p.background.r, p.background.g, p.background.b);
  // The fog follows the far plane: at 500 it runs from 60 to 220 units, at 100 from 50 to 100.
  glUniform2f(lit_.Uniform("uFog"), std::min(60.f, p.farPlane * 0.5f), std::min(220.f, p.farPlane));
  glUniform1i(lit_.Uniform("uShadows"), p.shadows ? 1 : 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, shadowTexture_);
  glUniform1i(lit_.Uniform("uShadowMap"), 0);

  auto draw = [&](const Item& item) {
    // The inverse transpose keeps normals perpendicular to their surfaces when the scale is
    // uneven.
    glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(item.model)));
    // A mirrored object turns its triangles around.
    glFrontFace(glm::determinant(glm::mat3(item.model)) < 0 ? GL_CCW : GL_CW);
    glUniformMatrix4fv(lit_.Uniform("uModel"), 1, GL_FALSE, glm::value_ptr(item.model));
    glUniformMatrix3fv(lit_.Uniform("uNormalMatrix"), 1, GL_FALSE, glm::value_ptr(normal));
    glUniform4f(lit_.Uniform("uColor"), item.color.r, item.color.g, item.color.b, item.color.a);
    glUniform1i(lit_.Uniform("uGrid"), item.grid ? 1 : 0);
    item.mesh->Draw();
    ++stats_.primitives;
  };
  for (const Item& item : opaque_) draw(item);

  if (!transparent_.empty()) {
    glEnable(GL_BLEND);
    // Alpha has its own factors so the target stays opaque: 0.5 over 1 gives 0.5 + 1 * 0.5 = 1,
    // where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Transparent items are still hidden by opaque ones but write no depth, so they can't cut out
    // billboards drawn later.
    glDepthMask(GL_FALSE);
    for (const Item& item : transparent_) draw(item);
    glDepthMask(GL_TRUE);
  }
  glFrontFace(GL_CCW);

  DrawBillboards(view);
  glBindVertexArray(0);
  CheckGlErrors("scene pass");
}

// Expands each billboard on the CPU into two triangles along the camera's right and up axes, which
// makes it face the view. That is 6 vertices of 9 floats each.
void SceneRenderer::DrawBillboards(const CameraView& view) {
  if (billboards_.empty()) return;
  std::vector<float> vertices;
  vertices.reserve(billboards_.size() * 6 * 9);
  const Vector2 corners[6] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
  for (const Billboard& b : billboards_) {
    float half = 0.5f * b.size;
    for (const Vector2& c : corners) {
      Vector3 p = b.position + view.right * (c.x * half) + view.up * (c.y * half);
      vertices.insert(vertices.end(), {p.x, p.y, p.z, b.color.r, b.color.g, b.color.b, b.color.a, c.x, c.y});
    }
  }
  stats_.billboards = static_cast<int>(billboards_.size());
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  billboard_.Use();
  glUniformMatrix4fv(billboard_.Uniform("uViewProjection"), 1, GL_FALSE, glm::value_ptr(view.viewProjection));
  glBindVertexArray(billboardVao_);
  glBindBuffer(GL_ARRAY_BUFFER, billboardVbo_);
  // The whole buffer is replaced on each call, so its size follows the number of billboards.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
               GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size() / 9));
  // The next frame's shadow pass clears its depth before Draw sets the mask itself, so leaving
  // writes off here would keep old shadows in the map.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

}  // namespace engine::render
