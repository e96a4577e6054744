// The way out of an unrecoverable data error: the system's message on a thread of its own, then black frames for
// ever on the failing thread.
#pragma once

#include <cstdint>

namespace ozu {

[[noreturn]] void DiscErrorLoop();
void DiscErrorThread(uint32_t parameter);

}  // namespace ozu
