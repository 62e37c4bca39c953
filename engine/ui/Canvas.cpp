/*
 * Turns the screen size and a canvas's settings into a scale factor and a size in canvas units,
 * and answers what canvas groups do to an object. Scaling is decided by the topmost enabled
 * canvas, which nested canvases look up by walking their parents. The group queries share one
 * upward walk, ForEachGroup, and differ only in what they gather and when they stop.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Reflection.h"
#include "engine/input/Input.h"
#include "engine/ui/NamedEnum.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UiKinds.h"

namespace engine {

void FieldIO<CanvasScreenMatch>::Read(const Json& j, CanvasScreenMatch& m, LoadContext&) {
  // The names stand in the order of the enum's values, 0 to 2; keep the two in step.
  static const char* const names[] = {"MatchWidthOrHeight", "Expand", "Shrink"};
  ReadNamedEnum(j, m, names);
}

ENGINE_COMPONENT(engine::Canvas) {
  FIELD(sortingOrder);
  FIELD(overrideSorting);
  FIELD(renderMode);
  FIELD(scaleMode);
  FIELD(referenceResolution);
  FIELD(screenMatchMode);
  FIELD(matchWidthOrHeight);
  FIELD(constantScaleFactor);
  FIELD(receivesPointers);
}

ENGINE_COMPONENT(engine::CanvasGroup) {
  FIELD(alpha);
  FIELD(interactable);
  FIELD(blocksRaycasts);
  FIELD(ignoreParentGroups);
}

void Canvas::Awake() {
  EnsureRectTransform(gameObject());
  UISystem& ui = UISystem::Get();
  // Only Awake takes a number, so switching the canvas off and on keeps its place among canvases
  // of equal sortingOrder.
  registration_ = ui.NextRegistration();
  ui.AddCanvas(this);
}

void Canvas::OnEnable() { UISystem::Get().AddCanvas(this); }

bool Canvas::isRootCanvas() const {
  for (GameObject* o = gameObject()->parentObject(); o; o = o->parentObject()) {
    if (auto* c = FindUi(o, kUiCanvas); c && c->enabled()) return false;
  }
  return true;
}

// isRootCanvas looks only at the ancestors, so the canvas's own enabled state is tested here.
bool Canvas::isSortingCanvas() const { return enabled() && (overrideSorting || isRootCanvas()); }

Canvas* Canvas::rootCanvas() const {
  const Canvas* root = this;
  for (GameObject* o = gameObject()->parentObject(); o; o = o->parentObject()) {
    if (auto* c = o->GetComponent<Canvas>(); c && c->enabled()) root = c;
  }
  return const_cast<Canvas*>(root);
}

RectTransform* Canvas::rectTransform() const { return gameObject()->GetComponent<RectTransform>(); }

Vector2 Canvas::screenSize() const {
  return {static_cast<float>(Input::screenWidth()), static_cast<float>(Input::screenHeight())};
}

float Canvas::scaleFactor() const {
  const Canvas* root = rootCanvas();
  // A nested canvas ignores its own scale settings. The root is its own rootCanvas, so this goes
  // one call deep.
  if (root != this) return root->scaleFactor();
  if (renderMode == CanvasRenderMode::WorldSpace) return 1;
  if (scaleMode == CanvasScaleMode::ConstantPixelSize) return constantScaleFactor > 0 ? constantScaleFactor : 1;
  Vector2 screen = screenSize();
  float rw = referenceResolution.x > 0 ? referenceResolution.x : 1;
  float rh = referenceResolution.y > 0 ? referenceResolution.y : 1;
  float lw = std::log2(screen.x / rw), lh = std::log2(screen.y / rh);
  if (screenMatchMode == CanvasScreenMatch::Expand) return std::exp2(std::min(lw, lh));
  if (screenMatchMode == CanvasScreenMatch::Shrink) return std::exp2(std::max(lw, lh));
  float m = matchWidthOrHeight < 0 ? 0 : (matchWidthOrHeight > 1 ? 1 : matchWidthOrHeight);
  // Blending logarithms treats doubling and halving evenly: with a 1920x1080 reference, a
  // 3840x1080 screen gives lw = 1, lh = 0, and m = 0.5 yields 2^0.5, about 1.41, not the plain
  // average 1.5.
  return std::exp2(lw + (lh - lw) * m);
}

Vector2 Canvas::size() const {
  if (renderMode == CanvasRenderMode::WorldSpace) {
    RectTransform* r = rectTransform();
    return r ? r->sizeDelta : Vector2(0, 0);
  }
  return screenSize() / scaleFactor();
}

namespace {
template <class F>
void ForEachGroup(const GameObject* object, F&& f) {
  for (const GameObject* o = object; o; o = o->parentObject()) {
    bool stop = false;
    for (auto& c : o->components()) {
      if (!(UiKindOf(c.get()) & kUiCanvasGroup)) continue;
      auto* g = static_cast<CanvasGroup*>(c.get());
      if (!g->enabled() || g->IsDestroyRequested()) continue;
      if (!f(*g)) return;
      // The walk ends only after this object's remaining groups are visited, so their order on the
      // object doesn't matter.
      if (g->ignoreParentGroups) stop = true;
    }
    if (stop) return;
  }
}
}  // namespace

float GroupAlpha(const GameObject* object) {
  // With no group the result stays 1; two nested groups at 0.5 give 0.25.
  float a = 1;
  ForEachGroup(object, [&](const CanvasGroup& g) {
    a *= g.alpha;
    return true;
  });
  return a;
}

bool GroupsAllowRaycasts(const GameObject* object) {
  bool allow = true;
  ForEachGroup(object, [&](const CanvasGroup& g) {
    if (!g.blocksRaycasts) allow = false;
    // Returning false ends the walk at the first group that forbids it; groups further up can't
    // change the answer.
    return allow;
  });
  return allow;
}

bool GroupsAllowInteraction(const GameObject* object) {
  bool allow = true;
  ForEachGroup(object, [&](const CanvasGroup& g) {
    if (!g.interactable) allow = false;
    return allow;
  });
  return allow;
}

}  // namespace engine
