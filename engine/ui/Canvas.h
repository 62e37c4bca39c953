#pragma once
// Canvases: the roots of the widget tree. A screen canvas covers the screen and
// is scaled from its reference resolution (a phone in landscape, 1920x1080) to
// the screen size; canvases draw in their sort order, higher on top. Canvas
// groups fade a subtree and switch its interaction and pointer blocking.

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Reflection.h"

namespace engine {

class RectTransform;
class GameObject;

enum class CanvasRenderMode { ScreenSpaceOverlay = 0, WorldSpace = 1 };
enum class CanvasScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };
// How a canvas that scales with the screen follows a screen of another shape:
// MatchWidthOrHeight blends the width and height ratios (matchWidthOrHeight);
// Expand takes the smaller ratio, so the whole reference layout fits the screen
// in both directions and the extra room goes to the longer side; Shrink takes
// the larger one.
enum class CanvasScreenMatch { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };

template <>
struct FieldIO<CanvasScreenMatch> {
  // A name ("Expand") or its number.
  static void Read(const Json& j, CanvasScreenMatch& m, LoadContext& ctx);
};

class Canvas : public Component {
 public:
  int sortingOrder = 0;
  // A canvas inside another one draws with its own sort order when set.
  bool overrideSorting = false;
  CanvasRenderMode renderMode = CanvasRenderMode::ScreenSpaceOverlay;
  CanvasScaleMode scaleMode = CanvasScaleMode::ScaleWithScreenSize;
  Vector2 referenceResolution{1920, 1080};
  CanvasScreenMatch screenMatchMode = CanvasScreenMatch::MatchWidthOrHeight;
  // 0 scales by the width ratio, 1 by the height ratio, between: a blend of the two.
  float matchWidthOrHeight = 0.5f;
  float constantScaleFactor = 1;  // ConstantPixelSize
  // Hit-tested for pointers (a screen canvas only).
  bool receivesPointers = true;

  void Awake() override;
  void OnEnable() override;

  // Screen pixels per canvas unit.
  float scaleFactor() const;
  // The canvas's size in canvas units (the screen divided by the scale factor);
  // a world-space canvas keeps its own rectangle's size.
  Vector2 size() const;
  Vector2 screenSize() const;
  bool isRootCanvas() const;
  // Draws in its own slot: a root canvas, or a nested one with overrideSorting.
  bool isSortingCanvas() const;
  Canvas* rootCanvas() const;
  RectTransform* rectTransform() const;
  // Order among canvases of equal sortingOrder (first registered draws first).
  long registration() const { return registration_; }

 private:
  long registration_ = 0;
};

class CanvasGroup : public Component {
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;
};

// The product of the enabled canvas groups' alphas from the object up (stopping
// after a group that ignores its parents).
float GroupAlpha(const GameObject* object);
// False when an enabled group on the way up lets pointers through it
// (blocksRaycasts off) or switches interaction off.
bool GroupsAllowRaycasts(const GameObject* object);
bool GroupsAllowInteraction(const GameObject* object);

}  // namespace engine
