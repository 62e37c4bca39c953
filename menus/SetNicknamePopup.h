#pragma once
// The nickname popup: the player types a name and saves it. The saved name is
// trimmed of white space at both ends; an empty (or white-space) name is
// refused with "Your nickname can't be empty.", and a name that holds a word
// of the chat word list with "Nickname has unacceptable words.". While
// needToChangeNickname is set the popup refuses to close until a name is
// saved. Opening the popup always empties the input field.

#include <string>

#include "engine/Object.h"
#include "ui_kit/FadePopupUI.h"

namespace engine {
class InputField;
}
class LoadingIndicatorButton;

class SetNicknamePopup : public UIPopups::FadePopupUI {
 public:
  engine::Ref<engine::InputField> inputNickname;
  engine::Ref<LoadingIndicatorButton> loadingIndicatorButton;  // the save button
  bool needToChangeNickname = false;

  void Show(bool show) override;
  void BlockClosing();
  void SaveNewNickname();

  // White space (blank, tab, line breaks) cut from both ends.
  static std::string Trim(const std::string& text);

 private:
  void SetLoading(bool loading);
  static void Toast(const char* text);
  // Whether the chat word list masks any part of the name (false while no
  // censorship service is registered or its list is still loading).
  static bool HasListedWord(const std::string& name);
};
