/*
 * The coroutine side of routines: it owns frames, runs children and notes what a suspended routine
 * waits for. The awaiters write into the suspending routine's promise, and World::ResumeIfReady
 * reads those fields on later frames to decide when to resume it.
 */
#include "engine/Routine.h"

#include <exception>
#include <string>

#include "engine/Log.h"
#include "engine/Time.h"

namespace engine {

void Routine::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Error(std::string("Routine stopped by an error: ") + e.what());
  } catch (...) {
    Log::Error("Routine stopped by an unknown error");
  }
}

Routine::promise_type::~promise_type() {
  // Destroying a waiting parent thus destroys the whole chain of children below it.
  if (child) child.destroy();
}

Routine& Routine::operator=(Routine&& other) noexcept {
  if (this != &other) {
    if (handle_) handle_.destroy();
    handle_ = other.handle_;
    other.handle_ = nullptr;
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

Routine::ChildAwaiter Routine::operator co_await() && { return ChildAwaiter{Release()}; }

bool Routine::ChildAwaiter::await_ready() {
  if (!child) return true;
  child.resume();  // the child's first segment runs now
  if (child.done()) {
    child.destroy();
    child = nullptr;
    return true;
  }
  return false;
}

void Routine::ChildAwaiter::await_suspend(Handle parent) {
  auto& p = parent.promise();
  p.wait = WaitKind::Child;
  p.child = child;
  p.suspendedFrame = Time::frameCount();
  // The parent's promise owns the child from here on.
  child = nullptr;
}

void WaitAwaiter::await_suspend(Routine::Handle h) {
  auto& p = h.promise();
  p.wait = kind;
  p.suspendedFrame = Time::frameCount();
  p.until = std::move(until);
  // At game time 10, a wait of 1.5 s gives resumeAt 11.5.
  if (kind == WaitKind::GameSeconds) p.resumeAt = Time::timeAsDouble() + seconds;
  if (kind == WaitKind::RealSeconds) p.resumeAt = Time::realtimeSinceStartupAsDouble() + seconds;
}

}  // namespace engine
