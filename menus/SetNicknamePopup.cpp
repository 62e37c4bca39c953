/*
 * Takes a typed nickname through trimming, the empty check and the word-list check, then stores it
 * in the profile, saves and closes the popup. needToChangeNickname links saving and closing: while
 * it is set, Show(false) sends the player back to the popup. Refused names are reported by a toast
 * and leave the profile unchanged.
 */
#include "menus/SetNicknamePopup.h"

#include "core/CensorshipService.h"
#include "core/GameConstants.h"
#include "core/Player.h"
#include "core/Services.h"
#include "engine/Log.h"
#include "engine/Reflection.h"
#include "engine/ui/InputField.h"
#include "menus/AgentMenuManager.h"
#include "menus/MenuView.h"
#include "netrelay/Network.h"
#include "ui_kit/LoadingIndicatorButton.h"
#include "ui_kit/NotificationView.h"

ENGINE_COMPONENT(SetNicknamePopup) {
  BASE(UIPopups::FadePopupUI);
  FIELD(inputNickname);
  FIELD(loadingIndicatorButton);
  FIELD(needToChangeNickname);
  METHOD(BlockClosing);
  METHOD(SaveNewNickname);
}

std::string SetNicknamePopup::Trim(const std::string& text) {
  const char* blanks = " \t\n\r\v\f";
  size_t first = text.find_first_not_of(blanks);
  // Text made up of blanks gives an empty string, which SaveNewNickname refuses.
  if (first == std::string::npos) return {};
  size_t last = text.find_last_not_of(blanks);
  // For "  Bob " first is 2 and last is 4, so three characters from offset 2 are kept.
  return text.substr(first, last - first + 1);
}

void SetNicknamePopup::Show(bool show) {
  if (show) {
    FadePopupUI::Show(true);
    if (engine::InputField* field = inputNickname.get()) field->SetText("");
    return;
  }
  if (needToChangeNickname) {
    // Stays open; the menu's toast asks for another name and reopens it.
    if (MenuView* view = MenuView::current.get()) {
      // This comes back into Show(true) through the menu view. That branch returns before the flag
      // is tested, so the two calls do not go round in a loop.
      view->ShowNicknameCensored();
    } else {
      engine::Log::Warning(">>> The nickname popup stays open: a nickname must be saved first");
    }
    return;
  }
  FadePopupUI::Show(false);
}

void SetNicknamePopup::BlockClosing() { needToChangeNickname = true; }

void SetNicknamePopup::SetLoading(bool loading) {
  if (LoadingIndicatorButton* button = loadingIndicatorButton.get()) button->SetLoading(loading);
}

void SetNicknamePopup::Toast(const char* text) {
  AgentMenuManager* menu = AgentMenuManager::instance.get();
  // The banner belongs to the agent menu, not to MenuView; without that menu or its banner the
  // text goes to the log.
  NotificationView* banner = menu ? menu->notificationView.get() : nullptr;
  if (banner) {
    banner->Notify(text);
  } else {
    engine::Log::Warning(std::string(">>> No toast banner for: ") + text);
  }
}

bool SetNicknamePopup::HasListedWord(const std::string& name) {
  CensorshipService* censorship = Services::Get<CensorshipService>();
  // The name is refused when masking changes it in any way. With no service registered the result
  // is false and the name passes.
  return censorship && censorship->CensorTextWithFile(name) != name;
}

void SetNicknamePopup::SaveNewNickname() {
  Player* player = Player::instance.get();
  if (!player) {
    engine::Log::Error("Player.instance is null!");
    SetLoading(false);
    return;
  }
  SetLoading(true);
  const std::string typed = inputNickname ? inputNickname->text() : std::string();
  const std::string name = Trim(typed);
  if (name.empty()) {
    Toast(GameConstants::NotifyText::NicknameEmpty);
    SetLoading(false);
    return;
  }
  if (HasListedWord(name)) {
    // Loading is ended before the refusal is shown, so the save button can be used for the next
    // try.
    SetLoading(false);
    if (MenuView* view = MenuView::current.get()) {
      // Toasts and reopens the popup, which clears the rejected text; the plain toast below is
      // used when no menu view exists.
      view->ShowNicknameCensored();
    } else {
      Toast(GameConstants::NotifyText::NicknameCensored);
    }
    return;
  }
  SetLoading(false);
  // Must be cleared before Show(false) at the end, which would otherwise refuse to close the
  // popup.
  needToChangeNickname = false;
  PlayerOnlineData& online = player->data.playerOnlineData;
  online.Nickname = name;
  // A name saved offline is sent to the service at the next connection.
  online.NicknameDirty = !netrelay::Network::IsConnected();
  player->SaveAll();
  // Refreshes the agent menu's display after the new name is in the profile.
  if (AgentMenuManager* menu = AgentMenuManager::instance.get()) menu->DisplayNickname();
  Show(false);
}
