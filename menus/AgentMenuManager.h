#pragma once
// The Agent faction's menu: shows the showcase model of the selected Agent,
// refreshes the Agent coin labels, and carries the menu services both
// factions use: the not-enough-coins panel `notmoneypanel`, the nickname
// preview and popup, the connection status line with the online buttons'
// loading state, the rate-us ask from the second launch on, the open-world
// entry behind an interstitial, and the nickname and room toasts.
// AgentMenuManager::instance is the first live one to wake.

#include <memory>
#include <string>
#include <vector>

#include "core/GameConstants.h"
#include "core/MapPreferences.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "menus/FactionMenuLinks.h"

namespace engine {
class Text;
}
namespace UIPopups {
class BasePopupUI;
}
class AgentShowCase;
class BankUpdater;
class LoadingIndicatorButton;
class NotificationView;
class OnlineLauncer;
class RateUsPanel;
class SetNicknamePopup;
class SpringBackRotation;

class AgentMenuManager : public engine::Component, public AgentMenuLink {
 public:
  static constexpr const char* connectingString = "CONNECTING TO SERVER...";
  static constexpr const char* kOnlineEvent = "START ONLINE MODE";
  static inline engine::Ref<AgentMenuManager> instance;

  std::vector<engine::Ref<AgentShowCase>> Agents;
  std::vector<engine::Ref<::BankUpdater>> BankUpdater;
  engine::Ref<AgentShowCase> currentAgent;
  engine::Ref<::SpringBackRotation> springBackRotation;
  engine::Ref<RateUsPanel> Rateuspanel;
  engine::Ref<UIPopups::BasePopupUI> popupRoomJoining;
  engine::Ref<SetNicknamePopup> popupSetNickname;
  bool requiredNonEmptyNickname = false;
  engine::Ref<engine::Text> textNicknamePreview;
  std::string defaultNicknamePreview;
  engine::Ref<engine::Text> connectingStatus;
  std::vector<engine::Ref<LoadingIndicatorButton>> buttonsAffectedByConnection;
  engine::Ref<NotificationView> notificationView;
  engine::Ref<::OnlineLauncer> OnlineLauncer;
  engine::Ref<engine::GameObject> notmoneypanel;

  void Awake() override;
  void Start() override;

  // The Agent shop's first-run grant, then the selected showcase.
  void Init() override;
  void ActivateAgent() override;
  // Shows the showcase(s) of roster entry agentid.
  void CheckAgent(int agentid);
  void UpdateBank() override;
  void SetConnectionStatus(bool connected);
  void DisplayNickname();
  void OpenSetNickname();
  void OpenRoomJoining();
  void ShowNicknameCensored();
  void ShowWrongRoomName();
  void ShowCantJoinRoomWithId();
  bool IsNicknameValidForOnline();
  void TryJoinOpenWorld();
  void TryCreateRoomWithID(const std::string& roomName, GameSceneType mapType, const MapPreferences& prefs);

  // AgentMenuLink
  engine::GameObject* NotMoneyPanel() const override { return notmoneypanel.get(); }
  std::vector<engine::Ref<AgentShowCase>> ShowCases() const override { return Agents; }

 private:
  void Notify(const char* text);
  // The open-world entry after the interstitial.
  void ContinueToOpenWorld();
};
