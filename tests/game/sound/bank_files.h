// In-memory files served through the engine's file hooks, and memory hooks that keep every live block of the
// engine, so a test can see that each read lands inside a block and that every block comes back.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "vos/memory/guest_heap.h"

namespace ozu::test {

struct BankFileSystem {
  std::map<std::string, std::vector<uint8_t>> files;  // by exact name
  std::vector<std::string> opened;                     // every name asked for, in order
  uint32_t open_handles = 0;
  uint32_t stray_reads = 0;  // reads whose destination was not inside one live engine block
  std::map<uint32_t, std::pair<uint32_t, bool>> blocks;  // live engine blocks: address -> (size, physical)
  uint64_t allocations = 0;
};

extern BankFileSystem* g_bank_files;
// Installs the file and memory hooks over `files` (and `heap` for the blocks); Uninstall clears them.
void InstallBankFiles(BankFileSystem* files, vos::GuestHeap* heap);
void UninstallBankFiles();

}  // namespace ozu::test
