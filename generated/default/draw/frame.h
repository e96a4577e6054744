// Every frame is bracketed by BeginFrame (start-of-frame render state, empty batches) and PresentFrame (shows it).
#pragma once

#include <cstdint>

#include "foundation/registered_variable.h"

namespace ozu {

// The present-interval setting 0 to 3 (value word), storage in the render settings block.
extern vos::GuestGlobal<PointerVariable> g_present_interval_setting;

// Value passed to the device for a setting: 0 immediate, 1 and 2 vertical blanks, 3 the flag value 4.
uint32_t PresentIntervalValue(int32_t setting);

void BeginFrame();
void PresentFrame();

}  // namespace ozu
