// The checksum of the sound files, written by the builders and checked at load: zlib's CRC-32. A sample bank ends
// in a chunk {tag "SUMS", its size 12, the CRC-32 of every byte before the chunk}; a sound definition keeps its
// sum in its header (sound/objects/module_codes.h), so its size, and with it every guest block placed after its
// image, stays as it was. A file without a sum loads unchecked. Header-only: the builders share it.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>

namespace ozu {

constexpr uint32_t kSoundSumTag = 0x53554D53;  // "SUMS"
constexpr uint32_t kSoundSumChunkSize = 12;

// The CRC-32 of `n` bytes, continuing `crc` (0 to start).
inline uint32_t SoundFileChecksum(const uint8_t* data, size_t n, uint32_t crc = 0) {
  return uint32_t(crc32_z(crc, data, n));
}

}  // namespace ozu
