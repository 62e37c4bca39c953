#pragma once
// The menu scene's main view: the three animated pages (main, workshop,
// season pass), the popups (map choice, room joining, nickname, settings),
// the connection status line with the buttons that wait for the connection,
// the nickname preview, the menu's toast banner and the entries into online
// play. MenuView::current is the latest view to wake.
//
// Connection line: "" while connected (buttons work), "CONNECTING TO
// SERVER..." otherwise (buttons loading); it follows the launcher's connected,
// disconnected and joined events and the two online entries.

#include <memory>
#include <string>
#include <vector>

#include "core/GameConstants.h"
#include "core/MapPreferences.h"
#include "engine/Component.h"
#include "engine/Object.h"

namespace engine {
class AudioClip;
class Text;
}  // namespace engine
namespace UIPopups {
class BasePopupUI;
}
class BasePageView;
class LoadingIndicatorButton;
class NotificationView;
class OnlineLauncer;
class SetNicknamePopup;
class SettingsView;

class MenuView : public engine::Component {
 public:
  static constexpr const char* connectingString = "CONNECTING TO SERVER...";
  static inline engine::Ref<MenuView> current;

  engine::Ref<engine::Text> connectingStatus;
  std::vector<engine::Ref<LoadingIndicatorButton>> buttonsAffectedByConnection;
  engine::Ref<UIPopups::BasePopupUI> modeScenePopup;
  engine::Ref<UIPopups::BasePopupUI> popupRoomJoining;
  engine::Ref<SetNicknamePopup> popupSetNickname;
  engine::Ref<SettingsView> popupSettings;
  engine::Ref<BasePageView> mainMenuPage;
  engine::Ref<BasePageView> workshopPage;
  engine::Ref<BasePageView> passPage;
  bool requiredNonEmptyNickname = false;
  engine::Ref<engine::Text> textNicknamePreview;
  std::string defaultNicknamePreview;
  std::shared_ptr<engine::AudioClip> succesSound;
  engine::Ref<NotificationView> notificationView;
  engine::Ref<::OnlineLauncer> OnlineLauncer;

  void Awake() override;
  void Start() override;

  void GoMainPage();
  void GoWorkshopPage();
  void GoPassPage();
  void OpenChooseTrainingMap();
  void OpenRoomJoining();
  void OpenSetNickname();
  void BlockClosingSetNickname();
  void OpenSettings();
  void PlaySuccesSound();
  void DisplayNickname();
  void ShowNicknameCensored();
  void ShowWrongRoomName();
  void ShowCantJoinRoomWithId();
  void ShowNotEnoughCoins();
  void TryJoinOpenWorld();
  void TryCreateRoomWithID(const std::string& roomName, GameSceneType mapType, const MapPreferences& prefs);

 private:
  void SetConnectionStatus(bool connected);
  // False (with the nickname popup opened) when an online entry needs a
  // nickname and none is saved.
  bool NicknameAllowsOnline();
  void Notify(const char* text);
};
