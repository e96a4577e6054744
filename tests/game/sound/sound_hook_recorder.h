// Warning and trace hooks for the sound tests: guest functions that keep what they were handed.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "vos/ppc/ppc_context.h"

namespace ozu::test {

struct SoundHookRecord {
  std::mutex lock;
  std::vector<std::string> texts;  // "" for a null text
  std::atomic<uint32_t> count{0};
  void Clear() {
    std::lock_guard guard(lock);
    texts.clear();
    count = 0;
  }
  std::vector<std::string> Texts() {
    std::lock_guard guard(lock);
    return texts;
  }
};

extern SoundHookRecord g_test_warnings;
extern SoundHookRecord g_test_traces;
// Guest addresses of the two recording hooks, and of one that only counts (for hammering).
uint32_t WarningRecorder();
uint32_t TraceRecorder();
uint32_t CountingHook();
extern std::atomic<uint32_t> g_counting_hook_calls;
// Installs the recorders as the engine's warning and trace hooks and clears them.
void InstallSoundRecorders();

}  // namespace ozu::test
