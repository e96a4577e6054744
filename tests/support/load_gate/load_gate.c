// An audit library of the system's loader (LD_AUDIT) for a program a test starts: when the loader opens a library
// whose path holds OZU_HOLD_LOAD_OF, it waits while the file OZU_HOLD_LOAD_WHILE exists, until the test removes it.
// Waiting, it makes that file's name with ".held" added, for the test to wait on. The program is then held at a
// moment of its loading the test chooses, for as long as the test needs.
#define _GNU_SOURCE
#include <fcntl.h>
#include <link.h>
#include <stdlib.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

unsigned int la_version(unsigned int version) { return version < LAV_CURRENT ? version : LAV_CURRENT; }

unsigned int la_objopen(struct link_map* map, Lmid_t lmid, uintptr_t* cookie) {
  (void)lmid;
  (void)cookie;
  const char* part = getenv("OZU_HOLD_LOAD_OF");
  const char* gate = getenv("OZU_HOLD_LOAD_WHILE");
  if (!part || !*part || !gate || !*gate || !map->l_name || !strstr(map->l_name, part)) return 0;
  char held[4096];
  snprintf(held, sizeof held, "%s.held", gate);
  const int mark = open(held, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (mark >= 0) close(mark);
  const struct timespec tick = {0, 10 * 1000 * 1000};
  while (access(gate, F_OK) == 0) nanosleep(&tick, NULL);
  return 0;
}
