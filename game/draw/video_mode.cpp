/*
 * Turns the console's video mode into the frame time, the frame rate, the screen constants and a
 * graphics device. The refresh rate matters for the first two, the high-definition flag for the
 * screen size. The size is stored before the present parameters are filled, because the back
 * buffer takes its width and height from it.
 */
#include "draw/video_mode.h"

#include <cstring>

#include "vos/gpu/graphics_device.h"
#include "vos/ppc/guest_call.h"
#include "vos/ppc/ppc_ops.h"
#include "vos/video/video.h"

namespace ozu {

VOS_GUEST_GLOBAL(be<float>, g_frame_delta);
VOS_GUEST_GLOBAL(FrameRateAndScreen, g_frame_rate_and_screen);
VOS_GUEST_GLOBAL(be<uint32_t>, g_graphics_device);

void SetupVideoMode(vos::PPCContext& ctx) {
  vos::GuestLocal<vos::video::VideoMode> mode(ctx);
  vos::video::XGetVideoMode(mode.get());

  // Only a PAL standard looks at the refresh rate, truncated: 49.9 Hz is not 50.
  bool pal50 = mode->video_standard == kVideoStandardPal && vos::GuestFctiwz(double(float(mode->refresh_rate))) == 50;
  // A 50 Hz PAL mode gives a step of 0.02 s, everything else about 0.01667 s, PAL at 60 Hz
  // included.
  float rate = pal50 ? 50.0f : 60.0f;
  *g_frame_delta = float(1.0 / double(rate));
  g_frame_rate_and_screen->frame_rate = pal50 ? 50 : 60;

  ScreenConstants& screen = g_frame_rate_and_screen->screen;
  if (mode->is_hi_def != 0u) {
    // The mode's own width and height play no part: any high-definition mode gets 1280 x 720. The
    // scale 1.5 is the ratio of the heights, 720 / 480.
    screen.width = kScreenWidthHigh;
    screen.height = kScreenHeightHigh;
    screen.always_two = 2;
    screen.scale_b = kHighDefinitionScale;
    screen.scale_a = kHighDefinitionScale;
    screen.always_one = 1;
    screen.high_definition = 1;
  } else {
    screen.width = kScreenWidthStandard;
    screen.always_two = 2;
    screen.height = kScreenHeightStandard;
    screen.always_one = 1;
    screen.scale_b = 1.0f;
    screen.scale_a = 1.0f;
    screen.high_definition = 0;
  }

  vos::GuestLocal<vos::gpu::PresentParameters> parameters(ctx);
  // Fields not assigned below reach device creation as zero.
  std::memset(parameters.get(), 0, sizeof(vos::gpu::PresentParameters));
  parameters->back_buffer_width = uint32_t(vos::GuestFctiwz(double(float(screen.width))));
  parameters->back_buffer_height = uint32_t(vos::GuestFctiwz(double(float(screen.height))));
  parameters->back_buffer_format = kBackBufferFormat;
  parameters->back_buffer_count = 2u;
  parameters->multisample_type = 0u;
  parameters->refresh_rate = 0u;
  parameters->presentation_interval = 1u;
  parameters->front_buffer_format = kBackBufferFormat;
  // The result is not examined: every later drawing call relies on the device.
  vos::gpu::CreateGraphicsDevice(0, 1, 0, 0, parameters.get(), g_graphics_device.get());
}

VOS_GUEST_FUNCTION(SetupVideoMode);

}  // namespace ozu
