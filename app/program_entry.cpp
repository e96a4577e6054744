// The program proper's entry, loaded by the program's own file (platform_main.cpp) with the close's signals
// already blocked; `start` is what that file found first. Arguments are UTF-8 (argv is UTF-8 already; there is no
// apartment to set up). The one symbol the library gives (program_exports.map).
#include <string>
#include <type_traits>
#include <vector>

#include "app/vos_app.h"
#include "vos/base/process_start.h"

// Named as vos::kProgramEntryName says (a test compares the two).
extern "C" [[gnu::visibility("default")]] int ozu_program_main_2(int argc, char** argv,
                                                                 const vos::ProgramStart* start) {
  vos::PrepareProcess(start ? *start : vos::ProgramStart{});
  std::vector<std::string> args(argv + 1, argv + argc);
  return ozu::RunEntry(args, ozu::PlatformHooks{});
}
static_assert(std::is_same_v<decltype(&ozu_program_main_2), vos::ProgramEntry>);
