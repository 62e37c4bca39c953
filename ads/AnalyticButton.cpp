/*
 * Connects a scene button's click to the analytics log: Awake adds the listener, and each click
 * then sends the event name as it stands at that moment.
 */
#include "ads/AnalyticButton.h"

#include "engine/Log.h"
#include "engine/Reflection.h"
#include "engine/ui/Selectable.h"
#include "sdk/Analytics.h"

ENGINE_COMPONENT(AnalyticButton) {
  FIELD(ClickButton);
  FIELD(AnalyticName);
  METHOD(SendAnalytics);
}

void AnalyticButton::Awake() {
  if (!ClickButton) {
    engine::Log::Warning("AnalyticButton on '" + name() + "' has no button; no event will be logged");
    return;
  }
  ClickButton->onClick.AddListener([this] { SendAnalytics(); }, this);
}

void AnalyticButton::SendAnalytics() { sdk::analytics::Analytics::LogEvent(AnalyticName); }
