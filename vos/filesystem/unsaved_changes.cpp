#include "vos/filesystem/unsaved_changes.h"

#include <mutex>
#include <utility>
#include <vector>

namespace vos::filesystem {
namespace {

struct Unsaved {
  std::filesystem::path file;
  std::string what;
  std::function<void()> retry;
};

std::mutex g_lock;
// Made at start-up, not at its first use: the close may be the first to look, with no memory left to make it. Never
// destroyed, for threads that save while the process ends.
std::vector<Unsaved>* const g_record = new std::vector<Unsaved>();
std::vector<Unsaved>& Record() { return *g_record; }

}  // namespace

void KeepUnsaved(const std::filesystem::path& file, std::string what, std::function<void()> retry) {
  std::lock_guard guard(g_lock);
  for (Unsaved& kept : Record())
    if (kept.file == file) {
      kept.what = std::move(what);
      kept.retry = std::move(retry);
      return;
    }
  Record().push_back({file, std::move(what), std::move(retry)});
}

void ForgetUnsaved(const std::filesystem::path& file) {
  std::lock_guard guard(g_lock);
  std::erase_if(Record(), [&](const Unsaved& kept) { return kept.file == file; });
}

void SaveUnsavedAgain() {
  std::vector<std::function<void()>> retries;
  {
    std::lock_guard guard(g_lock);
    for (const Unsaved& kept : Record())
      if (kept.retry) retries.push_back(kept.retry);
  }
  // A retry takes its store's lock and comes back here to forget or keep its file.
  for (const auto& retry : retries) retry();
}

size_t SayUnsaved(const std::function<void(const std::string&)>& say) {
  std::lock_guard guard(g_lock);
  for (const Unsaved& kept : Record()) say(kept.what);
  return Record().size();
}

}  // namespace vos::filesystem
