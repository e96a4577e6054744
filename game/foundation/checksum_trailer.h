// The checksum trailer the game's data files end in (the named record file, the localized text file, the sample
// banks): {this tag, the trailer's size 12, zlib's CRC-32 of every byte before the trailer}, big-endian. A sound
// definition keeps the same sum in its header instead. Header-only: the tools that write the files share it with
// the game, so both always agree on it.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>

namespace ozu {

constexpr uint32_t kChecksumTag = 0x53554D53;  // "SUMS"
constexpr uint32_t kChecksumTrailerSize = 12;

// The CRC-32 of `size` bytes, continuing `crc` (0 to start).
inline uint32_t DataChecksum(const uint8_t* data, size_t size, uint32_t crc = 0) {
  return uint32_t(crc32_z(crc, data, size));
}

}  // namespace ozu
