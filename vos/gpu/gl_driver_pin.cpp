#include "vos/gpu/gl_driver_pin.h"

#include <dlfcn.h>

#include <cstdlib>
#include <string>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VOS_SANITIZER_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VOS_SANITIZER_BUILD 1
#endif
#endif

namespace vos::gpu {

void KeepGlDriverLoaded() {
#ifdef VOS_SANITIZER_BUILD
  static const bool done = [] {
    // The hard-linked driver names are one file: pinning one pins whichever name the loader asks for.
    std::string folders = "/usr/lib/x86_64-linux-gnu/dri:/usr/lib64/dri:/usr/lib/dri";
    if (const char* path = std::getenv("LIBGL_DRIVERS_PATH")) folders = std::string(path) + ":" + folders;
    size_t start = 0;
    while (start <= folders.size()) {
      size_t end = folders.find(':', start);
      if (end == std::string::npos) end = folders.size();
      std::string file = folders.substr(start, end - start) + "/swrast_dri.so";
      if (dlopen(file.c_str(), RTLD_LAZY | RTLD_NODELETE)) break;
      start = end + 1;
    }
    // Mesa's EGL driver is loaded beside it (the loader probes EGL) and unloaded at exit before the leak report.
    dlopen("libEGL_mesa.so.0", RTLD_LAZY | RTLD_NODELETE);
    return true;
  }();
  (void)done;
#endif
}

}  // namespace vos::gpu
