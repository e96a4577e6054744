// The saves a title has due at its close (a change it keeps until a screen is left, a round it saves a frame after
// it ends) are made on the title's own thread before the process ends, at the end of its frame or where it waits
// past its last one; a close that cannot have them made names them and ends with 1. Each close runs in a child, the
// process exit parked.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "tests/vos/runtime/close_fixture.h"
#include "vos/base/title_close.h"
#include "vos/kernel/title_last_saves.h"
#include "vos/logging/log_capture_sink.h"
#include "vos/logging/logging.h"
#include "vos/logging/state_hash.h"
#include "vos/runtime/close.h"

namespace {

using ozu::test::g_exit_code;
using ozu::test::Logged;
using ozu::test::Park;
using ozu::test::WaitInChild;

std::atomic<bool> g_due{true};
std::atomic<int> g_steps{0};
std::atomic<std::thread::id> g_title_thread{};
std::atomic<bool> g_stepped_elsewhere{false};

std::string Due() { return g_due ? "the test's change" : ""; }

// As the game's: the first step asks for the save, the second finds it made.
bool Step() {
  if (std::this_thread::get_id() != g_title_thread.load()) g_stepped_elsewhere = true;
  if (++g_steps == 1) return true;
  g_due = false;
  return false;
}

uint64_t HashOfTheWorld() { return 0x5EED; }

// How the title's thread meets the close: at the end of its frames, parked past its last one, joining the close
// once it has begun (both it and the window's thread found the display gone), or not at all.
enum class Title { kEndsFrames, kPastItsLastFrame, kJoinsTheClose, kNeverEndsAFrame, kSecondSignal };

// In the child: a title with a change due, and a close from another thread. Ends with 0 when the change was made
// on the title's thread and the close ended with 0, or, where the title's thread cannot make it, when the close
// named it and ended with 1.
[[noreturn]] void CloseWithAChangeDue(Title title) {
  auto capture = std::make_shared<vos::logging::LogCaptureSink>();
  vos::logging::AddSink(capture);
  vos::SetProcessExitForTesting(&Park);
  vos::SetTitleSaves(&Due, &Step);
  if (title == Title::kJoinsTheClose) vos::SetStateHashSource(&HashOfTheWorld);
  std::thread([title] {
    g_title_thread = std::this_thread::get_id();
    if (title == Title::kPastItsLastFrame) vos::kernel::MakeLastSavesThenPark();
    for (;;) {
      if (title == Title::kEndsFrames) vos::kernel::MakeLastSavesIfAsked();
      if (title == Title::kJoinsTheClose && vos::TitleClosing()) vos::CloseTitleAndExit(true);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }).detach();
  WaitInChild([] { return g_title_thread.load() != std::thread::id(); }, "the title's thread to start");
  std::thread([title] {
    if (title == Title::kSecondSignal) vos::CloseTitleAtOnceAndExit();
    vos::CloseTitleAndExit(false);
  }).detach();
  WaitInChild([] { return g_exit_code.load() >= 0; }, "the close to end the process");
  const bool named =
      Logged(*capture, "Closing: the title's last saves were not made: the test's change; they are lost with this exit");
  if (title == Title::kJoinsTheClose && !Logged(*capture, "State hash: 0000000000005eed")) std::_Exit(5);
  if (title != Title::kNeverEndsAFrame && title != Title::kSecondSignal)
    std::_Exit(g_exit_code == 0 && !named && !g_due && !g_stepped_elsewhere ? 0 : 3);
  std::_Exit(g_exit_code == 1 && named && g_steps == 0 ? 0 : 4);
}

TEST(TitleLastSavesTest, AChangeDueIsMadeOnTheTitlesThreadOrNamedWithExitCodeOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (Title title : {Title::kEndsFrames, Title::kPastItsLastFrame, Title::kJoinsTheClose, Title::kNeverEndsAFrame,
                      Title::kSecondSignal}) {
    SCOPED_TRACE(int(title));
    EXPECT_EXIT(CloseWithAChangeDue(title), ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
