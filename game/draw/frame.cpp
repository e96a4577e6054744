/*
 * Sets up device state and empties the draw queues at the start of a frame, then presents at its
 * end. BeginFrame compares the present-interval setting with the one last applied, kept in the
 * shared render settings block, and afterwards resets state that earlier drawing may have changed.
 * Both ends of the bracket read g_graphics_device afresh, so graphics start-up must come first.
 */
#include "draw/frame.h"

#include <numbers>

#include "draw/line_batch.h"
#include "draw/screen_queues.h"
#include "draw/video_mode.h"
#include "shaders/shader_programs.h"
#include "vos/crt/startup.h"
#include "vos/gpu/graphics_device.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using vos::gpu::GraphicsDevice;

constexpr uint32_t kPresentImmediate = 0x80000000;

VOS_GUEST_GLOBAL(RenderSettings, g_render_settings);
namespace {
// The block's values as the image carries them; an applied interval equal to the setting's initial 1 lets the
// first frame keep the device's interval.
void InitRenderSettings() {
  g_render_settings->applied_present_interval = 1;
  g_render_settings->line_width_scale = 1.0f;
  g_render_settings->shape_arc_sweep = float(2.0 * std::numbers::pi);
}
}  // namespace
VOS_GUEST_FUNCTION(InitRenderSettings);
VOS_STATIC_INITIALIZER("04.draw.render_settings", InitRenderSettings);

// InitPresentIntervalSetting: the game's pointer kind over the render settings block, value and default 1.
OZU_POINTER_VARIABLE("04.draw.present_interval", g_present_interval_setting, "PresentInterval",
                     g_render_settings.guest(), 1);

uint32_t PresentIntervalValue(int32_t setting) {
  switch (setting) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 4;
    // Setting 0 lands here, and so does a value outside 1 to 3: a 7 or a -1 presents immediately.
    default: return kPresentImmediate;
  }
}

void BeginFrame() {
  int32_t setting = g_present_interval_setting->value;
  if (setting != g_render_settings->applied_present_interval) {
    // The setting itself is kept, not the translated device value: for setting 3 this stores 3
    // while the device gets 4. Storing the 4 would make the comparison fail on every frame.
    g_render_settings->applied_present_interval = setting;
    GraphicsDevice::SetPresentInterval(*g_graphics_device, PresentIntervalValue(setting));
  }
  GraphicsDevice::SetViewportEnable(*g_graphics_device, 0);
  GraphicsDevice::SetZEnable(*g_graphics_device, 0);
  GraphicsDevice::SetCullMode(*g_graphics_device, 0);
  GraphicsDevice::SetSamplerMagFilter(*g_graphics_device, 0, 1);
  GraphicsDevice::SetSamplerMinFilter(*g_graphics_device, 0, 1);
  EmptyLineBatches();
  ScreenItemQueue::Clear();
  SelectShaderProgram(BuiltinProgram(0));
  GraphicsDevice::SetTexture(*g_graphics_device, 0, 0, 0);
}

void PresentFrame() { GraphicsDevice::Present(*g_graphics_device); }

VOS_GUEST_FUNCTION(PresentIntervalValue);
VOS_GUEST_FUNCTION(BeginFrame);
VOS_GUEST_FUNCTION(PresentFrame);

}  // namespace ozu
