// The program entry: arguments as UTF-8 (argv is UTF-8 already; there is no apartment to set up).
#include <string>
#include <vector>

#include "app/vos_app.h"
#include "vos/base/process_start.h"

namespace {
// The program's first own instruction: the loader runs the program's preinit entries before any library's
// constructor, so a signal that closes the program waits for its watcher from here on, however early it comes.
void BlockCloseSignalsFirst(int, char**, char**) { vos::BlockCloseSignals(); }
[[gnu::used, gnu::section(".preinit_array")]] void (*g_block_close_signals_first)(int, char**, char**) =
    &BlockCloseSignalsFirst;
}  // namespace

int main(int argc, char** argv) {
  vos::PrepareProcess();
  std::vector<std::string> args(argv + 1, argv + argc);
  return ozu::RunEntry(args, ozu::PlatformHooks{});
}
