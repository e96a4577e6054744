#include "sound/objects/sound_data.h"

#include <optional>
#include <string>

#include "foundation/checksum_trailer.h"
#include "sound/api/sound_file.h"
#include "sound/common/diagnostics.h"
#include "sound/core/sound_memory.h"
#include "sound/objects/locked_object.h"
#include "sound/objects/module_codes.h"
#include "vos/memory/guest_global.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

namespace {
// Byte by byte: an image may start at any address.
uint32_t ImageWord(uint32_t address) {
  const uint8_t* b = vos::GuestToHost<uint8_t>(address);
  return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

// The header's second word holds the checksum of every byte after it; a file written before it (the word 1)
// loads unchecked.
bool ChecksumHolds(uint32_t image, uint32_t size) {
  const uint32_t stored = ImageWord(image + kSoundDataChecksumWord);
  if (stored == kSoundDataUnchecked) return true;
  constexpr uint32_t kFrom = kSoundDataChecksumWord + 4;
  return stored == DataChecksum(vos::GuestToHost<uint8_t>(image) + kFrom, size - kFrom);
}

struct StaticBlobRecord {
  be<uint32_t> words[4];
};
VOS_GUEST_GLOBAL(StaticBlobRecord, g_static_blob_record);
}  // namespace

uint32_t ReturnStaticRecord() { return g_static_blob_record.guest(); }

SoundData* ClearBlobView(SoundData* view) {
  view->definition = 0u;
  view->image = 0u;
  view->image_size = 0u;
  view->section_a = 0u;
  view->record_count = 0u;
  view->section_b = 0u;
  return view;
}

uint32_t ParseObjectBlob(SoundData* view, uint32_t name, uint32_t image, uint32_t size) {
  view->image = image;
  view->image_size = size;
  if (size < kSoundDataHeaderSize) return kBlobBadMagic;
  if (ImageWord(image + offsetof(ObjectBlobHeader, magic)) != kSoundDataMagic) return kBlobBadMagic;
  // A section may start at the very end (an empty one), never beyond it.
  uint64_t a = ImageWord(image + offsetof(ObjectBlobHeader, section_a));
  uint64_t b = a + ImageWord(image + offsetof(ObjectBlobHeader, section_b));
  if (a > size || b > size) return kBlobOutOfBounds;
  view->section_a = image + uint32_t(a);
  view->section_b = image + uint32_t(b);
  view->record_count = ImageWord(image + offsetof(ObjectBlobHeader, record_count));
  view->first_record = image + kSoundDataHeaderSize;
  return kBlobOk;
}

void ReleaseOwnedBuffer(vos::PPCContext& ctx, SoundData* view) {
  if (view->image) SoundFree(ctx, view->image, 0);
}

const char* CheckObjectBlob(const SoundData* view) {
  uint64_t size = view->image_size;
  if (size < kSoundDataHeaderSize) return "shorter than its header";
  uint64_t a_offset = ImageWord(view->image + 8);
  uint64_t a_length = ImageWord(view->image + 12);
  if (a_offset < kSoundDataHeaderSize || a_offset + a_length > size) return "its name section lies outside the file";
  // Names are read up to their zero byte: the section must end in one.
  if (a_length && *vos::GuestToHost<uint8_t>(view->image + uint32_t(a_offset + a_length - 1)) != 0)
    return "its name section is not terminated";
  uint64_t count = view->record_count;
  uint64_t end = size;
  if (count * 4 > end - kSoundDataHeaderSize) return "its record count is too large";
  uint64_t p = kSoundDataHeaderSize;
  for (uint64_t i = 0; i < count; ++i) {
    if (p + 4 > end) return "a record runs past the end of the stream";
    uint32_t code = ImageWord(view->image + uint32_t(p));
    p += 4;
    ModuleCodeInfo info = ModuleCode(code);
    // An unassigned code is reported and skipped by the build; it carries no payload.
    if (info.kind == ModuleCodeKind::Unassigned) continue;
    uint32_t payload = view->image + uint32_t(p);
    auto word = [&](uint32_t offset) -> uint32_t { return ImageWord(payload + offset); };
    std::optional<RecordSizes> sizes = MeasureRecord(info, end - p, word);
    if (!sizes) return "a record runs past the end of the stream";
    p += sizes->payload_bytes;
  }
  return nullptr;
}

namespace {

// ---- The steps of a file's load; each closes the file when it refuses, before it says why ----

// The file's whole image in sound memory, its checksum held; 0 (said) when it cannot be.
uint32_t ReadCheckedImage(vos::PPCContext& ctx, SoundFileObject* f, be<uint32_t>* size, uint32_t name,
                          uint32_t& bytes) {
  if (!FileOpen(ctx, f, name, 0)) {
    FileClose(ctx, f);
    SoundWarningF(ctx, "Sound data file %s cannot be opened", name);
    return 0;
  }
  FileQuerySize(ctx, f, size);
  bytes = *size;
  if (bytes == 0xFFFFFFFF) {
    FileClose(ctx, f);
    SoundWarningF(ctx, "Sound data file %s cannot be read", name);
    return 0;
  }
  // Damaged contents are reported as losses (a warning in the game's log), as the checksum's refusal is; the
  // caller adds what the player will not hear.
  if (bytes < kSoundDataHeaderSize) {
    FileClose(ctx, f);
    SoundLossF(ctx, "Sound data file %s refused: %u bytes is too short", name, bytes);
    return 0;
  }
  uint32_t image = SoundAlloc(ctx, bytes, 1, 0);
  if (!image) {
    FileClose(ctx, f);
    SoundWarningF(ctx, "Sound data file %s refused: no memory for %u bytes", name, bytes);
    return 0;
  }
  if (!FileRead(ctx, f, image, bytes, 0)) {
    SoundFree(ctx, image, 0);
    FileClose(ctx, f);
    SoundWarningF(ctx, "Sound data file %s cannot be read", name);
    return 0;
  }
  // Damage the structure checks cannot see (a changed level, index or name) would build another definition than
  // the one authored: a file whose checksum does not match is refused whole (the caller says what the player
  // misses).
  if (!ChecksumHolds(image, bytes)) {
    SoundFree(ctx, image, 0);
    FileClose(ctx, f);
    SoundLossF(ctx, "Sound data file %s is damaged: its checksum does not match; it is not loaded", name);
    return 0;
  }
  return image;
}

// A view of the image, its sections and records checked; 0 (said) when the image is refused, which frees it.
uint32_t ParseImageIntoView(vos::PPCContext& ctx, SoundFileObject* f, uint32_t name, uint32_t image,
                            uint32_t bytes) {
  uint32_t view_address = SoundOperatorNew(ctx, sizeof(SoundData));
  if (!view_address) {
    SoundFree(ctx, image, 0);
    FileClose(ctx, f);
    SoundWarningF(ctx, "Sound data file %s refused: no memory for its view", name);
    return 0;
  }
  auto* view = vos::GuestToHost<SoundData>(view_address);
  ClearBlobView(view);
  const char* fault = nullptr;
  uint32_t status = ParseObjectBlob(view, name, image, bytes);
  if (status == kBlobBadMagic) fault = "it is not a sound data file";
  else if (status != kBlobOk) fault = "its sections lie outside the file";
  else fault = CheckObjectBlob(view);
  if (fault) {
    ReleaseOwnedBuffer(ctx, view);
    SoundOperatorDelete(ctx, view_address);
    FileClose(ctx, f);
    std::string text = std::string("Sound data file %s refused: ") + fault;
    SoundLossF(ctx, text.c_str(), name);
    return 0;
  }
  return view_address;
}

}  // namespace

uint32_t SoundData::LoadFile(vos::PPCContext& ctx, PtrArray* list, uint32_t name) {
  SoundFileObject file;
  SoundFileObject::Init(&file);
  // The file record goes to hooks that take its address: it lives in a guest frame.
  vos::GuestStackFrame frame(ctx, sizeof(SoundFileObject) + sizeof(be<uint32_t>));
  auto* f = frame.host<SoundFileObject>();
  *f = file;
  auto* size = reinterpret_cast<be<uint32_t>*>(f + 1);
  uint32_t bytes = 0;
  uint32_t image = ReadCheckedImage(ctx, f, size, name, bytes);
  if (!image) return 0;
  uint32_t view_address = ParseImageIntoView(ctx, f, name, image, bytes);
  if (!view_address) return 0;
  be<uint32_t> entry{view_address};
  if (!PtrArray::PushBack(ctx, list, &entry)) {
    ReleaseOwnedBuffer(ctx, vos::GuestToHost<SoundData>(view_address));
    SoundOperatorDelete(ctx, view_address);
    FileClose(ctx, f);
    SoundWarningF(ctx, "Sound data file %s refused: the loaded-data list cannot grow", name);
    return 0;
  }
  FileClose(ctx, f);
  return view_address;
}

uint32_t SoundData::Destroy(vos::PPCContext& ctx, PtrArray* list, SoundData* view) {
  if (uint32_t definition = view->definition) {
    if (!vos::GuestToHost<LockedObject>(definition)->data_released)
      SoundFatalF(ctx, "Sound data destroyed before its definition released it (%08X)", uint32_t(view->section_b));
  }
  ReleaseOwnedBuffer(ctx, view);
  SoundOperatorDelete(ctx, vos::HostToGuest(view));
  return 0;
}

VOS_GUEST_FUNCTION(SoundData::LoadFile);
VOS_GUEST_FUNCTION(SoundData::Destroy);
VOS_GUEST_FUNCTION(ClearBlobView);
VOS_GUEST_FUNCTION(ParseObjectBlob);
VOS_GUEST_FUNCTION(ReleaseOwnedBuffer);
VOS_GUEST_FUNCTION(ReturnStaticRecord);

}  // namespace ozu
