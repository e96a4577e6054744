// The box the system shows over the title for an error that ends it (unreadable data, a fatal error). The window
// layer above the kernel draws it (ui/message_box.cpp) and installs it when the runtime loads; showing one with
// nothing installed is a fault of the build: it names the hook and aborts.
#pragma once

#include <string_view>

namespace vos::kernel {

using ErrorBoxShower = void (*)(std::string_view text);
// Returns true, so that a static `const bool` can install it when the library loads.
bool InstallErrorBox(ErrorBoxShower shower);
// Returns when the box is gone (or, with no display, once its text is logged).
void ShowErrorBox(std::string_view text);

}  // namespace vos::kernel
