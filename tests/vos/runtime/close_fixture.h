// What the close tests share: the process exit parked, a disk whose flushes wait for a gate the test opens, and a
// look into the captured log.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

#include "support/wait_for.h"
#include "vos/logging/log_capture_sink.h"
#include "vos/thread/park.h"

namespace ozu::test {

// For vos::SetProcessExitForTesting: the close's exit code is kept and the thread parks, so the child's own ending
// says what the close did.
inline std::atomic<int> g_parked{0};
inline std::atomic<int> g_exit_code{-1};
[[noreturn]] inline void Park(int code) {
  g_exit_code = code;
  ++g_parked;
  vos::thread::ParkForever();
}

inline std::mutex g_gate_lock;
inline std::condition_variable g_gate_changed;
inline bool g_gate_open = false;
// False: only the flushes of folders wait, so a save gets as far as its rename.
inline bool g_gate_holds_files = true;
inline std::atomic<int> g_folder_flushes{0};
inline std::atomic<int> g_file_flushes_held{0};

// For vos::filesystem::SetSyncForTesting.
inline int SyncBehindGate(int fd) {
  struct stat st {};
  const bool folder = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
  if (folder) ++g_folder_flushes;
  if (!folder && !g_gate_holds_files) return 0;
  if (!folder) ++g_file_flushes_held;
  std::unique_lock guard(g_gate_lock);
  g_gate_changed.wait(guard, [] { return g_gate_open; });
  return 0;
}

// The whole of a saved file as the test finds it.
inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::atomic<int> g_renames_held{0};
inline std::atomic<int> g_renames_done{0};
// For vos::filesystem::SetRenameForTesting: the rename that puts a save's file in place waits for the gate.
inline int RenameBehindGate(const char* from, const char* to) {
  ++g_renames_held;
  {
    std::unique_lock guard(g_gate_lock);
    g_gate_changed.wait(guard, [] { return g_gate_open; });
  }
  const int result = std::rename(from, to);
  ++g_renames_done;
  return result;
}

inline void OpenGate() {
  std::lock_guard guard(g_gate_lock);
  g_gate_open = true;
  g_gate_changed.notify_all();
}

// The exit code of a child that gave up a wait.
inline constexpr int kGaveUpWaiting = 9;

// In a test's child, where the close runs: WaitFor (support/wait_for.h), and as soon as that gives up, the child
// ends with kGaveUpWaiting, saying on stderr (which the death test shows) what it waited for and why it gave up.
inline void WaitInChild(const std::function<bool()>& done, const std::string& what,
                        const CannotCome& cannot_come = {}) {
  const testing::AssertionResult waited = WaitFor(done, what, cannot_come);
  if (waited) return;
  std::fprintf(stderr, "%s\n", waited.message());
  std::fflush(stderr);
  std::_Exit(kGaveUpWaiting);
}

// In the child: waits until `count` closes have parked the exit (`close_thread` the one that is to bring it).
inline void WaitForParked(int count, const CannotCome& close_thread = {}) {
  WaitInChild([count] { return g_parked.load() >= count; }, std::to_string(count) + " close(s) to end the process",
              close_thread);
}

inline bool Logged(const vos::logging::LogCaptureSink& capture, const std::string& text) {
  for (const auto& entry : capture.Snapshot())
    if (entry.text.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace ozu::test
