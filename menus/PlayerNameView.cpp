/*
 * Keeps a text label filled with the saved nickname. Awake finds the label and subscribes to the
 * shared event, Start fills the text, and OnDestroy unsubscribes with the token Awake stored.
 */
#include "menus/PlayerNameView.h"

#include "core/Player.h"
#include "engine/GameObject.h"
#include "engine/Reflection.h"
#include "engine/ui/Graphic.h"

ENGINE_COMPONENT(PlayerNameView) {
  FIELD(text);
  METHOD(UpdateView);
}

void PlayerNameView::Awake() {
  if (!text) text = gameObject()->GetComponent<engine::Text>();
  token_ = onNameUpdated.AddListener([this] { UpdateView(); }, this);
}

void PlayerNameView::Start() { UpdateView(); }

// The event is static and outlives the label, so its handler is taken off by token here.
void PlayerNameView::OnDestroy() { onNameUpdated.RemoveListener(token_); }

void PlayerNameView::UpdateView() {
  engine::Text* label = text.get();
  Player* player = Player::instance.get();
  if (!label || !player) return;
  const PlayerOnlineData& online = player->data.playerOnlineData;
  label->text = online.IsNicknameEmpty() ? std::string(defaultNicknamePreview) : online.Nickname;
}

void PlayerNameView::UpdateAllViews() {
  if (onNameUpdated.HasListeners()) onNameUpdated.Invoke();
}
