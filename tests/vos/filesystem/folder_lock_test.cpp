// The lock file is looked at before it is opened: a FIFO or a device in its place is refused without being opened
// (opening a device read-write can do something of its own), and a plain file is taken.
#include "vos/filesystem/folder_lock.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using vos::filesystem::FolderLock;

// How many times the file at `path` was opened while `act` ran: the system queues an event for each open.
int OpensDuring(const fs::path& path, const std::function<void()>& act) {
  int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch < 0 || ::inotify_add_watch(watch, path.c_str(), IN_OPEN) < 0) {
    if (watch >= 0) ::close(watch);
    return -1;
  }
  act();
  int opens = 0;
  alignas(inotify_event) char events[4096];
  for (ssize_t n; (n = ::read(watch, events, sizeof(events))) > 0;)
    for (char* e = events; e < events + n; e += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(e)->len)
      opens += (reinterpret_cast<inotify_event*>(e)->mask & IN_OPEN) != 0;
  ::close(watch);
  return opens;
}

TEST(FolderLockTest, AFifoOrADeviceInTheLocksPlaceIsRefusedWithoutBeingOpened) {
  const fs::path dir = ozu::test::FreshTestFolder("folder_lock");
  struct Case {
    const char* name;
    std::function<bool(const fs::path&)> make;  // false: this machine cannot make it (a device needs root)
  };
  const Case cases[] = {
      {"a FIFO", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0644) == 0; }},
      // A node of the null device: the same kind as any other character device, harmless if it were opened.
      {"a character device", [](const fs::path& p) { return ::mknod(p.c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path lock = dir / "ozu_recompiled.lock";
    fs::remove(lock);
    if (!c.make(lock)) continue;
    FolderLock::Outcome outcome = FolderLock::Outcome::kHeld;
    long holder = -1;
    std::string error;
    std::unique_ptr<FolderLock> taken;
    EXPECT_EQ(OpensDuring(lock, [&] { taken = FolderLock::Take(lock, &outcome, &holder, &error); }), 0);
    EXPECT_EQ(taken, nullptr);
    EXPECT_EQ(outcome, FolderLock::Outcome::kRefused);
    EXPECT_EQ(error, "it is not a regular file");
  }
  // A plain file is taken, and holds this process's id.
  const fs::path lock = dir / "ozu_recompiled.lock";
  fs::remove(lock);
  FolderLock::Outcome outcome = FolderLock::Outcome::kRefused;
  long holder = -1;
  std::string error;
  std::unique_ptr<FolderLock> taken = FolderLock::Take(lock, &outcome, &holder, &error);
  EXPECT_NE(taken, nullptr);
  EXPECT_EQ(outcome, FolderLock::Outcome::kHeld) << error;
  taken.reset();
  fs::remove_all(dir);
}

}  // namespace
