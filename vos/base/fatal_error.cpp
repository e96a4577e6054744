/*
 * Keeps two process-wide atomic flags that stay set until the test reset; a refused start also
 * counts as fatal.
 */
#include "vos/base/fatal_error.h"

#include <atomic>

namespace vos {
namespace {
std::atomic<bool> g_fatal{false};
std::atomic<bool> g_start_refused{false};
}  // namespace

void NoteFatalError() { g_fatal.store(true); }
bool FatalErrorNoted() { return g_fatal.load(); }
void NoteStartRefused() {
  g_fatal.store(true);
  g_start_refused.store(true);
}
bool StartRefused() { return g_start_refused.load(); }
// A noted fatal error replaces even a nonzero `normal` with 1.
int ExitCodeFor(int normal) { return g_fatal.load() ? 1 : normal; }
void ResetFatalErrorForTesting() {
  g_fatal.store(false);
  g_start_refused.store(false);
}

}  // namespace vos
