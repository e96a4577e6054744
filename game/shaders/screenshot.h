// The screenshot command: the current game state drawn N x N times with the projection shifted by fractions of a
// pixel, the presented pictures interleaved into one image N times the screen's size, written as an uncompressed
// TGA file into the user data folder. A debug command: nothing in the game runs it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/file_handle.h"
#include "foundation/registered_variable.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

// The folder and the file names (one integer: the capture number).
extern vos::GuestText kScreenshotFolder;
extern vos::GuestText kScreenshotFileFormat;
constexpr int32_t kMaxScreenshotScale = 5;
constexpr uint32_t kTgaHeaderSize = 18;

// The capture's settings: its command, and a factor of the effect pool's update.
extern vos::GuestGlobal<CallbackVariable> g_screenshot_command;
extern vos::GuestGlobal<FloatRangeVariable> g_effect_pool_factor;

void SaveScreenshot(vos::PPCContext& ctx);
// 1 when all `length` bytes were written; a closed handle writes nothing (0); a refused write ends in the
// disc-error loop.
uint32_t WriteFileOrFail(FileHandle* file, uint32_t data, uint32_t length);

}  // namespace ozu
