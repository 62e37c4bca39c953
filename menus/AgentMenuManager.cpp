/*
 * Drives the Agent faction's menu from the player's profile and the state of the online link.
 * Start runs the shop's grant and the showcase, then hooks link events, and each of those events
 * ends in SetConnectionStatus. Both ways into online play pass the nickname gate first and then
 * mark the menu as not connected. Shops and ads reach the live menu through function hooks set
 * during static initialisation, so those hooks must cope with there being no menu.
 */
#include "menus/AgentMenuManager.h"

#include "ads/AdsHooks.h"
#include "ads/AdsManager.h"
#include "ads/IPInfo.h"
#include "ads/RateUsPanel.h"
#include "ads/SecondaryAdsManager.h"
#include "core/Player.h"
#include "engine/Log.h"
#include "engine/Reflection.h"
#include "engine/ui/Graphic.h"
#include "menus/AgentShop.h"
#include "menus/BankUpdater.h"
#include "menus/MenuLauncherLink.h"
#include "online/OnlineLauncer.h"
#include "menus/SetNicknamePopup.h"
#include "menus/ShowcaseActivation.h"
#include "menus/SpringBackRotation.h"
#include "sdk/Analytics.h"
#include "ui_kit/BasePopupUI.h"
#include "ui_kit/LoadingIndicatorButton.h"
#include "ui_kit/NotificationView.h"

ENGINE_COMPONENT(AgentMenuManager) {
  FIELD(Agents);
  FIELD(BankUpdater);
  FIELD(currentAgent);
  FIELD(springBackRotation);
  FIELD(Rateuspanel);
  FIELD(popupRoomJoining);
  FIELD(popupSetNickname);
  FIELD(requiredNonEmptyNickname);
  FIELD(textNicknamePreview);
  FIELD(defaultNicknamePreview);
  FIELD(connectingStatus);
  FIELD(buttonsAffectedByConnection);
  FIELD(notificationView);
  FIELD(OnlineLauncer);
  FIELD(notmoneypanel);
  METHOD(Init);
  METHOD(ActivateAgent);
  METHOD(UpdateBank);
  METHOD(DisplayNickname);
  METHOD(OpenSetNickname);
  METHOD(OpenRoomJoining);
  METHOD(ShowNicknameCensored);
  METHOD(ShowWrongRoomName);
  METHOD(ShowCantJoinRoomWithId);
  METHOD(TryJoinOpenWorld);
}
// These two take an argument, an int and a bool; the METHOD entries above all take none.
UI_METHOD(AgentMenuManager, CheckAgent);
UI_METHOD(AgentMenuManager, SetConnectionStatus);

namespace {
// The shops, gifts, promo codes, pass and ad rewards reach the Agent menu
// through these without depending on it.
const bool linked = [] {
  // Looks the instance up at each call, so the hook can be set before a menu exists and yields
  // null while there is none.
  FactionMenuLinks::Agent = []() -> AgentMenuLink* { return AgentMenuManager::instance.get(); };
  AdsHooks::UpdateAgentBank = [] {
    if (AgentMenuManager* menu = AgentMenuManager::instance.get()) menu->UpdateBank();
  };
  return true;
}();
}  // namespace

void AgentMenuManager::Awake() {
  // A second menu waking while the first is live leaves the instance alone.
  if (!instance) instance = this;
}

void AgentMenuManager::Start() {
  Init();
  SetConnectionStatus(MenuLauncherLink::IsConnected());
  // The callbacks hold this Ref and test it before use, because a link event may arrive after the
  // menu is gone.
  engine::Ref<AgentMenuManager> self(this);
  // The third callback derives the status from the room state: inside a room the menu shows as not
  // connected.
  MenuLauncherLink::Follow(
      OnlineLauncer.get(), this, [self] { if (self) self->SetConnectionStatus(true); },
      [self] { if (self) self->SetConnectionStatus(false); },
      [self] { if (self) self->SetConnectionStatus(!MenuLauncherLink::InRoom()); });
  Player* player = Player::instance.get();
  if (player && player->data.playerOnlineData.IsNicknameEmpty()) OpenSetNickname();
  DisplayNickname();
  // A counter of 1 skips the panel; 2 or more shows it each time the menu starts.
  if (player && player->data.gameOpenCounter > 1) {
    if (RateUsPanel* panel = Rateuspanel.get()) {
      panel->ShowPanel();
    } else {
      engine::Log::Warning(">>> The Agent menu has no rate-us panel");
    }
  }
}

void AgentMenuManager::Init() {
  if (AgentsShopManager* shop = AgentsShopManager::instance.get()) {
    // Must come before ActivateAgent, which reads the roster and the selection from the profile.
    // Without a shop the showcase is still activated.
    shop->FirstInit();
  } else {
    engine::Log::Error(">>> The Agent menu found no Agent shop; no first-run grant");
  }
  ActivateAgent();
}

void AgentMenuManager::ActivateAgent() {
  // Hiding comes first, so without a profile no showcase is switched on afterwards.
  ShowcaseActivation::HideAll(Agents);
  if (Player* player = Player::instance.get()) CheckAgent(player->data.currentAgent);
}

// The index comes from the caller, so an entry other than the profile's selected one can be shown.
void AgentMenuManager::CheckAgent(int agentid) {
  Player* player = Player::instance.get();
  if (!player) {
    engine::Log::Error(">>> The Agent menu has no profile to show a showcase from");
    return;
  }
  ShowcaseActivation::Check(agentid, player->data.AgentData, Agents, currentAgent, springBackRotation.get(), "Agent");
}

void AgentMenuManager::UpdateBank() {
  for (const auto& label : BankUpdater) {
    // The member list has the same name as the class, hence the leading :: to reach the type.
    if (::BankUpdater* b = label.get()) b->RefreshBank();
  }
}

void AgentMenuManager::SetConnectionStatus(bool connected) {
  MenuLauncherLink::ShowConnectionStatus(OnlineLauncer.get(), connected, connectingStatus.get(),
                                         buttonsAffectedByConnection, connectingString);
}

void AgentMenuManager::DisplayNickname() {
  engine::Text* label = textNicknamePreview.get();
  Player* player = Player::instance.get();
  // Without a profile the label keeps its present text.
  if (!label || !player) return;
  const PlayerOnlineData& online = player->data.playerOnlineData;
  label->text = online.IsNicknameEmpty() ? defaultNicknamePreview : online.Nickname;
}

void AgentMenuManager::OpenSetNickname() {
  if (SetNicknamePopup* popup = popupSetNickname.get()) {
    popup->Show(true);
  } else {
    engine::Log::Warning(">>> The Agent menu has no nickname popup");
  }
}

void AgentMenuManager::OpenRoomJoining() {
  if (UIPopups::BasePopupUI* popup = popupRoomJoining.get()) {
    popup->Show(true);
  } else {
    engine::Log::Warning(">>> The Agent menu has no room-joining popup");
  }
}

void AgentMenuManager::Notify(const char* text) {
  if (NotificationView* banner = notificationView.get()) {
    banner->Notify(text);
  } else {
    // The std::string is needed because two character pointers cannot be joined with +.
    engine::Log::Warning(std::string(">>> The Agent menu has no toast banner for: ") + text);
  }
}

void AgentMenuManager::ShowNicknameCensored() {
  Notify(GameConstants::NotifyText::NicknameCensored);
  OpenSetNickname();
}

void AgentMenuManager::ShowWrongRoomName() { Notify(GameConstants::NotifyText::SmallCreateRoomName); }
void AgentMenuManager::ShowCantJoinRoomWithId() { Notify(GameConstants::NotifyText::NotFoundRoom); }

// More than a test: on failure it also opens the nickname popup. When a nickname is required, a
// missing profile counts as an empty one; when it is not, the answer is true even without a
// profile.
bool AgentMenuManager::IsNicknameValidForOnline() {
  if (!requiredNonEmptyNickname) return true;
  Player* player = Player::instance.get();
  if (player && !player->data.playerOnlineData.IsNicknameEmpty()) return true;
  OpenSetNickname();
  return false;
}

void AgentMenuManager::TryJoinOpenWorld() {
  // The ad may outlive the menu: the entry is dropped when the menu is gone.
  engine::Ref<AgentMenuManager> self(this);
  // Both ad paths get the same continuation, so the nickname gate, the event and the join happen
  // only once the ad manager calls it.
  auto continuation = [self] {
    if (AgentMenuManager* menu = self.get()) menu->ContinueToOpenWorld();
  };
  if (IPInfo::CanShowPrimary) {
    AdsManager::ShowInterstitialVideo(continuation);
  } else {
    SecondaryAdsManager::ShowInterstitial(continuation);
  }
}

void AgentMenuManager::ContinueToOpenWorld() {
  // Checked before the event is logged, so a refused attempt is not counted as an online start.
  if (!IsNicknameValidForOnline()) return;
  sdk::analytics::Analytics::LogEvent(kOnlineEvent);
  engine::Log::Error("GOOPENWORLD!");
  MenuLauncherLink::JoinOpenWorld(OnlineLauncer.get());
  // Shows the menu as not connected straight away; a later link event sets the status again.
  SetConnectionStatus(false);
}

void AgentMenuManager::TryCreateRoomWithID(const std::string& roomName, GameSceneType mapType,
                                           const MapPreferences& prefs) {
  // Unlike the open-world entry, this shows no interstitial and logs no event.
  if (!IsNicknameValidForOnline()) return;
  MenuLauncherLink::CreateRoom(OnlineLauncer.get(), roomName, mapType, prefs);
  SetConnectionStatus(false);
}
