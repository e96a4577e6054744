// The program entry: arguments as UTF-8 (argv is UTF-8 already; there is no apartment to set up).
#include <string>
#include <vector>

#include "app/vos_app.h"
#include "vos/base/process_start.h"

int main(int argc, char** argv) {
  vos::PrepareProcess();
  std::vector<std::string> args(argv + 1, argv + argc);
  return ozu::RunEntry(args, ozu::PlatformHooks{});
}
