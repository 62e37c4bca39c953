#include <gtest/gtest.h>

#include <vector>

#include "engine/FramePacer.h"

namespace {

// A fake clock that only moves when a frame is worked or slept.
struct FakeTime {
  double now = 100;
  std::vector<double> sleeps;  // how long each sleep lasted
  engine::FramePacer Pacer(double period, double maxLag = engine::FramePacer::MaxLagSeconds) {
    return engine::FramePacer(period, maxLag, [this] { return now; },
                              [this](double until) {
                                sleeps.push_back(until - now);
                                now = until;
                              });
  }
};

TEST(FramePacer, FramesEndOnTheScheduleAndALongStallStartsAfresh) {
  FakeTime t;
  engine::FramePacer pacer = t.Pacer(0.1);
  for (int i = 0; i < 3; ++i) {
    t.now += 0.02;  // the frame's own work
    pacer.EndFrame();
  }
  ASSERT_EQ(t.sleeps.size(), 3u);
  EXPECT_NEAR(t.now, 100.32, 1e-9) << "three frames take three periods of wall time after the first one's work";

  t.sleeps.clear();
  t.now += 0.15;  // one slow frame: the next frames catch up without sleeping
  pacer.EndFrame();
  EXPECT_TRUE(t.sleeps.empty());
  pacer.EndFrame();
  ASSERT_EQ(t.sleeps.size(), 1u);
  EXPECT_NEAR(t.now, 100.52, 1e-9);

  t.sleeps.clear();
  t.now += 3;  // a long load: no rush through the missed frames
  pacer.EndFrame();
  pacer.EndFrame();
  ASSERT_EQ(t.sleeps.size(), 1u);
  EXPECT_NEAR(t.sleeps[0], 0.1, 1e-9);
}

TEST(FramePacer, AWindowsLateFrameStartsANewScheduleAndANewCapDoesToo) {
  FakeTime t;
  engine::FramePacer pacer = t.Pacer(0.1, 0);
  pacer.EndFrame();
  t.now += 0.13;  // late by 0.03: the next frame gets a whole period, not 0.07
  pacer.EndFrame();
  EXPECT_EQ(t.sleeps.size(), 1u) << "the late frame does not wait";
  t.now += 0.01;
  pacer.EndFrame();
  ASSERT_EQ(t.sleeps.size(), 2u);
  EXPECT_NEAR(t.sleeps[1], 0.09, 1e-9);

  pacer.SetPeriod(0.05);
  pacer.EndFrame();  // starts the new schedule here
  ASSERT_EQ(t.sleeps.size(), 3u);
  EXPECT_NEAR(t.sleeps[2], 0.05, 1e-9);
}

}  // namespace
