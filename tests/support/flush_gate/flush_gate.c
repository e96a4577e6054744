// Preloaded (LD_PRELOAD) into a program a test starts, it stands in a disk that does not answer: the flush of each
// file whose path holds OZU_HOLD_FLUSH_OF waits while the file OZU_HOLD_FLUSH_WHILE exists, until the test removes
// it. A flush that waits first makes that file's name with ".held" added, for the test to wait on.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "support/gate_wait.h"

typedef int (*Flush)(int fd);

static int Held(int fd) {
  const char* part = getenv("OZU_HOLD_FLUSH_OF");
  const char* gate = getenv("OZU_HOLD_FLUSH_WHILE");
  if (!part || !*part || !gate || !*gate) return 0;
  char link[64];
  char path[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t length = readlink(link, path, sizeof path - 1);
  if (length <= 0) return 0;
  path[length] = '\0';
  return strstr(path, part) != NULL;
}

static void WaitAtGate(int fd) {
  if (!Held(fd)) return;
  WaitWhileGateStands(getenv("OZU_HOLD_FLUSH_WHILE"));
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

int fsync(int fd) {
  WaitAtGate(fd);
  return Next(&fsync_next, "fsync")(fd);
}

int fdatasync(int fd) {
  WaitAtGate(fd);
  return Next(&fdatasync_next, "fdatasync")(fd);
}
