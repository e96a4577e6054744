// Our own executable container for the title image (`default.xex`). All fields are big-endian.
//
//   header (32 bytes)
//     0x00 u32 magic        0x4F5A5558 ("OZUX")
//     0x04 u32 version      1
//     0x08 u32 title id
//     0x0C u32 stack size   of the title's main thread, in bytes (0 = the runtime's default), at most
//                           kMaxStackSize
//     0x10 u32 section count, at most kMaxSections
//     0x14 u32 checksum     CRC-32 (IEEE, as zlib computes it) of every byte after the header
//     0x18 u32 image base   0x82000000
//     0x1C u32 image size   0x220000
//   section table (16 bytes per section, ascending by address)
//     0x00 u32 guest address
//     0x04 u32 size in bytes
//     0x08 u32 file offset  of the section's bytes (0 for a zero-filled section)
//     0x0C u32 flags        bit 0: zero-filled (no bytes in the file); bit 1: read-only
//   section bytes
//
// The sections, taken in order, cover the image exactly once, from the image base to its end with no gap and no
// overlap. A file that breaks any of these rules, or whose checksum does not match, is refused.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vos::xex {

constexpr uint32_t kMagic = 0x4F5A5558;
constexpr uint32_t kVersion = 1;
constexpr size_t kHeaderSize = 32;
constexpr size_t kSectionEntrySize = 16;
constexpr uint32_t kMaxSections = 64;
// The largest main-thread stack the container may ask for (64 MiB, what a guest thread may have).
constexpr uint32_t kMaxStackSize = 64 * 1024 * 1024;
constexpr uint32_t kSectionZeroFill = 1u << 0;
constexpr uint32_t kSectionReadOnly = 1u << 1;

struct Section {
  uint32_t address = 0;
  uint32_t size = 0;
  uint32_t file_offset = 0;
  uint32_t flags = 0;
};

struct Image {
  uint32_t title_id = 0;
  uint32_t stack_size = 0;
  uint32_t image_base = 0;
  uint32_t image_size = 0;
  std::vector<Section> sections;
};

// zlib's CRC-32 of `size` bytes, continuing `crc` (0 to start).
inline uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0) { return uint32_t(crc32_z(crc, data, size)); }

// Checks a whole file against the rules above for the given image range; on failure `error` says why.
bool Parse(const std::vector<uint8_t>& file, uint32_t image_base, uint32_t image_size, Image* out,
           std::string* error);

}  // namespace vos::xex
