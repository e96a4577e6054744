// The two ways out of a running title, the close and the quick close of a second signal, each write the closing
// summary, and once between them, whichever comes second: each is run to its end here, the process exit parked, so
// the second always runs after the first has written everything it writes.
#include <gtest/gtest.h>
#include <spdlog/sinks/base_sink.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/scratch_folder.h"
#include "vos/filesystem/filesystem.h"
#include "vos/filesystem/saves_under_way.h"
#include "vos/filesystem/unsaved_changes.h"
#include "vos/kernel/kernel_objects.h"
#include "vos/kernel/kernel_state.h"
#include "tests/vos/runtime/close_fixture.h"
#include "vos/logging/log_capture_sink.h"
#include "vos/logging/logging.h"
#include "vos/logging/state_hash.h"
#include "vos/runtime/close.h"
#include "vos/thread/park.h"

namespace {

using ozu::test::g_exit_code;
using ozu::test::ReadText;
using ozu::test::g_parked;
using ozu::test::Park;
using ozu::test::Logged;
using ozu::test::OpenGate;
using ozu::test::SyncBehindGate;
using ozu::test::CannotCome;
using ozu::test::StartWatched;
using ozu::test::WaitForParked;
using ozu::test::WaitInChild;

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
  WaitForParked(1, StartWatched("the first close's thread", quick_first ? quick : close));
  const int first = Summaries(*capture);
  WaitForParked(2, StartWatched("the second close's thread", quick_first ? close : quick));
  const int both = Summaries(*capture);
  std::_Exit(first >= 0 && first < 10 && both >= 0 && both < 10 ? 10 * first + both : 100);
}

TEST(TitleCloseTest, TheClosingSummaryIsWrittenOnceWhicheverCloseComesSecond) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // the child starts threads
  // Each close alone writes it; the second writes it again never.
  EXPECT_EXIT(CloseTwice(false), ::testing::ExitedWithCode(11), "Title terminated; hard-exiting process.");
  EXPECT_EXIT(CloseTwice(true), ::testing::ExitedWithCode(11), "Title terminated; hard-exiting process.");
}

// In the child: a save that an error of the moment put off waits in memory when the close comes, the title's
// kernel running. Ends with 0 when the close terminated the title, which tried the save once more, and the save
// being made, the exit code is 0.
[[noreturn]] void CloseWithASavePutOff() {
  vos::SetProcessExitForTesting(&Park);
  const std::filesystem::path dir = ozu::test::FreshTestFolder("put_off_at_the_close");
  vos::kernel::KernelState kernel(nullptr, nullptr, dir);
  vos::kernel::SetActiveKernelState(&kernel);
  static std::atomic<int> tried{0};
  const std::filesystem::path file = dir / "scores";
  vos::filesystem::KeepUnsaved(file, "put off", [file] {
    ++tried;
    vos::filesystem::ForgetUnsaved(file);
  });
  WaitForParked(1, StartWatched("the close's thread", [] { vos::CloseTitleAndExit(false); }));
  if (!kernel.terminating()) std::_Exit(2);
  if (tried.load() != 1) std::_Exit(3);
  std::_Exit(g_exit_code.load() == 0 ? 0 : 4);
}

// Every close but the quick one (the window's, a signal's, the frame limit's) ends here: it terminates the title.
TEST(TitleCloseTest, TheCloseTerminatesTheTitleWhichTriesOnceMoreTheSavesPutOff) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(CloseWithASavePutOff(), ::testing::ExitedWithCode(0), "");
}

bool TemporariesIn(const std::filesystem::path& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".tmp") return true;
  return false;
}

uint64_t HashOfTheWorld() { return 0x5EED; }

// In the child: the title's thread writes two saves one after the other on a disk slower than the close's wait for
// its frame, then ends the frame; a signal's close comes while the first is being written. The close must wait for
// both (saying so) and end with exit code 0, both files whole. With no frame to wait for, the close cannot know a
// second save is coming (one that begins after the wait is held back by design), so that thread writes one.
// Ends with 0 when all of that held.
[[noreturn]] void CloseDuringASlowSave(bool title_frame) {
  auto capture = std::make_shared<vos::logging::LogCaptureSink>();
  vos::logging::AddSink(capture);
  vos::SetProcessExitForTesting(&Park);
  vos::filesystem::SetSyncForTesting(&SyncBehindGate);
  if (title_frame) vos::SetStateHashSource(&HashOfTheWorld);
  const std::filesystem::path dir = ozu::test::FreshTestFolder(title_frame ? "slow_save_frame" : "slow_save");
  const CannotCome title = StartWatched("the title's thread", [dir, title_frame] {
    vos::filesystem::WriteFileAtomically(dir / "scores", {'4', '2'});
    if (title_frame) vos::filesystem::WriteFileAtomically(dir / "options", {'o', 'n'});
    vos::CaptureStateHashIfRequested();  // the frame's end
    vos::thread::ParkForever();
  });
  WaitInChild([] { return !vos::filesystem::SavesUnderWay().empty(); }, "the save to be under way", title);
  const CannotCome close = StartWatched("the close's thread", [] { vos::CloseTitleAndExit(false); });
  // The close says what it waits on; a close that does not wait has ended the process by then.
  const std::string waiting = "Closing: waiting for the save of " + (dir / "scores").string() + " to finish";
  WaitInChild([&] { return Logged(*capture, waiting) || g_parked.load() != 0; }, "the close to say it waits", close);
  if (g_parked.load() != 0) std::_Exit(2);
  OpenGate();
  WaitForParked(1, close);
  if (g_exit_code.load() != 0) std::_Exit(3);
  if (ReadText(dir / "scores") != "42" || TemporariesIn(dir)) std::_Exit(4);
  if (title_frame && ReadText(dir / "options") != "on") std::_Exit(4);
  if (title_frame && !Logged(*capture, "State hash: 0000000000005eed")) std::_Exit(5);
  std::_Exit(0);
}

// In the child: a second signal while a save is being written ends the process at once, naming the save it
// abandons, with exit code 1; the file keeps what it held. Ends with 0 when all of that held.
[[noreturn]] void SecondSignalDuringASlowSave() {
  auto capture = std::make_shared<vos::logging::LogCaptureSink>();
  vos::logging::AddSink(capture);
  vos::SetProcessExitForTesting(&Park);
  const std::filesystem::path dir = ozu::test::FreshTestFolder("abandoned_save");
  if (!vos::filesystem::WriteFileAtomically(dir / "scores", {'o', 'l', 'd'})) std::_Exit(2);
  vos::filesystem::SetSyncForTesting(&SyncBehindGate);
  const CannotCome saver =
      StartWatched("the save", [dir] { vos::filesystem::WriteFileAtomically(dir / "scores", {'n', 'e', 'w'}); });
  WaitInChild([] { return !vos::filesystem::SavesUnderWay().empty(); }, "the save to be under way", saver);
  WaitForParked(1, StartWatched("the close's thread", [] { vos::CloseTitleAtOnceAndExit(); }));
  if (g_exit_code.load() != 1) std::_Exit(3);
  if (!Logged(*capture, "The save of " + (dir / "scores").string() + " is abandoned (a second signal)")) std::_Exit(4);
  if (ReadText(dir / "scores") != "old") std::_Exit(5);
  std::_Exit(0);
}

// In the child: a save that never finishes (a hung disk) outlasts the close's wait: the close ends all the same,
// naming the save, with exit code 1. Ends with 0 when all of that held.
[[noreturn]] void CloseDuringAHungSave() {
  auto capture = std::make_shared<vos::logging::LogCaptureSink>();
  vos::logging::AddSink(capture);
  vos::SetProcessExitForTesting(&Park);
  vos::SetSaveWaitLimitForTesting(std::chrono::milliseconds(0));
  vos::filesystem::SetSyncForTesting(&SyncBehindGate);
  const std::filesystem::path dir = ozu::test::FreshTestFolder("hung_save");
  const CannotCome saver =
      StartWatched("the save", [dir] { vos::filesystem::WriteFileAtomically(dir / "scores", {'4', '2'}); });
  WaitInChild([] { return !vos::filesystem::SavesUnderWay().empty(); }, "the save to be under way", saver);
  WaitForParked(1, StartWatched("the close's thread", [] { vos::CloseTitleAndExit(false); }));
  if (g_exit_code.load() != 1) std::_Exit(2);
  if (!Logged(*capture, "The save of " + (dir / "scores").string() + " did not finish within 0 s of the close"))
    std::_Exit(3);
  std::_Exit(0);
}

// Starts a save when the close says it is ending, and returns once the save is held back or has been made.
class LateSaveSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  explicit LateSaveSink(std::filesystem::path path) : path_(std::move(path)) {}

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    if (std::string_view(msg.payload.data(), msg.payload.size()).find("Title terminated") == std::string_view::npos)
      return;
    const uint64_t ended = vos::filesystem::SavesEnded();
    const CannotCome saver =
        StartWatched("the late save", [path = path_] { vos::filesystem::WriteFileAtomically(path, {'4', '2'}); });
    WaitInChild(
        [ended] { return !vos::filesystem::SavesHeldBack().empty() || vos::filesystem::SavesEnded() != ended; },
        "the late save to be held back or made", saver);
  }
  void flush_() override {}

 private:
  std::filesystem::path path_;
};

// In the child: a save that begins while the close is ending the process is not made (it would be cut off by the
// exit), and the close says so and ends with exit code 1. Ends with 0 when all of that held.
[[noreturn]] void SaveBegunDuringTheClose() {
  auto capture = std::make_shared<vos::logging::LogCaptureSink>();
  vos::logging::AddSink(capture);
  const std::filesystem::path dir = ozu::test::FreshTestFolder("late_save");
  vos::logging::AddSink(std::make_shared<LateSaveSink>(dir / "scores"));
  vos::SetProcessExitForTesting(&Park);
  WaitForParked(1, StartWatched("the close's thread", [] { vos::CloseTitleAndExit(false); }));
  if (g_exit_code.load() != 1) std::_Exit(2);
  if (!Logged(*capture, "The save of " + (dir / "scores").string() + " began while the program was closing and was "
                        "not made; the file is left as it was before it"))
    std::_Exit(3);
  if (std::filesystem::exists(dir / "scores")) std::_Exit(4);
  std::_Exit(0);
}

TEST(TitleCloseTest, TheCloseLetsASaveOnASlowDiskFinish) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Waited for as part of the title's frame, and as a save of another thread when no frame is waited for.
  EXPECT_EXIT(CloseDuringASlowSave(true), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(CloseDuringASlowSave(false), ::testing::ExitedWithCode(0), "");
  // Past its wait the close ends, and does not call that a success.
  EXPECT_EXIT(CloseDuringAHungSave(), ::testing::ExitedWithCode(0), "");
  // Nor does a close that a save began too late for.
  EXPECT_EXIT(SaveBegunDuringTheClose(), ::testing::ExitedWithCode(0), "");
}

TEST(TitleCloseTest, ASecondSignalNamesTheSaveItAbandons) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(SecondSignalDuringASlowSave(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
