#include "vos/ui/message_box.h"

#include <SDL2/SDL.h>

#include <string>

#include "vos/cvar/runtime_flags.h"
#include "vos/logging/log.h"

namespace vos::ui {

void ShowSimpleMessageBox(MessageBoxType type, std::string_view text) {
  std::string message(text);
  const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
  bool has_display = driver && std::string_view(driver) != "offscreen" && std::string_view(driver) != "dummy";
  if (cvar::FLAGS_headless || !has_display) {
    logging::Core()->info("Message box (not shown): {}", message);
    return;
  }
  uint32_t flags = type == MessageBoxType::kError     ? SDL_MESSAGEBOX_ERROR
                   : type == MessageBoxType::kWarning ? SDL_MESSAGEBOX_WARNING
                                                      : SDL_MESSAGEBOX_INFORMATION;
  if (SDL_ShowSimpleMessageBox(flags, "ozu_recompiled", message.c_str(), nullptr) != 0)
    logging::Core()->info("Message box (not shown: {}): {}", SDL_GetError(), message);
}

}  // namespace vos::ui
