#pragma once
// Voice chat: Opus frames (48 kHz mono, 20 ms) over the room's connection on
// an unreliable channel.
//
// - VoiceRecorder (one on the room scene): takes samples from the microphone
//   (the SDL2 capture device, open while recording in a game that uses the
//   machine's sound devices, that is the window build) or from PushSamples
//   (headless, tests), amplifies them, and while recording and transmitting
//   sends every frame whose level passes the voice detection.
// - VoiceSpeaker (one per avatar, on an object with an AudioSource): plays the
//   voice of the avatar's owner into its AudioSource's sample stream and
//   reports whether that player is speaking.
// - VoiceView (on the avatar): implements IVoiceView (netrelay/ViewInterfaces.h).

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "netrelay/ViewInterfaces.h"

struct OpusEncoder;
struct OpusDecoder;
namespace engine {
class AudioSource;
}

namespace netrelay {

class Client;
class NetworkView;

constexpr int kVoiceSampleRate = 48000;
constexpr int kVoiceFrameSamples = 960;  // 20 ms
constexpr size_t kMaxVoicePacket = 1275;

class VoiceEncoder {
 public:
  explicit VoiceEncoder(int bitrate = 24000);
  ~VoiceEncoder();
  bool ok() const { return enc_ != nullptr; }
  // One frame of kVoiceFrameSamples samples in [-1, 1]; false on a codec error.
  bool Encode(const float* frame, std::vector<uint8_t>& out);

 private:
  OpusEncoder* enc_ = nullptr;
};

class VoiceDecoder {
 public:
  VoiceDecoder();
  ~VoiceDecoder();
  bool ok() const { return dec_ != nullptr; }
  // One frame into out (kVoiceFrameSamples); false for a packet that does not decode.
  bool Decode(const uint8_t* data, size_t size, std::vector<float>& out);
  // A frame in place of a lost one.
  bool Conceal(std::vector<float>& out);

 private:
  OpusDecoder* dec_ = nullptr;
};

// The default capture device through SDL2 (48 kHz mono float).
class Microphone {
 public:
  // Null, with one warning line, when no capture device opens.
  static std::unique_ptr<Microphone> OpenDefault();
  ~Microphone();
  // Takes up to max captured samples.
  size_t Read(float* out, size_t max);

 private:
  Microphone() = default;
  static void Callback(void* self, uint8_t* stream, int len);
  uint32_t device_ = 0;
  std::mutex mutex_;
  std::deque<float> buffer_;
};

class VoiceRecorder : public engine::Component {
 public:
  bool recordingEnabled = false;  // capture
  bool transmitEnabled = false;   // send
  float amplification = 1;        // microphone amplification factor
  bool voiceDetection = true;     // send only frames loud enough (and a short tail after)
  float voiceDetectionThreshold = 0.01f;  // RMS of the amplified frame
  int bitrate = 24000;
  bool useMicrophone = true;

  VoiceRecorder();
  ~VoiceRecorder() override;

  // Feeds samples (48 kHz mono) as a microphone would.
  void PushSamples(const float* samples, size_t count);
  // Whether this recorder takes its samples from the capture device: it uses
  // one (useMicrophone) and the game uses the machine's sound devices.
  bool RecordsFromMicrophone() const;
  // Opens the capture device now when this recorder records from one. True
  // when it is open or none is needed; false, after one log line, when no
  // capture device opens (a later call tries again).
  bool OpenMicrophone();
  bool microphoneOpen() const { return mic_ != nullptr; }
  // A frame went out in the last quarter second.
  bool IsTransmitting() const;
  float level() const { return level_; }  // RMS of the last frame, amplified
  uint64_t framesSent() const { return framesSent_; }
  void BindClient(const std::shared_ptr<Client>& client) { client_ = client; }

  void Update() override;
  void OnDisable() override;

 private:
  std::shared_ptr<Client> TargetClient() const;
  void ProcessFrame(float* frame);

  std::weak_ptr<Client> client_;
  std::unique_ptr<VoiceEncoder> encoder_;
  std::unique_ptr<Microphone> mic_;
  bool micTried_ = false;
  std::vector<float> pending_;
  uint16_t sequence_ = 0;
  int tail_ = 0;
  float level_ = 0;
  double lastSentAt_ = -1e9;
  uint64_t framesSent_ = 0;
};

class VoiceSpeaker : public engine::Component {
 public:
  engine::Ref<engine::AudioSource> audioSource;  // this object's AudioSource when not set
  float speakingHoldSeconds = 0.3f;

  VoiceSpeaker();
  ~VoiceSpeaker() override;

  // The player whose voice this speaker plays: the owner of the network view
  // above it, unless set here (code-built objects).
  int ActorNumber() const;
  void SetActorNumber(int actorNumber) { actor_ = actorNumber; }
  // A frame of this speaker's player arrived within speakingHoldSeconds.
  bool IsSpeaking() const;
  uint64_t framesReceived() const { return framesReceived_; }

  void ReceiveFrame(uint16_t sequence, const std::vector<uint8_t>& frame);

  void Awake() override;
  void OnDestroy() override;

 private:
  engine::AudioSource* Source() const;

  engine::Ref<NetworkView> view_;
  std::weak_ptr<Client> client_;
  std::unique_ptr<VoiceDecoder> decoder_;
  int actor_ = 0;
  bool hasSequence_ = false;
  uint16_t lastSequence_ = 0;
  double lastFrameAt_ = -1e9;
  uint64_t framesReceived_ = 0;
  std::vector<float> pcm_;
};

class VoiceView : public engine::Component, public IVoiceView {
 public:
  engine::Ref<VoiceSpeaker> speaker;  // found among the children when not set

  bool IsSpeaking() const override;
  void Awake() override;
};

}  // namespace netrelay
