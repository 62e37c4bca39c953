/*
 * Keeps a weak, mutex-guarded pointer to the newest queue, so static callers on any thread can
 * reach it without keeping it alive.
 */
#include "core/MainThreadQueue.h"

#include <mutex>

#include "engine/Log.h"

namespace {
std::mutex gMainMutex;
std::weak_ptr<MainThreadQueue> gMain;
}  // namespace

std::shared_ptr<MainThreadQueue> MainThreadQueue::Create() {
  std::shared_ptr<MainThreadQueue> q(new MainThreadQueue());
  std::lock_guard lock(gMainMutex);
  gMain = q;
  return q;
}

std::shared_ptr<MainThreadQueue> MainThreadQueue::main() {
  std::lock_guard lock(gMainMutex);
  return gMain.lock();
}

void MainThreadQueue::AddJob(std::function<void()> job) {
  // This shared pointer keeps the queue alive through Add, even if its owner lets go meanwhile.
  auto q = main();
  if (!q) {
    engine::Log::Warning("A main-thread job was dropped: the queue does not exist yet");
    return;
  }
  q->jobs.Add(std::move(job));
}

void MainThreadQueue::CheckForJobs() { jobs.Drain(); }
