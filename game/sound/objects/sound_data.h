// The view of one loaded sound data file (a definition's module stream), the list the engine keeps of them, and
// the loader that reads, checks and indexes a file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sound/core/ptr_array.h"
#include "sound/objects/module_codes.h"
#include "vos/base/byte_order.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;

struct SoundData {
  /* 0x00 */ be<uint32_t> definition;  // set by the build
  /* 0x04 */ be<uint32_t> image;       // the whole file; the view owns it
  /* 0x08 */ be<uint32_t> image_size;
  /* 0x0C */ be<uint32_t> section_a;  // names
  /* 0x10 */ be<uint32_t> record_count;
  /* 0x14 */ be<uint32_t> section_b;
  /* 0x18 */ be<uint32_t> first_record;

  // Reads the file whole, checks it and appends the view to `list`: the view, or 0 (reported, nothing kept).
  static uint32_t LoadFile(vos::PPCContext& ctx, PtrArray* list, uint32_t name);
  // Frees the view and its image; the view must be off the list.
  static uint32_t Destroy(vos::PPCContext& ctx, PtrArray* list, SoundData* view);
};
static_assert(offsetof(SoundData, image_size) == 8);
static_assert(offsetof(SoundData, section_a) == 12);
static_assert(offsetof(SoundData, record_count) == 16);
static_assert(offsetof(SoundData, section_b) == 20);
static_assert(offsetof(SoundData, first_record) == 24);
static_assert(sizeof(SoundData) == 28);

// The file header: magic, the checksum, section A's offset from the file start, section B's offset from section A,
// the record count.
struct ObjectBlobHeader {
  /* 0x00 */ be<uint32_t> magic;
  /* 0x04 */ be<uint32_t> checksum;  // of every byte after this word (foundation/checksum_trailer.h)
  /* 0x08 */ be<uint32_t> section_a;
  /* 0x0C */ be<uint32_t> section_b;
  /* 0x10 */ be<uint32_t> record_count;
};
static_assert(offsetof(ObjectBlobHeader, checksum) == kSoundDataChecksumWord);
static_assert(sizeof(ObjectBlobHeader) == 20);

// Status of `ParseObjectBlob`.
constexpr uint32_t kBlobOk = 0;
constexpr uint32_t kBlobBadMagic = 5;     // also an image too short to hold the header
constexpr uint32_t kBlobOutOfBounds = 6;  // a section starts past the image's end

// Clears every word but `first_record`; returns the view.
SoundData* ClearBlobView(SoundData* view);
// Stores the image and its size first (so a refused image can still be released through the view), then checks
// the magic and that both sections start inside the image; reads nothing outside [image, image + size).
uint32_t ParseObjectBlob(SoundData* view, uint32_t name, uint32_t image, uint32_t size);
void ReleaseOwnedBuffer(vos::PPCContext& ctx, SoundData* view);
// Why a parsed image cannot be used, or nullptr when every section, count and record lies inside it.
const char* CheckObjectBlob(const SoundData* view);
// The address of one fixed record of the image; nothing relies on what it holds.
uint32_t ReturnStaticRecord();

}  // namespace ozu
