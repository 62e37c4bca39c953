// Routine semantics: the first segment runs inside the start call, every wait
// lasts until a later frame, game-time waits stop at time scale 0, and routines
// end with their owner.

#include <gtest/gtest.h>

#include "engine/Component.h"
#include "engine/JobQueue.h"
#include "engine/Application.h"
#include "engine/Reflection.h"
#include "tests/support/TestWorld.h"

#include <functional>
#include <memory>
#include <thread>

using namespace engine;

namespace {

class Runner : public Component {
 public:
  std::vector<std::string> steps;
  Routine WaitZero() {
    steps.push_back("first");
    co_await WaitForSeconds(0);
    steps.push_back("after0");
  }
  Routine WaitGame(float s) {
    co_await WaitForSeconds(s);
    steps.push_back("game");
  }
  Routine WaitReal(float s) {
    co_await WaitForSecondsRealtime(s);
    steps.push_back("real");
  }
  Routine Child() {
    co_await NextFrame();
    steps.push_back("child");
  }
  Routine Parent() {
    co_await Child();
    steps.push_back("parent");
  }
  Routine Throws() {
    co_await NextFrame();
    throw std::runtime_error("routine fault");
  }
  // Waits on an operation it shares, first with a named condition that owns a
  // reference to it, then with one written in place that borrows it; records
  // how many owners the operation has after each wait.
  std::shared_ptr<bool> operation = std::make_shared<bool>(false);
  std::vector<long> ownersAfterWait;
  Routine WaitOnSharedOperation() {
    std::shared_ptr<bool> op = operation;
    auto finished = [op] { return *op; };
    co_await WaitUntil(finished);
    ownersAfterWait.push_back(op.use_count());
    co_await WaitWhile([&op] { return !*op; });
    ownersAfterWait.push_back(op.use_count());
  }
};

// A condition that owns something cannot be written in place inside co_await
// (the compiler would destroy its captures twice); a named one, or one that
// borrows, can.
template <class C>
concept CanWaitUntil = requires(C&& c) { WaitUntil(std::forward<C>(c)); };
template <class C>
concept CanWaitWhile = requires(C&& c) { WaitWhile(std::forward<C>(c)); };
using OwningCondition = decltype([p = std::shared_ptr<bool>()] { return *p; });
using BorrowingCondition = decltype([p = static_cast<bool*>(nullptr)] { return *p; });
static_assert(!CanWaitUntil<OwningCondition> && !CanWaitWhile<OwningCondition>);
static_assert(!CanWaitUntil<std::function<bool()>>);
static_assert(CanWaitUntil<OwningCondition&> && CanWaitWhile<const std::function<bool()>&>);
static_assert(CanWaitUntil<BorrowingCondition> && CanWaitWhile<BorrowingCondition>);

}  // namespace

ENGINE_COMPONENT(Runner) {}

class RoutineTest : public testing_support::TestWorld {
 protected:
  Runner* MakeRunner() {
    auto* o = world->CreateGameObject("R");
    return o->AddComponent<Runner>();
  }
};

TEST_F(RoutineTest, FirstSegmentRunsInsideStartAndAZeroWaitLastsAFrame) {
  Runner* r = MakeRunner();
  r->StartCoroutine(r->WaitZero());
  EXPECT_EQ(r->steps, std::vector<std::string>{"first"});
  world->Step(1.f / 60);
  EXPECT_EQ(r->steps, (std::vector<std::string>{"first", "after0"}));
}

TEST_F(RoutineTest, GameWaitsHoldAtTimeScaleZeroRealWaitsDoNot) {
  Runner* r = MakeRunner();
  r->StartCoroutine(r->WaitGame(0.1f));
  r->StartCoroutine(r->WaitReal(0.1f));
  world->SetTimeScale(0);
  world->StepFrames(10);  // 0.166 s of real time
  EXPECT_EQ(r->steps, std::vector<std::string>{"real"});
  world->SetTimeScale(1);
  // The ten paused frames gave the game wait nothing: 5 frames are 0.083 s, short of 0.1, and the
  // sixth completes it.
  world->StepFrames(5);
  EXPECT_EQ(r->steps, std::vector<std::string>{"real"});
  world->StepFrames(1);
  EXPECT_EQ(r->steps, (std::vector<std::string>{"real", "game"}));
}

TEST_F(RoutineTest, RoutinesStopWithTheirOwner) {
  Runner* a = MakeRunner();
  a->StartCoroutine(a->WaitGame(0.05f));
  a->gameObject()->SetActive(false);
  a->gameObject()->SetActive(true);  // reactivating does not bring it back
  Runner* b = MakeRunner();
  b->StartCoroutine(b->WaitGame(0.05f));
  Destroy(b->gameObject());
  // Ten frames are 0.166 s, well past the 0.05 s waits, so a routine that outlived its owner would
  // have resumed by now.
  world->StepFrames(10);
  EXPECT_TRUE(a->steps.empty());
  // b went with its object and must not be read any more, so the world's count covers its routine
  // as well as a's.
  EXPECT_EQ(world->RunningRoutineCount(), 0u);
}

TEST_F(RoutineTest, AConditionWaitKeepsWhatItsConditionShares) {
  Runner* r = MakeRunner();
  r->StartCoroutine(r->WaitOnSharedOperation());
  world->StepFrames(3);
  EXPECT_TRUE(r->ownersAfterWait.empty());
  *r->operation = true;
  world->StepFrames(2);
  // The runner's field and the routine's local; the named condition is still
  // alive in the routine's frame after the first wait.
  EXPECT_EQ(r->ownersAfterWait, (std::vector<long>{3, 3}));
  world->StepFrames(1);
  EXPECT_EQ(r->operation.use_count(), 1);  // the routine ended and let go
}

TEST_F(RoutineTest, NestedRoutinesAndErrors) {
  Runner* r = MakeRunner();
  auto handle = r->StartCoroutine(r->Parent());
  EXPECT_TRUE(handle.IsRunning());
  world->StepFrames(2);
  EXPECT_EQ(r->steps, (std::vector<std::string>{"child", "parent"}));
  EXPECT_FALSE(handle.IsRunning());
  // Throws waits a frame first, so the exception is raised inside StepFrames and not in this call.
  // It has to end up in the log without escaping the step.
  r->StartCoroutine(r->Throws());
  world->StepFrames(2);
  EXPECT_TRUE(log->Contains("routine fault", LogLevel::Error));
}

TEST_F(RoutineTest, JobsPostedFromAnotherThreadRunOnTheNextFrame) {
  int ran = 0;
  std::thread t([&] {
    for (int i = 0; i < 100; ++i) MainThread::Post([&] { ++ran; });
  });
  // Joining first puts all 100 jobs in the queue before the step, so the final count is exact.
  t.join();
  EXPECT_EQ(ran, 0);
  world->Step(1.f / 60);
  EXPECT_EQ(ran, 100);
}
