// The wait of the libraries a program test puts into the program it starts (flush_gate/, load_gate/): plain C.
#pragma once

#include <fcntl.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>

// Makes `gate` with ".held" added, for the test to see the program has come, then waits while `gate` exists.
static inline void WaitWhileGateStands(const char* gate) {
  char held[4096];
  snprintf(held, sizeof held, "%s.held", gate);
  const int mark = open(held, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (mark >= 0) close(mark);
  const struct timespec tick = {0, 10 * 1000 * 1000};
  while (access(gate, F_OK) == 0) nanosleep(&tick, NULL);
}
