/*
 * Drives the room's on-screen controls and passes their actions on to other components. Labels,
 * popups and toggles are checked before use, so one that is unset is skipped. Microphone and mute
 * actions go to VoiceChatHelper, voice rows to the settings popup, and leaving to RoomManager; the
 * two singletons are looked up at each call and may be absent.
 */
#include "online/RoomView.h"

#include "combat/PlayerController.h"
#include "engine/Reflection.h"
#include "engine/Text.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "netrelay/Network.h"
#include "online/OpenWorldMap.h"
#include "online/OpenWorldView.h"
#include "online/RecordingWavesView.h"
#include "online/RoomManager.h"
#include "online/VoiceChatHelper.h"
#include "online/VoiceChatSettingsPopup.h"
#include "ui_kit/FadePopupUI.h"

using engine::Cat;

ENGINE_COMPONENT(RoomView) {
  FIELD(textPlayersCount);
  FIELD(textPing);
  FIELD(notifyLogText);
  FIELD(notifyLogFader);
  FIELD(mutedLog);
  FIELD(unmutedLog);
  FIELD(openWorldView);
  FIELD(voiceChatHud);
  FIELD(microToggle);
  FIELD(recordingWavesAnimation);
  FIELD(voiceSettingsPopup);
  FIELD(popupReconnecting);
  METHOD(DisableVoiceChatButtons);
  METHOD(StartGame);
  METHOD(LeaveRoom);
}
UI_METHOD(RoomView, SetMyVoice);
UI_METHOD(RoomView, SetMuteAll);
UI_METHOD(RoomView, SetPingActive);
UI_METHOD(RoomView, ShowReconnection);
UI_METHOD(RoomView, SetPause);

void RoomView::Awake() { current = this; }

// The second number is the room's player limit when online, the manager's total when offline, and
// 0 when neither is available: 3 players in a room for 20 read "3/20".
void RoomView::SetPlayerCountView(int count) {
  engine::Text* label = textPlayersCount.get();
  if (!label) return;
  int max = 0;
  if (RoomManager::InOnlineRoom()) {
    const netrelay::Room* room = netrelay::Network::CurrentRoom();
    max = room ? room->maxPlayers : 0;
  } else if (RoomManager* manager = RoomManager::current.get()) {
    max = manager->AllPlayersCount();
  }
  label->text = Cat(count, "/", max);
}

void RoomView::SetPingText(int ping) {
  if (engine::Text* label = textPing.get()) label->text = Cat(ping, " ms");
}

void RoomView::SetPingActive(bool active) {
  if (engine::Text* label = textPing.get()) label->gameObject()->SetActive(active);
}

void RoomView::DisableVoiceChatButtons() {
  if (engine::GameObject* hud = voiceChatHud.get()) hud->SetActive(false);
}

void RoomView::SetMyVoice(bool transmit) {
  VoiceChatHelper* voice = VoiceChatHelper::current.get();
  // No microphone: the switch goes back off under the player's finger, with no
  // waves, and nothing records.
  if (transmit && voice && !voice->OpenMicrophone()) {
    transmit = false;
    // Changing the toggle without notifying keeps its change event from firing while this call is
    // still handling the switch.
    if (engine::Toggle* toggle = microToggle.get()) toggle->SetIsOnWithoutNotify(false);
  }
  // From here on transmit is the final value, so the waves and the recorder also stay off after a
  // failed opening.
  if (RecordingWavesView* waves = recordingWavesAnimation.get()) {
    if (transmit) {
      waves->PlayAnimation();
    } else {
      waves->StopAnimation();
    }
  }
  if (voice) voice->TransmitMyVoice(transmit);
  // Either choice cancels a pending timed switch-off, so an old timer cannot cut off a microphone
  // that was switched on again.
  if (turnOffMicroRoutine.IsRunning()) StopCoroutine(turnOffMicroRoutine);
}

engine::Routine RoomView::TurnOffMicroAfterSeconds(float seconds) {
  co_await engine::WaitForSeconds(seconds);
  // Unlike the silent reset in SetMyVoice, this raises the toggle's change event, so its listeners
  // take part in the switch-off.
  if (engine::Toggle* toggle = microToggle.get()) toggle->SetIsOn(false);
}

void RoomView::SetMuteAll(bool mute) {
  ShowNotifyLog(mute ? MutedLog : UnmutedLog);
  // The helper reads this flag in PrepareNewPlayer, when it sets up a player's sounds.
  if (VoiceChatHelper* voice = VoiceChatHelper::current.get()) voice->playersIsMuted = mute;
}

void RoomView::AddToVoiceSettings(PlayerController& player) {
  if (VoiceChatSettingsPopup* popup = voiceSettingsPopup.get()) popup->AddPlayer(&player);
}

void RoomView::DeleteFromVoiceSettings(PlayerController& player) {
  if (VoiceChatSettingsPopup* popup = voiceSettingsPopup.get()) popup->DeletePlayer(&player);
}

void RoomView::ShowNotifyLog(const std::string& message) {
  if (engine::Text* label = notifyLogText.get()) label->text = message;
  if (UIPopups::FadePopupUI* fader = notifyLogFader.get()) {
    // Jumps to fully shown before hiding, so a message that arrives during a fade starts visible
    // again.
    fader->ShowInstant(true);
    fader->Show(false);
  }
}

void RoomView::StartGame() {
  RoomManager* manager = RoomManager::current.get();
  // The start control acts only in an open-world room; in other modes the press is ignored.
  if (!manager || manager->GameMode != GameModeType::OpenWorld) return;
  if (OpenWorldMap* map = OpenWorldMap::current.get()) map->GoToGameRoom();
}

void RoomView::ShowReconnection(bool show) {
  if (UIPopups::BasePopupUI* popup = popupReconnecting.get()) popup->Show(show);
}

void RoomView::LeaveRoom() {
  if (RoomManager* manager = RoomManager::current.get()) manager->LeaveRoom(true);
}
