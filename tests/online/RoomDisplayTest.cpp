// The room's display in the room scene: the microphone switch and its waves,
// mute-all for the players who come later, the voice rows, the chat window's
// capped history and alerts, the counts and the name tags.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "combat/PlayerController.h"
#include "core/Player.h"
#include "engine/Math.h"
#include "engine/Transform.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/InputField.h"
#include "engine/ui/InputSimulator.h"
#include "engine/ui/Selectable.h"
#include "netrelay/Voice.h"
#include "online/OpenWorldView.h"
#include "online/PartyChat.h"
#include "online/PlayerSounds.h"
#include "online/RecordingWavesView.h"
#include "online/RoomView.h"
#include "online/VoiceChatHelper.h"
#include "online/VoiceChatSettingsPopup.h"
#include "tests/online/OnlineFixture.h"

namespace {

// Each test starts with the game's own avatar already in an open-world room. Other players are
// added by the tests that need them, so the order of their joins is part of each test.
class RoomDisplayTest : public OnlineTest {
 protected:
  void SetUp() override {
    OnlineTest::SetUp();
    Boot();
    // Set before the room is entered, because the recorder is expected to hold this value as its
    // amplification as soon as set-up ends.
    Player::instance->data.playerOnlineData.MicrophoneSensivity = 1.5f;
    EnterOpenWorld();
    view = RoomView::current.get();
  }
  // Gives null when the avatar's sound component is of another type.
  static PlayerSounds* SoundsOf(PlayerController* pc) {
    return dynamic_cast<PlayerSounds*>(pc->Sounds.component());
  }
  // Rows that are switched off are passed over, since the popup's list also holds rows not in use.
  // The result is null when the player has no active row, so tests check it before reading the
  // row's parts.
  VoicePlayerSettingView* RowOf(PlayerController* pc) const {
    for (auto& row : view->voiceSettingsPopup->playerVoiceSettings) {
      if (row && row->gameObject()->activeSelf() && row->OwnerPlayer.get() == pc) return row.get();
    }
    return nullptr;
  }
  RoomView* view = nullptr;
};

TEST_F(RoomDisplayTest, TheMicrophoneSwitchDrivesTheRecorderAndTheWaves) {
  netrelay::VoiceRecorder* recorder = VoiceChatHelper::current->voiceRecorder.get();
  ASSERT_NE(recorder, nullptr);
  EXPECT_FALSE(recorder->recordingEnabled) << "off at room start";
  EXPECT_FALSE(recorder->transmitEnabled);
  EXPECT_FLOAT_EQ(recorder->amplification, 1.5f);
  RecordingWavesView* waves = view->recordingWavesAnimation.get();

  // The recorder is checked with no frame pumped in between, so the switch has to act on it within
  // the SetIsOn call. The waves get half a second, as their circles need frames to grow.
  view->microToggle->SetIsOn(true);
  EXPECT_TRUE(recorder->recordingEnabled);
  EXPECT_TRUE(recorder->transmitEnabled);
  PumpSeconds(0.5f);
  EXPECT_TRUE(waves->IsPlaying());
  EXPECT_FLOAT_EQ(waves->mainObject->alpha, 1.f);
  EXPECT_GT(waves->circlesToAnimate[0]->transform()->localScale.x, 1.f);

  view->microToggle->SetIsOn(false);
  EXPECT_FALSE(recorder->recordingEnabled);
  EXPECT_FALSE(recorder->transmitEnabled);
  EXPECT_FALSE(waves->IsPlaying());
  EXPECT_FLOAT_EQ(waves->mainObject->alpha, 0.f);
  // Another half second shows that the circles rest at scale 1 and that no animation left running
  // moves them again.
  PumpSeconds(0.5f);
  for (auto& circle : waves->circlesToAnimate) EXPECT_EQ(circle->transform()->localScale, engine::Vector3(1, 1, 1));
}

// In a game with sound devices a machine without a microphone keeps the switch
// off: the player's tap does not turn MIC green, no waves start, one log line
// says why, and the next tap tries again.
TEST_F(RoomDisplayTest, WithoutACaptureDeviceTheMicrophoneSwitchStaysOff) {
  netrelay::VoiceRecorder* recorder = VoiceChatHelper::current->voiceRecorder.get();
  engine::Toggle* toggle = view->microToggle.get();
  engine::Audio::SetUseSoundDevices(true);
  // SDL takes its audio driver's name from this variable, and a name that matches no driver makes
  // opening the audio fail, which stands for a machine without a microphone.
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  for (int tap = 1; tap <= 2; ++tap) {
    toggle->SetIsOn(true);
    PumpSeconds(0.2f);
    EXPECT_FALSE(toggle->isOn()) << "tap " << tap;
    EXPECT_FALSE(recorder->recordingEnabled);
    EXPECT_FALSE(recorder->transmitEnabled);
    EXPECT_FALSE(view->recordingWavesAnimation->IsPlaying());
    // The count equals the tap number: one line after the first tap, two after the second. A
    // repeated line within one tap, or a second tap that is not tried, would break it.
    EXPECT_EQ(log->Count("No microphone"), tap);
    EXPECT_TRUE(log->Contains("the microphone stays off", engine::LogLevel::Warning));
  }
  // The variable belongs to the whole process and would reach later tests. The checks in the loop
  // are all EXPECT, so a failed one still lets this line run.
  unsetenv("SDL_AUDIODRIVER");
}

// BRAVO joins before the switch and CHARLIE after it, which is the difference under test: only the
// later avatar starts muted.
TEST_F(RoomDisplayTest, MuteAllMutesThePlayersWhoComeLaterAndTheRowsShowIt) {
  RemotePlayer& bravo = NewRemote("BRAVO");
  PlayerController* early = AvatarOfView(RemoteJoinsWithAvatar(bravo));
  view->SetMuteAll(true);
  EXPECT_EQ(view->notifyLogText->text, "Muted");
  EXPECT_TRUE(view->notifyLogFader->gameObject()->activeSelf());
  RemotePlayer& charlie = NewRemote("CHARLIE");
  PlayerController* late = AvatarOfView(RemoteJoinsWithAvatar(charlie, {-3, 0, 3}));

  EXPECT_FALSE(SoundsOf(early)->IsSpeakerMuted()) << "a player present before the switch still plays";
  EXPECT_TRUE(SoundsOf(late)->IsSpeakerMuted());
  ASSERT_NE(RowOf(late), nullptr);
  EXPECT_TRUE(RowOf(late)->mutedMicro->activeSelf());
  EXPECT_EQ(RowOf(late)->nickname->text, "CHARLIE");
  VoicePlayerSettingView* own = RowOf(PlayerController::Local.get());
  ASSERT_NE(own, nullptr);
  EXPECT_FALSE(own->microButton->activeSelf()) << "no mute button on the own row";
  EXPECT_EQ(own->nickname->text, "ALPHA");

  // The call flips the state: CHARLIE's row is muted at this point, so it turns the speaker back
  // on and hides the mark.
  RowOf(late)->MuteCurrentOwner();
  EXPECT_FALSE(SoundsOf(late)->IsSpeakerMuted());
  EXPECT_FALSE(RowOf(late)->mutedMicro->activeSelf());
  // Three are ALPHA, BRAVO and CHARLIE; muting does not change the count.
  EXPECT_EQ(view->textPlayersCount->text, "3/20");

  // The name tags of the others face the own camera pivot.
  PumpSeconds(0.1f);
  // The direction runs from the tag to the camera pivot, and the tag's forward axis may differ
  // from it by no more than 1. The frames pumped before give the tags time to turn.
  engine::Transform* tag = late->NameCanvas();
  engine::Vector3 toCamera = PlayerController::Local->cameraTransform->position() - tag->position();
  EXPECT_NEAR(engine::math::Angle(tag->forward(), toCamera), 0.f, 1.f);
}

TEST_F(RoomDisplayTest, ThirtyTwoRowsAndAPopupNoTallerThan551) {
  VoiceChatSettingsPopup* popup = view->voiceSettingsPopup.get();
  popup->ShowInstant(true);
  PumpSeconds(0.1f);
  // Measured with few rows as a baseline: the height is below the cap here, so reaching exactly
  // 551 later shows that the added rows made it grow and then stop.
  float oneRow = popup->rectT->rect().height;
  EXPECT_LT(oneRow, 551.f);
  EXPECT_GT(oneRow, 0.f);
  // The same player is added 40 times, so duplicates take rows of their own and the requests pass
  // the limit of 32.
  for (int i = 0; i < 40; ++i) popup->AddPlayer(PlayerController::Local.get());
  PumpSeconds(0.1f);
  int shown = 0;
  for (auto& row : popup->playerVoiceSettings) shown += row->gameObject()->activeSelf() ? 1 : 0;
  EXPECT_EQ(shown, 32);
  EXPECT_FLOAT_EQ(popup->rectT->rect().height, 551.f);
}

TEST_F(RoomDisplayTest, TheChatKeepsAHundredLinesAndAlertsWhileClosed) {
  PartyChat* chat = view->openWorldView->chat.get();
  EXPECT_FALSE(chat->IsOpened);
  for (int i = 1; i <= 101; ++i) view->openWorldView->AddChatMessageForAll("BRAVO", "line " + std::to_string(i));
  auto lines = ChatLines();
  ASSERT_EQ(lines.size(), 100u);
  EXPECT_EQ(lines.front(), "BRAVO: line 2");
  EXPECT_EQ(lines.back(), "BRAVO: line 101");
  EXPECT_TRUE(chat->newMessageAlert[0]->activeSelf());

  // A message without text still adds a line, with a placeholder and no name before it.
  chat->AddMessage(std::nullopt, engine::Color(1, 1, 1, 1), ChatMessageType::Log, 0);
  EXPECT_EQ(ChatLines().back(), "MESSAGE EMPTY");

  // The alert goes within this call, while IsOpened turns true only after some frames, hence the
  // wait before the opened container and size are checked.
  chat->Open(true);
  EXPECT_FALSE(chat->newMessageAlert[0]->activeSelf()) << "opening clears the alerts";
  ASSERT_TRUE(PumpUntil([&] { return chat->IsOpened; }, 60));
  EXPECT_TRUE(chat->openedContainer->gameObject()->activeSelf());
  EXPECT_EQ(chat->rect->sizeDelta, chat->openedSize);
  view->openWorldView->AddChatMessageForAll("BRAVO", "seen");
  EXPECT_FALSE(chat->newMessageAlert[0]->activeSelf()) << "an open chat shows no alert";
}

// Both ways of sending run through the same steps. The second round begins by tapping the closed
// window's button, so it also relies on the first round having folded the window.
TEST_F(RoomDisplayTest, SendingALineFoldsTheChatWindowBack) {
  PartyChat* chat = view->openWorldView->chat.get();
  const std::string opened = "RoomHUD/Chat/Window/Opened/";
  struct Way {
    const char* name;
    std::function<void()> send;
  };
  auto& fingers = engine::InputSimulator::Get();
  for (const Way& way : {Way{"the SEND button", [&] { fingers.Tap(opened + "SendButton"); }},
                         Way{"Enter in the field", [&] { fingers.TapKey(engine::KeyCode::Return); }}}) {
    SCOPED_TRACE(way.name);
    ASSERT_TRUE(fingers.Tap("RoomHUD/Chat/Window/Closed/OpenButton"));
    ASSERT_TRUE(PumpUntil([&] { return chat->IsOpened; }, 60));
    // The field needs the focus before text is typed, and Enter acts on the focused field.
    ASSERT_TRUE(fingers.Tap(opened + "Input"));
    PumpSeconds(0.1f);
    fingers.TypeText(std::string("hello by ") + way.name);
    PumpSeconds(0.1f);
    way.send();
    // A full second lets the line arrive and the window finish folding before its size is
    // compared.
    PumpSeconds(1);
    EXPECT_EQ(ChatLines().back(), std::string("ALPHA: hello by ") + way.name);
    EXPECT_FALSE(chat->IsOpened);
    EXPECT_EQ(chat->rect->sizeDelta, chat->closedSize) << "the window no longer covers the play view";
    EXPECT_TRUE(chat->closedContainer->gameObject()->activeSelf());
    EXPECT_FALSE(chat->messageInput->isFocused()) << "the keys are the game's again";
  }
}

}  // namespace
