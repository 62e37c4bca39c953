// The nickname popup: trimmed names saved, empty and listed words refused,
// the blocked close, and the input emptied at every opening.
#include <fstream>

#include "core/CensorshipService.h"
#include "core/HttpService.h"
#include "engine/ui/InputField.h"
#include "menus/SetNicknamePopup.h"
#include "tests/menus/MenuSceneWorld.h"
#include "ui_kit/NotificationView.h"

namespace {

class NicknamePopupTest : public MenuSceneWorld {
 protected:
  void SetUp() override {
    MenuSceneWorld::SetUp();
    // The game's own chat word list.
    WriteAsset("chat/words.txt", ReadGameAsset("chat/words.txt"));
    // Registered before the menu is spawned, so the service is in place when the popup needs it.
    auto censorship = std::make_shared<CensorshipService>(std::make_shared<HttpService>(), "chat/words.txt");
    // The word list is read in the background; without this wait a name could be checked against a
    // list that is still empty.
    censorship->WaitForBackgroundRead();
    Services::Register(censorship);
    // With a stored name the popup stays closed at the start, and a refused save can be recognised
    // by "Old" still being there.
    profile->data.playerOnlineData.Nickname = "Old";
    SpawnMenu();
    world->StepFrames(30);
    popup = Get<SetNicknamePopup>("Canvas/Nickname");
    input = Get<engine::InputField>("Canvas/Nickname/Input");
    // An empty list would refuse no word, so the setup fails here instead of leaving a test to
    // fail for an unclear reason.
    ASSERT_FALSE(Services::Get<CensorshipService>()->BlackList().empty());
  }
  // Gives an empty string if the file cannot be opened.
  static std::string ReadGameAsset(const std::string& relative) {
    std::ifstream in(std::string(GAME_ASSETS_DIR) + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The text goes in only after the popup has opened, because opening empties the input.
  void OpenAndType(const std::string& text) {
    popup->Show(true);
    world->StepFrames(20);
    input->SetText(text);
  }
  // Also waits for the toast to end, since another one shown meanwhile would be dropped and the
  // next case would read the old text. The ASSERT leaves only this helper, not the calling test.
  void Toasted(const std::string& text) {
    EXPECT_EQ(TextAt("Canvas/Toast/Message"), text);
    auto* toast = Get<NotificationView>("Canvas/Toast");
    ASSERT_TRUE(world->StepUntil([&] { return !toast->IsShowing; }, 200));
  }

  SetNicknamePopup* popup = nullptr;
  engine::InputField* input = nullptr;
};

TEST_F(NicknamePopupTest, ATrimmedNameIsSavedTheFactionPreviewRefreshedAndThePopupCloses) {
  OpenAndType("  Neo Prime \t");
  // The click goes through the onClick entry of the scene to SaveNewNickname, so the wiring is
  // tested too; other tests call the method directly.
  Get<engine::Button>("Canvas/Nickname/Save")->Click();
  EXPECT_EQ(profile->data.playerOnlineData.Nickname, "Neo Prime");
  EXPECT_TRUE(profile->data.playerOnlineData.NicknameDirty) << "saved without a connection";
  EXPECT_EQ(TextAt("Canvas/Preview"), "Neo Prime");
  EXPECT_TRUE(Get<engine::Button>("Canvas/Nickname/Save")->IsInteractable());
  world->StepFrames(20);
  EXPECT_FALSE(popup->IsShowing);
  EXPECT_EQ(Saved().playerOnlineData.Nickname, "Neo Prime");
}

TEST_F(NicknamePopupTest, EmptyAndListedNamesAreRefusedAndNothingIsStored) {
  struct Case {
    const char* typed;
    const char* toast;
  };
  // White space alone trims to nothing and gets the same toast as an empty input. The third name
  // is refused for one listed word among its words.
  for (Case c : {Case{"", "Your nickname can't be empty."}, Case{"  \t ", "Your nickname can't be empty."},
                 Case{"big IDIOT", "Nickname has unacceptable words."}}) {
    OpenAndType(c.typed);
    popup->SaveNewNickname();
    EXPECT_EQ(profile->data.playerOnlineData.Nickname, "Old") << c.typed;
    EXPECT_TRUE(Get<engine::Button>("Canvas/Nickname/Save")->IsInteractable()) << "the save button is released";
    // Long enough for a fade, so a popup that was wrongly closing would be seen closed here.
    world->StepFrames(20);
    EXPECT_TRUE(popup->IsShowing) << c.typed;
    Toasted(c.toast);
  }
  // A listed word inside a longer word is no listed word.
  OpenAndType("Heckler");
  popup->SaveNewNickname();
  EXPECT_EQ(profile->data.playerOnlineData.Nickname, "Heckler");
  EXPECT_EQ(Saved().playerOnlineData.Nickname, "Heckler");
}

TEST_F(NicknamePopupTest, ABlockedPopupRefusesToCloseUntilANameIsSaved) {
  OpenAndType("typed");
  // While blocked, a request to close acts like another opening: the popup stays, its input is
  // emptied and the toast appears. Only after a name is saved does the popup close and
  // needToChangeNickname become false.
  MenuView::current->BlockClosingSetNickname();
  popup->Show(false);
  EXPECT_EQ(input->text(), "") << "asked to show again, the input is emptied";
  world->StepFrames(20);
  EXPECT_TRUE(popup->IsShowing);
  Toasted("Nickname has unacceptable words.");
  input->SetText("Morpheus");
  popup->SaveNewNickname();
  world->StepFrames(20);
  EXPECT_FALSE(popup->IsShowing);
  EXPECT_FALSE(popup->needToChangeNickname);
}

TEST_F(NicknamePopupTest, OpeningAlwaysEmptiesTheInput) {
  OpenAndType("half typed");
  popup->Show(true);  // already showing: the popup stays, the field is emptied
  EXPECT_EQ(input->text(), "");
  // Carriage returns, line breaks and vertical tabs count as white space at both ends, while the
  // blank inside the name is kept.
  EXPECT_EQ(SetNicknamePopup::Trim(" \r\n a b \v"), "a b");
}

TEST_F(NicknamePopupTest, WithoutAProfileTheSaveIsRefused) {
  OpenAndType("Neo");
  // The step completes the destruction. `profile` is stale from here on, so the test looks only at
  // the log and the button.
  engine::Destroy(world->Find("Player"));
  world->Step(1.f / 60);
  popup->SaveNewNickname();
  EXPECT_TRUE(Logged("Player.instance is null!"));
  EXPECT_TRUE(Get<engine::Button>("Canvas/Nickname/Save")->IsInteractable());
}

}  // namespace
