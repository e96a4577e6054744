/*
 * Routes a title's close and its last saves through four optional hooks, each with a fallback, so
 * the calls work with nothing installed. Both ways out end in _Exit, which runs no atexit handlers
 * and no static destructors. One atomic flag records that a close has begun.
 */
#include "vos/base/title_close.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "vos/base/fatal_error.h"
#include "vos/base/hook.h"
#include "vos/filesystem/saves_under_way.h"

namespace vos {

namespace {
void ExitUnclosed(bool) { std::_Exit(ExitCodeFor(0)); }
void ExitUnclosedAtOnce() { std::_Exit(ExitCodeFor(0)); }
VOS_HOOK(TitleCloser, g_closer, "title close", &ExitUnclosed);
VOS_HOOK(QuickTitleCloser, g_quick_closer, "quick title close", &ExitUnclosedAtOnce);
std::string NothingDue() { return {}; }
bool NothingToStep() { return false; }
VOS_HOOK(TitleSavesDue, g_saves_due, "title saves due at the close", &NothingDue);
VOS_HOOK(TitleSavesStep, g_saves_step, "title saves at the close", &NothingToStep);
std::atomic<bool> g_closing{false};
}  // namespace

void SetTitleCloser(TitleCloser closer) { g_closer.Install(closer); }

void CloseTitle(bool on_title_thread) {
  g_closer.Handler()(on_title_thread);
  // Reached only when the installed closer returns; it keeps the [[noreturn]] promise.
  std::_Exit(ExitCodeFor(0));
}

void SetQuickTitleCloser(QuickTitleCloser closer) { g_quick_closer.Install(closer); }

void CloseTitleAtOnce() {
  g_quick_closer.Handler()();
  std::_Exit(ExitCodeFor(0));
}

void SetTitleSaves(TitleSavesDue due, TitleSavesStep step) {
  g_saves_due.Install(due);
  g_saves_step.Install(step);
}

std::string TitleSavesDueNow() { return g_saves_due.Handler()(); }
bool StepTitleSaves() { return g_saves_step.Handler()(); }

int ExitCodeForUnfinishedClose() {
  try {
    return filesystem::SavesInProgress().empty() ? ExitCodeFor(0) : 1;
  } catch (const std::bad_alloc&) {
    return 1;  // an empty list needs no memory: a save is under way
  }
}

// The exchange gives false to exactly one of several racing threads, the one that began the close.
// Nothing here clears the flag again.
bool BeginTitleClose() { return g_closing.exchange(true); }
bool TitleClosing() { return g_closing.load(); }

}  // namespace vos
