#pragma once
// A button with a loading state: while loading the control does not react and,
// with changeViewOnLoading, the loading face replaces the normal face.

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/ui/Selectable.h"

class LoadingIndicatorButton : public engine::Component {
 public:
  // The control; the one on the same object when none is set.
  engine::Ref<engine::Selectable> selectable;
  bool changeViewOnLoading = false;
  engine::Ref<engine::GameObject> defaultViewObject;    // the normal face
  engine::Ref<engine::GameObject> inLoadingViewObject;  // the loading face

  void SetLoading(bool isLoading);
};
