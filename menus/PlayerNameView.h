#pragma once
// A label that shows the saved nickname ("Enter Name" while it is empty). It
// refreshes when it starts and whenever UpdateAllViews() is raised; nothing in
// the game raises it, so a label shows the nickname as it was at its start.

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Object.h"

namespace engine {
class Text;
}

class PlayerNameView : public engine::Component {
 public:
  static constexpr const char* defaultNicknamePreview = "Enter Name";
  // Shared by every label; each adds its UpdateView when it wakes.
  static inline engine::Event<> onNameUpdated;

  engine::Ref<engine::Text> text;  // the label on the same object when not set

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void UpdateView();
  static void UpdateAllViews();

 private:
  int token_ = 0;
};
