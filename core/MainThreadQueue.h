#pragma once
// The main-thread job queue of the start-up object: any thread adds actions,
// the start-up object runs them every frame. The one structure the game shares
// with other threads; adding and each removal take its lock.

#include <functional>
#include <memory>

#include "engine/JobQueue.h"

class MainThreadQueue {
 public:
  // The queue created last becomes main.
  static std::shared_ptr<MainThreadQueue> Create();
  static std::shared_ptr<MainThreadQueue> main();

  // Appends to main's queue; dropped (with a warning) before any queue exists.
  static void AddJob(std::function<void()> job);
  // Runs queued actions until the queue is empty; an action that throws stops
  // the drain there, and the rest run on the next frame.
  void CheckForJobs();
  size_t Count() const { return jobs.Size(); }

 private:
  MainThreadQueue() = default;
  engine::JobQueue jobs;
};
