/*
 * Moves a menu page's rectangles between their shown and hidden places, either by tween or at
 * once. The animation entries are read from scene data by the FieldIO specialisation, and the page
 * classes share the base's fields and methods, with Open and Close choosing the direction.
 */
#include "menus/BasePageView.h"

#include "engine/Log.h"
#include "engine/tween/Tween.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIEvent.h"

// Keys that are absent leave the entry's current values, so a sparse entry keeps the struct's
// defaults. An entry that is not an object is logged and left as it was.
void engine::FieldIO<AnchoredAnimation>::Read(const Json& j, AnchoredAnimation& a, LoadContext& ctx) {
  if (!j.is_object()) {
    Log::Error("A page animation entry is not an object in " + ctx.document());
    return;
  }
  if (auto it = j.find("rect"); it != j.end()) FieldIO<Ref<RectTransform>>::Read(*it, a.rect, ctx);
  if (auto it = j.find("showedPosition"); it != j.end()) FieldIO<Vector2>::Read(*it, a.showedPosition, ctx);
  if (auto it = j.find("hidedPosition"); it != j.end()) FieldIO<Vector2>::Read(*it, a.hidedPosition, ctx);
  a.durationShow = j.value("durationShow", a.durationShow);
  a.durationHide = j.value("durationHide", a.durationHide);
  a.animationDelay = j.value("animationDelay", a.animationDelay);
  if (auto it = j.find("animationEase"); it != j.end()) FieldIO<Ease>::Read(*it, a.animationEase, ctx);
}

ENGINE_COMPONENT(BasePageView) {
  FIELD(animations);
  METHOD(Open);
  METHOD(Close);
}
UI_METHOD(BasePageView, SetInstant);

ENGINE_COMPONENT(MainMenuPage) { BASE(BasePageView); }
ENGINE_COMPONENT(WorkshopPage) { BASE(BasePageView); }
ENGINE_COMPONENT(VorlinPassPage) { BASE(BasePageView); }

void BasePageView::LaunchAllAnimations(bool inShowPos) {
  for (const AnchoredAnimation& a : animations) {
    engine::RectTransform* rect = a.rect.get();
    if (!rect) continue;  // a rectangle of the page that is gone
    engine::Tween t = engine::tween::AnchorPos(rect, inShowPos ? a.showedPosition : a.hidedPosition,
                                               inShowPos ? a.durationShow : a.durationHide);
    t.SetEase(a.animationEase);
    // The delay applies to showing only. With a delay of 0.2 and a show time of 0.5, the rectangle
    // arrives after 0.7, while hiding starts immediately.
    if (inShowPos) t.SetDelay(a.animationDelay);
  }
}

// Writes the positions directly and stops no tween, so one still running on a rectangle can move
// it again afterwards.
void BasePageView::SetInstant(bool toShowPos) {
  for (const AnchoredAnimation& a : animations) {
    if (engine::RectTransform* rect = a.rect.get()) rect->anchoredPosition = toShowPos ? a.showedPosition : a.hidedPosition;
  }
}
