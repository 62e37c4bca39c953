/*
 * Drives the menu scene: it switches pages, opens popups, shows toasts and starts online play.
 * Start brings up the main page, shows the present connection state and then follows the
 * launcher's events, which end in SetConnectionStatus. The online entries pass the nickname check
 * first, call the launcher and then show the not-connected state until an event changes it. The
 * launcher's failure messages come back through static hooks that find the view through current. A
 * missing popup or banner gives a warning, while a missing page is skipped silently.
 */
#include "menus/MenuView.h"

#include "core/AudioService.h"
#include "core/Player.h"
#include "core/Services.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Reflection.h"
#include "engine/audio/AudioClip.h"
#include "engine/ui/Graphic.h"
#include "menus/BasePageView.h"
#include "menus/MenuLauncherLink.h"
#include "online/OnlineLauncer.h"
#include "menus/SetNicknamePopup.h"
#include "menus/SettingsView.h"
#include "ui_kit/LoadingIndicatorButton.h"
#include "ui_kit/NotificationView.h"

ENGINE_COMPONENT(MenuView) {
  FIELD(connectingStatus);
  FIELD(buttonsAffectedByConnection);
  FIELD(modeScenePopup);
  FIELD(popupRoomJoining);
  FIELD(popupSetNickname);
  FIELD(popupSettings);
  FIELD(mainMenuPage);
  FIELD(workshopPage);
  FIELD(passPage);
  FIELD(requiredNonEmptyNickname);
  FIELD(textNicknamePreview);
  FIELD(defaultNicknamePreview);
  FIELD(succesSound);
  FIELD(notificationView);
  FIELD(OnlineLauncer);
  METHOD(GoMainPage);
  METHOD(GoWorkshopPage);
  METHOD(GoPassPage);
  METHOD(OpenChooseTrainingMap);
  METHOD(OpenRoomJoining);
  METHOD(OpenSetNickname);
  METHOD(BlockClosingSetNickname);
  METHOD(OpenSettings);
  METHOD(PlaySuccesSound);
  METHOD(DisplayNickname);
  METHOD(ShowNicknameCensored);
  METHOD(ShowWrongRoomName);
  METHOD(ShowCantJoinRoomWithId);
  METHOD(ShowNotEnoughCoins);
  METHOD(TryJoinOpenWorld);
}

namespace {
// The launcher's join and create failures reach the latest menu view's toasts.
const bool linked = [] {
  // The initializer runs for its side effect and may run before a view exists, so each hook looks
  // up current when it is called instead of holding a view.
  LauncherMenuHooks::ShowCantJoinRoomWithId = [] {
    if (MenuView* view = MenuView::current.get()) view->ShowCantJoinRoomWithId();
  };
  LauncherMenuHooks::Notify = [](const std::string& text) {
    MenuView* view = MenuView::current.get();
    if (NotificationView* banner = view ? view->notificationView.get() : nullptr) {
      banner->Notify(text);
    } else {
      engine::Log::Warning(">>> No menu toast banner for: " + text);
    }
  };
  return true;
}();

void ShowPopup(UIPopups::BasePopupUI* popup, const char* what) {
  if (popup) {
    popup->Show(true);
  } else {
    engine::Log::Warning(std::string(">>> The menu has no ") + what);
  }
}
void Page(const engine::Ref<BasePageView>& page, bool open) {
  if (BasePageView* p = page.get()) open ? p->Open() : p->Close();
}
}  // namespace

void MenuView::Awake() { current = this; }

void MenuView::Start() {
  // The pages are switched on before GoMainPage, so the two it closes are active objects when
  // Close runs on them.
  for (const engine::Ref<BasePageView>* page : {&mainMenuPage, &workshopPage, &passPage}) {
    if (BasePageView* p = page->get()) {
      p->gameObject()->SetActive(true);
      p->SetInstant(false);
    }
  }
  GoMainPage();
  // The state is read once here because the connection may already be up before the handlers below
  // are added.
  SetConnectionStatus(MenuLauncherLink::IsConnected());
  // The handlers hold this Ref and test it, so a call after the view is gone does nothing.
  engine::Ref<MenuView> self(this);
  // The joined handler passes the opposite of InRoom. In a room it sends false, so the menu shows
  // the waiting state; after a join that is not into a room it sends true, so the line clears and
  // the buttons work.
  MenuLauncherLink::Follow(
      OnlineLauncer.get(), this, [self] { if (self) self->SetConnectionStatus(true); },
      [self] { if (self) self->SetConnectionStatus(false); },
      [self] { if (self) self->SetConnectionStatus(!MenuLauncherLink::InRoom()); });
  Player* player = Player::instance.get();
  // An empty nickname opens the popup here even when requiredNonEmptyNickname is false; that flag
  // governs only the online entries.
  if (player && player->data.playerOnlineData.IsNicknameEmpty()) OpenSetNickname();
  DisplayNickname();
}

void MenuView::GoMainPage() {
  // Closes both other pages, so it serves as the way back from either.
  Page(mainMenuPage, true);
  Page(workshopPage, false);
  Page(passPage, false);
}

void MenuView::GoWorkshopPage() {
  Page(workshopPage, true);
  Page(mainMenuPage, false);
}

void MenuView::GoPassPage() {
  Page(passPage, true);
  Page(mainMenuPage, false);
}

void MenuView::OpenChooseTrainingMap() { ShowPopup(modeScenePopup.get(), "map-choice popup"); }
void MenuView::OpenRoomJoining() { ShowPopup(popupRoomJoining.get(), "room-joining popup"); }
void MenuView::OpenSetNickname() { ShowPopup(popupSetNickname.get(), "nickname popup"); }
void MenuView::OpenSettings() { ShowPopup(popupSettings.get(), "settings popup"); }

void MenuView::BlockClosingSetNickname() {
  // Only raises the flag; opening the popup is left to OpenSetNickname.
  if (SetNicknamePopup* popup = popupSetNickname.get()) popup->needToChangeNickname = true;
}

void MenuView::PlaySuccesSound() {
  if (AudioService* audio = Services::Get<AudioService>()) audio->Play(succesSound);
}

void MenuView::DisplayNickname() {
  engine::Text* label = textNicknamePreview.get();
  Player* player = Player::instance.get();
  if (!label || !player) return;
  const PlayerOnlineData& online = player->data.playerOnlineData;
  label->text = online.IsNicknameEmpty() ? defaultNicknamePreview : online.Nickname;
}

void MenuView::Notify(const char* text) {
  if (NotificationView* banner = notificationView.get()) {
    banner->Notify(text);
  } else {
    engine::Log::Warning(std::string(">>> The menu has no toast banner for: ") + text);
  }
}

void MenuView::ShowNicknameCensored() {
  Notify(GameConstants::NotifyText::NicknameCensored);
  OpenSetNickname();
}

void MenuView::ShowWrongRoomName() { Notify(GameConstants::NotifyText::SmallCreateRoomName); }
void MenuView::ShowCantJoinRoomWithId() { Notify(GameConstants::NotifyText::NotFoundRoom); }
void MenuView::ShowNotEnoughCoins() { Notify(GameConstants::NotifyText::NotEnoughCoins); }

void MenuView::SetConnectionStatus(bool connected) {
  // OnlineLauncer is the member here and hides the class of the same name, so inside MenuView the
  // type has to be written ::OnlineLauncer.
  MenuLauncherLink::ShowConnectionStatus(OnlineLauncer.get(), connected, connectingStatus.get(),
                                         buttonsAffectedByConnection, connectingString);
}

bool MenuView::NicknameAllowsOnline() {
  Player* player = Player::instance.get();
  // A missing profile counts as an empty nickname, so it stops online play when a nickname is
  // required. With requiredNonEmptyNickname false the result is true whatever the name.
  bool empty = !player || player->data.playerOnlineData.IsNicknameEmpty();
  if (requiredNonEmptyNickname && empty) {
    OpenSetNickname();
    return false;
  }
  return true;
}

void MenuView::TryJoinOpenWorld() {
  if (!NicknameAllowsOnline()) return;
  engine::Log::Error("GOOPENWORLD!");
  MenuLauncherLink::JoinChosenOpenWorldLobby(OnlineLauncer.get());
  // Passes false even if the service is connected, so the buttons do not take a second press while
  // the join is under way.
  SetConnectionStatus(false);
}

void MenuView::TryCreateRoomWithID(const std::string& roomName, GameSceneType mapType, const MapPreferences& prefs) {
  if (!NicknameAllowsOnline()) return;
  MenuLauncherLink::CreateRoom(OnlineLauncer.get(), roomName, mapType, prefs);
  SetConnectionStatus(false);
}
