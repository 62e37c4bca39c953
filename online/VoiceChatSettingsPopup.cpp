/*
 * Shows one row per player in the voice settings from a fixed pool of row objects, and fits the
 * popup's height to them. A row's active flag marks it as taken: AddPlayer activates a free row
 * and binds it with Init, and removal deactivates it. A bound row then follows its player's
 * talking and muted events by itself. Changes in the list start a resize only while the popup is
 * visible; opening it starts one as well.
 */
#include "online/VoiceChatSettingsPopup.h"

#include <algorithm>

#include "combat/PlayerController.h"
#include "engine/Reflection.h"
#include "engine/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "online/PlayerSounds.h"

ENGINE_COMPONENT(VoicePlayerSettingView) {
  FIELD(icon);
  FIELD(nickname);
  FIELD(microButton);
  FIELD(defaultMicro);
  FIELD(talkingObjects);
  FIELD(mutedMicro);
  METHOD(MuteCurrentOwner);
}
ENGINE_COMPONENT(VoiceChatSettingsPopup) {
  BASE(UIPopups::FadePopupUI);
  FIELD(voiceSettingsHolder);
  FIELD(maxHeight);
  FIELD(playerVoiceSettings);
}

namespace {
PlayerSounds* SoundsOf(PlayerController* player) {
  // Null for a null player and for an avatar whose sounds component is missing or of another type,
  // so callers test just the result.
  return player ? dynamic_cast<PlayerSounds*>(player->Sounds.component()) : nullptr;
}
}  // namespace

// ---------------------------------------------------------------- one row

void VoicePlayerSettingView::Unsubscribe() {
  // The tokens belong to the player in subscribedTo_, so they are removed from that player and not
  // from the row's new one. If the old avatar is already destroyed, there is nothing left to
  // remove.
  if (PlayerController* old = subscribedTo_.get()) {
    old->OnShowTalking.RemoveListener(talkingToken_);
    if (PlayerSounds* sounds = SoundsOf(old)) sounds->OnSetMuted.RemoveListener(mutedToken_);
  }
  subscribedTo_ = nullptr;
}

void VoicePlayerSettingView::Init(PlayerController* player) {
  // A reused row follows only its new player.
  Unsubscribe();
  OwnerPlayer = player;
  if (!player) return;
  if (engine::Text* label = nickname.get()) label->text = player->Nickname();
  // The player's own row gets no mute button.
  if (engine::GameObject* button = microButton.get()) button->SetActive(!player->IsMyPlayer());
  // Clears the icons that the row's previous player may have left on.
  SetTalking(false);
  if (engine::GameObject* muted = mutedMicro.get()) muted->SetActive(false);
  talkingToken_ = player->OnShowTalking.AddListener([this](bool talking) { SetTalking(talking); }, this);
  if (PlayerSounds* sounds = SoundsOf(player)) {
    mutedToken_ = sounds->OnSetMuted.AddListener([this](bool muted) { SetMuted(muted); }, this);
  }
  subscribedTo_ = player;
}

void VoicePlayerSettingView::SetTalking(bool talking) {
  if (engine::GameObject* idle = defaultMicro.get()) idle->SetActive(!talking);
  for (const auto& o : talkingObjects) {
    if (engine::GameObject* g = o.get()) g->SetActive(talking);
  }
}

void VoicePlayerSettingView::SetMuted(bool muted) {
  if (engine::GameObject* icon = mutedMicro.get()) icon->SetActive(muted);
}

void VoicePlayerSettingView::MuteCurrentOwner() {
  PlayerSounds* sounds = SoundsOf(OwnerPlayer.get());
  if (!sounds) return;
  // Only the sound is switched here; the row's icon changes when OnSetMuted reaches SetMuted.
  sounds->MuteVoice(!sounds->IsSpeakerMuted());
}

// ---------------------------------------------------------------- the popup

void VoiceChatSettingsPopup::Awake() {
  rectT = GetComponent<engine::RectTransform>();
  // Rows left active in the scene would count as taken, and AddPlayer would pass them over.
  for (const auto& row : playerVoiceSettings) {
    if (VoicePlayerSettingView* r = row.get()) r->gameObject()->SetActive(false);
  }
  FadePopupUI::Awake();
}

void VoiceChatSettingsPopup::OnEnable() { StartCoroutine(UpdateWindowSize()); }

void VoiceChatSettingsPopup::AddPlayer(PlayerController* player) {
  if (Gone()) return;
  for (const auto& row : playerVoiceSettings) {
    VoicePlayerSettingView* r = row.get();
    // The first inactive row is used. When none is free, the loop ends and the player gets no row.
    if (!r || r->gameObject()->activeSelf()) continue;
    r->gameObject()->SetActive(true);
    r->Init(player);
    break;
  }
  if (gameObject()->activeInHierarchy()) StartCoroutine(UpdateWindowSize());
}

void VoiceChatSettingsPopup::DeletePlayer(PlayerController* player) {
  if (Gone()) return;
  for (const auto& row : playerVoiceSettings) {
    VoicePlayerSettingView* r = row.get();
    if (!r || r->OwnerPlayer.get() != player) continue;
    r->gameObject()->SetActive(false);
    // The freed row moves to the end of the display order, while its place in playerVoiceSettings
    // stays. With A, B and C shown, removing A and adding D reuses A's row, and the list reads B,
    // C, D.
    r->transform()->SetAsLastSibling();
    break;
  }
  if (gameObject()->activeInHierarchy()) StartCoroutine(UpdateWindowSize());
}

void VoiceChatSettingsPopup::RemoveDepartedPlayers() {
  if (Gone()) return;
  for (const auto& row : playerVoiceSettings) {
    VoicePlayerSettingView* r = row.get();
    // Catches active rows whose avatar was destroyed: their OwnerPlayer is empty, so DeletePlayer
    // can no longer find them by player.
    if (!r || !r->gameObject()->activeSelf() || r->OwnerPlayer) continue;
    r->gameObject()->SetActive(false);
    r->transform()->SetAsLastSibling();
  }
}

engine::Routine VoiceChatSettingsPopup::UpdateWindowSize() {
  // Waiting a frame lets several changes in one frame settle before measuring. The references are
  // read afterwards because the objects may vanish meanwhile.
  co_await engine::NextFrame();
  engine::RectTransform* holder = voiceSettingsHolder.get();
  engine::RectTransform* own = rectT.get();
  if (!holder || !own) co_return;
  // The rows shown or hidden since the last layout pass count at once.
  engine::LayoutRebuilder::ForceRebuildLayoutImmediate(holder);
  // The popup grows with its rows up to maxHeight. If that were 400, rows 240 high would give 240,
  // and rows 600 high would give 400.
  own->SetSizeWithCurrentAnchors(1, std::min(holder->rect().height, maxHeight));
}
