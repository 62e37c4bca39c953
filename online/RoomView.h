#pragma once
// The room's heads-up display: player count, ping, a one-line notice that
// fades out, the reconnecting popup, the leave and start-game controls, the
// microphone switch with its wave animation, the mute-all switch and the
// voice settings popup. The chat part is OpenWorldView.

#include <string>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Routine.h"

namespace engine {
class Text;
class Toggle;
}  // namespace engine
namespace UIPopups {
class BasePopupUI;
class FadePopupUI;
}  // namespace UIPopups
class OpenWorldView;
class PlayerController;
class RecordingWavesView;
class VoiceChatSettingsPopup;

class RoomView : public engine::Component {
 public:
  static inline engine::Ref<RoomView> current;
  static constexpr const char* MutedLog = "Muted";
  static constexpr const char* UnmutedLog = "Unmuted";

  engine::Ref<engine::Text> textPlayersCount;
  engine::Ref<engine::Text> textPing;
  engine::Ref<engine::Text> notifyLogText;
  engine::Ref<UIPopups::FadePopupUI> notifyLogFader;
  engine::Ref<engine::Text> mutedLog;
  engine::Ref<engine::Text> unmutedLog;
  engine::Ref<OpenWorldView> openWorldView;
  engine::Ref<engine::GameObject> voiceChatHud;
  engine::Ref<engine::Toggle> microToggle;
  engine::Ref<RecordingWavesView> recordingWavesAnimation;
  engine::Ref<VoiceChatSettingsPopup> voiceSettingsPopup;
  engine::Ref<UIPopups::BasePopupUI> popupReconnecting;
  engine::RoutineHandle turnOffMicroRoutine;
  engine::RoutineHandle settingCanStartGameRoutine;

  void SetPlayerCountView(int count);
  void SetPingText(int ping);
  void SetPingActive(bool active);  // SetPingText(bool)
  void DisableVoiceChatButtons();
  void SetMyVoice(bool transmit);
  engine::Routine TurnOffMicroAfterSeconds(float seconds);
  void SetMuteAll(bool mute);
  void AddToVoiceSettings(PlayerController& player);
  void DeleteFromVoiceSettings(PlayerController& player);
  void ShowNotifyLog(const std::string& message);
  void StartGame();
  void SetPause(bool) {}
  void ShowReconnection(bool show);
  void LeaveRoom();

  void Awake() override;
};
