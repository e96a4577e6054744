// File hooks that serve one file held in host memory under names starting "mem:"; "mem:hooked" is the file.
#pragma once

#include <cstdint>
#include <vector>

namespace ozu::test {

extern std::vector<uint8_t> g_hook_file;
struct HookCalls {
  int opens = 0, reads = 0, sizes = 0, seeks = 0, closes = 0, begins = 0, ends = 0;
  uint32_t last_seek_low = 0;
};
extern HookCalls g_hook_calls;
// Installs all eight hooks (begin and end access too) and clears the counts.
void InstallMemoryFileHooks();

}  // namespace ozu::test
