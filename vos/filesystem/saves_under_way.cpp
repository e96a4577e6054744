#include "vos/filesystem/saves_under_way.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "vos/thread/park.h"

namespace vos::filesystem {

namespace {
struct Record {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::pair<uint64_t, std::filesystem::path>> under_way;
  std::vector<std::filesystem::path> held_back;
  uint64_t next_id = 0;
  uint64_t ended = 0;
  bool holding = false;
};

Record& R() {
  static Record* record = new Record();  // a save may still be running while static destructors run
  return *record;
}

std::atomic<int (*)(int)> g_sync{nullptr};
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
  r.under_way.emplace_back(id_, path);
}

SaveUnderWay::~SaveUnderWay() {
  Record& r = R();
  std::lock_guard guard(r.lock);
  auto it = std::find_if(r.under_way.begin(), r.under_way.end(), [this](const auto& save) { return save.first == id_; });
  if (it != r.under_way.end()) r.under_way.erase(it);
  ++r.ended;
  r.changed.notify_all();
}

std::vector<std::filesystem::path> SavesUnderWay() {
  Record& r = R();
  std::lock_guard guard(r.lock);
  std::vector<std::filesystem::path> paths;
  for (const auto& save : r.under_way) paths.push_back(save.second);
  return paths;
}

uint64_t SavesEnded() {
  Record& r = R();
  std::lock_guard guard(r.lock);
  return r.ended;
}

bool WaitForSaves(std::chrono::steady_clock::time_point deadline) {
  Record& r = R();
  std::unique_lock guard(r.lock);
  return r.changed.wait_until(guard, deadline, [&r] { return r.under_way.empty(); });
}

void HoldNewSaves() {
  Record& r = R();
  std::lock_guard guard(r.lock);
  r.holding = true;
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

void ResetSavesForTesting() {
  Record& r = R();
  std::lock_guard guard(r.lock);
  r.holding = false;
  r.held_back.clear();
}

}  // namespace vos::filesystem
