// The program's own file: it needs the C library alone, so the loader runs its first instruction before it has
// opened any of the game's libraries (which takes it ten milliseconds and more). It blocks the close's
// signals there, then loads the program proper (program_entry.cpp) and runs it: a signal that comes while the
// libraries are opened waits for the watcher instead of ending the program by its default action.
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/auxv.h>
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
// The program proper's path: beside this file, whatever name or link it was started by. (A sanitizer's dlopen
// would not search this file's own runpath: the call comes from its runtime.)
bool ProgramProper(char (&path)[PATH_MAX]) {
  constexpr char kName[] = "libozu_program.so";
  ssize_t size = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (size > 0) {
    path[size] = '\0';
  } else {
    // No /proc: the path it was started by, made whole (the working folder is still the one it started in).
    const char* started = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
    if (!started || !::realpath(started, path)) return false;
  }
  char* slash = std::strrchr(path, '/');
  if (!slash || size_t(slash + 1 - path) + sizeof kName > sizeof path) return false;
  std::memcpy(slash + 1, kName, sizeof kName);
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  char path[PATH_MAX];
  if (!ProgramProper(path))
    return CannotLoad("cannot find its own folder: ", "neither /proc/self/exe nor the path it was started by names it");
  void* program = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!program) return CannotLoad("cannot load the program proper: ", ::dlerror());
  using Main = int (*)(int, char**);
  const auto run = reinterpret_cast<Main>(::dlsym(program, "ozu_program_main"));
  if (!run) return CannotLoad("the program proper has no entry: ", ::dlerror());
  return run(argc, argv);
}
