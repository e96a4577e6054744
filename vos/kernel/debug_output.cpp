// The console's debug output: texts arrive in pieces; each completed line goes to the log.
#include <cstring>
#include <string>

#include "vos/kernel/system_library.h"
#include "vos/logging/log.h"
#include "vos/ppc/guest_call.h"

namespace vos::kernel {

void OutputDebugStringWrapper(const char* text) {
  if (!text) return;
  thread_local std::string pending;
  // A guest text is read up to its zero, but never more than one page at a time of a runaway text.
  pending.append(text, strnlen(text, 4096));
  size_t start = 0;
  for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
    size_t length = end - start;
    if (length && pending[end - 1] == '\r') --length;
    logging::Category("debug")->info("{}", std::string_view(pending).substr(start, length));
  }
  pending.erase(0, start);
  if (pending.size() > 4096) {  // a text that never ends its line is still shown
    logging::Category("debug")->info("{}", pending);
    pending.clear();
  }
}

VOS_LIBRARY_FUNCTION("OutputDebugStringWrapper", OutputDebugStringWrapper);

}  // namespace vos::kernel
