#include "vos/base/title_close.h"

#include <atomic>
#include <cstdlib>

#include "vos/base/fatal_error.h"

namespace vos {

namespace {
std::atomic<TitleCloser> g_closer{nullptr};
std::atomic<QuickTitleCloser> g_quick_closer{nullptr};
std::atomic<bool> g_closing{false};
}  // namespace

void SetTitleCloser(TitleCloser closer) { g_closer.store(closer); }

void CloseTitle(bool on_title_thread) {
  if (TitleCloser closer = g_closer.load()) closer(on_title_thread);
  std::_Exit(ExitCodeFor(0));
}

void SetQuickTitleCloser(QuickTitleCloser closer) { g_quick_closer.store(closer); }

void CloseTitleAtOnce() {
  if (QuickTitleCloser closer = g_quick_closer.load()) closer();
  std::_Exit(ExitCodeFor(0));
}

bool BeginTitleClose() { return g_closing.exchange(true); }
bool TitleClosing() { return g_closing.load(); }

}  // namespace vos
