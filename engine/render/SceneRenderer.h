#pragma once
// Draws the 3D scene: every active primitive renderer, lit by the first enabled
// directional light plus ambient, with a shadow map from that light, distance
// fog towards the camera's background colour, and camera-facing particles.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/Math.h"
#include "engine/render/FrameRecord.h"
#include "engine/render/GlUtil.h"
#include "engine/render/RenderMath.h"

namespace engine {
class World;
}

namespace engine::render {

// A camera-facing square, drawn after the opaque scene. The particle layer of
// the engine hands these to the renderer through a billboard source.
struct Billboard {
  Vector3 position{0};
  float size = 0.1f;
  Color color{1, 1, 1, 1};
};
using BillboardSource = std::function<void(World&, std::vector<Billboard>&)>;

struct SceneStats {
  int primitives = 0;   // drawn in the main pass
  int shadowCasters = 0;
  int billboards = 0;
};

class SceneRenderer {
 public:
  SceneRenderer();
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Needs a current OpenGL context; false (and error set) when shaders fail.
  bool Init(std::string* error = nullptr);
  // Clears the target with the camera's background colour and draws the world:
  // Prepare, then Draw.
  void Render(World& world, const CameraView& view);
  // Gathers what the world shows from this view (no drawing yet).
  void Prepare(World& world, const CameraView& view);
  // What the prepared pass would hand to OpenGL.
  void Record(FrameRecord& record) const;
  // Draws the prepared pass.
  void Draw(const CameraView& view);

  // Extra billboard sources (particles); called every frame.
  void AddBillboardSource(BillboardSource source) { billboardSources_.push_back(std::move(source)); }
  void SetShadowsEnabled(bool on) { shadows_ = on; }
  const SceneStats& stats() const { return stats_; }

 private:
  struct Item {
    const GpuMesh* mesh = nullptr;
    glm::mat4 model{1};
    Color color;
    bool castShadows = true;
    bool grid = false;
    float distance = 0;
  };
  // The light, the background and the fog of the prepared pass.
  struct Pass {
    Color background{0.55f, 0.7f, 0.85f, 1};
    Vector3 lightDir = math::Normalized(Vector3(0.35f, -1.f, 0.45f));
    Color lightColor{1, 1, 1, 1};
    float intensity = 1, ambient = 0.35f, farPlane = 500.f;
    bool shadows = false;
  };
  const GpuMesh& MeshFor(int shape, float heightOverDiameter, float* meshHeight);
  void ShadowPass(const std::vector<Item>& items, const CameraView& view, const Vector3& lightDir);
  void DrawBillboards(const CameraView& view);

  GlProgram lit_, depth_, billboard_;
  GpuMesh box_, sphere_, cylinder_, plane_, quad_;
  std::map<int, std::unique_ptr<GpuMesh>> capsules_;  // by height / diameter in hundredths
  GLuint shadowFbo_ = 0, shadowTexture_ = 0;
  GLuint billboardVao_ = 0, billboardVbo_ = 0;
  int shadowSize_ = 2048;
  glm::mat4 lightViewProj_{1};
  bool shadows_ = true;
  bool ready_ = false;
  std::vector<BillboardSource> billboardSources_;
  Pass pass_;
  std::vector<Item> opaque_, transparent_;  // transparent: back to front
  std::vector<Billboard> billboards_;        // back to front
  std::unordered_set<std::string> warnedShapes_;
  SceneStats stats_;
};

}  // namespace engine::render
