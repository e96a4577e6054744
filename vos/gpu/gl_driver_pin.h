// Sanitizer builds keep the software GL driver mapped until the process ends.
#pragma once

namespace vos::gpu {

// Before the first GL context: the driver unloads before the leak report otherwise, and its frames lose the
// library name that the suppression file matches. Does nothing outside sanitizer builds.
void KeepGlDriverLoaded();

}  // namespace vos::gpu
