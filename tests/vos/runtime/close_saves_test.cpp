// What the close says of a save it gives up on is what the file then holds: a person who reads the line may restore
// an older copy, and must never do so over a file that already holds the new data. Each close runs in a child to its
// end, the process exit parked, on a disk that flushes only when the test lets it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "support/scratch_folder.h"
#include "vos/base/fatal_error.h"
#include "vos/base/title_close.h"
#include "vos/filesystem/filesystem.h"
#include "vos/filesystem/saves_under_way.h"
#include "vos/filesystem/unsaved_changes.h"
#include "tests/vos/runtime/close_fixture.h"
#include "vos/logging/log_capture_sink.h"
#include "vos/logging/logging.h"
#include "vos/runtime/close.h"

namespace {

using ozu::test::g_file_flushes_held;
using ozu::test::g_folder_flushes;
using ozu::test::g_gate_holds_files;
using ozu::test::g_renames_done;
using ozu::test::g_renames_held;
using ozu::test::g_exit_code;
using ozu::test::ReadText;
using ozu::test::Park;
using ozu::test::Logged;
using ozu::test::OpenGate;
using ozu::test::RenameBehindGate;
using ozu::test::SyncBehindGate;
using ozu::test::WaitInChild;

namespace fs = std::filesystem;
using vos::filesystem::SaveStage;


bool Reached(SaveStage stage) {
  for (const auto& save : vos::filesystem::SavesInProgress())
    if (save.stage == stage) return true;
  return false;
}

enum class Close { kOutwaited, kSecondSignal };

// Gives what a wait for the close's end needs: whether its thread has ended.
ozu::test::CannotCome StartClose(Close close) {
  if (close == Close::kOutwaited) {
    vos::SetSaveWaitLimitForTesting(std::chrono::milliseconds(0));
    return ozu::test::StartWatched("the close's thread", [] { vos::CloseTitleAndExit(false); });
  }
  return ozu::test::StartWatched("the close's thread", [] { vos::CloseTitleAtOnceAndExit(); });
}

// Where the save of "new" waits: the flush of its file (before the rename), the rename itself, or the flush of its
// folder (after it).
enum class Held { kFileFlush, kRename, kFolderFlush };

// In the child: "old" is saved, then "new" is saved on a disk that holds it at `held`. The close gives up on it.
// Ends with 0 when the close's line and the file agree, and the exit code is 1.
[[noreturn]] void CloseGivesUpOnASave(Close close, Held held) {
  auto capture = std::make_shared<vos::logging::LogCaptureSink>();
  vos::logging::AddSink(capture);
  vos::SetProcessExitForTesting(&Park);
  const fs::path dir = ozu::test::FreshScratchFolder("given_up");
  const fs::path file = dir / "scores";
  if (!vos::filesystem::WriteFileAtomically(file, {'o', 'l', 'd'})) std::_Exit(2);
  g_gate_holds_files = held == Held::kFileFlush;
  vos::filesystem::SetSyncForTesting(&SyncBehindGate);
  if (held == Held::kRename) vos::filesystem::SetRenameForTesting(&RenameBehindGate);
  static std::atomic<bool> saver_ended{false};
  std::thread([file] {
    vos::filesystem::WriteFileAtomically(file, {'n', 'e', 'w'});
    saver_ended = true;
  }).detach();
  const auto ended = [] { return saver_ended ? std::string("the save has ended") : std::string(); };
  const std::string save = "the save of " + file.string();
  if (held == Held::kRename)
    WaitInChild([] { return g_renames_held.load() > 0; }, save + " to be held at its rename", ended);
  else if (held == Held::kFolderFlush)
    WaitInChild([] { return Reached(SaveStage::kInPlace); }, save + " to be held at its folder's flush", ended);
  else
    WaitInChild([] { return g_file_flushes_held.load() > 0; }, save + " to be held at its file's flush", [] {
      if (Reached(SaveStage::kPuttingInPlace) || Reached(SaveStage::kInPlace))
        return std::string("the save went on to its rename without flushing its file");
      return saver_ended ? std::string("the save has ended without flushing its file") : std::string();
    });
  ozu::test::WaitForParked(1, StartClose(close));
  if (g_exit_code.load() != 1) std::_Exit(3);
  const std::string said = "The save of " + file.string();
  if (held == Held::kFolderFlush) {
    if (!Logged(*capture, said + " is made, but the flush of its folder")) std::_Exit(4);
    if (!Logged(*capture, "the file holds the new data, perhaps not yet on the disk")) std::_Exit(4);
    if (Logged(*capture, "left as it was before it")) std::_Exit(5);
    if (ReadText(file) != "new") std::_Exit(6);
    std::_Exit(0);
  }
  if (held == Held::kRename) {
    if (!Logged(*capture, said) || !Logged(*capture, " while its new file was being put in place; the file holds "
                                                     "either what it held before or the new data, whole"))
      std::_Exit(4);
    if (Logged(*capture, "left as it was before it")) std::_Exit(5);
    // Once said, it stays true: the rename ends, and the file is the one or the other, whole.
    OpenGate();
    WaitInChild([] { return g_renames_done.load() > 0; }, save + "'s rename to end once the disk is back", ended);
    if (ReadText(file) != "new") std::_Exit(6);
    std::_Exit(0);
  }
  if (!Logged(*capture, said) || !Logged(*capture, "the file is left as it was before it")) std::_Exit(4);
  // Once said, it stays true: the disk comes back, and the save never puts its file in place.
  OpenGate();
  WaitInChild([] { return vos::filesystem::SavesStoppedBeforeTheirRename() > 0 || g_folder_flushes.load() > 0; },
              save + " to stop before its rename or go on once the disk is back", ended);
  if (g_folder_flushes.load() != 0 || ReadText(file) != "old") std::_Exit(6);
  std::_Exit(0);
}

TEST(CloseSavesTest, WhatTheCloseSaysOfASaveItGivesUpOnIsWhatTheFileHolds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::pair<Held, const char*> stages[] = {
      {Held::kFolderFlush, ", the folder's flush held"},
      {Held::kRename, ", the rename held"},
      {Held::kFileFlush, ", the file's flush held"},
  };
  for (Close close : {Close::kOutwaited, Close::kSecondSignal})
    for (const auto& [held, what] : stages) {
      SCOPED_TRACE(std::string(close == Close::kOutwaited ? "outwaited close" : "second signal") + what);
      EXPECT_EXIT(CloseGivesUpOnASave(close, held), ::testing::ExitedWithCode(0), "");
    }
}

// In the child: the changes of one file are in memory only when the close comes. Ends with 0 when the close names
// them with their file and its exit code is 1.
[[noreturn]] void CloseWithOneFileUnsaved() {
  auto capture = std::make_shared<vos::logging::LogCaptureSink>();
  vos::logging::AddSink(capture);
  vos::SetProcessExitForTesting(&Park);
  const std::string what = "Leaderboard file scores is not saved: it cannot be read (Permission denied); the new "
                           "scores are kept in memory only";
  vos::filesystem::KeepUnsaved("scores", what);
  vos::SetSaveWaitLimitForTesting(std::chrono::milliseconds(0));
  ozu::test::WaitForParked(1, ozu::test::StartWatched("the close's thread", [] { vos::CloseTitleAndExit(false); }));
  if (!Logged(*capture, "Closing: " + what + "; they are lost with this exit")) std::_Exit(3);
  std::_Exit(g_exit_code.load() == 1 ? 0 : 4);
}

// One file's changes lost with the exit are as much a failed run as many files' are.
TEST(CloseSavesTest, TheChangesOfASingleFileKeptInMemoryOnlyAreNamedAndTheExitCodeIsOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(CloseWithOneFileUnsaved(), ::testing::ExitedWithCode(0), "");
}

// A quick close that does not end within its limit leaves the process to end without it: a save under way there
// is cut off with no line to say so, and the exit code must not say the run ended well.
TEST(CloseSavesTest, AProcessEndedPastAnUnfinishedQuickCloseExitsWithOneWhileASaveIsUnderWay) {
  vos::filesystem::ResetSavesForTesting();
  vos::ResetFatalErrorForTesting();
  const fs::path folder = ozu::test::FreshTestFolder("close_saves_unfinished");
  EXPECT_EQ(vos::ExitCodeForUnfinishedClose(), 0);
  {
    vos::filesystem::SaveUnderWay save(folder / "scores.bin");
    EXPECT_EQ(vos::ExitCodeForUnfinishedClose(), 1);
  }
  EXPECT_EQ(vos::ExitCodeForUnfinishedClose(), 0);
}

}  // namespace
