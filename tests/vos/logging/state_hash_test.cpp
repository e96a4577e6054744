// The state hash asked for from another thread is taken on the title's thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "support/guest_fixture.h"
#include "vos/logging/state_hash.h"

namespace {

// Closing from the UI thread (or a signal's) must not hash the world while the game thread steps it: the game
// thread takes the hash at the end of its frame.
std::thread::id g_hashed_on;
TEST(StateHashTest, AnotherThreadHasTheTitleThreadTakeIt) {
  vos::ResetStateHashForTesting();
  vos::SetStateHashSource([]() -> uint64_t {
    g_hashed_on = std::this_thread::get_id();
    return 0x1234;
  });
  std::atomic<bool> stop{false};
  std::thread title([&] {
    while (!stop) {
      vos::CaptureStateHashIfRequested();  // the end of each of its frames
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  {
    ozu::test::LogCapture log;
    vos::LogStateHashFromOtherThread(60000);  // a hang guard only: the title answers within a frame
    EXPECT_TRUE(log.Contains("State hash: 0000000000001234"));
  }
  stop = true;
  const std::thread::id title_id = title.get_id();
  title.join();
  EXPECT_EQ(g_hashed_on, title_id);
  ozu::test::LogCapture again;
  vos::LogStateHash();  // once per process
  EXPECT_FALSE(again.Contains("State hash:"));
}

}  // namespace
