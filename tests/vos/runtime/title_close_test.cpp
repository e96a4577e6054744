// The two ways out of a running title, the close and the quick close of a second signal, each write the closing
// summary, and once between them, whichever comes second: each is run to its end here, the process exit parked, so
// the second always runs after the first has written everything it writes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "vos/logging/log_capture_sink.h"
#include "vos/logging/logging.h"
#include "vos/runtime/close.h"

namespace {

std::atomic<int> g_parked{0};

[[noreturn]] void Park(int) {
  ++g_parked;
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

void WaitForParked(int count) {
  while (g_parked.load() < count) std::this_thread::yield();
}

// The closing summaries written so far (-1 when its two lines differ in number).
int Summaries(const vos::logging::LogCaptureSink& capture) {
  int audio = 0, frames = 0;
  for (const auto& entry : capture.Snapshot()) {
    audio += entry.text.find("] Audio output: ") != std::string::npos;
    frames += entry.text.find("] Frames: ") != std::string::npos;
  }
  return audio == frames ? audio : -1;
}

// In the child: both closes, one after the other; ends with the summaries written by the first alone (tens) and
// by both (ones) as its exit code.
[[noreturn]] void CloseTwice(bool quick_first) {
  auto capture = std::make_shared<vos::logging::LogCaptureSink>();
  vos::logging::AddSink(capture);
  vos::SetProcessExitForTesting(&Park);
  void (*close)() = [] { vos::CloseTitleAndExit(false); };
  void (*quick)() = [] { vos::CloseTitleAtOnceAndExit(); };
  std::thread(quick_first ? quick : close).detach();
  WaitForParked(1);
  const int first = Summaries(*capture);
  std::thread(quick_first ? close : quick).detach();
  WaitForParked(2);
  const int both = Summaries(*capture);
  std::_Exit(first >= 0 && first < 10 && both >= 0 && both < 10 ? 10 * first + both : 100);
}

TEST(TitleCloseTest, TheClosingSummaryIsWrittenOnceWhicheverCloseComesSecond) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // the child starts threads
  // Each close alone writes it; the second writes it again never.
  EXPECT_EXIT(CloseTwice(false), ::testing::ExitedWithCode(11), "Title terminated; hard-exiting process.");
  EXPECT_EXIT(CloseTwice(true), ::testing::ExitedWithCode(11), "Title terminated; hard-exiting process.");
}

}  // namespace
