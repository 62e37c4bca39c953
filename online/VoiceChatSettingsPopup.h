#pragma once
// The voice settings popup: one row per player with the nickname, a talking
// indicator, a muted indicator and a per-player mute button.

#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "ui_kit/FadePopupUI.h"

namespace engine {
class RawImage;
class RectTransform;
class Text;
}  // namespace engine
class PlayerController;

class VoicePlayerSettingView : public engine::Component {
 public:
  engine::Ref<PlayerController> OwnerPlayer;
  engine::Ref<engine::RawImage> icon;
  engine::Ref<engine::Text> nickname;
  engine::Ref<engine::GameObject> microButton;
  engine::Ref<engine::GameObject> defaultMicro;
  std::vector<engine::Ref<engine::GameObject>> talkingObjects;
  engine::Ref<engine::GameObject> mutedMicro;

  void Init(PlayerController* player);
  void SetTalking(bool talking);
  void SetMuted(bool muted);
  void MuteCurrentOwner();

 private:
  void Unsubscribe();
  engine::Ref<PlayerController> subscribedTo_;
  int talkingToken_ = 0;
  int mutedToken_ = 0;
};

class VoiceChatSettingsPopup : public UIPopups::FadePopupUI {
 public:
  static constexpr int ExpectedRows = 32;

  engine::Ref<engine::RectTransform> voiceSettingsHolder;
  float maxHeight = 551;
  std::vector<engine::Ref<VoicePlayerSettingView>> playerVoiceSettings;
  engine::Ref<engine::RectTransform> rectT;

  void AddPlayer(PlayerController* player);
  void DeletePlayer(PlayerController* player);
  // Hides the rows whose avatars are gone (a new room).
  void RemoveDepartedPlayers();
  engine::Routine UpdateWindowSize();

  void Awake() override;
  void OnEnable() override;
};
