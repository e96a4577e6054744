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
void KeepUnsaved(const std::filesystem::path& file, std::string what, std::function<void()> retry = {});
// `file` is saved, or its store starts over.
void ForgetUnsaved(const std::filesystem::path& file);
// The close's last try: each retry once, in the order the files were first kept.
void SaveUnsavedAgain();
// Calls `say` with each file's `what` that is still unsaved; returns how many there are.
size_t SayUnsaved(const std::function<void(const std::string& what)>& say);

}  // namespace vos::filesystem
