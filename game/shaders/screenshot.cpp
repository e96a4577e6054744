/*
 * Captures an enlarged picture by running the frame loop itself. For each sub-pixel position
 * SaveScreenshot sets the two projection offsets, calls BeginFrame, RenderFrame and PresentFrame
 * in that order, and scatters the front buffer's pixels into one large image. The offsets are
 * shared registry variables, so they change through SetValue and go back to 0 at the end of a
 * capture. SaveScreenshot owns both heap blocks and frees them on either way out. The file is
 * written through WriteFileOrFail.
 */
#include "shaders/screenshot.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "draw/disc_error.h"
#include "draw/frame.h"
#include "draw/video_mode.h"
#include "foundation/debug_print.h"
#include "render/render_targets.h"
#include "render/render_tunables.h"
#include "vos/gpu/graphics_device.h"
#include "vos/kernel/system_library.h"
#include "vos/memory/guest_heap.h"
#include "vos/ppc/guest_call.h"
#include "vos/ppc/ppc_ops.h"

namespace ozu {

using vos::gpu::GraphicsResource;
using vos::gpu::GraphicsTexture;

VOS_GUEST_TEXT(kScreenshotFolder, "user:\\screenshots");
VOS_GUEST_TEXT(kScreenshotFileFormat, "user:\\screenshots\\screenshot_%04d.tga");
VOS_GUEST_TEXT(kScreenshotNoMemoryFormat, "Screenshot: not enough memory for %d megapixels");

OZU_CALLBACK_VARIABLE("05.shaders.screenshot_command", g_screenshot_command, "Screenshot", SaveScreenshot, 0);
OZU_FLOAT_RANGE_VARIABLE("05.shaders.effect_pool_factor", g_effect_pool_factor, "EffectPoolFactor", 1.0f, 0.0f,
                         4.0f);

namespace {

constexpr uint32_t kChangedFlag = 0x04000000;

// The registry's set rule: only a different value is stored, and marks the variable and the registry changed.
template <typename Variable, typename T>
void SetValue(Variable* variable, T value) {
  // Compares in the variable's plain type T, so storing an equal value sets no changed mark.
  if (T(variable->value) == value) return;
  variable->value = value;
  variable->base.flags = variable->base.flags | kChangedFlag;
  *g_variable_registry_changed = 1;
}

// Offset in clip space, where the screen is 2 wide; `size` is the enlarged size, so one step is
// one output pixel. The offsets are centred on 0: n = 2 and size = 2560 give -0.000390625 and
// +0.000390625, and n = 1 gives 0.
float SubPixelOffset(int32_t index, int32_t n, int32_t size) {
  return ((float(index) - float(n - 1) * 0.5f) / float(size)) * 2.0f;
}

}  // namespace

uint32_t WriteFileOrFail(FileHandle* file, uint32_t data, uint32_t length) {
  if (file->handle == kClosedFileHandle) return 0;
  be<uint32_t> written(0u);
  if (!vos::kernel::WriteFileWrapper(file->handle, data, length, &written, 0)) DiscErrorLoop();
  // A write that succeeds but stores fewer bytes returns 0 here without entering the error loop.
  return written == length ? 1 : 0;
}

void SaveScreenshot(vos::PPCContext& ctx) {
  const int32_t n = std::clamp(int32_t(g_screenshot_tiles->value), 1, kMaxScreenshotScale);
  const ScreenConstants& screen = g_frame_rate_and_screen->screen;
  const int32_t w = vos::GuestFctiwz(double(float(screen.width)));
  const int32_t h = vos::GuestFctiwz(double(float(screen.height)));
  // Computed in 64 bits, as the product can pass 32 bits. A negative screen size counts as 0,
  // which makes the image size 0 and leads to the no-memory exit below.
  const uint64_t image_size = 3ull * uint64_t(std::max(w, 0)) * n * uint64_t(std::max(h, 0)) * n;
  const uint64_t frame_size = 4ull * uint64_t(std::max(w, 0)) * uint64_t(std::max(h, 0));
  uint32_t image = (image_size && image_size <= 0xFFFFFFFFu) ? vos::GuestNew(uint32_t(image_size)) : 0;
  uint32_t frame = (image && frame_size <= 0xFFFFFFFFu) ? vos::GuestNew(uint32_t(frame_size)) : 0;
  if (!image || !frame) {
    vos::GuestDelete(image);
    vos::GuestDelete(frame);
    // Reports the size in units of 1048576 pixels, rounded down: 1280 x 720 with n = 5 is 23040000
    // pixels and prints 21.
    vos::CallGuest(ctx, vos::GuestAddressOf<&DebugPrintf>(), kScreenshotNoMemoryFormat.guest(),
                   int32_t(int64_t(w) * n * h * n / 1048576));
    return;
  }
  // A sub-frame the device cannot give leaves black pixels, not old heap contents.
  uint8_t* pixels = vos::GuestToHost(image);
  std::memset(pixels, 0, size_t(image_size));
  const size_t row_bytes = 3 * size_t(w) * n;
  for (int32_t i = 0; i < n; ++i) {
    SetValue(g_projection_offset_y.get(), SubPixelOffset(i, n, h * n));
    for (int32_t j = 0; j < n; ++j) {
      SetValue(g_projection_offset_x.get(), SubPixelOffset(j, n, w * n));
      BeginFrame();
      RenderFrame(ctx);
      PresentFrame();
      const uint32_t front = vos::gpu::GraphicsDevice::GetFrontBuffer(*g_graphics_device);
      if (!front) continue;
      vos::GuestLocal<vos::gpu::LockedRect> locked(ctx);
      GraphicsTexture::LockRect(front, 0, locked.get(), 0, 0);
      // Writes linear rows of w * 4 bytes into `frame`; the copy below relies on that pitch.
      vos::gpu::UntileSurfaceRect(uint32_t(w), uint32_t(h), 0, 6, 1, frame, uint32_t(w) * 4, 0, locked->bits, 0);
      const uint8_t* texels = vos::GuestToHost(frame);
      for (int32_t y = 0; y < h; ++y) {
        // Pixel (x, y) of sub-frame (j, i) lands at column x * n + j, row y * n + i. With n = 2,
        // pixel (3, 4) of sub-frame j = 0, i = 1 goes to column 6, row 9. The fourth byte of the
        // texel is dropped.
        uint8_t* row = pixels + (size_t(y) * n + i) * row_bytes;
        for (int32_t x = 0; x < w; ++x)
          std::memcpy(row + 3 * (size_t(x) * n + j), texels + 4 * (size_t(y) * w + x), 3);
      }
      GraphicsTexture::UnlockRect(front, 0);
      GraphicsResource::Release(front);
    }
  }
  vos::kernel::CreateDirectoryWrapper(kScreenshotFolder.host(), 0);
  char name[260];
  std::snprintf(name, sizeof(name), kScreenshotFileFormat.host(), int32_t(g_screenshot_number->value));
  vos::GuestLocal<FileHandle> file(ctx);
  // Marks the file closed before Open, so that the writes and the close below are skipped if the
  // handle still has this value.
  file->handle = kClosedFileHandle;
  FileHandle::Open(file.get(), name, 1, 1);
  vos::GuestLocal<uint8_t[kTgaHeaderSize]> header(ctx);
  uint8_t* t = *header.get();
  std::memset(t, 0, kTgaHeaderSize);
  const uint32_t width = uint32_t(w * n), height = uint32_t(h * n);
  // Type 2 is uncompressed true colour. Width and height are stored low byte first: 2560 (0x0A00)
  // becomes 00 0A.
  t[2] = 2;
  t[12] = uint8_t(width), t[13] = uint8_t(width >> 8);
  t[14] = uint8_t(height), t[15] = uint8_t(height >> 8);
  t[16] = 24;
  // Bit 5 (0x20) puts the origin at the top left, matching the image, whose first row is the top
  // one.
  t[17] = 0x28;
  WriteFileOrFail(file.get(), vos::HostToGuest(t), kTgaHeaderSize);
  WriteFileOrFail(file.get(), image, uint32_t(image_size));
  if (file->handle != kClosedFileHandle) vos::kernel::CloseHandleWrapper(file->handle);
  vos::GuestDelete(frame);
  vos::GuestDelete(image);
  // Without this reset the normal picture would stay shifted by the last sub-pixel offset.
  SetValue(g_projection_offset_x.get(), 0.0f);
  SetValue(g_projection_offset_y.get(), 0.0f);
  SetValue(g_screenshot_number.get(), int32_t(g_screenshot_number->value) + 1);
}

VOS_GUEST_FUNCTION(WriteFileOrFail);
VOS_GUEST_FUNCTION(SaveScreenshot);

}  // namespace ozu
