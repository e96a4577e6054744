// Every frame is bracketed by BeginFrame (start-of-frame render state, empty batches) and PresentFrame (shows it).
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/registered_variable.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"

namespace ozu {

using vos::be;

// The render words of the image's data that the frame bracket and the renderer share.
struct RenderSettings {
  /* 0x00 */ be<int32_t> applied_present_interval;  // the setting as last passed to the device; 1 in the image
  /* 0x04 */ be<float> line_width_scale;  // factor of the screen-space line width: 1.0 but for one renderer pass
  /* 0x08 */ be<float> shape_arc_sweep;   // the angle an arc's full segment count covers (a full turn); read only
};
static_assert(offsetof(RenderSettings, line_width_scale) == 4);
static_assert(offsetof(RenderSettings, shape_arc_sweep) == 8);
static_assert(sizeof(RenderSettings) == 12);
extern vos::GuestGlobal<RenderSettings> g_render_settings;

// The present-interval setting 0 to 3 (value word); its storage pointer is the render settings block.
extern vos::GuestGlobal<PointerVariable> g_present_interval_setting;

// Value passed to the device for a setting: 0 immediate, 1 and 2 vertical blanks, 3 the flag value 4.
uint32_t PresentIntervalValue(int32_t setting);

void BeginFrame();
void PresentFrame();

}  // namespace ozu
