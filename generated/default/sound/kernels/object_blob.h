// Object blobs: sound data loaded as whole files. A 20-byte header (magic "AOBJ", the offsets of two sections,
// a word handed on) and the contents; the 28-byte `SoundData` view owns the buffer and locates its parts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vos/base/byte_order.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;

constexpr uint32_t kObjectBlobMagic = 0x414F424A;
constexpr uint32_t kObjectBlobHeaderBytes = 20;

// Status of `ParseObjectBlob`.
enum class BlobStatus : uint32_t {
  kOk = 0,
  kBadMagic = 5,     // also a buffer too short to hold the header
  kOutOfBounds = 6,  // a section starts outside the buffer
};

struct ObjectBlobHeader {
  /* 0x00 */ be<uint32_t> magic;
  /* 0x04 */ be<uint32_t> unused;
  /* 0x08 */ be<uint32_t> first_section;   // from the blob's start
  /* 0x0C */ be<uint32_t> second_section;  // from the first section
  /* 0x10 */ be<uint32_t> word;            // handed to the view unchanged
};
static_assert(sizeof(ObjectBlobHeader) == kObjectBlobHeaderBytes);

struct SoundData {
  /* 0x00 */ be<uint32_t> definition;  // 0 at creation; the object built from the view keeps itself here
  /* 0x04 */ be<uint32_t> buffer;      // owned
  /* 0x08 */ be<uint32_t> size;
  /* 0x0C */ be<uint32_t> first_section;
  /* 0x10 */ be<uint32_t> word;
  /* 0x14 */ be<uint32_t> second_section;
  /* 0x18 */ be<uint32_t> contents;  // the data after the header; not cleared

  static SoundData* ClearBlobView(SoundData* self);
  // Keeps the buffer and its size first (so a refused blob can still be released), then checks the header:
  // the magic, and that both sections start inside the buffer. Reads nothing outside [blob, blob + size).
  static uint32_t ParseObjectBlob(SoundData* self, uint32_t ignored, uint32_t blob, uint32_t size);
  static void ReleaseOwnedBuffer(vos::PPCContext& ctx, SoundData* self);
};
static_assert(offsetof(SoundData, second_section) == 20);
static_assert(sizeof(SoundData) == 28);

// The address of one fixed record of the image; nothing relies on what it holds.
uint32_t ReturnStaticRecord();

}  // namespace ozu
