#pragma once
// Routines: C++20 coroutines that a component starts and the world resumes on
// later frames. Waits are game seconds (they stop while the time scale is 0),
// real seconds, the next frame, a condition, or another routine. Every wait, even
// of 0 seconds, lasts until a later frame. Write routines as member functions
// (engine::Routine MyComponent::Blink()), never as capturing lambdas.
//
// Inside a co_await expression, g++ 12 mishandles temporaries that own
// something (a lambda that captured a shared_ptr by value, a std::function):
// it builds such a temporary in one place of the routine's frame and destroys
// it twice, from two places, after the routine resumes. So a condition written
// in place must own nothing: capture by reference (a routine's locals live as
// long as it waits) or `this`. A condition that must own what it reads is a
// named object. WaitUntil and WaitWhile refuse the unsafe form at compile time.
// Arguments of a child routine (co_await Child(x)) follow the same rule: pass
// named objects or plain values.

#include <concepts>
#include <coroutine>
#include <functional>
#include <memory>
#include <type_traits>

namespace engine {

enum class WaitKind { None, NextFrame, GameSeconds, RealSeconds, Until, Child };

class Routine {
 public:
  struct promise_type {
    WaitKind wait = WaitKind::None;
    double resumeAt = 0;  // game or real time at which a timed wait ends
    long suspendedFrame = 0;
    std::function<bool()> until;
    std::coroutine_handle<promise_type> child;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
    ~promise_type();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  Routine& operator=(Routine&& other) noexcept;
  Routine(const Routine&) = delete;
  ~Routine();

  Handle Release() {
    Handle h = handle_;
    handle_ = nullptr;
    return h;
  }
  bool valid() const { return static_cast<bool>(handle_); }

  // co_await on a routine runs it as a child and resumes once it has ended.
  struct ChildAwaiter {
    Handle child;
    bool await_ready();
    void await_suspend(Handle parent);
    void await_resume() {}
  };
  ChildAwaiter operator co_await() &&;

 private:
  Handle handle_ = nullptr;
};

// Marks the awaiting routine's promise; the world's scheduler decides when it resumes.
struct WaitAwaiter {
  WaitKind kind;
  double seconds = 0;
  std::function<bool()> until;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};

inline WaitAwaiter WaitForSeconds(float seconds) { return {WaitKind::GameSeconds, seconds, {}}; }
inline WaitAwaiter WaitForSecondsRealtime(float seconds) { return {WaitKind::RealSeconds, seconds, {}}; }
inline WaitAwaiter NextFrame() { return {WaitKind::NextFrame, 0, {}}; }
// A condition to wait on: a named object (copied into the routine's own
// storage), or a temporary that owns nothing (see the top of this file).
template <class Condition>
concept WaitCondition =
    std::is_invocable_r_v<bool, std::remove_reference_t<Condition>&> &&
    (std::is_lvalue_reference_v<Condition> || std::is_trivially_copyable_v<std::remove_cvref_t<Condition>>);

// The condition is checked once per frame from the next frame on; the routine
// resumes in the first frame it holds.
template <class Condition>
  requires WaitCondition<Condition>
WaitAwaiter WaitUntil(Condition&& condition) {
  return {WaitKind::Until, 0, std::function<bool()>(std::forward<Condition>(condition))};
}
template <class Condition>
  requires WaitCondition<Condition>
WaitAwaiter WaitWhile(Condition&& condition) {
  std::function<bool()> c(std::forward<Condition>(condition));
  return {WaitKind::Until, 0, [c = std::move(c)] { return !c(); }};
}

// Handle of a started routine; tells whether it still runs.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::shared_ptr<bool> running) : running_(std::move(running)) {}
  bool IsRunning() const { return running_ && *running_; }
  bool operator==(const RoutineHandle& o) const { return running_ == o.running_; }
  const std::shared_ptr<bool>& token() const { return running_; }

 private:
  std::shared_ptr<bool> running_;
};

}  // namespace engine
