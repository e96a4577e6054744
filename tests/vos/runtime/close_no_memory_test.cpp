// A machine with no memory left (strict overcommit, full): the close's thread cannot allocate a byte, yet it lets
// the save under way finish before it ends the process, and leaves out what it cannot say. Each close runs in a
// child whose process exit is parked, on a disk that flushes only when the test lets it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <thread>

#include "support/scratch_folder.h"
#include "tests/vos/runtime/close_fixture.h"
#include "vos/base/title_close.h"
#include "vos/filesystem/filesystem.h"
#include "vos/filesystem/saves_under_way.h"
#include "vos/logging/log_capture_sink.h"
#include "vos/logging/logging.h"
#include "vos/logging/state_hash.h"
#include "vos/runtime/close.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define OZU_KEEP_OPERATOR_NEW 1
#endif

namespace {
// The threads that have no memory: every operator new of theirs throws, as on a full machine.
thread_local bool t_no_memory = false;
}  // namespace

#ifndef OZU_KEEP_OPERATOR_NEW
// The library's other forms (arrays, nothrow) come here too; its operator delete frees what this allocates.
void* operator new(std::size_t size) {
  if (t_no_memory) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
#endif

namespace {

using ozu::test::g_exit_code;
using ozu::test::ReadText;
using ozu::test::g_parked;
using ozu::test::OpenGate;
using ozu::test::Park;
using ozu::test::SyncBehindGate;
using ozu::test::CannotCome;
using ozu::test::StartWatched;
using ozu::test::WaitForParked;
using ozu::test::WaitInChild;
namespace fs = std::filesystem;

uint64_t HashOfTheWorld() { return 0x5EED; }

enum class Close { kSaveEnds, kWaitRunsOut, kSecondSignal };

// In the child: a save of "new" is under way on a disk that holds its flush; a close with no memory at all begins
// (its signal's line first, as the signal's thread says it). It waits for the save and ends with 0 once it is
// made; with the disk hung it waits for the title's frame and the save to the end of its wait (which outlasts the
// wait for the frame) and ends with 1, the file as it was; the second signal's ends at once with 1. Ends with 0
// when that held.
[[noreturn]] void CloseWithNoMemory(Close close) {
  if (!vos::logging::InitLoggingEarly()) std::_Exit(2);  // as the program starts: the log and its writer made
  vos::logging::AddSink(std::make_shared<vos::logging::LogCaptureSink>());
  vos::SetProcessExitForTesting(&Park);
  const fs::path file = ozu::test::FreshScratchFolder("no_memory") / "scores";
  if (!vos::filesystem::WriteFileAtomically(file, {'o', 'l', 'd'})) std::_Exit(2);
  vos::filesystem::SetSyncForTesting(&SyncBehindGate);
  const auto wait = std::chrono::milliseconds(vos::kCloseHashWaitMs + 1000);
  if (close == Close::kWaitRunsOut) {
    vos::SetStateHashSource(&HashOfTheWorld);  // a title whose frame never ends
    vos::SetSaveWaitLimitForTesting(wait);
  }
  const CannotCome saver =
      StartWatched("the save", [file] { vos::filesystem::WriteFileAtomically(file, {'n', 'e', 'w'}); });
  WaitInChild([] { return !vos::filesystem::SavesUnderWay().empty(); }, "the save to be under way", saver);
  const auto begun = std::chrono::steady_clock::now();
  const CannotCome closing = StartWatched("the close's thread", [close] {
    t_no_memory = true;
    vos::logging::Core()->info("Signal {} received; closing", 15);
    if (close == Close::kSecondSignal) vos::CloseTitleAtOnceAndExit();
    vos::CloseTitleAndExit(false);
  });
  WaitInChild([] { return vos::TitleClosing() || g_parked.load() != 0; }, "the close to begin", closing);
  if (close == Close::kSaveEnds) {
    if (g_parked.load() != 0) std::_Exit(4);  // it ended before the save under way
    OpenGate();
  }
  WaitForParked(1, closing);
  const bool waited = std::chrono::steady_clock::now() - begun >= wait;
  switch (close) {
    case Close::kSaveEnds:
      std::_Exit(g_exit_code.load() == 0 && ReadText(file) == "new" ? 0 : 5);
    case Close::kWaitRunsOut:
      std::_Exit(!waited ? 6 : g_exit_code.load() == 1 && ReadText(file) == "old" ? 0 : 7);
    case Close::kSecondSignal:
      std::_Exit(g_exit_code.load() == 1 && ReadText(file) == "old" ? 0 : 8);
  }
  std::_Exit(10);
}

TEST(CloseNoMemoryTest, WithNoMemoryTheCloseStillLetsTheSaveUnderWayFinishAndEnds) {
#ifdef OZU_KEEP_OPERATOR_NEW
  GTEST_SKIP() << "a sanitizer keeps its own operator new";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (Close close : {Close::kSaveEnds, Close::kWaitRunsOut, Close::kSecondSignal}) {
    SCOPED_TRACE(close == Close::kSaveEnds ? "the save ends" : close == Close::kWaitRunsOut ? "the wait runs out"
                                                                                              : "a second signal");
    EXPECT_EXIT(CloseWithNoMemory(close), ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
