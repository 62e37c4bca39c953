// The cost of drawing one frame of the training level in the game window: the
// map, a dozen characters, particles and the on-screen controls, at 1280x720
// with 4x multisampling, shadows on. The picture is finished (glFinish) inside
// each iteration, so the time covers the rasteriser too. Without an X display
// the window opens on SDL's offscreen driver.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/World.h"
#include "engine/render/GL.h"
#include "engine/render/GameWindow.h"

namespace {

const char* kCast = R"([
  {"name": "Sparks", "position": [0, 1, -8],
   "components": [{"type": "ParticleSystem", "playOnAwake": true, "loop": true, "burstCount": 0,
                   "rateOverTime": 200, "startLifetime": 1, "startSpeed": 2}]},
  {"name": "Controls", "template": "UI/MobileInputCanvas"}
])";

struct Scene {
  std::unique_ptr<engine::World> world;
  std::unique_ptr<engine::render::GameWindow> window;
  std::string error;

  explicit Scene(int characters) {
    engine::Log::ClearSinks();
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    engine::Resources::SetAssetsRoot(GAME_ASSETS_DIR);
    world = std::make_unique<engine::World>();
    world->SetBuildScenes({"Map_Training"});
    if (!world->LoadSceneImmediate("Map_Training")) {
      error = "no training map";
      return;
    }
    engine::render::WindowOptions options;
    options.width = 1280;
    options.height = 720;
    window = engine::render::GameWindow::Open(options, &error);
    if (!window) return;
    auto doc = std::make_shared<engine::TemplateDoc>();
    doc->root = engine::Json::parse(kCast);
    world->SpawnDocument(doc->root, "bench", doc);
    const char* kinds[] = {"Agents/Scout", "Agents/Striker", "Vorlinsts/Brute", "Vorlinsts/Drone"};
    for (int i = 0; i < characters; ++i) {
      engine::Prefab p = engine::Resources::Load(kinds[i % 4]);
      if (p) engine::Instantiate(p, {float(i % 6) * 3 - 7.5f, 0, float(i / 6) * 3 - 10}, engine::math::Identity());
    }
    world->StepFrames(5);
  }
};

void BM_LevelFrame(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  if (!scene.window) {
    state.SkipWithError(scene.error.c_str());
    return;
  }
  for (auto _ : state) {
    scene.window->Render(*scene.world);
    glFinish();
  }
  state.counters["primitives"] = scene.window->scene().stats().primitives;
  state.counters["widgets"] = scene.window->ui().drawnItems();
}
BENCHMARK(BM_LevelFrame)->Arg(0)->Arg(12)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
