/*
 * Carries speech from a microphone, or from samples pushed by code, to the audio sources of other
 * players. The recorder's update gathers samples, cuts them into fixed frames, gates them by
 * loudness, encodes them with Opus and hands them to the client with a sequence number. A speaker
 * registers with its client, and each received frame is checked against the last sequence number,
 * decoded and pushed to an audio source. SDL fills the microphone buffer on its own audio thread,
 * so a mutex guards that buffer. Recorder and speaker each create their codec on first use and
 * keep it, since Opus carries state between frames.
 */
#include "netrelay/Voice.h"

#include <SDL2/SDL.h>
#include <opus/opus.h>

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "netrelay/Client.h"
#include "netrelay/Network.h"
#include "netrelay/NetworkView.h"
#include "netrelay/Registration.h"

namespace netrelay {

using engine::Log;

namespace {
constexpr int kTailFrames = 10;  // 200 ms kept after the voice drops below the threshold
constexpr size_t kMaxPending = kVoiceSampleRate;  // one second of input at most
// At 20 ms a frame this limits the filler for one gap to 60 ms, however many frames were lost.
constexpr int kMaxConcealedFrames = 3;

// Unscaled frame time: real time in the game, exact in stepped tests.
double Now() {
  engine::World* w = engine::World::Current();
  return w ? w->unscaledTime() : 0.0;
}
}  // namespace

// ---------------------------------------------------------------- codec

VoiceEncoder::VoiceEncoder(int bitrate) {
  // A failed start leaves enc_ null, which Encode turns into false and the destructor skips, so
  // the object stays usable without a codec.
  int err = 0;
  enc_ = opus_encoder_create(kVoiceSampleRate, 1, OPUS_APPLICATION_VOIP, &err);
  if (err != OPUS_OK) {
    Log::Error(std::string("NetRelay: the voice encoder failed to start: ") + opus_strerror(err));
    enc_ = nullptr;
    return;
  }
  opus_encoder_ctl(enc_, OPUS_SET_BITRATE(std::clamp(bitrate, 6000, 128000)));
}

VoiceEncoder::~VoiceEncoder() {
  if (enc_) opus_encoder_destroy(enc_);
}

// Reads exactly kVoiceFrameSamples samples from frame. The buffer first grows to the largest
// packet allowed, because Opus needs to know its room, then shrinks to the bytes written.
bool VoiceEncoder::Encode(const float* frame, std::vector<uint8_t>& out) {
  if (!enc_) return false;
  out.resize(kMaxVoicePacket);
  opus_int32 n = opus_encode_float(enc_, frame, kVoiceFrameSamples, out.data(), static_cast<opus_int32>(out.size()));
  if (n < 0) {
    out.clear();
    return false;
  }
  out.resize(static_cast<size_t>(n));
  return true;
}

VoiceDecoder::VoiceDecoder() {
  int err = 0;
  dec_ = opus_decoder_create(kVoiceSampleRate, 1, &err);
  if (err != OPUS_OK) {
    Log::Error(std::string("NetRelay: the voice decoder failed to start: ") + opus_strerror(err));
    dec_ = nullptr;
  }
}

VoiceDecoder::~VoiceDecoder() {
  if (dec_) opus_decoder_destroy(dec_);
}

// Returns false for empty or oversized packets before Opus sees them. An invalid packet makes the
// sample count negative, so the same comparison that refuses other durations refuses it too.
bool VoiceDecoder::Decode(const uint8_t* data, size_t size, std::vector<float>& out) {
  if (!dec_ || size == 0 || size > kMaxVoicePacket) return false;
  // The packet must hold exactly one 20 ms frame.
  if (opus_packet_get_nb_samples(data, static_cast<opus_int32>(size), kVoiceSampleRate) != kVoiceFrameSamples)
    return false;
  out.resize(kVoiceFrameSamples);
  int n = opus_decode_float(dec_, data, static_cast<opus_int32>(size), out.data(), kVoiceFrameSamples, 0);
  return n == kVoiceFrameSamples;
}

// Null data asks Opus to invent a frame from its decoder state, which covers a lost packet. It
// advances that state, so it must run before the next real frame is decoded.
bool VoiceDecoder::Conceal(std::vector<float>& out) {
  if (!dec_) return false;
  out.resize(kVoiceFrameSamples);
  return opus_decode_float(dec_, nullptr, 0, out.data(), kVoiceFrameSamples, 0) == kVoiceFrameSamples;
}

// ---------------------------------------------------------------- microphone

std::unique_ptr<Microphone> Microphone::OpenDefault() {
  const char* off = "; the microphone stays off";
  // Each microphone holds its own start of SDL's audio, given back when it closes.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log::Warning(std::string("No microphone: ") + SDL_GetError() + off);
    return nullptr;
  }
  std::unique_ptr<Microphone> mic(new Microphone());
  SDL_AudioSpec want{};
  want.freq = kVoiceSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = kVoiceFrameSamples;
  want.callback = &Microphone::Callback;
  want.userdata = mic.get();
  SDL_AudioSpec have{};
  // With no changes allowed, SDL converts whatever the hardware delivers, so the callback can
  // count on mono floats at kVoiceSampleRate.
  mic->device_ = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
  if (mic->device_ == 0) {
    Log::Warning("No microphone: the capture device " + engine::Audio::DefaultDeviceName(true) +
                 " cannot open: " + SDL_GetError() + off);
    // device_ is still 0 here, so the destructor returns early and this call alone gives back the
    // audio start.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  // SDL opens devices paused; capture begins with this call.
  SDL_PauseAudioDevice(mic->device_, 0);
  Log::Info("Microphone open: " + engine::Audio::DefaultDeviceName(true));
  return mic;
}

Microphone::~Microphone() {
  if (!device_) return;
  SDL_CloseAudioDevice(device_);  // the callback has stopped when this returns
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Runs on SDL's audio thread. When nobody reads, the oldest samples go first, so a late reader
// gets the most recent second.
void Microphone::Callback(void* self, uint8_t* stream, int len) {
  auto* mic = static_cast<Microphone*>(self);
  const auto* samples = reinterpret_cast<const float*>(stream);
  size_t n = static_cast<size_t>(len) / sizeof(float);
  std::lock_guard<std::mutex> lock(mic->mutex_);
  mic->buffer_.insert(mic->buffer_.end(), samples, samples + n);
  while (mic->buffer_.size() > kMaxPending) mic->buffer_.pop_front();
}

// Moves up to max samples out, oldest first, and returns how many; 0 means the buffer is empty,
// which ends the loop in Update.
size_t Microphone::Read(float* out, size_t max) {
  std::lock_guard<std::mutex> lock(mutex_);
  size_t n = std::min(max, buffer_.size());
  std::copy(buffer_.begin(), buffer_.begin() + static_cast<long>(n), out);
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<long>(n));
  return n;
}

// ---------------------------------------------------------------- recorder

VoiceRecorder::VoiceRecorder() = default;
VoiceRecorder::~VoiceRecorder() = default;

// Falls back to the default client when none was set or the one set is gone. The result may be
// null.
std::shared_ptr<Client> VoiceRecorder::TargetClient() const {
  if (auto c = client_.lock()) return c;
  return Network::DefaultClientShared();
}

// Samples pushed while recording is off are discarded. The backlog keeps the newest second if
// Update does not run often enough.
void VoiceRecorder::PushSamples(const float* samples, size_t count) {
  if (!recordingEnabled) return;
  pending_.insert(pending_.end(), samples, samples + count);
  if (pending_.size() > kMaxPending) pending_.erase(pending_.begin(), pending_.end() - kMaxPending);
}

bool VoiceRecorder::IsTransmitting() const { return Now() - lastSentAt_ < 0.25; }

// Closes the device and drops unsent samples, so old speech is not sent after enabling again.
// Clearing micTried_ allows a new attempt to open.
void VoiceRecorder::OnDisable() {
  mic_.reset();
  micTried_ = false;
  pending_.clear();
}

bool VoiceRecorder::RecordsFromMicrophone() const { return useMicrophone && engine::Audio::useSoundDevices(); }

// True also when no microphone is needed or one is already open. micTried_ is set before the
// attempt, so Update does not retry a failed device every frame.
bool VoiceRecorder::OpenMicrophone() {
  if (!RecordsFromMicrophone() || mic_) return true;
  micTried_ = true;
  mic_ = Microphone::OpenDefault();
  return mic_ != nullptr;
}

void VoiceRecorder::Update() {
  if (!recordingEnabled) {
    if (mic_) mic_.reset();
    micTried_ = false;
    pending_.clear();
    return;
  }
  // Switched on without OpenMicrophone (scene data): one try per switch-on.
  if (!mic_ && !micTried_) OpenMicrophone();
  if (mic_) {
    float buf[kVoiceFrameSamples];
    size_t n;
    while ((n = mic_->Read(buf, kVoiceFrameSamples)) > 0) pending_.insert(pending_.end(), buf, buf + n);
  }
  // Only whole frames are processed and the remainder waits for the next update: with two and a
  // half frames pending, two go out and half a frame stays. Erasing once after the loop avoids
  // shifting the buffer for each frame.
  size_t offset = 0;
  while (pending_.size() - offset >= static_cast<size_t>(kVoiceFrameSamples)) {
    ProcessFrame(pending_.data() + offset);
    offset += kVoiceFrameSamples;
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(offset));
}

// Amplifies the frame in place, then measures its root mean square; a constant 0.5 gives a level
// of 0.5. The level is updated before the transmit check, so a meter keeps working while muted.
void VoiceRecorder::ProcessFrame(float* frame) {
  double sum = 0;
  for (int i = 0; i < kVoiceFrameSamples; ++i) {
    frame[i] = std::clamp(frame[i] * amplification, -1.f, 1.f);
    sum += static_cast<double>(frame[i]) * frame[i];
  }
  level_ = static_cast<float>(std::sqrt(sum / kVoiceFrameSamples));
  if (!transmitEnabled) return;
  if (voiceDetection) {
    if (level_ >= voiceDetectionThreshold) {
      // Each loud frame refills the tail. After the last one, ten quiet frames still go out and
      // the eleventh is held back, which keeps soft word endings.
      tail_ = kTailFrames;
    } else if (tail_ > 0) {
      --tail_;
    } else {
      return;
    }
  }
  auto client = TargetClient();
  if (!client || !client->InRoom()) return;
  // The bitrate is read once, here; later changes do not reach an existing encoder.
  if (!encoder_) encoder_ = std::make_unique<VoiceEncoder>(bitrate);
  std::vector<uint8_t> packet;
  if (!encoder_->Encode(frame, packet)) return;
  // Frames held back by the gate use no number, so a pause in speech does not look like packet
  // loss to the receiver.
  if (client->SendVoiceFrame(sequence_++, packet)) {
    ++framesSent_;
    lastSentAt_ = Now();
  }
}

// ---------------------------------------------------------------- speaker

VoiceSpeaker::VoiceSpeaker() = default;
VoiceSpeaker::~VoiceSpeaker() = default;

// The client gets a raw pointer to this speaker, so OnDestroy must unregister it. The client
// itself is held weakly and may be gone by then.
void VoiceSpeaker::Awake() {
  view_ = GetComponentInParent<NetworkView>();
  std::shared_ptr<Client> c = view_ ? view_->client() : nullptr;
  if (!c) c = Network::DefaultClientShared();
  client_ = c;
  if (c) c->RegisterSpeaker(this);
}

void VoiceSpeaker::OnDestroy() {
  if (auto c = client_.lock()) c->UnregisterSpeaker(this);
}

// An actor number set directly wins over the view's owner; 0 means no player is known.
int VoiceSpeaker::ActorNumber() const {
  if (actor_ != 0) return actor_;
  NetworkView* v = view_.get();
  return v ? v->OwnerActorNumber() : 0;
}

engine::AudioSource* VoiceSpeaker::Source() const {
  if (engine::AudioSource* s = audioSource.get()) return s;
  return GetComponent<engine::AudioSource>();
}

bool VoiceSpeaker::IsSpeaking() const { return Now() - lastFrameAt_ < speakingHoldSeconds; }

// Without an audio source the frame is still decoded and counted, so IsSpeaking works and the
// decoder state stays current.
void VoiceSpeaker::ReceiveFrame(uint16_t sequence, const std::vector<uint8_t>& frame) {
  if (!decoder_) decoder_ = std::make_unique<VoiceDecoder>();
  engine::AudioSource* source = Source();
  if (hasSequence_) {
    // Unsigned 16-bit subtraction survives the wrap: last 65535 and new 2 give a gap of 3, so two
    // frames are concealed. Last 10 and new 9 give 65535, which is dropped as old.
    uint16_t gap = static_cast<uint16_t>(sequence - lastSequence_);
    if (gap == 0 || gap > 0x8000) return;  // a repeat, or older than the last
    for (int i = 1; i < gap && i <= kMaxConcealedFrames; ++i) {
      if (decoder_->Conceal(pcm_) && source) source->PushSamples(pcm_.data(), pcm_.size());
    }
  }
  if (!decoder_->Decode(frame.data(), frame.size(), pcm_)) {
    Log::Warning("NetRelay: a voice frame that does not decode is dropped");
    return;
  }
  hasSequence_ = true;
  lastSequence_ = sequence;
  ++framesReceived_;
  lastFrameAt_ = Now();
  if (source) source->PushSamples(pcm_.data(), pcm_.size());
}

// ---------------------------------------------------------------- view

void VoiceView::Awake() {
  if (!speaker) speaker = GetComponentInChildren<VoiceSpeaker>(true);
}

// For the local player's avatar the answer comes from the scene's recorder, meaning frames sent in
// the last quarter second; for others it comes from the speaker's received frames.
bool VoiceView::IsSpeaking() const {
  auto* view = GetComponent<NetworkView>();
  if (view && view->IsMine()) {
    engine::World* w = engine::World::Current();
    VoiceRecorder* recorder = w ? w->FindObjectOfType<VoiceRecorder>() : nullptr;
    return recorder && recorder->IsTransmitting();
  }
  VoiceSpeaker* s = speaker.get();
  return s && s->IsSpeaking();
}

}  // namespace netrelay

// Names the settings alone; running state such as the sequence number and tail is left out.
NETRELAY_COMPONENT(VoiceRecorder) {
  FIELD(recordingEnabled);
  FIELD(transmitEnabled);
  FIELD(amplification);
  FIELD(voiceDetection);
  FIELD(voiceDetectionThreshold);
  FIELD(bitrate);
  FIELD(useMicrophone);
}

NETRELAY_COMPONENT(VoiceSpeaker) {
  FIELD(audioSource);
  FIELD(speakingHoldSeconds);
}

NETRELAY_COMPONENT(VoiceView) { FIELD(speaker); }
