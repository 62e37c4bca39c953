#pragma once
// A first-in first-out queue of actions shared with other threads. Adding and
// each removal take the one lock; the actions run outside it.

#include <deque>
#include <functional>
#include <mutex>

namespace engine {

class JobQueue {
 public:
  using Job = std::function<void()>;

  void Add(Job job) {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }

  bool TryTake(Job& out) {
    std::lock_guard lock(mutex_);
    if (jobs_.empty()) return false;
    out = std::move(jobs_.front());
    jobs_.pop_front();
    return true;
  }

  size_t Size() const {
    std::lock_guard lock(mutex_);
    return jobs_.size();
  }

  // Runs jobs until the queue is empty, jobs added meanwhile included. A job that
  // throws stops the drain there; the rest stay queued for the next drain.
  void Drain() {
    Job job;
    while (TryTake(job)) job();
  }

 private:
  mutable std::mutex mutex_;
  std::deque<Job> jobs_;
};

}  // namespace engine
