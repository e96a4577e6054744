// A program proper of an older build, whose entry took the arguments alone: called as this build's program calls
// its entry, it would read a third argument that is not there. The launcher must refuse it before calling; if it
// were called, it says so and ends as no refusal does.
#include <stdio.h>

int ozu_program_main(int argc, char** argv);

int ozu_program_main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  fputs("the older entry ran\n", stderr);
  return 77;
}
