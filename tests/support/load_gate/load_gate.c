// An audit library of the system's loader (LD_AUDIT) for a program a test starts: when the loader opens a library
// whose path holds OZU_HOLD_LOAD_OF, it waits while the file OZU_HOLD_LOAD_WHILE exists, until the test removes it.
// Waiting, it makes that file's name with ".held" added, for the test to wait on. The program is then held at a
// moment of its loading the test chooses, for as long as the test needs.
#define _GNU_SOURCE
#include <link.h>
#include <stdlib.h>
#include <string.h>

#include "support/gate_wait.h"

unsigned int la_version(unsigned int version) { return version < LAV_CURRENT ? version : LAV_CURRENT; }

unsigned int la_objopen(struct link_map* map, Lmid_t lmid, uintptr_t* cookie) {
  (void)lmid;
  (void)cookie;
  const char* part = getenv("OZU_HOLD_LOAD_OF");
  const char* gate = getenv("OZU_HOLD_LOAD_WHILE");
  if (part && *part && gate && *gate && map->l_name && strstr(map->l_name, part)) WaitWhileGateStands(gate);
  return 0;
}
