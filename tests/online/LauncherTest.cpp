// The menu's launcher: the open-world lobby chosen from the statistics, room
// names and options, what failures report, the reconnect after a disconnect.

#include <gtest/gtest.h>

#include <set>

#include "core/Player.h"
#include "netrelay/Network.h"
#include "online/OnlineLauncer.h"
#include "online/RoomNetHelper.h"
#include "tests/online/OnlineFixture.h"

using netrelay::LobbyStatistics;
using netrelay::Network;

namespace {

// Boots the game to the connected menu and records what the launcher reports: the number of joined
// callbacks, and the toasts in the order they came. The two hooks are global and capture this
// fixture; the base class puts the former ones back in TearDown.
class LauncherTest : public OnlineTest {
 protected:
  void SetUp() override {
    OnlineTest::SetUp();
    Boot();
    launcher->onJoinedCallback.AddListener([this] { ++joinedCallbacks; });
    LauncherMenuHooks::ShowCantJoinRoomWithId = [this] { toasts.push_back("cant join"); };
    LauncherMenuHooks::Notify = [this](const std::string& text) { toasts.push_back(text); };
  }
  int joinedCallbacks = 0;
  std::vector<std::string> toasts;
};

TEST_F(LauncherTest, TheFirstOpenWorldLobbyWithRoomIsChosen) {
  struct Case {
    const char* what;
    std::vector<LobbyStatistics> stats;
    // The lobby joined here stays current for whatever runs afterwards, so the case that needs one
    // comes last in the table.
    const char* joinedBefore;  // a lobby joined earlier in the run, or null
    std::string before;
    std::string expected;
  };
  // A lobby with 19 players still has room, one with 20 does not: openworld_0 at 20 is passed over
  // and openworld_1 at 19 is taken. When the only one listed is full, the answer depends on the
  // client: openworld_0 if it never joined it, openworld_1 if it did. Statistics about the default
  // lobby alone leave the earlier choice, openworld_7, as it was.
  const Case cases[] = {
      {"no statistics", {}, nullptr, "openworld_0", "openworld_0"},
      {"the second has room", {{"openworld_0", 20, 1}, {"openworld_1", 19, 1}}, nullptr, "openworld_0", "openworld_1"},
      {"full, never joined", {{"openworld_0", 25, 2}}, nullptr, "openworld_0", "openworld_0"},
      {"default lobby only", {{"", 3, 1}}, nullptr, "openworld_7", "openworld_7"},
      {"full, joined before", {{"openworld_0", 25, 2}}, "openworld_0", "openworld_0", "openworld_1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared so that the line looked for below was written by this case.
    log->Clear();
    if (c.joinedBefore) ASSERT_TRUE(Network::JoinLobby(c.joinedBefore));  // current from the request on
    launcher->openWorldCanConnect = c.before;
    launcher->OnLobbyStatisticsUpdate(c.stats);
    EXPECT_EQ(launcher->openWorldCanConnect, c.expected);
    EXPECT_TRUE(log->Contains(">>> Can connect to Open World - '" + c.expected + "'."));
  }
  EXPECT_TRUE(Network::JoinLobby("openworld_0"));
  launcher->OnLobbyStatisticsUpdate({{"openworld_0", 20, 1}, {"openworld_1", 19, 1}});
  // The 19 belongs to openworld_1, the lobby chosen for its room, and not to openworld_0 that was
  // joined just before.
  EXPECT_TRUE(log->Contains(">>> In Lobby 19 players."));
}

TEST_F(LauncherTest, RoomNamesAndOptions) {
  // Records whether letters and digits occurred, as 'a' and '0'. With 200 names of 8 characters
  // each, both kinds have to turn up.
  std::set<char> kinds;
  for (int i = 0; i < 200; ++i) {
    std::string name = RoomNetHelper::GenerateRoomName();
    ASSERT_EQ(name.size(), 8u);
    for (char ch : name) {
      ASSERT_TRUE((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9')) << name;
      kinds.insert(ch >= 'a' ? 'a' : '0');
    }
  }
  EXPECT_EQ(kinds.size(), 2u);

  struct Case {
    GameModeType mode;
    int maxPlayers;
    bool isPublic;
    int expectedMax;
    bool expectedVisible;
  };
  // The open world overrides the preferences: 8 players and private become 20 and visible. The
  // other modes keep what the creator set.
  const Case cases[] = {{GameModeType::OpenWorld, 8, false, 20, true},
                        {GameModeType::Tag, 8, false, 8, false},
                        {GameModeType::StumbleRace, 12, true, 12, true}};
  for (const Case& c : cases) {
    MapPreferences prefs;
    prefs.GameMode = c.mode;
    prefs.MaxPlayersOnMap = c.maxPlayers;
    prefs.IsPublicRoom = c.isPublic;
    netrelay::RoomOptions o = RoomNetHelper::GetRoomOptions(GameSceneType::OnlineRoom, prefs);
    EXPECT_EQ(o.maxPlayers, c.expectedMax);
    EXPECT_EQ(o.isVisible, c.expectedVisible);
    EXPECT_EQ(o.playerTtlMs, 10000);
    EXPECT_FALSE(o.cleanupCacheOnLeave);
    EXPECT_TRUE(o.publishUserId);
    EXPECT_EQ(o.customRoomProperties.at("map"), netrelay::Value(uint8_t{0}));
    // Both properties are held as a single byte, and a Value knows its type, so the expected one
    // is narrowed in the same way.
    EXPECT_EQ(o.customRoomProperties.at("gameMode"), netrelay::Value(static_cast<uint8_t>(static_cast<int>(c.mode))));
    EXPECT_EQ(o.customRoomPropertiesForLobby, (std::vector<std::string>{"map", "gameMode"}));
  }
}

TEST_F(LauncherTest, ACreatedRoomTakesItsNameInLowerCaseAndTheCreatorsPreferences) {
  MapPreferences tag;
  tag.GameMode = GameModeType::Tag;
  tag.MaxPlayersOnMap = 6;
  tag.IsPublicRoom = false;
  bool triedWhileInRoom = false;
  // Runs inside the joined callback, when the client is already in the room, which is where a
  // second join could slip in.
  launcher->onJoinedCallback.AddListener([&] {
    // Already in a room: these send nothing.
    launcher->JoinRoom("elsewhere");
    launcher->CreateRoom("another", GameSceneType::OnlineRoom, std::nullopt);
    launcher->JoinRandomRoom(GameModeType::NONE);
    triedWhileInRoom = true;
  });
  launcher->CreateRoom("MyRoom", GameSceneType::OnlineRoom, tag);
  ASSERT_TRUE(PumpUntil([] { return Network::InRoom(); }));
  // Shows that the listener really ran; without it the missing log line below would prove nothing.
  // That line would appear if the launcher passed the requests on to the network layer.
  EXPECT_TRUE(triedWhileInRoom);
  EXPECT_FALSE(log->Contains("is not possible now"));
  const netrelay::Room* room = Network::CurrentRoom();
  EXPECT_EQ(room->name, "myroom");
  EXPECT_EQ(room->lobby, "") << "in no lobby: the default lobby";
  EXPECT_EQ(room->maxPlayers, 6);
  EXPECT_FALSE(room->isVisible);
  EXPECT_EQ(*room->Property("gameMode"), netrelay::Value(uint8_t{0}));
  ASSERT_TRUE(Player::instance->MapSetup()->CurrentSetup());
  // The creator's preferences become the current map setup unchanged, including the limit of 6 and
  // the private flag.
  EXPECT_EQ(*Player::instance->MapSetup()->CurrentSetup(), tag);
  EXPECT_EQ(joinedCallbacks, 1);
}

TEST_F(LauncherTest, FailuresToastOnceAndEndTheJoin) {
  RemotePlayer& bravo = NewRemote("BRAVO");
  // Occupies the name in lower case. The launcher's "Taken" below is lowered too and so collides
  // with it, just as "NoSuchRoom" is reported as 'nosuchroom'.
  bravo.CreateRoom("taken", netrelay::RoomOptions{});
  ASSERT_TRUE(PumpUntil([&] { return bravo.inRoom; }));

  launcher->JoinRoom("NoSuchRoom");
  // The joined callback also fires when a join fails, so whoever waits for it is released either
  // way.
  ASSERT_TRUE(PumpUntil([&] { return joinedCallbacks == 1; }));
  EXPECT_TRUE(log->Contains("[NETRELAY] >>>  Join Room Failed with message: Room 'nosuchroom'",
                            engine::LogLevel::Warning));
  launcher->CreateRoom("Taken", GameSceneType::OnlineRoom, std::nullopt);
  ASSERT_TRUE(PumpUntil([&] { return joinedCallbacks == 2; }));
  EXPECT_TRUE(log->Contains("[NETRELAY] >>>  Creation Room Failed with message: ", engine::LogLevel::Warning));
  // Gives a second toast or callback the time to appear before the exact counts are compared.
  PumpSeconds(0.2f);
  EXPECT_EQ(toasts, (std::vector<std::string>{"cant join", "Something wrong. Try another room name."}));
  EXPECT_EQ(joinedCallbacks, 2);
  EXPECT_EQ(ActiveScene(), "Main");
}

TEST_F(LauncherTest, OneRandomJoinForTheRoomListsThatComeBeforeItsAnswer) {
  launcher->JoinLobby("openworld_3");
  // From here a join is under way; the two room lists handed in next must not start another.
  ASSERT_TRUE(PumpUntil([] { return Network::IsJoining(); }));
  launcher->OnRoomListUpdate({});
  launcher->OnRoomListUpdate({});
  ASSERT_TRUE(PumpUntil([] { return Network::InRoom(); }));
  // The new lobby has no room to join, so the one random join fails and falls back to creating a
  // room there. A second attempt would raise this count.
  EXPECT_EQ(log->Count("[NETRELAY] >>>  Join Random Failed. Calling CreateRoom."), 1);
  EXPECT_FALSE(log->Contains("is not possible now"));
  EXPECT_EQ(Network::CurrentRoom()->lobby, "openworld_3");
}

TEST_F(LauncherTest, EveryDisconnectIsFollowedByAConnectHalfASecondLater) {
  int disconnects = 0;
  launcher->onDisconnected.AddListener([&] { ++disconnects; });
  int connects = 0;
  launcher->onConnected.AddListener([&] { ++connects; });
  Network::Disconnect();
  ASSERT_TRUE(PumpUntil([&] { return disconnects == 1; }));
  EXPECT_TRUE(log->Contains("[NETRELAY] >>>  Disconnected with reason: ClientDisconnect", engine::LogLevel::Warning));
  // Stops short of the half second, so the client must still be disconnected; the connect then has
  // 60 frames, one second, to arrive.
  PumpSeconds(0.4f);
  EXPECT_EQ(Network::State(), netrelay::ClientState::Disconnected);
  ASSERT_TRUE(PumpUntil([&] { return connects == 1; }, 60));
  EXPECT_TRUE(Network::IsConnected());
}

}  // namespace
