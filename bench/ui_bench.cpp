// The interface system lays out every canvas once per frame and hit-tests the
// whole tree for each pointer event: what does that cost on a menu-sized tree
// (a scrolling list of 60 rows of 8 widgets, about 1000 graphics)?

#include <benchmark/benchmark.h>

#include <string>

#include "engine/Log.h"
#include "engine/World.h"
#include "engine/input/Input.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"

namespace {

// Returns the tree as JSON text. Each cell brings one Image and one Text, so 60 rows of 8 cells
// give 960 graphics, and the scroll view's own Image makes 961.
std::string Menu(int rows) {
  std::string list;
  for (int r = 0; r < rows; ++r) {
    std::string cells;
    for (int c = 0; c < 8; ++c) {
      // The comma goes before each cell but the first, because JSON allows none after the last.
      // The label's text opts out of raycasts, the cell's Image does not.
      cells += std::string(c ? "," : "") + R"({"name":"Cell)" + std::to_string(c) +
               R"(","components":[{"type":"RectTransform"},{"type":"Image"},{"type":"Button"}],
                 "children":[{"name":"Label","components":[{"type":"RectTransform","anchorMin":[0,0],"anchorMax":[1,1],
                 "sizeDelta":[0,0]},{"type":"Text","text":"Item","raycastTarget":false}]}]})";
    }
    // Sixty rows ask for 60 * 90 units of height plus 59 gaps of 6, which is 5754 in all.
    list += std::string(r ? "," : "") + R"({"name":"Row)" + std::to_string(r) +
            R"(","components":[{"type":"RectTransform"},{"type":"LayoutElement","preferredHeight":90},
              {"type":"HorizontalLayoutGroup","spacing":8}],"children":[)" + cells + "]}";
  }
  // The ScrollRect names its content by the path Canvas/Scroll/Content, so renaming one of these
  // objects means changing that string too.
  return R"([{"name":"Canvas","components":[{"type":"Canvas"}],"children":[
    {"name":"Scroll","components":[{"type":"RectTransform","anchorMin":[0,0],"anchorMax":[1,1],"sizeDelta":[-200,-200]},
      {"type":"Image"},{"type":"RectMask2D"},{"type":"ScrollRect","content":"Canvas/Scroll/Content","horizontal":false}],
     "children":[{"name":"Content","components":[{"type":"RectTransform","anchorMin":[0,1],"anchorMax":[1,1],
       "pivot":[0.5,1],"sizeDelta":[0,0]},{"type":"VerticalLayoutGroup","spacing":6,"childForceExpandHeight":false},
       {"type":"ContentSizeFitter","verticalFit":2}],"children":[)" + list + "]}]}]}]";
}

struct Env {
  engine::World world;
  Env() {
    engine::Log::ClearSinks();
    auto doc = std::make_shared<engine::TemplateDoc>();
    doc->path = "bench";
    doc->root = engine::Json::parse(Menu(60));
    world.SpawnDocument(doc->root, doc->path, doc);
    // One frame runs before the timed loops, so the first frame after the spawn is not counted in
    // them.
    world.Step(1.f / 60);
  }
};

// The loop changes nothing in the tree itself, so this times a whole steady frame of the world,
// not layout alone.
void BM_FrameWithLayout(benchmark::State& state) {
  Env env;
  for (auto _ : state) env.world.Step(1.f / 60);
}
BENCHMARK(BM_FrameWithLayout)->Unit(benchmark::kMicrosecond);

// The world is not stepped in the loop, so the hit tests run against the state left by Env's
// single frame.
void BM_Raycast(benchmark::State& state) {
  Env env;
  auto& ui = engine::UISystem::Get();
  for (auto _ : state) benchmark::DoNotOptimize(ui.Raycast({960, 540}));
}
BENCHMARK(BM_Raycast)->Unit(benchmark::kMicrosecond);

void BM_TapThroughDispatch(benchmark::State& state) {
  Env env;
  for (auto _ : state) {
    // Press and release are both fed before the one Step, so the time includes a full frame;
    // compare it with BM_FrameWithLayout.
    engine::Input::FeedPointerDown(0, {960, 540});
    engine::Input::FeedPointerUp(0, {960, 540});
    env.world.Step(1.f / 60);
  }
}
BENCHMARK(BM_TapThroughDispatch)->Unit(benchmark::kMicrosecond);

void BM_DrawList(benchmark::State& state) {
  Env env;
  auto& ui = engine::UISystem::Get();
  for (auto _ : state) benchmark::DoNotOptimize(ui.BuildDrawList());
}
BENCHMARK(BM_DrawList)->Unit(benchmark::kMicrosecond);

void BM_Tweens(benchmark::State& state) {
  Env env;
  auto* canvas = env.world.Find("Canvas");
  std::vector<engine::CanvasGroup*> groups;
  for (int i = 0; i < 200; ++i) groups.push_back(env.world.CreateGameObject("G", canvas->transform())->AddComponent<engine::CanvasGroup>());
  for (auto _ : state) {
    state.PauseTiming();
    // The 200 fades are started with the timer paused, so that only Update is measured.
    for (auto* g : groups) engine::tween::Fade(g, 0, 1000).SetEase(engine::Ease::OutBack);
    state.ResumeTiming();
    engine::World::Current()->System<engine::TweenSystem>().Update();
    state.PauseTiming();
    // Kills this round's fades so that they do not pile up on top of those the next round starts.
    for (auto* g : groups) engine::tween::Kill(g);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Tweens)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
