// The sound system object: the engine's registry of loaded sound banks. It keeps the search directories, one
// reference-counted record per loaded bank (in a handle table) and, for a streamed bank, its open stream file and
// the stream voices made for its entries. Entry handles: bits 0-9 the record's slot, 10-19 its generation, 20-31
// the entry's index in the bank.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sound/core/handle_table.h"
#include "sound/core/ptr_array.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/memory/guest_ptr.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;
using vos::gaddr;

struct SoundBank;
struct SoundBankEntry;

// Results of the system object's operations.
enum SoundSystemResult : uint32_t {
  kSystemOk = 0,
  kSystemFailed = 1,
  kSystemNotFound = 6,
  kSystemNoSuchEntry = 9,
  kSystemNullHandle = 10,
  kSystemNoKind = 0xFF,
};

constexpr uint32_t kBankFileNameBufferSize = 128;
constexpr uint32_t kBankFullPathSize = 256;
constexpr uint32_t kRecordHandleMask = 0xFFFFF;
constexpr uint32_t kEntryIndexShift = 20;
constexpr int32_t kNoStreamSlot = -1;
constexpr int32_t kNoVoice = -1;

enum class SoundSystemSlot : uint32_t {
  kDeletingDestructor = 0,
  kLoadBank = 1,
  kGetEntryKind = 2,
  kPrepareEntry = 3,
  kUnloadBank = 4,
  kUnloadBankByName = 5,
  kIsBankLoaded = 6,
  kAddSearchPath = 7,
  kGetEntryKindByName = 8,
  kPrepareEntryByName = 9,
  kSetNameResolver = 10,
  kCount = 11,
};

struct SoundBankRecord {
  /* 0x00 */ be<uint32_t> ref_count;
  /* 0x04 */ gaddr bank;
  /* 0x08 */ be<uint32_t> handle;
  /* 0x0C */ be<int32_t> stream_slot;
  /* 0x10 */ PtrArray voices;
};
static_assert(sizeof(SoundBankRecord) == 32);

// What the player of an entry needs, one layout per kind.
struct EntryInfoPcm {
  /* 0x00 */ uint8_t channels;
  /* 0x01 */ uint8_t pad0[3];
  /* 0x04 */ be<uint32_t> data_size;
  /* 0x08 */ be<uint32_t> format_word;
  /* 0x0C */ gaddr data;
  /* 0x10 */ uint8_t has_loop;
  /* 0x11 */ uint8_t pad1[3];
  /* 0x14 */ be<int32_t> voice_id;
};
static_assert(sizeof(EntryInfoPcm) == 24);
struct EntryInfoAdpcm {
  /* 0x00 */ uint8_t channels;
  /* 0x01 */ uint8_t has_loop;
  /* 0x02 */ uint8_t pad0[2];
  /* 0x04 */ be<uint32_t> data_size;
  /* 0x08 */ be<uint32_t> format_word;
  /* 0x0C */ gaddr data;
  /* 0x10 */ be<int32_t> voice_id;
};
static_assert(sizeof(EntryInfoAdpcm) == 20);
struct EntryInfoHardware {
  /* 0x00 */ uint8_t channels;
  /* 0x01 */ uint8_t pad0[3];
  /* 0x04 */ be<uint32_t> data_size;
  /* 0x08 */ be<uint32_t> format_word;
  /* 0x0C */ be<uint32_t> format_word_28;
  /* 0x10 */ gaddr data;
  /* 0x14 */ gaddr extra;
  /* 0x18 */ be<uint32_t> format_word_16;
  /* 0x1C */ be<uint32_t> format_word_20;
  /* 0x20 */ uint8_t has_loop;
  /* 0x21 */ uint8_t format_byte_25;
  /* 0x22 */ uint8_t pad1[2];
  /* 0x24 */ be<int32_t> voice_id;
};
static_assert(sizeof(EntryInfoHardware) == 40);

// Stream voice buffer sizes by kind and channels.
constexpr uint32_t kStreamBlockBytes = 2048;
// A stream voice's staging block holds the most one fetch asks for: a player at the highest rate ratio (4) fetches
// 1024 frames a block, 2048 bytes in mono, twice that in stereo PCM.
constexpr uint32_t kStreamStereoPcmBlockBytes = 4096;
constexpr uint32_t kStreamStereoBuffer = 153600;
constexpr uint32_t kStreamPcmMonoBuffer = 32768;
constexpr uint32_t kStreamAdpcmMonoBuffer = 4096;
constexpr uint32_t kStreamCountLow = 2;
constexpr uint32_t kStreamCountHigh = 4;
constexpr uint32_t kStreamReadAlign = 128;
constexpr uint32_t kStreamHardwareReadAlign = 2048;

struct SoundSystemObject {
  /* 0x00 */ gaddr table;
  /* 0x04 */ PtrArray search_paths;
  /* 0x14 */ HandleTable banks;

  static SoundSystemObject* Create(vos::PPCContext& ctx);
  static void Construct(vos::PPCContext& ctx, SoundSystemObject* self);
  static void Destruct(vos::PPCContext& ctx, SoundSystemObject* self);
  static SoundSystemObject* DeletingDestructor(vos::PPCContext& ctx, SoundSystemObject* self, uint32_t flags);

  static uint32_t LoadBank(vos::PPCContext& ctx, SoundSystemObject* self, uint32_t name, uint32_t entry_name,
                           uint32_t handle_out, uint32_t streamed_out);
  static uint32_t GetEntryKind(vos::PPCContext& ctx, SoundSystemObject* self, uint32_t handle);
  static uint32_t PrepareEntry(vos::PPCContext& ctx, SoundSystemObject* self, uint32_t handle, uint32_t info,
                               uint32_t unused_a, uint32_t unused_b);
  static uint32_t UnloadBank(vos::PPCContext& ctx, SoundSystemObject* self, uint32_t handle);
  static uint32_t UnloadBankByName(vos::PPCContext& ctx, SoundSystemObject* self, uint32_t name);
  static uint32_t IsBankLoaded(vos::PPCContext& ctx, SoundSystemObject* self, uint32_t name);
  static void AddSearchPath(vos::PPCContext& ctx, SoundSystemObject* self, uint32_t path);
  static uint32_t GetEntryKindByName(vos::PPCContext& ctx, SoundSystemObject* self, uint32_t name,
                                     uint32_t entry_name);
  static uint32_t PrepareEntryByName(vos::PPCContext& ctx, SoundSystemObject* self, uint32_t name,
                                     uint32_t entry_name, uint32_t info, uint32_t unused_a, uint32_t unused_b);
  static void SetNameResolver(vos::PPCContext& ctx, SoundSystemObject* self, uint32_t resolver);

  // The lowest-slot record whose bank name (32 characters, no case) or file name (the given length) matches.
  static SoundBankRecord* FindBank(vos::PPCContext& ctx, SoundSystemObject* self, const char* name, bool by_file);
  static uint32_t FillEntryInfo(vos::PPCContext& ctx, SoundBankEntry* entry, uint32_t info, SoundBankRecord* record);
};
static_assert(offsetof(SoundSystemObject, banks) == 20);
static_assert(sizeof(SoundSystemObject) == 1052);

// The data-less base: its table holds only its deleting destructor.
struct SoundSystemInterface {
  static uint32_t DeletingDestructor(vos::PPCContext& ctx, uint32_t self, uint32_t flags);
};

// The name a resolver gives (or the name itself without one); the resolver sets the flag to use it as a file name.
uint32_t ResolveBankName(vos::PPCContext& ctx, uint32_t object, uint32_t name, uint32_t flag);
// name + suffix into the shared file-name buffer, cut to 127 characters; returns the buffer.
uint32_t FormatBankFileName(vos::PPCContext& ctx, uint32_t object, uint32_t name);
void SwapBytes32InPlace(vos::PPCContext& ctx, uint32_t address);
void SwapBytes16InPlace(vos::PPCContext& ctx, uint32_t address);

// Case-insensitive comparison of at most `limit` characters (0 = the whole texts).
bool SameName(const char* a, const char* b, size_t limit);

extern vos::GuestGlobal<be<uint32_t>> g_sound_system;
extern vos::GuestGlobal<be<uint32_t>> g_bank_name_resolver;
struct BankFileNameBuffer {
  char text[kBankFileNameBufferSize];
};
extern vos::GuestGlobal<BankFileNameBuffer> g_bank_file_name_buffer;
extern vos::GuestVTable kSoundSystemObjectVTable;
extern vos::GuestVTable kSoundSystemInterfaceVTable;

}  // namespace ozu
