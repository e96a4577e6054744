// The string-drawing family: a printf-style text formatted into a 256-byte buffer and stroked in the vector font,
// starting at x, ending at x or centred on x, optionally squeezed (never widened) to a maximum width. The screen
// members draw into the overlay batches 3 and 4, the world member into the world batches 1 and 2.
#pragma once

#include <cstdint>

#include "draw/glow_lines.h"
#include "vos/crt/printf.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

constexpr uint32_t kStringBufferSize = 256;

enum class StringPlacement { kStart, kEnd, kCentre };

// Guest entries: the variadic arguments follow the format under the calling convention.
void DrawString(vos::PPCContext& ctx, float x, float y, float scale_x, float scale_y, const ColourRecord* colour,
                const char* format);
void DrawStringRight(vos::PPCContext& ctx, float x, float y, float scale_x, float scale_y,
                     const ColourRecord* colour, const char* format);
void DrawStringCentred(vos::PPCContext& ctx, float x, float y, float scale_x, float scale_y,
                       const ColourRecord* colour, const char* format);
void DrawStringFit(vos::PPCContext& ctx, float x, float y, float scale_x, float scale_y, float max_width,
                   const ColourRecord* colour, const char* format);
void DrawStringFitRight(vos::PPCContext& ctx, float x, float y, float scale_x, float scale_y, float max_width,
                        const ColourRecord* colour, const char* format);
void DrawStringFitCentred(vos::PPCContext& ctx, float x, float y, float scale_x, float scale_y, float max_width,
                          const ColourRecord* colour, const char* format);
void DrawStringInWorld(vos::PPCContext& ctx, float x, float y, float scale_x, float scale_y,
                       const ColourRecord* colour, const char* format);

// The same for host callers, with the arguments given as values. `fit` squeezes to max_width.
void DrawScreenString(StringPlacement placement, bool fit, float x, float y, float scale_x, float scale_y,
                      float max_width, const ColourRecord* colour, const char* format, vos::crt::FormatArgs& args);
void DrawWorldString(float x, float y, float scale_x, float scale_y, const ColourRecord* colour, const char* format,
                     vos::crt::FormatArgs& args);

}  // namespace ozu
