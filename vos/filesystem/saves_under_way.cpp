#include "vos/filesystem/saves_under_way.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <utility>

#include "vos/thread/park.h"

namespace vos::filesystem {

namespace {
struct Save {
  uint64_t id;
  std::filesystem::path path;
  SaveStage stage;
};

struct Record {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<Save> under_way;
  std::vector<std::filesystem::path> held_back;
  uint64_t next_id = 0;
  uint64_t ended = 0;
  uint64_t stopped = 0;
  bool holding = false;
};

Record& R() {
  static Record* record = new Record();  // a save may still be running while static destructors run
  return *record;
}

Save* Find(Record& r, uint64_t id) {
  auto it = std::find_if(r.under_way.begin(), r.under_way.end(), [id](const Save& save) { return save.id == id; });
  return it == r.under_way.end() ? nullptr : &*it;
}

std::vector<SaveInProgress> InProgressLocked(const Record& r) {
  std::vector<SaveInProgress> saves;
  for (const Save& save : r.under_way) saves.push_back({save.path, save.stage});
  return saves;
}

std::atomic<int (*)(int)> g_sync{nullptr};
std::atomic<int (*)(const char*, const char*)> g_rename{nullptr};
}  // namespace

SaveUnderWay::SaveUnderWay(const std::filesystem::path& path) {
  Record& r = R();
  std::unique_lock guard(r.lock);
  if (r.holding) {
    r.held_back.push_back(path);
    r.changed.notify_all();
    guard.unlock();
    thread::ParkForever();
  }
  id_ = r.next_id++;
  r.under_way.push_back({id_, path, SaveStage::kWriting});
}

SaveUnderWay::~SaveUnderWay() {
  Record& r = R();
  std::lock_guard guard(r.lock);
  auto it = std::find_if(r.under_way.begin(), r.under_way.end(), [this](const Save& save) { return save.id == id_; });
  if (it != r.under_way.end()) r.under_way.erase(it);
  ++r.ended;
  r.changed.notify_all();
}

void SaveUnderWay::PuttingInPlace() {
  Record& r = R();
  std::unique_lock guard(r.lock);
  if (r.holding) {
    ++r.stopped;
    r.changed.notify_all();
    guard.unlock();
    thread::ParkForever();
  }
  if (Save* save = Find(r, id_)) save->stage = SaveStage::kPuttingInPlace;
}

void SaveUnderWay::InPlace() {
  Record& r = R();
  std::lock_guard guard(r.lock);
  if (Save* save = Find(r, id_)) save->stage = SaveStage::kInPlace;
}

std::vector<std::filesystem::path> SavesUnderWay() {
  Record& r = R();
  std::lock_guard guard(r.lock);
  std::vector<std::filesystem::path> paths;
  for (const Save& save : r.under_way) paths.push_back(save.path);
  return paths;
}

std::vector<SaveInProgress> SavesInProgress() {
  Record& r = R();
  std::lock_guard guard(r.lock);
  return InProgressLocked(r);
}

uint64_t SavesEnded() {
  Record& r = R();
  std::lock_guard guard(r.lock);
  return r.ended;
}

uint64_t SavesStoppedBeforeTheirRename() {
  Record& r = R();
  std::lock_guard guard(r.lock);
  return r.stopped;
}

std::vector<SaveInProgress> WaitForSavesThenHold(std::chrono::steady_clock::time_point deadline) {
  Record& r = R();
  std::unique_lock guard(r.lock);
  r.changed.wait_until(guard, deadline, [&r] { return r.under_way.empty(); });
  r.holding = true;
  return InProgressLocked(r);
}

std::vector<SaveInProgress> HoldNewSaves() {
  Record& r = R();
  std::lock_guard guard(r.lock);
  r.holding = true;
  return InProgressLocked(r);
}

std::vector<std::filesystem::path> SavesHeldBack() {
  Record& r = R();
  std::lock_guard guard(r.lock);
  return r.held_back;
}

void SetSyncForTesting(int (*sync)(int fd)) { g_sync.store(sync); }

int SyncToDisk(int fd) {
  if (auto sync = g_sync.load()) return sync(fd);
  return ::fsync(fd);
}

void SetRenameForTesting(int (*rename)(const char* from, const char* to)) { g_rename.store(rename); }

int RenameIntoPlace(const char* from, const char* to) {
  if (auto rename = g_rename.load()) return rename(from, to);
  return ::rename(from, to);
}

void ResetSavesForTesting() {
  Record& r = R();
  std::lock_guard guard(r.lock);
  r.holding = false;
  r.held_back.clear();
  r.stopped = 0;
}

}  // namespace vos::filesystem
