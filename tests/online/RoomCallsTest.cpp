// Remote calls between the game and another player of its room: the chat
// line (masked before it goes, checked and cut when it comes), the master's
// calls and who may send them, the emotion call.

#include <gtest/gtest.h>

#include "combat/PlayerController.h"
#include "engine/ui/InputField.h"
#include "netrelay/Network.h"
#include "netrelay/NetworkView.h"
#include "online/OpenWorldMap.h"
#include "online/OpenWorldView.h"
#include "online/PartyChat.h"
#include "online/PlayerSounds.h"
#include "online/RoomManager.h"
#include "online/RoomView.h"
#include "tests/online/OnlineFixture.h"

using netrelay::Network;
using netrelay::RpcTarget;
using netrelay::Value;

namespace {

constexpr int kRoomView = 1;
constexpr int kOpenWorldView = 4;

class RoomCallsTest : public OnlineTest {
 protected:
  void SetUp() override {
    OnlineTest::SetUp();
    Boot();
    EnterOpenWorld();
    bravo = &NewRemote("BRAVO");
    bravoView = RemoteJoinsWithAvatar(*bravo);
  }
  PartyChat* Chat() const { return RoomView::current->openWorldView->chat.get(); }
  RemotePlayer* bravo = nullptr;
  int bravoView = 0;
};

TEST_F(RoomCallsTest, ChatLinesAreMaskedBeforeTheyGoAndCheckedWhenTheyCome) {
  // Return in the input: the input's submit, the chat's, then the view's send.
  Chat()->messageInput->SetText("you darn noob");
  Chat()->messageInput->onSubmit.Invoke(Chat()->messageInput->text());
  EXPECT_EQ(Chat()->messageInput->text(), "") << "the input is emptied";
  ASSERT_TRUE(PumpUntil([&] { return !bravo->CallsOf("SendChatMessageRPC").empty(); }));
  auto sent = bravo->CallsOf("SendChatMessageRPC")[0];
  EXPECT_EQ(sent.viewId, kOpenWorldView);
  EXPECT_EQ(sent.args, (Value::Array{Value("ALPHA"), Value("you **** ****")}));
  EXPECT_EQ(ChatLines(), std::vector<std::string>{"ALPHA: you **** ****"});

  // An empty input sends and shows nothing.
  RoomView::current->openWorldView->SendChatMessage();
  PumpSeconds(0.2f);
  EXPECT_EQ(bravo->CallsOf("SendChatMessageRPC").size(), 1u);
  EXPECT_EQ(ChatLines().size(), 1u);

  struct Case {
    std::string name;
    std::string text;
    std::string shown;  // empty: no line
  };
  std::string longText(300, 'x');
  Case cases[] = {
      {"BRAVO", "hello", "BRAVO: hello"},
      {"ALPHA", "it is me, honest", ""},  // another player's name
      {"BRAVO", longText, "BRAVO: " + std::string(200, 'x')},
      {"BRAVO", "two\nlines", "BRAVO: two lines"},
  };
  for (const Case& c : cases) {
    size_t before = ChatLines().size();
    bravo->Rpc(kOpenWorldView, "SendChatMessageRPC", RpcTarget::Others, {Value(c.name), Value(c.text)});
    PumpSeconds(0.2f);
    auto lines = ChatLines();
    if (c.shown.empty()) {
      EXPECT_EQ(lines.size(), before) << c.name;
    } else {
      ASSERT_EQ(lines.size(), before + 1) << c.name;
      EXPECT_EQ(lines.back(), c.shown);
    }
  }
  EXPECT_TRUE(log->Contains("under another name is ignored"));
  EXPECT_TRUE(log->Contains("is cut to 200 characters"));
}

TEST_F(RoomCallsTest, APlayerUnderAnotherPlayersNameChatsUnderANameOfItsOwn) {
  RemotePlayer& copycat = NewRemote("alpha");  // the game's name, in other letters
  RemoteJoinsWithAvatar(copycat);
  copycat.Rpc(kOpenWorldView, "SendChatMessageRPC", RpcTarget::Others, {Value("alpha"), Value("I am ALPHA")});
  copycat.Rpc(kOpenWorldView, "SendChatMessageRPC", RpcTarget::Others, {Value("alpha (2)"), Value("hi")});
  PumpSeconds(0.2f);
  EXPECT_EQ(ChatLines(), std::vector<std::string>{"alpha (2): hi"}) << "the line shows the name the room holds for it";
  // The game's own lines carry the name the room holds for it.
  RoomView::current->openWorldView->chat->messageInput->SetText("hello");
  RoomView::current->openWorldView->SendChatMessage();
  ASSERT_TRUE(PumpUntil([&] { return bravo->CallsOf("SendChatMessageRPC").size() == 3; }));
  EXPECT_EQ(bravo->CallsOf("SendChatMessageRPC").back().args[0], Value("ALPHA"));
}

TEST_F(RoomCallsTest, TheMastersCallsAreTakenFromTheMasterOnly) {
  RoomManager* room = RoomManager::current.get();
  int alpha = Network::LocalPlayer().actorNumber;
  ASSERT_TRUE(Network::IsMasterClient());

  // Not the master: both calls are refused.
  bravo->Rpc(kRoomView, "SetBotsCountRPC", RpcTarget::Others, {Value(uint8_t{7})});
  bravo->Rpc(kRoomView, "SetMeMasterClient", RpcTarget::Player, {}, alpha);
  PumpSeconds(0.2f);
  EXPECT_EQ(room->BotsCount, 0);
  EXPECT_TRUE(log->Contains("SetBotsCountRPC from player 2, who is not the master client, is ignored"));
  EXPECT_TRUE(log->Contains("SetMeMasterClient from player 2, who is not the master client, is ignored"));

  // As the master it may set the count (within the bot limit) and hand the role back.
  Network::SetMasterClient(bravo->actor);  // the game, as master, hands the role over
  ASSERT_TRUE(PumpUntil([] { return !Network::IsMasterClient(); }));
  EXPECT_TRUE(log->Contains(">>> MASTER CLIENT SWITCHED - new: BRAVO"));
  bravo->Rpc(kRoomView, "SetBotsCountRPC", RpcTarget::Others, {Value(uint8_t{7})});
  ASSERT_TRUE(PumpUntil([&] { return room->BotsCount == 7; }));
  bravo->Rpc(kRoomView, "SetBotsCountRPC", RpcTarget::Others, {Value(uint8_t{200})});
  ASSERT_TRUE(PumpUntil([&] { return room->BotsCount == 15; }));
  // The hand-over as the game's master makes it: the call, and the role given.
  bravo->Rpc(kRoomView, "SetMeMasterClient", RpcTarget::Player, {}, alpha);
  bravo->AskForMaster(alpha);
  ASSERT_TRUE(PumpUntil([] { return Network::IsMasterClient(); }));
  EXPECT_TRUE(log->Contains(">>> SETTING MASTER CLIENT..."));
}

TEST_F(RoomCallsTest, TheMasterSendsTheBotCountAndTheEmotionCallKeepsItsCoolDown) {
  RoomManager* room = RoomManager::current.get();
  room->BotsCount = 14;
  room->SpawnOnlineBot();
  room->SpawnOnlineBot();  // at the limit of 15: nothing
  EXPECT_EQ(room->BotsCount, 15);
  ASSERT_TRUE(PumpUntil([&] { return bravo->CallsOf("SetBotsCountRPC").size() == 1; }));
  EXPECT_EQ(bravo->CallsOf("SetBotsCountRPC")[0].args, Value::Array{Value(uint8_t{15})});
  EXPECT_EQ(bravo->createdViews.size(), 1u) << "one bot (the avatar came with the join)";

  auto* sounds = dynamic_cast<PlayerSounds*>(PlayerController::Local->Sounds.component());
  ASSERT_NE(sounds, nullptr);
  int ownView = PlayerController::Local->View->ViewID();
  sounds->PlayEmotionSoundRPC(3, -1);
  sounds->PlayEmotionSoundRPC(3, -1);  // within the cool-down
  sounds->PlayEmotionSoundRPC(5, 1);   // a received call does nothing
  PumpSeconds(1.f);
  EXPECT_NEAR(sounds->RemainTimeCantPlayEmotionInPercent(), 0.75f, 0.01f);
  auto emotions = bravo->CallsOf("PlayEmotionSoundRPC");
  ASSERT_EQ(emotions.size(), 1u);
  EXPECT_EQ(emotions[0].args, (Value::Array{Value(int32_t{3}), Value(static_cast<int16_t>(ownView))}));
  PumpSeconds(3.1f);
  sounds->PlayEmotionSoundRPC(4, -1);
  ASSERT_TRUE(PumpUntil([&] { return bravo->CallsOf("PlayEmotionSoundRPC").size() == 2; }));
}

}  // namespace
