// Wrapped text: a printf-style paragraph broken into lines no wider than a width, stacked at a fixed pitch and
// aligned line by line; '[' and ']' switch the following characters to the UI accent colour and back.
#pragma once

#include <cstdint>

#include "draw/glow_lines.h"
#include "vos/crt/printf.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

constexpr uint32_t kWrappedTextBufferSize = 768;
constexpr int32_t kWrappedTextMaxLines = 32;

// Horizontal alignment of each line at x, vertical alignment of the paragraph at y.
enum : int32_t { kWrapAlignEnd = 1, kWrapAlignCentre = 2, kWrapAlignJustify = 4 };
enum : int32_t { kWrapVAlignCentre = 1, kWrapVAlignEnd = 2 };

// Draws the paragraph and returns its height. Variadic arguments follow the format.
float DrawWrappedText(vos::PPCContext& ctx, float x, float y, float scale_x, float scale_y, float line_gap,
                      int32_t h_align, int32_t v_align, float max_width, const ColourRecord* colour,
                      const char* format);
// The height DrawWrappedText would return, drawing nothing.
float MeasureWrappedText(vos::PPCContext& ctx, float scale_x, float scale_y, float line_gap, float max_width,
                         const char* format);
// Width in font units of `length` bytes from start, brackets skipped.
float MeasureTextLine(const char* start, int32_t length);

// Host forms with the arguments given as values.
float DrawWrappedTextWith(vos::PPCContext& ctx, float x, float y, float scale_x, float scale_y, float line_gap,
                          int32_t h_align, int32_t v_align, float max_width, const ColourRecord* colour,
                          const char* format, vos::crt::FormatArgs& args);
float MeasureWrappedTextWith(vos::PPCContext& ctx, float scale_x, float scale_y, float line_gap, float max_width,
                             const char* format, vos::crt::FormatArgs& args);

}  // namespace ozu
