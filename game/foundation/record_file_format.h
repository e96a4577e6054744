// The byte format of the named record data file, as plain constants and the scrambler of its byte areas. Shared
// by the game's reader and by the host tool that writes the file, so both always agree on the format's values.
// Nothing here touches guest memory.
#pragma once

#include <cstdint>

namespace ozu::record_format {

constexpr uint32_t kMagic = 0x464C534B;
constexpr uint32_t kPlainVersion = 1;      // string pool and extra bytes stored as they are
constexpr uint32_t kScrambledVersion = 2;  // both stored scrambled
constexpr uint32_t kHeaderSize = 72;

// A file ends after its sections in the checksum trailer (foundation/checksum_trailer.h). The game refuses a data
// file without it or whose bytes do not match it; a buffer handed over while the game runs (the request poll) has
// none.

// Item sizes of the sections.
constexpr uint32_t kTypeRecordSize = 12;
constexpr uint32_t kBaseRecordSize = 4;
constexpr uint32_t kFieldRecordSize = 8;
constexpr uint32_t kObjectEntrySize = 8;
constexpr uint32_t kObjectDataSize = 16;
constexpr uint32_t kRunRecordSize = 6;

// Type kinds.
constexpr uint16_t kKindBasic = 0;
constexpr uint16_t kKindEnum = 1;
constexpr uint16_t kKindFlags = 2;
constexpr uint16_t kKindStruct = 3;

// Basic type codes.
constexpr uint16_t kBool = 1;
constexpr uint16_t kInt8 = 2;
constexpr uint16_t kInt16 = 3;
constexpr uint16_t kInt32 = 4;
constexpr uint16_t kInt64 = 5;
constexpr uint16_t kUInt8 = 6;
constexpr uint16_t kUInt16 = 7;
constexpr uint16_t kUInt32 = 8;
constexpr uint16_t kUInt64 = 9;
constexpr uint16_t kFloat = 10;
constexpr uint16_t kDouble = 11;
constexpr uint16_t kString = 12;
constexpr uint16_t kId32 = 13;
constexpr uint16_t kLastBasicCode = 13;

// Field forms.
constexpr uint8_t kFormBasic = 0;
constexpr uint8_t kFormEnum = 1;
constexpr uint8_t kFormFlags = 2;
constexpr uint8_t kFormStruct = 3;
constexpr uint8_t kFormLocalRef = 4;
constexpr uint8_t kFormObjectRef = 5;
constexpr uint8_t kFormEnumerator = 6;

// Run forms.
constexpr uint16_t kRunValues = 0;
constexpr uint16_t kRunLocalRefs = 1;
constexpr uint16_t kRunHandles = 2;

constexpr uint16_t kNoIndex = 0xFFFF;  // enumerator type index; object without data

// Stored size of one value of a basic type (the file keeps small integers and booleans in 4 bytes).
constexpr uint32_t StoredBasicSize(uint32_t code) {
  return code == kInt64 || code == kUInt64 || code == kDouble ? 8 : 4;
}

// The scrambler of version 2 byte areas: an 8-bit running key from kScrambleKey, each byte exclusive-or'ed with
// kScrambleMask. The last byte of an area always reads back as 0, so every area ends with a zero byte.
constexpr uint8_t kScrambleKey = 0x5A;
constexpr uint8_t kScrambleMask = 0xC3;

inline void UnscrambleArea(uint8_t* dest, const uint8_t* src, int32_t count) {
  if (count <= 0) return;
  uint8_t key = kScrambleKey;
  for (int32_t p = 0; p < count - 1; ++p) {
    uint8_t plain = uint8_t(key - (src[p] ^ kScrambleMask));
    dest[p] = plain;
    key = uint8_t(key - uint8_t(p) + plain);
  }
  dest[count - 1] = 0;
}

// The inverse of UnscrambleArea for every byte but the last, which is stored as 0.
inline void ScrambleArea(uint8_t* dest, const uint8_t* src, int32_t count) {
  if (count <= 0) return;
  uint8_t key = kScrambleKey;
  for (int32_t p = 0; p < count - 1; ++p) {
    uint8_t plain = src[p];
    dest[p] = uint8_t(uint8_t(key - plain) ^ kScrambleMask);
    key = uint8_t(key - uint8_t(p) + plain);
  }
  dest[count - 1] = 0;
}

}  // namespace ozu::record_format
