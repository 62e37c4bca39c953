#pragma once
// A button that logs one analytics event, named in the scene, on every click.

#include <string>

#include "engine/Component.h"
#include "engine/Object.h"

namespace engine {
class Button;
}

class AnalyticButton : public engine::Component {
 public:
  engine::Ref<engine::Button> ClickButton;
  std::string AnalyticName;

  void Awake() override;
  void SendAnalytics();
};
