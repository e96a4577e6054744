/*
 * Holds the fixed table that ties each texture and surface format code to its texel size, guest
 * byte layout and GL formats, and finds a row by its code. The rows are compile-time constants, so
 * a pointer to one stays valid for the whole run.
 */
#include "vos/gpu/gpu_formats.h"

#include <epoxy/gl.h>

namespace vos::gpu {

namespace {
// Float formats keep colours above 1.0: the bloom chain carries values up to 32 through its textures.
constexpr FormatInfo kFormats[] = {
    {kFormatA8R8G8B8, "A8R8G8B8", 4, false, TexelLayout::kArgb8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8, false},
    {kFormatA8R8G8B8Linear, "A8R8G8B8 linear", 4, false, TexelLayout::kArgb8, GL_RGBA8, GL_BGRA,
     GL_UNSIGNED_INT_8_8_8_8, false},
    {kFormatL8, "L8", 1, false, TexelLayout::kLuminance8, GL_R8, GL_RED, GL_UNSIGNED_BYTE, true},
    {kFormatResolve2101010, "A2R10G10B10 resolve", 4, true, TexelLayout::kGpuOnly, GL_RGBA16F, GL_RGBA, GL_FLOAT,
     false},
    {kFormatR16G16B16A16, "R16G16B16A16", 8, true, TexelLayout::kHalf4, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, false},
    {kFormatTarget7e3, "A2R10G10B10 float target", 4, true, TexelLayout::kGpuOnly, GL_RGBA16F, GL_RGBA, GL_FLOAT,
     false},
    {kFormatBackBuffer, "back buffer A8R8G8B8", 4, false, TexelLayout::kArgb8, GL_RGBA8, GL_BGRA,
     GL_UNSIGNED_INT_8_8_8_8, false},
};
}  // namespace

const FormatInfo* FindFormat(uint32_t code) {
  // A linear search over seven rows. Their codes are distinct, so the order of the rows does not
  // affect the result.
  for (const FormatInfo& f : kFormats)
    if (f.code == code) return &f;
  return nullptr;
}

}  // namespace vos::gpu
