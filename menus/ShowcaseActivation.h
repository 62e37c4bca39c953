#pragma once
// The showcase step both faction menus share: every showcase whose
// playerName is the name of roster entry `index` is shown and becomes the
// current one and the drag target (the walk does not stop at a match).

#include <string>
#include <vector>

#include "core/SaveRecords.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Text.h"
#include "engine/Transform.h"
#include "menus/SpringBackRotation.h"

namespace ShowcaseActivation {

template <class ShowCase>
void HideAll(const std::vector<engine::Ref<ShowCase>>& list) {
  for (const auto& s : list) {
    if (ShowCase* showcase = s.get()) showcase->gameObject()->SetActive(false);
  }
}

template <class ShowCase, class Record>
void Check(int index, const SharedList<Record>& roster, const std::vector<engine::Ref<ShowCase>>& list,
           engine::Ref<ShowCase>& current, SpringBackRotation* drag, const char* faction) {
  engine::Log::Error("SetActive " + std::to_string(index));
  if (!roster || index < 0 || index >= static_cast<int>(roster->size())) {
    engine::Log::Error(engine::Cat(">>> The ", faction, " selection ", index, " is not in the roster of ",
                                   roster ? static_cast<int>(roster->size()) : 0, "; no showcase is shown"));
    return;
  }
  const std::string& name = (*roster)[static_cast<size_t>(index)].name;
  for (const auto& s : list) {
    ShowCase* showcase = s.get();
    if (!showcase || showcase->playerName != name) continue;
    showcase->gameObject()->SetActive(true);
    current = showcase;
    if (drag) {
      engine::Transform* t = showcase->transform();
      drag->dragObject = t;
      drag->startYRotation = engine::math::EulerAngles(t->rotation()).y;
    }
  }
}

}  // namespace ShowcaseActivation
