#pragma once
// The save writer held by the test: every write waits at the gate until the
// test lets it through or fails it, so a test can make a write hang, fail or
// succeed on command. Saves made meanwhile queue up behind it (the writer
// takes the newest of them next), as they do behind a slow disk.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "core/SaveManager.h"

class HeldWriter {
 public:
  HeldWriter() {
    SaveManager::Flush();
    SaveManager::beforeWriteForTests = [this] { return Gate(); };
  }
  ~HeldWriter() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    changed_.notify_all();
    SaveManager::Flush();
    SaveManager::beforeWriteForTests = nullptr;
  }
  HeldWriter(const HeldWriter&) = delete;
  HeldWriter& operator=(const HeldWriter&) = delete;

  // Waits until the writer is held at the gate or has nothing left to write;
  // true when a write is held.
  bool Quiet() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::unique_lock lock(mutex_);
    while (!held_) {
      lock.unlock();
      bool idle = !SaveManager::Writes().busy;
      lock.lock();
      if (held_) break;
      if (idle || std::chrono::steady_clock::now() > deadline) return false;
      changed_.wait_for(lock, std::chrono::milliseconds(1));
    }
    return true;
  }
  bool Held() {
    std::lock_guard lock(mutex_);
    return held_;
  }
  // The held write goes on to the disk, or fails as on a full disk; then waits
  // for the writer to be quiet again.
  void Pass() { Decide(true); }
  void Fail() { Decide(false); }

 private:
  bool Gate() {
    std::unique_lock lock(mutex_);
    held_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return verdict_.has_value() || released_; });
    bool pass = released_ || *verdict_;
    verdict_.reset();
    held_ = false;
    changed_.notify_all();
    return pass;
  }
  void Decide(bool pass) {
    {
      std::unique_lock lock(mutex_);
      if (!held_) return;
      verdict_ = pass;
      changed_.notify_all();
      changed_.wait(lock, [&] { return !verdict_.has_value(); });
    }
    Quiet();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  bool released_ = false;
  std::optional<bool> verdict_;
};
