/*
 * Delays simulated SDK answers by whole frames and settles how simulated ads behave.
 * RunAfterFrames posts undelayed jobs directly and gives the others to a system of the current
 * world, which posts them once they are due. Ad behaviour is looked up in the settings, and fill
 * decisions draw from one seeded generator.
 */
#include "sdk/SdkScheduler.h"

#include <vector>

#include "engine/Application.h"
#include "engine/Settings.h"
#include "engine/World.h"

namespace sdk {

namespace {

// Counts frames for the delayed answers of the current world.
class SdkSchedulerSystem : public engine::EngineSystem {
 public:
  int Order() const override { return 900; }
  // After this frame's main-thread jobs: what is due now is posted for the
  // start of the next frame.
  void BeginFrame() override {
    long frame = engine::World::Current()->frameCount();
    std::vector<Pending> due;
    // Scans from the front, so jobs found due in the same frame are posted in the order they were
    // added.
    for (auto it = pending_.begin(); it != pending_.end();) {
      if (frame >= it->dueFrame) {
        due.push_back(std::move(*it));
        it = pending_.erase(it);
      } else {
        ++it;
      }
    }
    for (auto& p : due) engine::MainThread::Post(std::move(p.job));
  }
  void Add(long dueFrame, std::function<void()> job) { pending_.push_back({dueFrame, std::move(job)}); }

 private:
  struct Pending {
    long dueFrame;
    std::function<void()> job;
  };
  std::vector<Pending> pending_;
};

bool gSeeded = false;
std::mt19937 gRandom;

// Key("primary", "banner", "fillRate") gives "ads.primary.banner.fillRate"; with an empty format
// it gives the network-wide "ads.primary.fillRate".
std::string Key(std::string_view network, std::string_view format, std::string_view key) {
  std::string k = "ads.";
  k += network;
  if (!format.empty()) {
    k += '.';
    k += format;
  }
  k += '.';
  k += key;
  return k;
}
}  // namespace

// A job given 2 frames in frame 10 is due in frame 12 and runs as frame 13 starts. Negative counts
// act as 0.
void RunAfterFrames(int frames, std::function<void()> job) {
  auto* world = engine::World::Current();
  if (!world || !job) return;
  if (frames <= 0) {
    engine::MainThread::Post(std::move(job));
    return;
  }
  // Posted in frame now + frames, after its jobs: it runs at the start of the
  // frame after that.
  world->System<SdkSchedulerSystem>().Add(world->frameCount() + frames, std::move(job));
}

std::mt19937& SdkRandom() {
  // Seeding waits for the first draw, so "ads.seed" can still be set until then.
  if (!gSeeded) ResetRandom();
  return gRandom;
}

void ResetRandom() {
  gRandom.seed(static_cast<unsigned>(engine::Settings::GetInt("ads.seed", 1)));
  gSeeded = true;
}

AdBehaviour ReadAdBehaviour(std::string_view network, std::string_view format) {
  AdBehaviour b;
  // The network-wide value serves as the fallback of the format's lookup, so the format's own key
  // wins and the struct's default comes last.
  auto f = [&](std::string_view key, float fallback) {
    return engine::Settings::GetFloat(Key(network, format, key),
                                      engine::Settings::GetFloat(Key(network, {}, key), fallback));
  };
  auto i = [&](std::string_view key, int fallback) {
    return engine::Settings::GetInt(Key(network, format, key), engine::Settings::GetInt(Key(network, {}, key), fallback));
  };
  auto flag = [&](std::string_view key, bool fallback) {
    return engine::Settings::GetBool(Key(network, format, key),
                                     engine::Settings::GetBool(Key(network, {}, key), fallback));
  };
  b.fillRate = f("fillRate", b.fillRate);
  b.loadDelayFrames = i("loadDelayFrames", b.loadDelayFrames);
  b.failToShow = flag("failToShow", b.failToShow);
  b.expireSeconds = f("expireSeconds", b.expireSeconds);
  if (!(b.fillRate >= 0)) b.fillRate = 0;  // NaN too
  if (b.fillRate > 1) b.fillRate = 1;
  if (b.loadDelayFrames < 0) b.loadDelayFrames = 0;
  return b;
}

bool DrawFill(float fillRate) {
  // Rates of 0 and 1 leave the generator untouched, so switching a format to or from them shifts
  // the later draws of the others.
  if (fillRate <= 0) return false;
  if (fillRate >= 1) return true;
  // With a rate of 0.25, a draw of 0.2 fills and a draw of exactly 0.25 does not.
  return std::uniform_real_distribution<float>(0, 1)(SdkRandom()) < fillRate;
}

}  // namespace sdk
