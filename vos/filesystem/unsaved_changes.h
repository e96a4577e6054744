// Changes the stores keep in memory only, by file, because no save could write them (the file is held back, or an
// error of the moment stopped the save): the close tries them once more and names each one still unsaved, and its
// exit code is then 1.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

namespace vos::filesystem {

// `file`'s changes are in memory only; `what` says so whole, for a line of its own. `retry` saves them again when
// the close asks (empty when nothing can: the file is held back); it is called without the record's lock.
// `for_room`: a disk with no room put them off, so a save made beside them tries them again (SavedUnder).
void KeepUnsaved(const std::filesystem::path& file, std::string what, std::function<void()> retry = {},
                 bool for_room = false);
// `file` is saved, or its store starts over.
void ForgetUnsaved(const std::filesystem::path& file);
// A save was made in the folder `root`: there is room there again. The files under it that wait for room are tried
// again once this thread's outermost RetriesAfterSave ends, outside every store's lock (not at all without one).
void SavedUnder(const std::filesystem::path& root);
// Held by a store's save for its caller, made before the store's lock is taken: when the outermost of the thread
// goes, it runs the retries SavedUnder asked for meanwhile (and those that they ask for in turn).
class RetriesAfterSave {
 public:
  RetriesAfterSave();
  ~RetriesAfterSave();
  RetriesAfterSave(const RetriesAfterSave&) = delete;
  RetriesAfterSave& operator=(const RetriesAfterSave&) = delete;

 private:
  bool outermost_;
};
// The close's last try: each retry once, in the order the files were first kept.
void SaveUnsavedAgain();
// Whether the close's last try is under way: a save put off now has no later one.
bool InLastTry();
// Calls `say` with each file's `what` that is still unsaved; returns how many there are.
size_t SayUnsaved(const std::function<void(const std::string& what)>& say);

}  // namespace vos::filesystem
