/*
 * Turns frame time into a number of samples and mixes that many from the registered sources into
 * one output block. EndFrame works out the count, has sources drop stream samples that are
 * overdue, and calls Mix. Mix opens a block on the mixers in use, lets sources add into a group's
 * bus or straight into the output, sums the mixers into it, then applies the listener volume,
 * measures the result and submits it.
 */
#include "engine/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"

namespace engine {

namespace {
constexpr size_t kMaxBlock = Audio::kSampleRate / 4;  // a long hitch mixes at most 0.25 s

AudioLevel Measure(const std::vector<float>& s) {
  AudioLevel l;
  if (s.empty()) return l;
  // For samples 1, 0, 0, 0 the peak is 1 and the rms is sqrt(1/4) = 0.5.
  double sum = 0;
  for (float v : s) {
    l.peak = std::max(l.peak, std::fabs(v));
    sum += static_cast<double>(v) * v;
  }
  l.rms = static_cast<float>(std::sqrt(sum / static_cast<double>(s.size())));
  return l;
}
}  // namespace

void AudioSystem::Register(AudioSource* source) {
  // A source listed twice would be mixed twice in a block and move on twice as fast.
  for (auto& s : sources_) {
    if (s.get() == source) return;
  }
  sources_.emplace_back(source);
}

void AudioSystem::Unregister(AudioSource* source) {
  std::erase_if(sources_, [source](const Ref<AudioSource>& s) { return !s || s.get() == source; });
}

size_t AudioSystem::sourceCount() const {
  return static_cast<size_t>(std::count_if(sources_.begin(), sources_.end(), [](auto& s) { return bool(s); }));
}

void AudioSystem::EndFrame() {
  World* w = World::Current();
  if (!w) return;
  // The fraction is kept so that rounding does not build up into drift: if this comes to 480.6
  // samples, 480 are wanted now and 0.6 is added to the next frame.
  carry_ += static_cast<double>(w->unscaledDeltaTime()) * Audio::kSampleRate;
  size_t wanted = static_cast<size_t>(carry_);
  carry_ -= static_cast<double>(wanted);
  if (size_t late = Audio::TakeStarvedFrames()) {
    for (auto& s : sources_) {
      if (s && s->isActiveAndEnabled() && !AudioListener::pause) s->SkipLateStream(late);
    }
  }
  Mix(Audio::FramesToMix(wanted));
}

void AudioSystem::Mix(size_t frames) {
  frames = std::min(frames, kMaxBlock);
  std::erase_if(sources_, [](const Ref<AudioSource>& s) { return !s; });
  const bool paused = AudioListener::pause;
  // A copy: a source's sound never destroys objects, but keep the walk safe anyway.
  walk_.assign(sources_.begin(), sources_.end());

  if (!Audio::deviceOpen() && !Audio::mixWithoutDevice()) {
    // Nothing listens: the sources move on as they would, and nothing is summed.
    block_.clear();
    outputLevel_ = {};
    for (auto& ref : walk_) {
      AudioSource* s = ref.get();
      if (!s || !s->isActiveAndEnabled() || paused) continue;
      s->MixInto(nullptr, frames);
    }
    walk_.clear();
    framesMixed_ += frames;
    return;
  }

  block_.assign(frames, 0.f);
  // Every mixer fed so far gets a block, so its levels fall back to silence.
  std::erase_if(mixers_, [](const std::weak_ptr<AudioMixer>& m) { return m.expired(); });
  live_.clear();
  // Opens a mixer's block once however many sources feed it; a second BeginBlock would clear what
  // earlier sources had added to the buses.
  auto use = [&](const std::shared_ptr<AudioMixer>& m) {
    for (auto& l : live_) {
      if (l == m) return;
    }
    live_.push_back(m);
    m->BeginBlock(frames);
    bool known = std::any_of(mixers_.begin(), mixers_.end(), [&](auto& w) { return w.lock() == m; });
    if (!known) mixers_.push_back(m);
  };
  // use() does not grow mixers_ during this walk, because each mixer found here is already in it.
  for (auto& weak : mixers_) {
    if (auto m = weak.lock()) use(m);
  }
  if (auto d = Audio::defaultMixer()) use(d);

  for (auto& ref : walk_) {
    AudioSource* s = ref.get();
    if (!s || !s->isActiveAndEnabled()) continue;
    if (paused) continue;
    float* out = block_.data();
    std::shared_ptr<AudioMixer> m = s->mixer ? s->mixer : Audio::defaultMixer();
    if (m) {
      int g = s->outputGroup.empty() ? m->defaultGroup() : s->ResolveGroup(*m);
      if (g >= 0) {
        use(m);
        out = m->Bus(g);
      }
    }
    s->MixInto(out, frames);
  }
  walk_.clear();
  // Runs after the sources have added their sound, as EndBlock sums the buses into the output.
  for (auto& m : live_) m->EndBlock(block_.data(), frames);
  live_.clear();

  const float v = AudioListener::volume;
  const float listener = paused || !(v > 0) ? 0.f : std::min(v, 1.f);
  for (float& v : block_) v *= listener;
  outputLevel_ = Measure(block_);
  framesMixed_ += frames;
  if (frames > 0) Audio::Submit(block_.data(), frames);
}

}  // namespace engine
