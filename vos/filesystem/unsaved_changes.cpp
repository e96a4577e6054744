#include "vos/filesystem/unsaved_changes.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace vos::filesystem {
namespace {

struct Unsaved {
  std::filesystem::path file;
  std::string what;
  std::function<void()> retry;
  bool for_room = false;
};

std::mutex g_lock;
// Made at start-up, not at its first use: the close may be the first to look, with no memory left to make it. Never
// destroyed, for threads that save while the process ends.
std::vector<Unsaved>* const g_record = new std::vector<Unsaved>();
std::vector<Unsaved>& Record() { return *g_record; }

std::atomic<bool> g_last_try{false};

// This thread's RetriesAfterSave: how many are held, and the files whose retries wait for the outermost to go.
struct Retries {
  int held = 0;
  std::vector<std::pair<std::filesystem::path, std::function<void()>>> due;
};
thread_local Retries t_retries;

bool Under(const std::filesystem::path& root, const std::filesystem::path& file) {
  return !root.empty() && std::mismatch(root.begin(), root.end(), file.begin(), file.end()).first == root.end();
}

}  // namespace

void KeepUnsaved(const std::filesystem::path& file, std::string what, std::function<void()> retry, bool for_room) {
  std::lock_guard guard(g_lock);
  for (Unsaved& kept : Record())
    if (kept.file == file) {
      kept.what = std::move(what);
      kept.retry = std::move(retry);
      kept.for_room = for_room;
      return;
    }
  Record().push_back({file, std::move(what), std::move(retry), for_room});
}

void ForgetUnsaved(const std::filesystem::path& file) {
  std::lock_guard guard(g_lock);
  std::erase_if(Record(), [&](const Unsaved& kept) { return kept.file == file; });
}

void SavedUnder(const std::filesystem::path& root) {
  Retries& retries = t_retries;
  if (retries.held == 0) return;
  std::lock_guard guard(g_lock);
  for (const Unsaved& kept : Record()) {
    if (!kept.for_room || !kept.retry || !Under(root, kept.file)) continue;
    auto& due = retries.due;
    if (std::none_of(due.begin(), due.end(), [&](const auto& d) { return d.first == kept.file; }))
      due.emplace_back(kept.file, kept.retry);
  }
}

RetriesAfterSave::RetriesAfterSave() : outermost_(t_retries.held++ == 0) {}

RetriesAfterSave::~RetriesAfterSave() {
  Retries& retries = t_retries;
  // Each retry that makes its save may ask for the others again; one that finds nothing waiting does nothing, and
  // each save made leaves one file fewer waiting, so this ends.
  while (outermost_ && !retries.due.empty()) {
    auto due = std::move(retries.due);
    retries.due.clear();
    for (const auto& [file, retry] : due) retry();
  }
  --retries.held;
}

void SaveUnsavedAgain() {
  std::vector<std::function<void()>> retries;
  {
    std::lock_guard guard(g_lock);
    for (const Unsaved& kept : Record())
      if (kept.retry) retries.push_back(kept.retry);
  }
  g_last_try = true;
  // A retry takes its store's lock and comes back here to forget or keep its file.
  for (const auto& retry : retries) retry();
  g_last_try = false;
}

bool InLastTry() { return g_last_try.load(); }

size_t SayUnsaved(const std::function<void(const std::string&)>& say) {
  std::lock_guard guard(g_lock);
  for (const Unsaved& kept : Record()) say(kept.what);
  return Record().size();
}

}  // namespace vos::filesystem
