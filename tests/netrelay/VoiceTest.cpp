// Voice frames from one client's recorder reach the speaker of its avatar on
// another client and raise that speaker's speaking state.

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "netrelay/Voice.h"
#include "tests/netrelay/NetFixture.h"

using namespace netrelay;

namespace nrtest {
namespace {

class VoiceTest : public NetTest {
 protected:
  // The view of ALPHA's avatar exists on BRAVO only after some pumping, and the speaker is looked
  // up through it, so the wait is an assertion that ends the set-up if it fails.
  void SetUp() override {
    NetTest::SetUp();
    a = NewClient("ALPHA");
    b = NewClient("BRAVO");
    CreateRoom(a, "room1", DefaultRoom());
    JoinRoom(b, "room1");
    avatarId = SpawnAvatar(a)->GetComponent<NetworkView>()->ViewID();
    ASSERT_TRUE(PumpUntil([&] { return ViewOn(b, avatarId) != nullptr; }));
    recorder = world->CreateGameObject("Recorder")->AddComponent<VoiceRecorder>();
    recorder->BindClient(a.client);
    // With the microphone off, the samples come from Talk through PushSamples, so each test knows
    // exactly what was said.
    recorder->useMicrophone = false;
    speaker = ViewOn(b, avatarId)->GetComponentInChildren<VoiceSpeaker>();
  }
  // Feeds one frame time of a 440 Hz tone (or silence) and pumps.
  void Talk(int frames, float amplitude) {
    // The buffer holds exactly one voice frame, and each one pushed is followed by one Pump.
    std::vector<float> buf(kVoiceFrameSamples);
    for (int f = 0; f < frames; ++f) {
      for (int i = 0; i < kVoiceFrameSamples; ++i, ++phase)
        buf[static_cast<size_t>(i)] = amplitude * std::sin(2 * 3.14159265f * 440.f * phase / kVoiceSampleRate);
      recorder->PushSamples(buf.data(), buf.size());
      Pump();
    }
  }

  TestClient a, b;
  int avatarId = 0;
  VoiceRecorder* recorder = nullptr;
  VoiceSpeaker* speaker = nullptr;
  // Sample index carried over between calls to Talk, so the tone goes on without a jump from one
  // buffer to the next.
  long phase = 0;
};

TEST_F(VoiceTest, FramesReachTheOtherClientAndRaiseItsSpeakingState) {
  ASSERT_NE(speaker, nullptr);
  // ALPHA created the room and BRAVO joined it afterwards, so the voice must be marked as coming
  // from actor 1.
  EXPECT_EQ(speaker->ActorNumber(), 1);
  recorder->recordingEnabled = true;
  recorder->transmitEnabled = true;
  Talk(10, 0.3f);
  // Ten frames were pushed; five received are enough, and up to 30 more pumps are allowed for
  // frames still on their way.
  ASSERT_TRUE(PumpUntil([&] { return speaker->framesReceived() >= 5; }, 30));
  EXPECT_TRUE(speaker->IsSpeaking());
  EXPECT_TRUE(ViewOn(b, avatarId)->GetComponent<VoiceView>()->IsSpeaking());
  auto* source = speaker->GetComponent<engine::AudioSource>();
  ASSERT_NE(source, nullptr);
  EXPECT_GT(source->queuedSamples() + 0u, 0u);
  EXPECT_TRUE(recorder->IsTransmitting());
  EXPECT_TRUE(ViewOn(a, avatarId)->GetComponent<VoiceView>()->IsSpeaking()) << "the own avatar shows the recorder";

  // Silence is not sent (after a short tail); the state falls back.
  Talk(40, 0.f);
  EXPECT_FALSE(speaker->IsSpeaking());
  EXPECT_FALSE(recorder->IsTransmitting());
}

TEST_F(VoiceTest, SwitchesAndAmplificationDecideWhatIsSent) {
  struct Case {
    bool recording, transmit;
    float amplitude, amplification;
    bool sent;
  } cases[] = {
      {false, true, 0.3f, 1, false},     // not recording
      {true, false, 0.3f, 1, false},     // recording, not transmitting
      {true, true, 0.002f, 1, false},    // too quiet for the voice detection
      {true, true, 0.002f, 20, true},    // the amplifier lifts it over
  };
  for (auto& k : cases) {
    recorder->recordingEnabled = k.recording;
    recorder->transmitEnabled = k.transmit;
    // Amplification comes before the voice detection: 0.002 x 20 = 0.04 is sent, while 0.002 x 1
    // is not.
    recorder->amplification = k.amplification;
    // The counter runs on over all the cases, so only its growth during this one tells whether
    // something was sent.
    uint64_t before = recorder->framesSent();
    Talk(5, k.amplitude);
    EXPECT_EQ(recorder->framesSent() > before, k.sent)
        << k.recording << k.transmit << " " << k.amplitude << " x" << k.amplification;
    // Thirty silent frames let the tail of this case run out; otherwise its last frames could
    // count for the next one.
    Talk(30, 0);
  }
}

TEST(VoiceCodec, BadPacketsDoNotDecode) {
  VoiceEncoder enc;
  VoiceDecoder dec;
  std::vector<float> frame(kVoiceFrameSamples, 0.1f), out;
  std::vector<uint8_t> packet;
  ASSERT_TRUE(enc.Encode(frame.data(), packet));
  // The good packet is decoded first, which shows that the refusals below come from the input and
  // not from a decoder that refuses everything.
  EXPECT_TRUE(dec.Decode(packet.data(), packet.size(), out));
  EXPECT_EQ(out.size(), static_cast<size_t>(kVoiceFrameSamples));
  std::vector<uint8_t> junk = {0xFF, 0xFF, 0xFF};
  EXPECT_FALSE(dec.Decode(junk.data(), junk.size(), out));
  // The same bytes decoded above; with a length of 0 they must be refused.
  EXPECT_FALSE(dec.Decode(packet.data(), 0, out));
}

}  // namespace
}  // namespace nrtest
