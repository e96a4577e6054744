// The one table of the device's format codes: bytes per texel and how the host GPU holds each format.
#pragma once

#include <cstdint>

namespace vos::gpu {

// Texture and surface format codes the game uses.
constexpr uint32_t kFormatA8R8G8B8 = 0x18280186;        // image textures
constexpr uint32_t kFormatA8R8G8B8Linear = 0x18280086;  // small CPU-written textures
constexpr uint32_t kFormatL8 = 0x28000002;              // one 8-bit channel (the glow texture)
constexpr uint32_t kFormatResolve2101010 = 0x182801B6;  // resolved copy of a float target
constexpr uint32_t kFormatR16G16B16A16 = 0x1A20015A;    // 4 x 16-bit channels
constexpr uint32_t kFormatTarget7e3 = 0x1A2201BF;       // render target: 10-bit float colour, 2-bit alpha
constexpr uint32_t kFormatBackBuffer = 0x28280136;      // back and front buffer

// How the guest bytes of a texel are laid out for an upload.
enum class TexelLayout : uint8_t {
  kArgb8,     // bytes A, R, G, B
  kLuminance8,
  kHalf4,     // four big-endian 16-bit floats
  kGpuOnly,   // never written by the CPU (resolve and target formats)
};

struct FormatInfo {
  uint32_t code;
  const char* name;
  uint32_t bytes_per_texel;
  bool is_float;  // colours may exceed 1.0
  TexelLayout layout;
  // GL internal format, upload format and type, and a swizzle that replicates one channel (0 = none).
  uint32_t gl_internal_format;
  uint32_t gl_format;
  uint32_t gl_type;
  bool replicate_red;
};

// Null for a code the device does not know.
const FormatInfo* FindFormat(uint32_t code);

}  // namespace vos::gpu
