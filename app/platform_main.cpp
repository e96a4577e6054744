// The program's own file: it needs the C library alone, so the loader runs its first instruction before it has
// opened any of the game's libraries (which takes it ten milliseconds and more). It blocks the close's
// signals there, then loads the program proper (program_entry.cpp) and runs it: a signal that comes while the
// libraries are opened waits for the watcher instead of ending the program by its default action.
#include <dlfcn.h>
#include <unistd.h>

#include <cstring>

#include "vos/base/process_start.h"

namespace {
// The loader runs the program's preinit entries before any library's constructor.
void BlockCloseSignalsFirst(int, char**, char**) { vos::BlockCloseSignals(); }
[[gnu::used, gnu::section(".preinit_array")]] void (*g_block_close_signals_first)(int, char**, char**) =
    &BlockCloseSignalsFirst;

void Say(const char* text) {
  if (::write(STDERR_FILENO, text, std::strlen(text)) < 0) {
    // Nowhere else to say it: the exit code tells.
  }
}

int CannotLoad(const char* what, const char* why) {
  if (!why) why = "no reason given";
  Say("ozu_recompiled: ");
  Say(what);
  Say(why);
  if (std::strstr(why, "failed to map") || std::strstr(why, "Cannot allocate memory"))
    Say("; there is not memory enough for it: raise the memory limit (ulimit -v) or close other programs\n");
  else
    Say("; build the program again (./build.sh play), or install the library it names\n");
  return 1;
}
}  // namespace

int main(int argc, char** argv) {
  // Found beside this file's own runpath, as the game's libraries are.
  void* program = ::dlopen("libozu_program.so", RTLD_NOW | RTLD_LOCAL);
  if (!program) return CannotLoad("cannot load the program proper: ", ::dlerror());
  using Main = int (*)(int, char**);
  const auto run = reinterpret_cast<Main>(::dlsym(program, "ozu_program_main"));
  if (!run) return CannotLoad("the program proper has no entry: ", ::dlerror());
  return run(argc, argv);
}
