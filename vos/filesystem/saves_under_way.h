// The saves being written right now. A close lets them finish rather than cut one off half-way, and a close that
// cannot wait names the ones it abandons.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace vos::filesystem {

// Held by a writer from its first byte to its last flush. Once new saves are held back (a close is ending the
// process), the constructor never returns: the save is counted as one that was not made, and nothing is written.
class SaveUnderWay {
 public:
  explicit SaveUnderWay(const std::filesystem::path& path);
  ~SaveUnderWay();
  SaveUnderWay(const SaveUnderWay&) = delete;
  SaveUnderWay& operator=(const SaveUnderWay&) = delete;

 private:
  uint64_t id_;
};

// The files being saved now, in the order their saves began.
std::vector<std::filesystem::path> SavesUnderWay();
// How many saves have ended (made or failed) so far: a close that sees it move knows the title is still saving.
uint64_t SavesEnded();
// Waits until no save is under way or `deadline` passes; true when none is.
bool WaitForSaves(std::chrono::steady_clock::time_point deadline);
// From here on a save that begins waits for the process to end.
void HoldNewSaves();
// The saves held back since HoldNewSaves.
std::vector<std::filesystem::path> SavesHeldBack();

// The flush each save waits on (fsync of its file and of its folder). A test stands in a slow disk here; null puts
// fsync back.
void SetSyncForTesting(int (*sync)(int fd));
int SyncToDisk(int fd);
// For a test that closes more than once in one process: saves are let through again and the record starts empty.
void ResetSavesForTesting();

}  // namespace vos::filesystem
