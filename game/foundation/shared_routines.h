// Small routines the image shares across subsystems: any layer may call them, so they live at the bottom.
#pragma once

namespace ozu {

// The shared empty routine (an empty start-up step, a no-op exit handler).
void EmptyFunction();
// Single-precision power through the double routine, rounded once.
float PowF(float x, float y);

}  // namespace ozu
