// An unrecoverable data error found below the drawing layer. The drawing layer installs the way out the title
// takes (the system's message on a thread of its own, black frames on this one); until it does, the system's
// message ends the run at once.
#pragma once

namespace ozu {

using DiscErrorHandler = void (*)();

[[noreturn]] void RaiseDiscError();
// The handler must not return.
void SetDiscErrorHandler(DiscErrorHandler handler);

}  // namespace ozu
