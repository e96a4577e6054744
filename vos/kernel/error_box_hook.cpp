#include "vos/kernel/error_box_hook.h"

#include <atomic>
#include <cstdlib>

#include "vos/logging/log.h"

namespace vos::kernel {

namespace {
std::atomic<ErrorBoxShower> g_shower{nullptr};
}  // namespace

bool InstallErrorBox(ErrorBoxShower shower) {
  g_shower.store(shower);
  return true;
}

void ShowErrorBox(std::string_view text) {
  ErrorBoxShower shower = g_shower.load();
  if (shower == nullptr) {
    logging::Core()->critical("Hook not installed: system error box");
    logging::Flush();
    std::abort();
  }
  shower(text);
}

}  // namespace vos::kernel
