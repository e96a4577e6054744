// Preloaded (LD_PRELOAD) into a program a test starts, it stands in a disk that does not answer: the flush of each
// file whose path holds OZU_HOLD_FLUSH_OF waits while the file OZU_HOLD_FLUSH_WHILE exists, until the test removes
// it; with OZU_HOLD_FLUSH_OF_FOLDERS set, only the flush of a folder does. A flush that waits first makes that
// file's name with ".held" added, for the test to wait on. Or a disk full for a while: the first
// OZU_FULL_DISK_FLUSHES flushes of files (not folders) whose path holds OZU_FULL_DISK_OF fail as a disk with no room
// fails them, and the later ones go through.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/gate_wait.h"

typedef int (*Flush)(int fd);

// Whether `fd` is a file (or, `folder`, a folder) whose path holds `part`.
static int Matches(int fd, const char* part, int folder) {
  if (!part || !*part) return 0;
  struct stat st;
  if (fstat(fd, &st) != 0 || (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode))) return 0;
  char link[64];
  char path[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t length = readlink(link, path, sizeof path - 1);
  if (length <= 0) return 0;
  path[length] = '\0';
  return strstr(path, part) != NULL;
}

static int Held(int fd) {
  const char* part = getenv("OZU_HOLD_FLUSH_OF");
  const char* gate = getenv("OZU_HOLD_FLUSH_WHILE");
  if (!gate || !*gate) return 0;
  if (getenv("OZU_HOLD_FLUSH_OF_FOLDERS")) return Matches(fd, part, 1);
  return Matches(fd, part, 0) || Matches(fd, part, 1);
}

static void WaitAtGate(int fd) {
  if (!Held(fd)) return;
  WaitWhileGateStands(getenv("OZU_HOLD_FLUSH_WHILE"));
}

static int g_full_flushes;  // how many flushes the full disk has failed

// True when this flush meets the full disk.
static int NoRoom(int fd) {
  const char* count = getenv("OZU_FULL_DISK_FLUSHES");
  if (!count || !Matches(fd, getenv("OZU_FULL_DISK_OF"), 0)) return 0;
  return __atomic_fetch_add(&g_full_flushes, 1, __ATOMIC_ACQ_REL) < atoi(count);
}

// Found on first use, by any thread: each finds the same one.
static Flush fsync_next, fdatasync_next;

static Flush Next(Flush* next, const char* name) {
  Flush found = __atomic_load_n(next, __ATOMIC_ACQUIRE);
  if (!found) {
    found = (Flush)dlsym(RTLD_NEXT, name);
    __atomic_store_n(next, found, __ATOMIC_RELEASE);
  }
  return found;
}

static int Flushed(int fd, Flush* next, const char* name) {
  WaitAtGate(fd);
  if (NoRoom(fd)) {
    errno = ENOSPC;
    return -1;
  }
  return Next(next, name)(fd);
}

int fsync(int fd) { return Flushed(fd, &fsync_next, "fsync"); }

int fdatasync(int fd) { return Flushed(fd, &fdatasync_next, "fdatasync"); }
