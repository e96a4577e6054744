/*
 * Fills a view with the guest addresses of a sound blob's parts and frees the blob through the
 * same view. Parsing records the buffer before it checks anything, and the located parts are
 * written only once every check has passed.
 */
#include "sound/kernels/object_blob.h"

#include "sound/core/sound_memory.h"
#include "vos/memory/guest_global.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

namespace {

struct StaticBlobRecord {
  be<uint32_t> words[4];
};
VOS_GUEST_GLOBAL(StaticBlobRecord, g_static_blob_record);

}  // namespace

// Leaves `contents` as it was; that word is meaningful only after a successful parse.
SoundData* SoundData::ClearBlobView(SoundData* self) {
  self->definition = 0u;
  self->buffer = 0u;
  self->size = 0u;
  self->first_section = 0u;
  self->word = 0u;
  self->second_section = 0u;
  return self;
}

uint32_t SoundData::ParseObjectBlob(SoundData* self, uint32_t, uint32_t blob, uint32_t size) {
  self->buffer = blob;
  self->size = size;
  // Must precede the header read, which would otherwise run past a short buffer.
  if (size < kObjectBlobHeaderBytes) return uint32_t(BlobStatus::kBadMagic);
  auto* header = vos::GuestToHost<ObjectBlobHeader>(blob);
  if (header->magic != kObjectBlobMagic) return uint32_t(BlobStatus::kBadMagic);
  // A section may start at the very end (an empty one), never beyond it.
  uint64_t first = uint64_t(uint32_t(header->first_section));
  // Summed in 64 bits so that it can't wrap: first 40 and second 0xFFFFFFF0 would give 24 in 32
  // bits and pass for a size of 100.
  uint64_t second = first + uint64_t(uint32_t(header->second_section));
  if (first > size || second > size) return uint32_t(BlobStatus::kOutOfBounds);
  self->first_section = blob + uint32_t(first);
  self->second_section = blob + uint32_t(second);
  self->word = uint32_t(header->word);
  self->contents = blob + kObjectBlobHeaderBytes;
  return uint32_t(BlobStatus::kOk);
}

// A view with no buffer is left alone.
void SoundData::ReleaseOwnedBuffer(vos::PPCContext& ctx, SoundData* self) {
  if (uint32_t buffer = self->buffer) SoundFree(ctx, buffer, 0);
}

uint32_t ReturnStaticRecord() { return g_static_blob_record.guest(); }

VOS_GUEST_FUNCTION(SoundData::ClearBlobView);
VOS_GUEST_FUNCTION(SoundData::ParseObjectBlob);
VOS_GUEST_FUNCTION(SoundData::ReleaseOwnedBuffer);
VOS_GUEST_FUNCTION(ReturnStaticRecord);

}  // namespace ozu
