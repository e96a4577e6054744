// The pacer's record of presented frames: a present more than a quarter period past its deadline is late, the
// longest gap between presents is kept, and the close logs both.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "support/wait_for.h"
#include "support/guest_fixture.h"
#include "vos/cvar/cvar.h"
#include "vos/logging/state_hash.h"
#include "vos/video/video.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

class FrameRecordTest : public ozu::test::GuestTest {
 protected:
  void SetUp() override {
    vos::cvar::SetFlag("throttle", "true");
    vos::video::SetClockForTesting([this] { return now; });
    // The wait "ends" `delay` after the deadline asked for (deadlines only move forward).
    vos::video::SetSleepUntilForTesting([this](Clock::time_point deadline) {
      if (deadline > now) now = deadline;
      now += delay;
    });
    vos::video::ResetSwapsForTesting();
  }
  void TearDown() override {
    vos::video::SetSleepUntilForTesting(nullptr);
    vos::video::SetClockForTesting(nullptr);
    vos::video::ResetSwapsForTesting();
  }
  Clock::time_point now = Clock::time_point() + std::chrono::hours(1);
  Clock::duration delay{};
};

TEST_F(FrameRecordTest, LateIsPastTheDeadlineByMoreThanAQuarterPeriod) {
  // One period is 16.67 ms: a quarter is 4.17 ms.
  struct Step {
    Clock::duration delay;
    bool late;
  };
  const Step steps[] = {
      {microseconds(0), false},     {microseconds(4000), false}, {microseconds(4300), true},
      {milliseconds(0), false},     {milliseconds(250), true},  // a stall: the cadence restarts from it
      {microseconds(100), false},   {microseconds(0), false},
  };
  uint64_t late = 0;
  for (const Step& s : steps) {
    delay = s.delay;
    vos::video::VdSwap(1);
    late += s.late;
    EXPECT_EQ(vos::video::GetFrameStats().late, late) << "delay " << s.delay.count();
  }
  vos::video::FrameStats stats = vos::video::GetFrameStats();
  EXPECT_EQ(stats.presented, 7u);
  // The stall's gap: one period after the previous present plus 250 ms.
  EXPECT_NEAR(stats.longest_ms, 1000.0 / 60.0 + 250.0, 0.01);

  ozu::test::LogCapture log;
  vos::video::LogFrameSummary();
  EXPECT_TRUE(log.Contains("Frames: 7 presented, 2 late, longest 266.7 ms"));
}

TEST_F(FrameRecordTest, UnpacedPresentsAreCountedAndNeverLate) {
  for (bool throttle : {false, true}) {
    vos::video::ResetSwapsForTesting();
    vos::cvar::SetFlag("throttle", throttle ? "true" : "false");
    delay = milliseconds(40);  // slower than any deadline
    for (int i = 0; i < 3; ++i) {
      if (!throttle) now += delay;
      vos::video::VdSwap(throttle ? vos::video::kPresentImmediate : 1u);
    }
    vos::video::FrameStats stats = vos::video::GetFrameStats();
    EXPECT_EQ(stats.presented, 3u);
    EXPECT_EQ(stats.late, 0u);
    EXPECT_NEAR(stats.longest_ms, throttle ? 0.0 : 40.0, 0.01);
  }
}

// The frame limit's last frame: its line is in the log before its hash is taken, since a close from the UI thread
// (which may start as soon as the plug-in has presented that frame) waits for the hash and then exits at once.
// The title stays in that frame for good, so it runs on a thread of its own. (One hash per process: one case.)
std::atomic<bool> g_hash_taken{false};
std::atomic<bool> g_line_before_hash{false};
ozu::test::LogCapture* g_frame_log = nullptr;

TEST_F(FrameRecordTest, TheLastFramesLineIsLoggedBeforeItsHashIsTaken) {
  ozu::test::LogCapture log;
  g_frame_log = &log;
  vos::SetStateHashSource([]() -> uint64_t {
    g_line_before_hash = g_frame_log->Contains("Presented 3 frames; the title stops here");
    g_hash_taken = true;
    return 1;
  });
  vos::cvar::SetFlag("max_frames", "3");
  // Until the title has counted its last frame: the count is reset for the next test after it.
  const ozu::test::CannotCome title = ozu::test::StartWatched("the title's thread", [] {
    for (int i = 0; i < 3; ++i) vos::video::VdSwap(1);
  });
  EXPECT_TRUE(ozu::test::WaitFor([] { return vos::video::SwapCount() >= 3; }, "the title's three frames", title));
  vos::cvar::SetFlag("max_frames", "0");
  vos::SetStateHashSource(nullptr);
  g_frame_log = nullptr;
  ASSERT_TRUE(g_hash_taken);
  EXPECT_TRUE(g_line_before_hash);
}

}  // namespace
