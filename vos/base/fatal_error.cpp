#include "vos/base/fatal_error.h"

#include <atomic>

namespace vos {
namespace {
std::atomic<bool> g_fatal{false};
}  // namespace

void NoteFatalError() { g_fatal.store(true); }
bool FatalErrorNoted() { return g_fatal.load(); }
int ExitCodeFor(int normal) { return g_fatal.load() ? 1 : normal; }
void ResetFatalErrorForTesting() { g_fatal.store(false); }

}  // namespace vos
