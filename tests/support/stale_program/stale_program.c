// A program proper left from an older build: it calls a function that its libraries no longer have. The launcher
// must refuse it at the start, before any of it runs, not let it die at the first call.
void ozu_function_its_libraries_lost(void);
int ozu_program_main(int argc, char** argv);

int ozu_program_main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  ozu_function_its_libraries_lost();
  return 0;
}
