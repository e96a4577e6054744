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
// Far past what any step a child waits for takes on a busy machine or under a sanitizer; only a wait that nothing
// tells can no longer end lasts this long.
inline constexpr std::chrono::seconds kChildWaitLimit{60};

// In a test's child, where the close runs: waits until `done` holds, polling without taking a core. As soon as
// `cannot_come` gives a reason (the thread that would bring it has ended, or gone past it), or past
// kChildWaitLimit, the child ends with kGaveUpWaiting, saying on stderr (which the death test shows) that it waited
// for `what` and why it gave up.
inline void WaitInChild(const std::function<bool()>& done, const std::string& what,
                        const std::function<std::string()>& cannot_come = [] { return std::string(); }) {
  const auto limit = std::chrono::steady_clock::now() + kChildWaitLimit;
  while (!done()) {
    std::string why = cannot_come();
    if (!why.empty())
      why = "it can no longer come: " + why;
    else if (std::chrono::steady_clock::now() >= limit)
      why = "it has not come within " + std::to_string(kChildWaitLimit.count()) + " s";
    if (!why.empty()) {
      if (done()) return;
      std::fprintf(stderr, "waited for %s: %s\n", what.c_str(), why.c_str());
      std::fflush(stderr);
      std::_Exit(kGaveUpWaiting);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

inline bool Logged(const vos::logging::LogCaptureSink& capture, const std::string& text) {
  for (const auto& entry : capture.Snapshot())
    if (entry.text.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace ozu::test
