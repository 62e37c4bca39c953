/*
 * Simulates a two-step in-app review. Each call settles its error at once, returns an unfinished
 * operation and completes it from a job some frames later. The caller waits for the request to be
 * done and passes its ReviewInfo to the launch, where id 0 marks a failed request and is refused.
 */
#include "sdk/Review.h"

#include "engine/Log.h"
#include "engine/Settings.h"
#include "sdk/SdkScheduler.h"

namespace sdk::review {

namespace {
// Indexed by the enum's values, so the order must match it; a new code also needs the bound 5
// raised in both conversions.
constexpr const char* kNames[] = {"NoError", "StoreNotFound", "ErrorRequestingFlow", "ErrorLaunchingFlow",
                                  "ErrorUnknown"};
int gRequests = 0;
int gLaunches = 0;
int gNextInfo = 0;

ReviewErrorCode ConfiguredError(const char* key) {
  std::string name = engine::Settings::GetString(key);
  return name.empty() ? ReviewErrorCode::NoError : ParseReviewErrorCode(name);
}
}  // namespace

const char* ToString(ReviewErrorCode code) {
  int i = static_cast<int>(code);
  return i >= 0 && i < 5 ? kNames[i] : "ErrorUnknown";
}

ReviewErrorCode ParseReviewErrorCode(const std::string& name) {
  for (int i = 0; i < 5; ++i) {
    if (name == kNames[i]) return static_cast<ReviewErrorCode>(i);
  }
  return ReviewErrorCode::ErrorUnknown;
}

std::shared_ptr<ReviewAsyncOperation<ReviewInfo>> ReviewManager::RequestReviewFlow() {
  ++gRequests;
  auto op = std::make_shared<ReviewAsyncOperation<ReviewInfo>>();
  ReviewErrorCode error = ConfiguredError("review.requestError");
  // Counting up first makes 1 the first id, which leaves 0 free to mean failure. Reset does not
  // restart it.
  int id = ++gNextInfo;
  RunAfterFrames(engine::Settings::GetInt("review.delayFrames", 2),
                 [op, error, id] { op->Complete(error, ReviewInfo{error == ReviewErrorCode::NoError ? id : 0}); });
  return op;
}

std::shared_ptr<ReviewAsyncOperation<bool>> ReviewManager::LaunchReviewFlow(const ReviewInfo& info) {
  auto op = std::make_shared<ReviewAsyncOperation<bool>>();
  // A zero id wins over the configured error. Only launches without an error are counted, whereas
  // every request is.
  ReviewErrorCode error = info.id == 0 ? ReviewErrorCode::ErrorLaunchingFlow : ConfiguredError("review.launchError");
  if (error == ReviewErrorCode::NoError) {
    ++gLaunches;
    engine::Log::Info("[review] in-app review shown");
  }
  RunAfterFrames(engine::Settings::GetInt("review.delayFrames", 2), [op, error] { op->Complete(error, true); });
  return op;
}

int ReviewManager::requests() { return gRequests; }
int ReviewManager::launches() { return gLaunches; }
void ReviewManager::Reset() {
  gRequests = 0;
  gLaunches = 0;
}

}  // namespace sdk::review
