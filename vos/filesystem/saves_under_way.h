// The saves being written right now. A close lets them finish rather than cut one off half-way, and a close that
// cannot wait names the ones it abandons, saying what each file then holds.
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

  // Just before the rename that puts the new file in place. Once saves are held back it never returns: the close
  // has said the file stays as it was, and it must.
  void PuttingInPlace();
  // Just after that rename: the new file is in place, only the flush of its folder is left.
  void InPlace();

 private:
  uint64_t id_;
};

// How far a save under way has come, for what a close that gives up on it says of the file.
enum class SaveStage {
  kWriting,         // the file holds what it held before
  kPuttingInPlace,  // the rename is under way: the file holds the old data or the new, whole
  kInPlace,         // the new file is in place; its folder's flush has not ended
};
struct SaveInProgress {
  std::filesystem::path path;
  SaveStage stage = SaveStage::kWriting;
};

// The files being saved now, in the order their saves began.
std::vector<std::filesystem::path> SavesUnderWay();
// The same with how far each has come.
std::vector<SaveInProgress> SavesInProgress();
// How many saves have ended (made or failed) so far: a close that sees it move knows the title is still saving.
uint64_t SavesEnded();
// In one step, so that no save begins unwaited for and unheld: waits until no save is under way or `deadline`
// passes, then holds back every save that begins from here on, and keeps each one under way that has not reached
// its rename from ever reaching it. Returns the saves still under way.
std::vector<SaveInProgress> WaitForSavesThenHold(std::chrono::steady_clock::time_point deadline);
// The same without the wait.
std::vector<SaveInProgress> HoldNewSaves();
// The saves held back since HoldNewSaves.
std::vector<std::filesystem::path> SavesHeldBack();
// How many saves under way were kept from their rename since then.
uint64_t SavesStoppedBeforeTheirRename();

// The flush each save waits on (fsync of its file and of its folder). A test stands in a slow disk here; null puts
// fsync back.
void SetSyncForTesting(int (*sync)(int fd));
int SyncToDisk(int fd);
// The rename that puts a save's new file in place. A test holds it here to see a close meet a save at that step;
// null puts rename back.
void SetRenameForTesting(int (*rename)(const char* from, const char* to));
int RenameIntoPlace(const char* from, const char* to);
// For a test that closes more than once in one process: saves are let through again and the record starts empty.
void ResetSavesForTesting();

}  // namespace vos::filesystem
