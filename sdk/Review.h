#pragma once
// Stand-in for the store's in-app review: request the review flow, then launch
// it with the review information it gave. Each step is an operation that is
// done some frames later with an error code. Settings: "review.delayFrames"
// (default 2), "review.requestError" and "review.launchError" (an error code
// name such as "ErrorRequestingFlow"; empty: success). Main thread only.

#include <memory>
#include <string>

namespace sdk::review {

enum class ReviewErrorCode {
  NoError = 0,
  StoreNotFound,
  ErrorRequestingFlow,
  ErrorLaunchingFlow,
  ErrorUnknown,
};
const char* ToString(ReviewErrorCode code);
ReviewErrorCode ParseReviewErrorCode(const std::string& name);  // ErrorUnknown for an unknown name

struct ReviewInfo {
  int id = 0;
};

template <class T>
class ReviewAsyncOperation {
 public:
  bool IsDone() const { return done_; }
  ReviewErrorCode Error() const { return error_; }
  const T& GetResult() const { return result_; }

  // Used by the stand-in.
  void Complete(ReviewErrorCode error, T result) {
    error_ = error;
    result_ = std::move(result);
    done_ = true;
  }

 private:
  bool done_ = false;
  ReviewErrorCode error_ = ReviewErrorCode::NoError;
  T result_{};
};

class ReviewManager {
 public:
  std::shared_ptr<ReviewAsyncOperation<ReviewInfo>> RequestReviewFlow();
  std::shared_ptr<ReviewAsyncOperation<bool>> LaunchReviewFlow(const ReviewInfo& info);

  // Counters since Reset() (tests).
  static int requests();
  static int launches();
  static void Reset();
};

}  // namespace sdk::review
