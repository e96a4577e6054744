#pragma once

#include <string_view>

namespace vos::ui {

enum class MessageBoxType : int { kInformation = 0, kWarning = 1, kError = 2 };

// A modal message box when a display is there; with --headless (or no video) the text is only logged, so
// nothing ever waits for a person.
void ShowSimpleMessageBox(MessageBoxType type, std::string_view text);

}  // namespace vos::ui
