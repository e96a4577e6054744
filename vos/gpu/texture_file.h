// The texture library's image-file reader: a texture made from a PNG or JPEG file of the game's devices.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vos/base/byte_order.h"

namespace vos::gpu {

// Status codes of the reader.
constexpr int32_t kStatusFileNotFound = int32_t(0x80070002);
constexpr int32_t kStatusInvalidData = int32_t(0x88760B59);

// A decoded picture: width x height texels of bytes red, green, blue, alpha, row 0 the top.
struct DecodedImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;
};

// Decodes PNG or JPEG bytes (told apart by their signature); false (and `error` set) otherwise.
bool DecodeImage(const std::vector<uint8_t>& bytes, DecodedImage* image, std::string* error);

// Makes a one-level texture of `format` (an 8-bit A8R8G8B8 format) of width x height from the image file `name`
// (a console path, "game:\..."), stores its handle at `out` and returns 0; on failure returns a negative status
// (missing file, unreadable data, unsupported format), logged with the file name, and stores 0. With filter 1 (none)
// the picture is not scaled: a picture of another size fills the top-left corner, the rest is transparent black.
int32_t CreateTextureFromImageFile(uint32_t device, const char* name, uint32_t width, uint32_t height,
                                   uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool, uint32_t filter,
                                   uint32_t mip_filter, uint32_t colour_key, uint32_t source_info, uint32_t palette,
                                   be<uint32_t>* out);

}  // namespace vos::gpu
