// How long the close waits: for the title's last frame while its saves go on, for a save under way, and no longer
// than its deadline. Each case runs in a child whose process exit is parked; the child's waits end a close that
// waits on and on, which is the fault these cases look for.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "support/scratch_folder.h"
#include "vos/filesystem/filesystem.h"
#include "vos/filesystem/saves_under_way.h"
#include "tests/vos/runtime/close_fixture.h"
#include "vos/logging/log_capture_sink.h"
#include "vos/logging/logging.h"
#include "vos/logging/state_hash.h"
#include "vos/runtime/close.h"
#include "vos/thread/park.h"

namespace {

using ozu::test::g_exit_code;
using ozu::test::g_parked;
using ozu::test::Park;
using ozu::test::Logged;
using ozu::test::OpenGate;
using ozu::test::SyncBehindGate;
using ozu::test::CannotCome;
using ozu::test::StartWatched;
using ozu::test::WaitForParked;
using ozu::test::WaitInChild;

using namespace std::chrono_literals;
namespace fs = std::filesystem;

uint64_t HashOfTheWorld() { return 0x5EED; }
const std::string kHashLine = "State hash: 0000000000005eed";

struct Child {
  std::shared_ptr<vos::logging::LogCaptureSink> capture = std::make_shared<vos::logging::LogCaptureSink>();
  fs::path dir;
  CannotCome close;  // the close's thread has ended
  explicit Child(const char* name) : dir(ozu::test::FreshTestFolder(name)) {
    vos::logging::AddSink(capture);
    vos::SetProcessExitForTesting(&Park);
    vos::filesystem::SetSyncForTesting(&SyncBehindGate);
  }
  // Starts the close of a signal once the save of `saver` is under way.
  void CloseWhenUnderWay(const CannotCome& saver) {
    WaitInChild([] { return !vos::filesystem::SavesUnderWay().empty(); }, "a save to be under way", saver);
    close = StartWatched("the close's thread", [] { vos::CloseTitleAndExit(false); });
  }
  // The same, and returns when the close has named that save (it is waiting for it), or has ended.
  void CloseDuring(const fs::path& save, const CannotCome& saver) {
    CloseWhenUnderWay(saver);
    WaitInChild([this, save] { return Logged(*capture, save.string()) || g_parked.load() != 0; },
                "the close to name the save of " + save.string(), close);
  }
  int WaitForTheEnd() {
    WaitForParked(1, close);
    return g_exit_code.load();
  }
};

// In the child: the close waits for a save on a slow disk with an hour to spare; the save ends and the close
// ends with it, exit code 0, rather than at the end of the hour. Ends with 0 when that held.
[[noreturn]] void ASaveThatEndsWakesTheClose() {
  Child child("close_woken");
  vos::SetSaveWaitLimitForTesting(std::chrono::hours(1));
  const fs::path save = child.dir / "scores";
  child.CloseDuring(save, StartWatched("the save", [save] { vos::filesystem::WriteFileAtomically(save, {'4', '2'}); }));
  if (g_parked.load() != 0) std::_Exit(2);  // it did not wait for the save at all
  OpenGate();
  std::_Exit(child.WaitForTheEnd() == 0 ? 0 : 3);
}

// In the child: the title's frame writes one save on a slow disk, then, once the close waits for it, one short
// save after another with a pause between them, for longer than the close's wait for a frame, and only then ends
// the frame. However short each save is, the title is still at work: the close waits on and logs the hash the
// frame took. Ends with 0 when that held.
[[noreturn]] void SavesThatGoOnEndingKeepTheCloseWaitingForTheFrame() {
  Child child("close_waits_for_frame");
  vos::SetStateHashSource(&HashOfTheWorld);
  const fs::path first = child.dir / "scores", next = child.dir / "options";
  const CannotCome title = StartWatched("the title's thread", [first, next] {
    vos::filesystem::WriteFileAtomically(first, {'4', '2'});
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2 * vos::kCloseHashWaitMs);
    while (std::chrono::steady_clock::now() < until) {
      vos::filesystem::WriteFileAtomically(next, {'o', 'n'});
      std::this_thread::sleep_for(20ms);
    }
    vos::CaptureStateHashIfRequested();  // the frame's end
    vos::thread::ParkForever();
  });
  child.CloseDuring(first, title);
  if (g_parked.load() != 0) std::_Exit(2);
  OpenGate();
  if (child.WaitForTheEnd() != 0) std::_Exit(3);
  std::_Exit(Logged(*child.capture, kHashLine) ? 0 : 4);
}

// In the child: a frame that never ends, its save hung on the disk: the close gives the frame up at its deadline,
// logs no hash, abandons the save, and ends with exit code 1. Ends with 0 when that held.
[[noreturn]] void ATitleThatStaysBusyIsGivenUpAtTheDeadline() {
  Child child("close_deadline");
  vos::SetStateHashSource(&HashOfTheWorld);
  vos::SetSaveWaitLimitForTesting(0ms);
  const fs::path save = child.dir / "scores";
  child.CloseWhenUnderWay(
      StartWatched("the save", [save] { vos::filesystem::WriteFileAtomically(save, {'4', '2'}); }));
  if (child.WaitForTheEnd() != 1) std::_Exit(2);
  std::_Exit(Logged(*child.capture, kHashLine) ? 3 : 0);
}

TEST(CloseWaitTest, ASaveThatEndsWakesTheCloseWaitingForIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ASaveThatEndsWakesTheClose(), ::testing::ExitedWithCode(0), "");
}

TEST(CloseWaitTest, TheWaitForTheTitlesLastFrameLastsWhileSavesGoOnAndEndsAtTheDeadline) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(SavesThatGoOnEndingKeepTheCloseWaitingForTheFrame(), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(ATitleThatStaysBusyIsGivenUpAtTheDeadline(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
