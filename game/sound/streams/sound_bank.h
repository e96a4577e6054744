// Sound banks: the sound data file (a 52-byte header, then entry chunks and data chunks), the in-memory bank
// descriptor that the stream loader fills from it, and the loader itself.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/checksum_trailer.h"
#include "sound/core/ptr_array.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_ptr.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;
using vos::gaddr;

// The format's constants, compared as 32-bit words.
constexpr uint32_t kBankSignature = 0x4F5A5342;  // "OZSB"
constexpr uint32_t kBankEntryTag = 0x454E5452;   // "ENTR"
constexpr uint32_t kBankDataTag = 0x44415441;    // "DATA"
// The checksum chunk, last in the file: the data files' checksum trailer (foundation/checksum_trailer.h), read as a
// chunk. Loaders that do not know it skip it, and a file without it loads unchecked, so the format's version stays.
constexpr uint32_t kBankSumTag = kChecksumTag;
constexpr uint32_t kBankSumChunkSize = kChecksumTrailerSize;
constexpr uint32_t kBankHeaderSize = 52;
constexpr uint32_t kBankVersion = 4;
constexpr uint8_t kBankTarget = 1;
constexpr uint32_t kBankNameLength = 32;
constexpr uint32_t kChunkRecordSize = 8;
constexpr uint32_t kEntryHeaderSize = 52;
constexpr uint32_t kEntryChunkMinimum = kChunkRecordSize + kEntryHeaderSize;
// Bank file names end in this; names compare without letter case.
constexpr const char kBankFileSuffix[] = ".osb";
// A kind 8 or 9 payload longer or shorter than this carries an extension (flag below).
constexpr uint32_t kPlainHardwarePayload = 32;
constexpr uint32_t kEntryFlagExtended = 0x80;
// A kind 8 or 9 payload's word that holds the frame count; the extension is its seek table, a word per frame.
constexpr uint32_t kSeekFrameCountWord = 7;
constexpr uint32_t kEntryDataAlignment = 128;
constexpr uint32_t kSharedBlockAlignment = 2048;

// Memory kinds of the bank's blocks.
constexpr int32_t kBankMemoryOrdinary = 0;
constexpr int32_t kBankMemoryPhysical = 1;

// Load statuses.
enum BankLoadStatus : int32_t {
  kLoadOk = 0,
  kLoadFailed = 1,
  kLoadCannotOpen = 6,
  kLoadWrongVersion = 7,
  kLoadBadData = 8,
  kLoadNoMemory = 9,  // the file may be sound: the heap had no room for a part of it
};

// Sample kinds an entry may hold (0 is accepted by the loader but never played).
enum BankEntryKind : uint32_t {
  kEntryKindNone = 0,
  kEntryKindPcm16 = 3,
  kEntryKindAdpcm = 7,
  kEntryKindHardware8 = 8,
  kEntryKindHardware9 = 9,
};

struct SoundBankHeader {
  /* 0x00 */ be<uint32_t> signature;
  /* 0x04 */ be<uint32_t> header_size;
  /* 0x08 */ be<uint32_t> version;
  /* 0x0C */ be<uint32_t> entry_count;
  /* 0x10 */ uint8_t target;
  /* 0x11 */ uint8_t streamed;
  /* 0x12 */ char name[kBankNameLength];
  /* 0x32 */ uint8_t rest[2];
};
static_assert(offsetof(SoundBankHeader, target) == 16);
static_assert(offsetof(SoundBankHeader, name) == 18);
static_assert(sizeof(SoundBankHeader) == kBankHeaderSize);

struct SoundBankEntryHeader {
  /* 0x00 */ be<uint32_t> kind;
  /* 0x04 */ char name[kBankNameLength];
  /* 0x24 */ be<uint32_t> data_offset;
  /* 0x28 */ be<uint32_t> data_size;
  /* 0x2C */ be<float> scale;
  /* 0x30 */ be<uint32_t> flags;
};
static_assert(sizeof(SoundBankEntryHeader) == kEntryHeaderSize);

struct SoundBankEntry {
  /* 0x00 */ be<uint32_t> tag;
  /* 0x04 */ be<uint32_t> chunk_size;
  /* 0x08 */ SoundBankEntryHeader header;
  /* 0x3C */ gaddr format;  // the payload
  /* 0x40 */ gaddr data;    // null until the entry's data chunk is read (always for a streamed bank)

  static uint32_t PayloadSecondWord(SoundBankEntry* self);
};
static_assert(offsetof(SoundBankEntry, format) == 60);
static_assert(sizeof(SoundBankEntry) == 68);

struct SoundBank {
  /* 0x00 */ SoundBankHeader header;
  /* 0x34 */ gaddr file_name;
  /* 0x38 */ gaddr data_block;
  /* 0x3C */ be<uint32_t> data_block_size;  // the kind 8/9 data sum, then the block's fill offset
  /* 0x40 */ PtrArray entries;

  // A fresh descriptor, then the name (0 for none).
  static void Construct(vos::PPCContext& ctx, SoundBank* self, uint32_t name);
  // Frees every block a load put into the bank, the name and the list storage; the list's count stays.
  static void ReleaseEntries(vos::PPCContext& ctx, SoundBank* self);
};
static_assert(offsetof(SoundBank, file_name) == 52);
static_assert(offsetof(SoundBank, entries) == 64);
static_assert(sizeof(SoundBank) == 80);

// Gives the bank an owned copy of `name` with the suffix appended unless it already ends with it; 0 does nothing.
void CopyNameString(vos::PPCContext& ctx, SoundBank* self, uint32_t name);

uint32_t BankAllocate(vos::PPCContext& ctx, uint32_t size, uint32_t alignment, int32_t kind);
void BankFree(vos::PPCContext& ctx, uint32_t pointer, int32_t kind);

struct SoundFileObject;

// One load of one bank; lives on the caller's stack.
struct StreamLoader {
  int32_t expected_target = kBankTarget;
  uint32_t bytes_consumed = 0;
  uint32_t entry_chunks_read = 0;
  uint32_t data_chunks_read = 0;
  SoundBank* bank = nullptr;
  uint32_t file_size = 0;
  uint32_t block_capacity = 0;  // bytes of the shared block once it exists
  uint32_t checksum = 0;        // of every byte read so far
  bool damage_reported = false;  // a damaged part was reported already: the checksum adds no second report
  bool out_of_memory = false;    // a part was refused for want of memory, not for its bytes

  explicit StreamLoader(SoundBank* bank) : bank(bank) {}
  int32_t Load(vos::PPCContext& ctx);
  bool ReadEntryChunk(vos::PPCContext& ctx, SoundFileObject* file, uint32_t size);
  bool ReadDataChunk(vos::PPCContext& ctx, SoundFileObject* file, uint32_t size);
  bool SkipChunk(vos::PPCContext& ctx, SoundFileObject* file, uint32_t size);
  // `expected` is the checksum of the bytes before the chunk's record.
  bool ReadSumChunk(vos::PPCContext& ctx, SoundFileObject* file, uint32_t size, uint32_t expected);

 private:
  // The steps of a load, in order; each answers kLoadOk for the next to run.
  int32_t OpenAndReadHeader(vos::PPCContext& ctx, SoundFileObject* file, uint32_t name);
  int32_t CheckHeader(vos::PPCContext& ctx, uint32_t name);
  int32_t ReadChunks(vos::PPCContext& ctx, SoundFileObject* file, uint32_t record);  // `record`: a chunk's room
  int32_t CheckEveryEntryRead(vos::PPCContext& ctx);
  void CheckSeekTable(vos::PPCContext& ctx, SoundBankEntry* entry, uint32_t payload);
  bool Read(vos::PPCContext& ctx, SoundFileObject* file, uint32_t destination, uint32_t count);
  uint32_t Remaining() const { return file_size > bytes_consumed ? file_size - bytes_consumed : 0; }
  // Says (`trace`) which part the heap had no room for, and returns false for the read to end on. Only a part no
  // larger than the file is a want of memory; a larger one is a size the damage gave.
  bool NoMemoryFor(vos::PPCContext& ctx, const char* trace, uint64_t bytes);
};

}  // namespace ozu
