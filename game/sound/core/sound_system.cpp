/*
 * Loads sound banks on demand, counts their users and hands out 32-bit handles that name one entry
 * of one bank. LoadBank resolves the name, looks for a record already in the handle table, loads
 * the file when there is none, and packs the entry index above the record handle. The other calls
 * split that handle again, or search by name, to reach the entry, describe it to a player or drop
 * a reference. A streamed bank also owns a stream slot and the voices made for its entries, which
 * ReleaseRecord returns before the bank's memory. The name resolver and the file name buffer are
 * globals, shared by every caller.
 */
#include "sound/core/sound_system.h"

#include "sound/core/sound_tunables.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "sound/common/diagnostics.h"
#include "sound/core/sound_engine.h"
#include "sound/core/sound_memory.h"
#include "sound/core/sound_tunables.h"
#include "sound/streams/sound_bank.h"
#include "sound/voices/voice.h"
#include "sound/voices/voice_manager.h"
#include "vos/memory/guest_heap.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using vos::GuestEntry;

VOS_GUEST_GLOBAL(be<uint32_t>, g_sound_system);
// Zero means no resolver: names are then used as given.
VOS_GUEST_GLOBAL(be<uint32_t>, g_bank_name_resolver);
// Holds one file name at a time. LoadBank fills it through FormatBankFileName and the two load
// steps read it afterwards, so no other name may be formatted in between.
VOS_GUEST_GLOBAL(BankFileNameBuffer, g_bank_file_name_buffer);

VOS_GUEST_VTABLE(kSoundSystemInterfaceVTable, &GuestEntry<&SoundSystemInterface::DeletingDestructor>);
// Callers reach these by slot position, so the order is part of the interface.
VOS_GUEST_VTABLE(kSoundSystemObjectVTable,
                 &GuestEntry<&SoundSystemObject::DeletingDestructor>,
                 &GuestEntry<&SoundSystemObject::LoadBank>,
                 &GuestEntry<&SoundSystemObject::GetEntryKind>,
                 &GuestEntry<&SoundSystemObject::PrepareEntry>,
                 &GuestEntry<&SoundSystemObject::UnloadBank>,
                 &GuestEntry<&SoundSystemObject::UnloadBankByName>,
                 &GuestEntry<&SoundSystemObject::IsBankLoaded>,
                 &GuestEntry<&SoundSystemObject::AddSearchPath>,
                 &GuestEntry<&SoundSystemObject::GetEntryKindByName>,
                 &GuestEntry<&SoundSystemObject::PrepareEntryByName>,
                 &GuestEntry<&SoundSystemObject::SetNameResolver>);

namespace {
// 128 KiB, used only when the tunable reads 0 at construction.
constexpr uint32_t kDefaultStreamBufferBytes = 131072;
// The whole path list is walked this many times before a bank counts as missing: with 3 paths, an
// absent file costs 6 tries.
constexpr uint32_t kSearchPasses = 2;
// Byte distance of the voice manager inside the engine object; it has to follow the engine's
// layout.
constexpr uint32_t kVoiceManagerOffset = 38608;
constexpr uint8_t kLoopMarker = 0xFF;

template <typename T>
T* Host(uint32_t address) {
  return vos::GuestToHost<T>(address);
}


// Read from the engine global at each call rather than kept, so the result follows the engine in
// place at that moment. Null while there is none.
VoiceManager* Voices() {
  uint32_t engine = *g_sound_engine;
  return engine ? Host<VoiceManager>(engine + kVoiceManagerOffset) : nullptr;
}

// Folds ASCII letters only; other bytes compare as they are.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The two-string pattern of file names and paths: first then second, cut to `size` - 1 characters. Joined apart
// first: either part may lie in the buffer the result goes to.
void JoinNames(uint32_t out, uint32_t size, const char* first, const char* second) {
  const std::string joined = std::string(first) + second;
  // One byte is kept for the end, so `size` must be at least 1 (0 - 1 would wrap to a huge limit).
  // With size 8, "music" and "_one" join to 9 characters and are stored as "music_o".
  const size_t length = std::min<size_t>(joined.size(), size - 1);
  char* text = vos::LiveGuestToHost<char>(out);
  std::memcpy(text, joined.data(), length);
  text[length] = 0;
}

SoundBank* BankOf(SoundBankRecord* record) { return record->bank ? Host<SoundBank>(record->bank) : nullptr; }

SoundBankEntry* EntryAt(vos::PPCContext& ctx, SoundBank* bank, uint32_t index) {
  uint32_t address = PtrArray::Get(ctx, &bank->entries, index);
  return address ? Host<SoundBankEntry>(address) : nullptr;
}

// The bank's own name may fill all 32 bytes without an end.
bool SameBankName(const char* name, const SoundBank* bank) {
  // One byte more than the field and zeroed, so the copy has an end even when all 32 bytes are
  // used.
  char stored[kBankNameLength + 1] = {};
  std::memcpy(stored, bank->header.name, kBankNameLength);
  // Comparison stops after 32 characters: a longer name matches a bank whose full field equals its
  // first 32.
  return SameName(name, stored, kBankNameLength);
}
// The limit decides what a long name does. With kBankNameLength a 40-character name matches on its
// first 32; with 0 the compare runs on to the added end byte and the same name fails.
bool SameEntryName(const char* name, const SoundBankEntry* entry, size_t limit) {
  char stored[kBankNameLength + 1] = {};
  std::memcpy(stored, entry->header.name, kBankNameLength);
  return SameName(name, stored, limit);
}

// Gives the position in the entry array, which is also the index packed into handles, or -1. Empty
// slots are skipped without shifting the numbering, and the lowest index wins among equal names.
int32_t FindEntry(vos::PPCContext& ctx, SoundBank* bank, const char* entry_name, size_t limit) {
  for (uint32_t i = 0; i < bank->entries.count; ++i) {
    SoundBankEntry* entry = EntryAt(ctx, bank, i);
    if (entry && SameEntryName(entry_name, entry, limit)) return int32_t(i);
  }
  return -1;
}

// Frees a record and all it owns, whatever its reference count says; the count is the caller's
// business. The pointer is dead afterwards.
void ReleaseRecord(vos::PPCContext& ctx, SoundSystemObject* self, SoundBankRecord* record) {
  SoundBank* bank = BankOf(record);
  if (bank && bank->header.streamed == 1) {
    // A streamed bank may hold no slot, so the marker is tested first.
    if (record->stream_slot != kNoStreamSlot) {
      VoiceManager::CloseStream(ctx, Voices(), record->stream_slot);
      record->stream_slot = kNoStreamSlot;
    }
    // These are the voices FillEntryInfo created and tracked, one for each successful prepare of a
    // streamed entry.
    for (uint32_t i = 0; i < record->voices.count; ++i) {
      VoiceManager::ReleaseVoice(ctx, Voices(), PtrArray::Get(ctx, &record->voices, i));
    }
    PtrArray::Clear(ctx, &record->voices);
  }
  if (bank) {
    // The entries are reached through the bank, so they go before the block that holds it.
    SoundBank::ReleaseEntries(ctx, bank);
    SoundFree(ctx, record->bank, 0);
  }
  PtrArray::ReleaseStorage(&record->voices);
  // Taken out before the record is deleted, because the table removal below still needs it.
  uint32_t index = record->handle & kHandleIndexMask;
  vos::GuestDelete(vos::HostToGuest(record));
  HandleTable::Remove(ctx, &self->banks, index);
}
// A bank whose load failed keeps its record, without entries, so that every later use of the name meets the same
// status at once instead of another load and another report. A loaded bank always has entries, so no entries
// marks the failure; the version word, of no use without entries, keeps the status.
void MarkLoadFailed(vos::PPCContext& ctx, SoundBank* bank, const char* name, uint32_t file, int32_t status) {
  SoundBank::ReleaseEntries(ctx, bank);
  bank->file_name = 0u;
  PtrArray::MakeEmpty(&bank->entries);
  CopyNameString(ctx, bank, file);
  // The header may hold whatever the damaged file said: the name asked for is the one found again. A name of 32
  // characters fills the field without an end, as a bank's own name may.
  std::memset(bank->header.name, 0, kBankNameLength);
  // The field was just zeroed, so a name shorter than 32 characters ends properly; strnlen keeps a
  // longer one from running over the field.
  std::memcpy(bank->header.name, name, strnlen(name, kBankNameLength));
  // Makes ReleaseRecord skip the stream and voice steps, since a failed bank never got as far as
  // opening a stream.
  bank->header.streamed = 0;
  // Zero entries is the mark LoadFailure tests; the status beside it is what LoadBank returns for
  // each later request.
  bank->header.entry_count = 0u;
  bank->header.version = uint32_t(status);
}
// kSystemOk stands for "no failure recorded", so LoadBank can treat any nonzero result as the
// answer to give back.
uint32_t LoadFailure(SoundBank* bank) {
  return bank && bank->header.entry_count == 0u ? uint32_t(bank->header.version) : uint32_t(kSystemOk);
}
// Kept in guest memory because the report takes guest addresses for its %s arguments.
VOS_GUEST_TEXT(kBankLoadWhyVersion, "a version this game does not read");
VOS_GUEST_TEXT(kBankLoadWhyData, "damaged data");
VOS_GUEST_TEXT(kBankLoadWhyRead, "a failed read");
// What the player misses without a sample bank, from what the game's banks hold. Host texts: the guest layout
// (and with it every replay's state hash) stays as it is.
const char* LossOf(const char* bank) {
  // Limit 0 compares whole names, so a bank whose name only begins like this one gets the general
  // text.
  if (SameName(bank, "game_music", 0)) return "music";
  if (SameName(bank, "game_effects", 0)) return "its sound effects (ship, enemies, menus)";
  return "the sounds of this bank";
}
// Tells the player once what a failed load costs. For damaged data in "game_music" the text reads:
// Sound bank, the file, (game_music) does not load, damaged data: the game plays without music.
void ReportLoadFailure(vos::PPCContext& ctx, uint32_t name, uint32_t file, int32_t status) {
  uint32_t why = status == kLoadWrongVersion ? kBankLoadWhyVersion.guest()
                 : status == kLoadBadData    ? kBankLoadWhyData.guest()
                                             : kBankLoadWhyRead.guest();
  // A full heap is no damage of the file; said in a host text, like the loss, so the guest layout stays.
  const std::string reason = status == kLoadNoMemory ? "no memory for it" : "%s";
  // The "%s" inside `reason` becomes the third placeholder of the finished format and takes `why`.
  // In the no-memory case there are only two placeholders and `why` goes unused. The loss text
  // becomes part of the format as well, so it must not contain a percent sign.
  const std::string format = "Sound bank %s (%s) does not load, " + reason + ": the game plays without " +
                             LossOf(Host<const char>(name));
  SoundLossF(ctx, format.c_str(), file, name, why);
}
// A record left by a failed load has no reference to drop: it is released rather than counted below 0.
void DropReference(vos::PPCContext& ctx, SoundSystemObject* self, SoundBankRecord* record) {
  if (record->ref_count != 0u) record->ref_count = record->ref_count - 1;
  // With two users the first drop goes from 2 to 1 and the bank stays; the second reaches 0 and
  // frees it. The record must not be touched after this call.
  if (record->ref_count == 0u) ReleaseRecord(ctx, self, record);
}
}  // namespace

// Compares without regard to ASCII case. Limit 0 means up to the end of both strings; otherwise
// equality of the first `limit` characters is enough: "Game" and "gamepad" are the same with limit
// 4 and differ with limit 0. The loop stops at the first difference or shared end, so neither
// string is read past its zero.
bool SameName(const char* a, const char* b, size_t limit) {
  for (size_t i = 0; limit == 0 || i < limit; ++i) {
    char x = Lower(a[i]), y = Lower(b[i]);
    if (x != y) return false;
    if (x == 0) return true;
  }
  return true;
}

// Bit 0 of `flags` asks for the memory to be freed too. The returned address is then only a value,
// no longer an object.
uint32_t SoundSystemInterface::DeletingDestructor(vos::PPCContext& ctx, uint32_t self, uint32_t flags) {
  *Host<be<uint32_t>>(self) = kSoundSystemInterfaceVTable.guest();
  if (flags & 1) vos::GuestDelete(self);
  return self;
}

// The resolver may swap the name for another and set the byte at `flag` to say that the result
// names a file. Without a resolver that byte is left alone, so the caller has to clear it first,
// as LoadBank does.
uint32_t ResolveBankName(vos::PPCContext& ctx, uint32_t object, uint32_t name, uint32_t flag) {
  uint32_t resolver = *g_bank_name_resolver;
  return resolver ? vos::CallGuest<uint32_t>(ctx, resolver, name, flag) : name;
}

// The result is the shared buffer itself, not a copy: the next call overwrites it. Names too long
// for the buffer are cut.
uint32_t FormatBankFileName(vos::PPCContext& ctx, uint32_t object, uint32_t name) {
  JoinNames(vos::HostToGuest(g_bank_file_name_buffer->text), kBankFileNameBufferSize, Host<const char>(name),
            kBankFileSuffix);
  return g_bank_file_name_buffer.guest();
}

// Bytes 11 22 33 44 become 44 33 22 11. Working on single bytes puts no alignment demand on the
// address.
void SwapBytes32InPlace(vos::PPCContext& ctx, uint32_t address) {
  uint8_t* p = Host<uint8_t>(address);
  std::swap(p[0], p[3]);
  std::swap(p[1], p[2]);
}
void SwapBytes16InPlace(vos::PPCContext& ctx, uint32_t address) {
  uint8_t* p = Host<uint8_t>(address);
  std::swap(p[0], p[1]);
}

// Null when there is no memory. The block is given back through SoundFree in DeletingDestructor.
SoundSystemObject* SoundSystemObject::Create(vos::PPCContext& ctx) {
  uint32_t address = SoundOperatorNew(ctx, sizeof(SoundSystemObject));
  if (!address) return nullptr;
  SoundSystemObject* self = Host<SoundSystemObject>(address);
  Construct(ctx, self);
  return self;
}

void SoundSystemObject::Construct(vos::PPCContext& ctx, SoundSystemObject* self) {
  // The tunable is built before `main`; a machine without static initialisers gets the default here.
  if (g_stream_buffer_bytes->value == 0) g_stream_buffer_bytes->value = int32_t(kDefaultStreamBufferBytes);
  self->table = kSoundSystemObjectVTable.guest();
  // The path list and the bank table must both be set up before any lookup, since FindBank walks
  // the table's full capacity.
  PtrArray::MakeEmpty(&self->search_paths);
  HandleTable::Construct(ctx, &self->banks);
}

// Releases every record regardless of outstanding references, so handles still held by users are
// void afterwards.
void SoundSystemObject::Destruct(vos::PPCContext& ctx, SoundSystemObject* self) {
  HandleTable& banks = self->banks;
  // The game never destroys the object; when a host does, streamed banks give back their files and voices too.
  for (uint32_t i = 0; i < banks.capacity; ++i) {
    // Slots are visited by index because the table may have gaps where banks were unloaded.
    if (!HandleTable::InUse(&banks, i)) continue;
    uint32_t address = HandleTable::ObjectAt(&banks, i);
    if (address) ReleaseRecord(ctx, self, Host<SoundBankRecord>(address));
  }
  // Each release must have given its slot back; a difference means a record stayed registered.
  SoundCheck(ctx, banks.free_count == banks.capacity);
  vos::GuestDelete(banks.slots);
  banks.slots = 0u;
  for (uint32_t i = 0; i < self->search_paths.count; ++i) {
    // The strings are the object's own copies made by AddSearchPath, so they are freed before the
    // array that lists them.
    SoundFree(ctx, PtrArray::Get(ctx, &self->search_paths, i), 0);
  }
  PtrArray::ReleaseStorage(&self->search_paths);
  // Leaves the object as its base class, the state the end of a derived destructor leaves behind.
  self->table = kSoundSystemInterfaceVTable.guest();
}

SoundSystemObject* SoundSystemObject::DeletingDestructor(vos::PPCContext& ctx, SoundSystemObject* self,
                                                         uint32_t flags) {
  Destruct(ctx, self);
  if (flags & 1) SoundFree(ctx, vos::HostToGuest(self), 0);
  return self;
}

// Stores a private copy, so the caller's string may go away. Nothing is put between path and file
// name when they are joined, so the path has to end in its own separator: "banks/" and "ui" give
// "banks/ui", while "banks" gives "banksui". A null path or a full heap leaves the list as it was.
void SoundSystemObject::AddSearchPath(vos::PPCContext& ctx, SoundSystemObject* self, uint32_t path) {
  if (!path) return;
  size_t n = std::strlen(Host<const char>(path));
  // n + 1 takes the end byte along.
  uint32_t copy = SoundAlloc(ctx, uint32_t(n + 1), 1, 0);
  if (!copy) return;
  std::memcpy(Host<char>(copy), Host<const char>(path), n + 1);
  // On failure the array has not taken ownership, so the copy is freed here.
  if (!PtrArray::PushValue(ctx, &self->search_paths, copy)) SoundFree(ctx, copy, 0);
}

// Sets a global, so it takes effect for every sound system object; 0 turns name resolving off.
void SoundSystemObject::SetNameResolver(vos::PPCContext& ctx, SoundSystemObject* self, uint32_t resolver) {
  *g_bank_name_resolver = resolver;
}

// Linear search in slot order, first match wins. A returned record always has a bank, which lets
// the callers use BankOf without a test of their own.
SoundBankRecord* SoundSystemObject::FindBank(vos::PPCContext& ctx, SoundSystemObject* self, const char* name,
                                             bool by_file) {
  HandleTable& banks = self->banks;
  for (uint32_t i = 0; i < banks.capacity; ++i) {
    if (!HandleTable::InUse(&banks, i)) continue;
    uint32_t address = HandleTable::ObjectAt(&banks, i);
    if (!address) continue;
    SoundBankRecord* record = Host<SoundBankRecord>(address);
    SoundBank* bank = BankOf(record);
    if (!bank) continue;
    if (by_file) {
      if (!bank->file_name) continue;
      // Only the first n characters are compared, because the stored name carries a suffix the
      // asked name lacks. The match starts at the first character, so a bank loaded through a
      // search path, stored with that path in front, is found only by a name that includes it.
      size_t n = std::strlen(name);
      const char* stored = Host<const char>(bank->file_name);
      if (std::strlen(stored) >= n && SameName(name, stored, n)) return record;
      continue;
    }
    if (SameBankName(name, bank)) return record;
  }
  return nullptr;
}

// Asks by the bank's own name, never by its file name, and takes no reference.
uint32_t SoundSystemObject::IsBankLoaded(vos::PPCContext& ctx, SoundSystemObject* self, uint32_t name) {
  return FindBank(ctx, self, Host<const char>(name), false) != nullptr;
}

namespace {

// ---- The steps of a bank's first load ----

// A new record with its bank, registered in the bank table; null (traced) when memory or the table has no room.
SoundBankRecord* RegisterNewBank(vos::PPCContext& ctx, SoundSystemObject* self, uint32_t used,
                                 uint32_t entry_name) {
  // Record and bank come from different allocators: the record goes back through GuestDelete, the
  // bank through SoundFree.
  uint32_t record_address = vos::GuestNew(sizeof(SoundBankRecord));
  uint32_t bank_address = record_address ? SoundAlloc(ctx, sizeof(SoundBank), 1, 0) : 0;
  if (!bank_address) {
    if (record_address) vos::GuestDelete(record_address);
    SoundTraceF(ctx, "sound system: no memory for bank %s (%s)", used, entry_name);
    return nullptr;
  }
  SoundBankRecord* record = Host<SoundBankRecord>(record_address);
  // Also sets the reference count to 0. Registering is not using: LoadBank counts a reference only
  // once the requested entry is found.
  std::memset(record, 0, sizeof(SoundBankRecord));
  PtrArray::MakeEmpty(&record->voices);
  record->stream_slot = kNoStreamSlot;
  SoundBank::Construct(ctx, Host<SoundBank>(bank_address), 0);
  record->bank = bank_address;
  uint32_t handle = HandleTable::Add(ctx, &self->banks, record_address);
  // The bits outside kRecordHandleMask must be free, because LoadBank places the entry index
  // there; a handle reaching into them could not be told apart from an index.
  if (handle == 0 || (handle & ~kRecordHandleMask) != 0) {
    SoundTraceF(ctx, "sound system: cannot register bank %s (%s)", used, entry_name);
    SoundFree(ctx, bank_address, 0);
    vos::GuestDelete(record_address);
    return nullptr;
  }
  record->handle = handle;
  return record;
}

// A bank named by its file: loaded from the formatted file name alone.
uint32_t LoadBankFile(vos::PPCContext& ctx, SoundBank* bank, StreamLoader& loader, uint32_t used) {
  // The loader is given the bank and no name of its own, so the bank's file name has to be set
  // before Load.
  CopyNameString(ctx, bank, g_bank_file_name_buffer.guest());
  int32_t result = loader.Load(ctx);
  // An absent file is only traced, while a file that is there and fails is reported to the player
  // and recorded in the bank.
  if (result == kLoadCannotOpen) {
    SoundTraceF(ctx, "sound system: bank %s not found", used);
    return kSystemNotFound;
  }
  if (result != kLoadOk) {
    ReportLoadFailure(ctx, used, g_bank_file_name_buffer.guest(), result);
    MarkLoadFailed(ctx, bank, Host<const char>(used), g_bank_file_name_buffer.guest(), result);
    return uint32_t(result);
  }
  return kSystemOk;
}

// A bank named by its name: the first search path that holds its file, over every pass; the path it loaded from
// is left in `path`. A file that is there but does not load ends the search.
uint32_t LoadBankFromSearchPaths(vos::PPCContext& ctx, SoundSystemObject* self, SoundBank* bank,
                                 StreamLoader& loader, uint32_t used, uint32_t path) {
  for (uint32_t pass = 0; pass < kSearchPasses; ++pass) {
    for (uint32_t i = 0; i < self->search_paths.count; ++i) {
      // Rebuilt for each try, so when a load succeeds `path` still holds the one that worked;
      // LoadBank opens the stream from it.
      JoinNames(path, kBankFullPathSize, Host<const char>(PtrArray::Get(ctx, &self->search_paths, i)),
                g_bank_file_name_buffer->text);
      // Drops the name of the previous try, which would leak once the next one is stored.
      if (bank->file_name) {
        SoundFree(ctx, bank->file_name, 0);
        bank->file_name = 0u;
      }
      CopyNameString(ctx, bank, path);
      int32_t result = loader.Load(ctx);
      if (result == kLoadOk) return kSystemOk;
      // Only a file that cannot be opened sends the search on. A damaged copy in the first path is
      // not replaced by a good one in the second.
      if (result != kLoadCannotOpen) {
        ReportLoadFailure(ctx, used, path, result);
        MarkLoadFailed(ctx, bank, Host<const char>(used), path, result);
        return uint32_t(result);
      }
    }
  }
  SoundTraceF(ctx, "sound system: bank %s not found", used);
  return kSystemNotFound;
}

}  // namespace

// Gives a handle for one entry and takes one reference on its bank, loading the bank on first use.
// The output handle is cleared first, so every failure leaves 0 there, which the handle calls
// answer with kSystemNullHandle. `streamed_out` may be null; `handle_out` may not.
uint32_t SoundSystemObject::LoadBank(vos::PPCContext& ctx, SoundSystemObject* self, uint32_t name,
                                     uint32_t entry_name, uint32_t handle_out, uint32_t streamed_out) {
  *Host<be<uint32_t>>(handle_out) = 0u;
  // One stack block for two things: the resolver's flag byte at offset 0 and, from offset 4, the
  // full path for the search.
  vos::GuestStackFrame frame(ctx, 4 + kBankFullPathSize);
  uint32_t flag = frame.guest();
  *Host<uint8_t>(flag) = 0;
  uint32_t used = ResolveBankName(ctx, vos::HostToGuest(self), name, flag);
  bool by_file = *Host<uint8_t>(flag) != 0;
  SoundBankRecord* record = FindBank(ctx, self, Host<const char>(used), by_file);
  if (!record) {
    // Must come before either load step, as both read the shared buffer this fills.
    FormatBankFileName(ctx, vos::HostToGuest(self), used);
    record = RegisterNewBank(ctx, self, used, entry_name);
    if (!record) return kSystemFailed;
    SoundBank* bank = Host<SoundBank>(record->bank);
    StreamLoader loader(bank);
    // A bank named by file was opened under the formatted name, any other under the joined path.
    uint32_t path_used = by_file ? g_bank_file_name_buffer.guest() : frame.guest() + 4;
    uint32_t status = by_file ? LoadBankFile(ctx, bank, loader, used)
                              : LoadBankFromSearchPaths(ctx, self, bank, loader, used, path_used);
    if (status != kSystemOk) return status;
    // A streamed bank keeps its file open for its voices, so the stream must use the very path the
    // load succeeded with.
    record->stream_slot = bank->header.streamed == 1 ? VoiceManager::OpenStream(ctx, Voices(), path_used)
                                                     : kNoStreamSlot;
  }
  SoundBank* bank = BankOf(record);
  // Reported when the load failed; its users stay silent without a word each.
  if (uint32_t failure = LoadFailure(bank)) return failure;
  // Done for new and already loaded banks alike, so a second request costs only the two searches.
  int32_t index = FindEntry(ctx, bank, Host<const char>(entry_name), kBankNameLength);
  if (index < 0) {
    SoundLossF(ctx, "Sound bank %s has no sound %s: that sound stays silent",
               bank->file_name ? uint32_t(bank->file_name) : used, entry_name);
    return kSystemNoSuchEntry;
  }
  // Counted only now that nothing can fail: the early returns above owe no matching unload.
  record->ref_count = record->ref_count + 1;
  // A zero record handle would make entry 0 produce the null handle. For entry 3 the result is 3
  // shifted up by kEntryIndexShift with the record handle below; entry 0 gives the record handle
  // unchanged.
  SoundCheck(ctx, record->handle != 0u);
  *Host<be<uint32_t>>(handle_out) = (uint32_t(index) << kEntryIndexShift) | uint32_t(record->handle);
  if (streamed_out) *Host<uint8_t>(streamed_out) = bank->header.streamed == 1 ? 1 : 0;
  return kSystemOk;
}

uint32_t SoundSystemObject::UnloadBank(vos::PPCContext& ctx, SoundSystemObject* self, uint32_t handle) {
  if (handle == 0) return kSystemNullHandle;
  // The entry index is masked off, so any entry's handle drops one reference of the whole bank,
  // and other handles of that bank die with the last one.
  uint32_t address = HandleTable::Lookup(ctx, &self->banks, handle & kRecordHandleMask);
  if (!address) {
    SoundFatalF(ctx, "sound system: cannot unload entry handle 0x%08x", handle);
    return kSystemNotFound;
  }
  DropReference(ctx, self, Host<SoundBankRecord>(address));
  return kSystemOk;
}

// Drops one reference just as UnloadBank does, but an unknown name is an ordinary result here and
// not a fatal report.
uint32_t SoundSystemObject::UnloadBankByName(vos::PPCContext& ctx, SoundSystemObject* self, uint32_t name) {
  SoundBankRecord* record = FindBank(ctx, self, Host<const char>(name), false);
  if (!record) return kSystemNotFound;
  DropReference(ctx, self, record);
  return kSystemOk;
}

// The return value carries either a kind or a status, so callers must tell kSystemNoKind and
// kSystemNullHandle from real kinds.
uint32_t SoundSystemObject::GetEntryKind(vos::PPCContext& ctx, SoundSystemObject* self, uint32_t handle) {
  if (handle == 0) return kSystemNullHandle;
  uint32_t address = HandleTable::Lookup(ctx, &self->banks, handle & kRecordHandleMask);
  if (!address) {
    SoundFatalF(ctx, "sound system: no bank for handle 0x%08x (entry %u)", handle, handle >> kEntryIndexShift);
    return kSystemNoKind;
  }
  SoundBank* bank = BankOf(Host<SoundBankRecord>(address));
  // The upper part of the handle is the index FindEntry gave when the handle was made.
  SoundBankEntry* entry = bank ? EntryAt(ctx, bank, handle >> kEntryIndexShift) : nullptr;
  if (!entry) {
    SoundFatalF(ctx, "sound system: no entry %u for handle 0x%08x", handle >> kEntryIndexShift, handle);
    return kSystemNoKind;
  }
  return entry->header.kind;
}

uint32_t SoundSystemObject::GetEntryKindByName(vos::PPCContext& ctx, SoundSystemObject* self, uint32_t name,
                                               uint32_t entry_name) {
  SoundBankRecord* record = FindBank(ctx, self, Host<const char>(name), false);
  if (!record) return kSystemNoKind;
  SoundBank* bank = BankOf(record);
  // Limit 0 asks for the full name, stricter than PrepareEntryByName, which accepts a match on the
  // first 32 characters.
  int32_t index = FindEntry(ctx, bank, Host<const char>(entry_name), 0);
  return index < 0 ? kSystemNoKind : uint32_t(EntryAt(ctx, bank, uint32_t(index))->header.kind);
}

// `info` must point to the structure that belongs to the entry's kind, so the kind is asked for
// first. The reference count does not change, and a stale handle gives a status without a report.
uint32_t SoundSystemObject::PrepareEntry(vos::PPCContext& ctx, SoundSystemObject* self, uint32_t handle, uint32_t info,
                                         uint32_t, uint32_t) {
  if (handle == 0) return kSystemNullHandle;
  uint32_t address = HandleTable::Lookup(ctx, &self->banks, handle & kRecordHandleMask);
  if (!address) return kSystemNotFound;
  SoundBankRecord* record = Host<SoundBankRecord>(address);
  SoundBank* bank = BankOf(record);
  SoundBankEntry* entry = bank ? EntryAt(ctx, bank, handle >> kEntryIndexShift) : nullptr;
  if (!entry) return kSystemNotFound;
  return FillEntryInfo(ctx, entry, info, record);
}

// Works only on a bank already in the table; it never loads one.
uint32_t SoundSystemObject::PrepareEntryByName(vos::PPCContext& ctx, SoundSystemObject* self, uint32_t name,
                                               uint32_t entry_name, uint32_t info, uint32_t, uint32_t) {
  SoundBankRecord* record = FindBank(ctx, self, Host<const char>(name), false);
  if (!record) return kSystemNotFound;
  SoundBank* bank = BankOf(record);
  int32_t index = FindEntry(ctx, bank, Host<const char>(entry_name), kBankNameLength);
  if (index < 0) return kSystemNoSuchEntry;
  return FillEntryInfo(ctx, EntryAt(ctx, bank, uint32_t(index)), info, record);
}

// Describes one entry to its player and, for a streamed bank, creates the voice that reads it. The
// kind selects which of three layouts is written at `info`, so a caller that reserved a smaller
// one would be overrun.
uint32_t SoundSystemObject::FillEntryInfo(vos::PPCContext& ctx, SoundBankEntry* entry, uint32_t info,
                                          SoundBankRecord* record) {
  uint32_t kind = entry->header.kind;
  if (kind != kEntryKindPcm16 && kind != kEntryKindAdpcm && kind != kEntryKindHardware8 &&
      kind != kEntryKindHardware9) {
    SoundCheck(ctx, false);
    return kSystemFailed;
  }
  if (!entry->format) {  // an entry of a bank whose load failed part-way
    SoundCheck(ctx, false);
    return kSystemFailed;
  }
  const uint8_t* format = Host<const uint8_t>(entry->format);
  // The format block is big-endian, whatever the host's byte order.
  auto word = [&](uint32_t offset) { return vos::LoadBE<uint32_t>(format + offset); };
  uint8_t channels = format[11];
  VoiceCreateParams params{};
  // Defaults shared by all kinds; the branches below override block size and read alignment where
  // a kind needs other values.
  params.block_size = kStreamBlockBytes;
  params.prefill_segments = kStreamCountLow;
  params.segment_count = kStreamCountHigh;
  params.data_start = entry->header.data_offset;
  // One past the last byte: data at offset 4096 with size 1000 ends at 5096.
  params.data_end = uint32_t(entry->header.data_offset) + uint32_t(entry->header.data_size);
  params.reserved_word = kStreamReadAlign;
  params.stream_slot = record->stream_slot;
  // Each branch points this at the voice field of its own layout, so the code after them can store
  // the id without knowing the kind.
  be<int32_t>* voice_id;
  if (kind == kEntryKindPcm16) {
    EntryInfoPcm* out = Host<EntryInfoPcm>(info);
    out->channels = channels;
    out->data_size = entry->header.data_size;
    out->format_word = word(0);
    out->data = entry->data;
    // Each kind keeps its loop mark elsewhere: here byte 16 must equal the marker, for ADPCM any
    // nonzero 16-bit value at 12 will do, and for the hardware kinds byte 24 must equal the
    // marker.
    out->has_loop = format[16] == kLoopMarker;
    // Mono PCM and mono ADPCM have buffer sizes of their own, while stereo uses one size for both
    // kinds.
    params.segment_size = channels == 2 ? kStreamStereoBuffer : kStreamPcmMonoBuffer;
    if (channels == 2) params.block_size = kStreamStereoPcmBlockBytes;
    params.loop = out->has_loop;
    voice_id = &out->voice_id;
  } else if (kind == kEntryKindAdpcm) {
    EntryInfoAdpcm* out = Host<EntryInfoAdpcm>(info);
    out->channels = channels;
    out->has_loop = vos::LoadBE<uint16_t>(format + 12) != 0;
    out->data_size = entry->header.data_size;
    out->format_word = word(0);
    out->data = entry->data;
    params.segment_size = channels == 2 ? kStreamStereoBuffer : kStreamAdpcmMonoBuffer;
    params.loop = out->has_loop;
    voice_id = &out->voice_id;
  } else {
    EntryInfoHardware* out = Host<EntryInfoHardware>(info);
    out->channels = channels;
    out->data_size = entry->header.data_size;
    out->format_word = word(0);
    out->format_word_28 = word(28);
    out->data = entry->data;
    // An address inside the format block, valid as long as the bank is loaded; 0 when the entry
    // has no extended part.
    out->extra = (entry->header.flags & kEntryFlagExtended) ? uint32_t(entry->format) + kPlainHardwarePayload : 0u;
    out->format_word_16 = word(16);
    out->format_word_20 = word(20);
    out->has_loop = format[24] == kLoopMarker;
    out->format_byte_25 = format[25];
    // The tunable is read at each prepare, so a change reaches the next voice and not those
    // already made.
    params.segment_size = uint32_t(int32_t(g_stream_buffer_bytes->value));
    params.reserved_word = kStreamHardwareReadAlign;
    params.reserved_byte = 1;
    params.loop = out->has_loop;
    voice_id = &out->voice_id;
  }
  // Without a stream the entry plays from `data` in memory and needs no voice here.
  if (record->stream_slot == kNoStreamSlot) {
    *voice_id = kNoVoice;
    return kSystemOk;
  }
  // Every prepare of a streamed entry makes another voice; preparing the same entry twice leaves
  // two, both held until the bank is released.
  int32_t id = int32_t(VoiceManager::CreateVoice(ctx, Voices(), &params));
  *voice_id = id;
  // Running out of voices is still kSystemOk, with the rest of the info filled in: callers have to
  // test the voice field for kNoVoice.
  if (id == kNoVoice) {
    SoundBank* bank = BankOf(record);
    // The %.32s bounds the name, which may fill its field without an end byte.
    SoundFatalF(ctx, "sound system: no stream voice for %.32s of %s", vos::HostToGuest(entry->header.name),
                bank ? uint32_t(bank->file_name) : 0u);
  } else if (!PtrArray::PushValue(ctx, &record->voices, uint32_t(id))) {
    // An untracked voice would outlive the bank's unload.
    VoiceManager::ReleaseVoice(ctx, Voices(), uint32_t(id));
    SoundFatalF(ctx, "sound system: no memory to track a stream voice of %.32s", vos::HostToGuest(entry->header.name));
  }
  return kSystemOk;
}

// Every method in the two vtables has its line here, followed by the free functions; a new vtable
// slot goes with a new line.
VOS_GUEST_FUNCTION(SoundSystemInterface::DeletingDestructor);
VOS_GUEST_FUNCTION(SoundSystemObject::DeletingDestructor);
VOS_GUEST_FUNCTION(SoundSystemObject::LoadBank);
VOS_GUEST_FUNCTION(SoundSystemObject::GetEntryKind);
VOS_GUEST_FUNCTION(SoundSystemObject::PrepareEntry);
VOS_GUEST_FUNCTION(SoundSystemObject::UnloadBank);
VOS_GUEST_FUNCTION(SoundSystemObject::UnloadBankByName);
VOS_GUEST_FUNCTION(SoundSystemObject::IsBankLoaded);
VOS_GUEST_FUNCTION(SoundSystemObject::AddSearchPath);
VOS_GUEST_FUNCTION(SoundSystemObject::GetEntryKindByName);
VOS_GUEST_FUNCTION(SoundSystemObject::PrepareEntryByName);
VOS_GUEST_FUNCTION(SoundSystemObject::SetNameResolver);
VOS_GUEST_FUNCTION(ResolveBankName);
VOS_GUEST_FUNCTION(FormatBankFileName);
VOS_GUEST_FUNCTION(SwapBytes32InPlace);
VOS_GUEST_FUNCTION(SwapBytes16InPlace);

}  // namespace ozu
