/*
 * Loads a bank file into a descriptor in guest memory and frees what the load put there. Construct
 * gives a zeroed descriptor and an owned file name; StreamLoader::Load then reads the header,
 * walks the chunks and checks the counts, stopping at the first step that fails. Entry chunks
 * append records to the list, and data chunks fill those records in the same order. Reads go
 * through StreamLoader::Read, which keeps the byte count and running checksum. A failed load
 * leaves its partial blocks in the bank, so ReleaseEntries is needed after failure as well as
 * success.
 */
#include "sound/streams/sound_bank.h"

#include <algorithm>
#include <cstring>

#include "sound/api/sound_file.h"
#include "sound/common/diagnostics.h"
#include "sound/core/sound_memory.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

namespace {
constexpr uint32_t kFreshEntryKind = 0xFFFFFFFF;
constexpr float kFreshEntryScale = 1.0f;
constexpr uint32_t kPcmPayload = 20;
constexpr uint32_t kAdpcmPayload = 16;

template <typename T>
T* Host(uint32_t address) {
  return vos::GuestToHost<T>(address);
}

// Compares the last characters with the suffix, folding ASCII capitals on both sides. For
// "Music.OSB", n is 9 and s is 4, so the comparison starts at index 5. A name shorter than the
// suffix fails first, which keeps n - s from wrapping.
bool EndsWithSuffix(const char* name, size_t n) {
  size_t s = std::strlen(kBankFileSuffix);
  if (n < s) return false;
  for (size_t i = 0; i < s; ++i) {
    char a = name[n - s + i], b = kBankFileSuffix[i];
    if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = char(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

uint32_t FileNameOf(SoundBank* bank) { return bank->file_name; }
}  // namespace

uint32_t BankAllocate(vos::PPCContext& ctx, uint32_t size, uint32_t alignment, int32_t kind) {
  return SoundAlloc(ctx, size, alignment, kind);
}
void BankFree(vos::PPCContext& ctx, uint32_t pointer, int32_t kind) { SoundFree(ctx, pointer, kind); }

// Overwrites file_name without freeing an earlier one, so the bank must not hold a name yet. If
// the allocation fails, file_name becomes 0, and Load later refuses the bank for want of a name.
void CopyNameString(vos::PPCContext& ctx, SoundBank* self, uint32_t name) {
  if (!name) return;
  const char* text = Host<const char>(name);
  size_t n = std::strlen(text);
  size_t s = std::strlen(kBankFileSuffix);
  bool add = !EndsWithSuffix(text, n);
  // For "music", n is 5 and the block takes 5 + 4 + 1 = 10 bytes. The text goes in with its
  // terminator; the suffix then starts on that terminator, at offset 5, and brings its own.
  uint32_t copy = BankAllocate(ctx, uint32_t(n + (add ? s : 0) + 1), 1, kBankMemoryOrdinary);
  self->file_name = copy;
  if (!copy) return;
  std::memmove(Host<char>(copy), text, n + 1);
  if (add) std::memcpy(Host<char>(copy) + n, kBankFileSuffix, s + 1);
}

void SoundBank::Construct(vos::PPCContext& ctx, SoundBank* self, uint32_t name) {
  // Clears without freeing, so a descriptor that still owns blocks has to go through
  // ReleaseEntries first.
  std::memset(self, 0, sizeof(SoundBank));
  self->header.signature = kBankSignature;
  self->header.header_size = kBankHeaderSize;
  self->header.version = kBankVersion;
  PtrArray::MakeEmpty(&self->entries);
  CopyNameString(ctx, self, name);
}

void SoundBank::ReleaseEntries(vos::PPCContext& ctx, SoundBank* self) {
  for (uint32_t i = 0; i < self->entries.count; ++i) {
    uint32_t address = PtrArray::Get(ctx, &self->entries, i);
    if (!address) continue;
    SoundBankEntry* entry = Host<SoundBankEntry>(address);
    if (entry->format) BankFree(ctx, entry->format, kBankMemoryOrdinary);
    if (entry->data) {
      uint32_t kind = entry->header.kind;
      // A hardware entry's data points into data_block rather than at a block of its own, so it is
      // left for the single free after the loop. The test relies on data_block staying set until
      // then.
      if (kind == kEntryKindHardware8 || kind == kEntryKindHardware9) {
        if (!self->data_block) BankFree(ctx, entry->data, kBankMemoryPhysical);
      } else {
        BankFree(ctx, entry->data, kBankMemoryOrdinary);
      }
    }
    BankFree(ctx, address, kBankMemoryOrdinary);
  }
  if (self->data_block) {
    BankFree(ctx, self->data_block, kBankMemoryPhysical);
    self->data_block = 0u;
  }
  if (self->file_name) BankFree(ctx, self->file_name, kBankMemoryOrdinary);
  PtrArray::ReleaseStorage(&self->entries);
}

uint32_t SoundBankEntry::PayloadSecondWord(SoundBankEntry* self) {
  switch (uint32_t(self->header.kind)) {
    case kEntryKindNone:
    case kEntryKindPcm16:
    case kEntryKindAdpcm:
    case kEntryKindHardware8:
    case kEntryKindHardware9:
      return self->format ? uint32_t(Host<be<uint32_t>>(self->format)[1]) : 0;
    default:
      return 0;
  }
}

// The count and checksum move on together, and only after a successful read, so Remaining and the
// checksum test describe the same bytes. The previous checksum is passed back in, which chains the
// reads into one running sum.
bool StreamLoader::Read(vos::PPCContext& ctx, SoundFileObject* file, uint32_t destination, uint32_t count) {
  if (!FileRead(ctx, file, destination, count, 0)) return false;
  bytes_consumed += count;
  checksum = DataChecksum(Host<uint8_t>(destination), count, checksum);
  return true;
}

int32_t StreamLoader::Load(vos::PPCContext& ctx) {
  bytes_consumed = 0;
  checksum = 0;
  damage_reported = false;
  out_of_memory = false;
  if (!bank || !bank->file_name) {
    SoundTraceF(ctx, "sound bank: load without a bank or a file name");
    return kLoadFailed;
  }
  vos::GuestStackFrame frame(ctx, sizeof(SoundFileObject) + kChunkRecordSize);
  SoundFileObject* file = frame.host<SoundFileObject>();
  SoundFileObject::Init(file);
  uint32_t record = frame.guest() + sizeof(SoundFileObject);
  uint32_t name = FileNameOf(bank);

  int32_t status = OpenAndReadHeader(ctx, file, name);
  if (status == kLoadOk) status = CheckHeader(ctx, name);
  if (status == kLoadOk) status = ReadChunks(ctx, file, record);
  if (status == kLoadOk) status = CheckEveryEntryRead(ctx);
  // The close is reached whatever the status, a failed open included, so the object has to be
  // initialised before the open.
  FileClose(ctx, file);
  return status;
}

int32_t StreamLoader::OpenAndReadHeader(vos::PPCContext& ctx, SoundFileObject* file, uint32_t name) {
  if (!FileOpen(ctx, file, name, 0)) {
    SoundWarningF(ctx, "sound bank: cannot open %s", name);
    return kLoadCannotOpen;
  }
  be<uint32_t> size{0u};
  FileQuerySize(ctx, file, &size);
  file_size = size;
  FileBeginAccess(ctx, file);
  // The file's header replaces the one Construct made before any field is checked, so after a
  // refusal the bank holds the refused header.
  if (!Read(ctx, file, vos::HostToGuest(&bank->header), kBankHeaderSize)) {
    SoundTraceF(ctx, "sound bank: %s: short header", name);
    return kLoadFailed;
  }
  return kLoadOk;
}

int32_t StreamLoader::CheckHeader(vos::PPCContext& ctx, uint32_t name) {
  SoundBankHeader& header = bank->header;
  // The target comes before the signature, so a file wrong in both answers kLoadFailed, not
  // kLoadBadData. The byte is read as signed: 0xFF compares as -1.
  if (int32_t(int8_t(header.target)) != expected_target) {
    SoundTraceF(ctx, "sound bank: %s: wrong target", name);
    return kLoadFailed;
  }
  if (header.signature != kBankSignature) {
    SoundTraceF(ctx, "sound bank: %s: not a sound bank", name);
    return kLoadBadData;
  }
  if (header.entry_count == 0u) {
    SoundTraceF(ctx, "sound bank: %s: no entries", name);
    return kLoadFailed;
  }
  uint32_t version = header.version;
  if (version < kBankVersion) {
    SoundTraceF(ctx, "sound bank: %s: version %u is older than %u", name, version, kBankVersion);
    return kLoadWrongVersion;
  }
  if (version > kBankVersion) {
    SoundTraceF(ctx, "sound bank: %s: version %u (%u) is newer than %u", name, version, version, kBankVersion);
    return kLoadWrongVersion;
  }
  // The loader never reads this word, so a wrong one harms nothing; but it says the file was damaged.
  if (header.header_size != kBankHeaderSize) {
    SoundLossF(ctx, "Sound bank %s is damaged: its header gives a size of %u, not %u; its sounds play on", name,
               uint32_t(header.header_size), kBankHeaderSize);
    damage_reported = true;
  }
  return kLoadOk;
}

// Walks the rest of the file chunk by chunk: an 8-byte record of tag and size, then the body. The
// size counts the record itself, which is why the chunk methods subtract kChunkRecordSize to get
// the body.
int32_t StreamLoader::ReadChunks(vos::PPCContext& ctx, SoundFileObject* file, uint32_t record) {
  const SoundBankHeader& header = bank->header;
  entry_chunks_read = 0;
  data_chunks_read = 0;
  while (bytes_consumed < file_size) {
    // Taken before the record is read, because Read adds the record to the running sum, while the
    // stored checksum covers the bytes ahead of it.
    const uint32_t sum_before = checksum;
    if (!Read(ctx, file, record, kChunkRecordSize)) return kLoadFailed;
    uint32_t tag = Host<be<uint32_t>>(record)[0];
    uint32_t chunk_size = Host<be<uint32_t>>(record)[1];
    bool ok;
    if (tag == kBankEntryTag) {
      ok = ReadEntryChunk(ctx, file, chunk_size);
      // A streamed bank is complete once its entries are in, so the walk ends here and nothing
      // behind the last entry is read.
      if (ok && header.streamed != 0 && entry_chunks_read == header.entry_count) break;
    } else if (tag == kBankDataTag) {
      ok = ReadDataChunk(ctx, file, chunk_size);
    } else if (tag == kBankSumTag) {
      ok = ReadSumChunk(ctx, file, chunk_size, sum_before);
    } else {
      const int8_t* t = Host<const int8_t>(record);
      SoundTraceF(ctx, "sound bank: skipping chunk '%c%c%c%c'", t[0], t[1], t[2], t[3]);
      ok = SkipChunk(ctx, file, chunk_size);
    }
    if (!ok) return out_of_memory ? kLoadNoMemory : kLoadBadData;
  }
  return kLoadOk;
}

int32_t StreamLoader::CheckEveryEntryRead(vos::PPCContext& ctx) {
  const SoundBankHeader& header = bank->header;
  uint32_t count = header.entry_count;
  bool bad = false;
  if (count != bank->entries.count) {
    SoundTraceF(ctx, "sound bank: %u entries expected, %u read", count, uint32_t(bank->entries.count));
    bad = true;
  }
  if (header.streamed == 0 && count != data_chunks_read) {
    SoundTraceF(ctx, "sound bank: %u entries expected, %u data chunks read", count, data_chunks_read);
    bad = true;
  }
  if (!bad) return kLoadOk;
  SoundTraceF(ctx, "sound bank: incomplete bank");
  return kLoadBadData;
}

bool StreamLoader::NoMemoryFor(vos::PPCContext& ctx, const char* trace, uint64_t bytes) {
  SoundTraceF(ctx, trace);
  // For a 4,000-byte file, a failed request for 3,000 bytes sets the flag and one for 3 million
  // does not, so the latter ends as kLoadBadData.
  if (bytes <= file_size) out_of_memory = true;
  return false;
}

// Builds one entry: a zeroed record on the bank's list, then its header, then the payload in its
// own block. entry_chunks_read rises at the very end, so a half-read entry is on the list but not
// counted.
bool StreamLoader::ReadEntryChunk(vos::PPCContext& ctx, SoundFileObject* file, uint32_t size) {
  // A chunk smaller than its own header, or one running past the end of the file, is never read.
  if (size < kEntryChunkMinimum || size - kChunkRecordSize > Remaining()) {
    SoundTraceF(ctx, "sound bank: entry chunk of %u bytes does not fit", size);
    return false;
  }
  uint32_t address = BankAllocate(ctx, sizeof(SoundBankEntry), 1, kBankMemoryOrdinary);
  if (!address) return NoMemoryFor(ctx, "sound bank: no memory for an entry", sizeof(SoundBankEntry));
  SoundBankEntry* entry = Host<SoundBankEntry>(address);
  std::memset(entry, 0, sizeof(SoundBankEntry));
  entry->header.kind = kFreshEntryKind;
  entry->header.scale = kFreshEntryScale;
  entry->tag = kBankEntryTag;
  entry->chunk_size = size;
  // The list owns the record from here on, so a failure below still frees it with the bank.
  if (!PtrArray::PushValue(ctx, &bank->entries, address)) {
    BankFree(ctx, address, kBankMemoryOrdinary);
    return NoMemoryFor(ctx, "sound bank: no memory for an entry", sizeof(SoundBankEntry));
  }
  if (!Read(ctx, file, vos::HostToGuest(&entry->header), kEntryHeaderSize)) return false;
  uint32_t kind = entry->header.kind;
  // A chunk of 92 bytes leaves 92 - 60 = 32 for the payload; PCM needs a chunk of 80 bytes and
  // ADPCM one of 76.
  uint32_t payload = size - kEntryChunkMinimum;
  uint32_t expected;
  switch (kind) {
    case kEntryKindNone:
    case kEntryKindPcm16:
      expected = kPcmPayload;
      break;
    case kEntryKindAdpcm:
      expected = kAdpcmPayload;
      break;
    case kEntryKindHardware8:
    case kEntryKindHardware9:
      expected = payload;
      break;
    default:
      SoundTraceF(ctx, "sound bank: %s: entry %.32s has an unknown kind", FileNameOf(bank),
                  vos::HostToGuest(entry->header.name));
      return false;
  }
  if (kind == kEntryKindHardware8 || kind == kEntryKindHardware9) {
    if (payload != kPlainHardwarePayload) entry->header.flags = uint32_t(entry->header.flags) | kEntryFlagExtended;
    // Entries declaring 2,048 and 4,096 bytes leave 6,144 here, which ReadDataChunk uses as the
    // shared block's size when the first hardware data chunk arrives. After that the word restarts
    // from 0 as the fill offset.
    bank->data_block_size = uint32_t(bank->data_block_size) + uint32_t(entry->header.data_size);
  } else if (payload != expected) {
    SoundTraceF(ctx, "sound bank: entry payload of %u bytes expected, %u found", expected, payload);
    return false;
  }
  // A hardware-decoded entry's format is read up to its 32nd byte whatever its payload holds, so its block is
  // never shorter than that; the bytes the file does not give stay 0.
  bool hardware = kind == kEntryKindHardware8 || kind == kEntryKindHardware9;
  // A 12-byte payload gets a 32-byte block with 20 zero bytes behind it, so its frame count word
  // at bytes 28 to 31 reads 0; a 72-byte payload gets 72.
  uint32_t block = hardware && expected < kPlainHardwarePayload ? kPlainHardwarePayload : expected;
  entry->format = BankAllocate(ctx, block, 1, kBankMemoryOrdinary);
  if (!entry->format) return NoMemoryFor(ctx, "sound bank: no memory for an entry payload", block);
  std::memset(Host<uint8_t>(entry->format), 0, block);
  if (!Read(ctx, file, entry->format, expected)) return false;
  // The payload is already in the checksum by now, so clearing a bad table does not disturb the
  // comparison in ReadSumChunk.
  if (hardware) CheckSeekTable(ctx, entry, expected);
  ++entry_chunks_read;
  return true;
}

void StreamLoader::CheckSeekTable(vos::PPCContext& ctx, SoundBankEntry* entry, uint32_t payload) {
  if (payload <= kPlainHardwarePayload) return;
  // Every frame starts further into the stream than the one before it: a table that does not rise is damaged.
  const be<uint32_t>* words = Host<be<uint32_t>>(entry->format);
  // Takes the smaller of the declared count and the words that are there, so the loop stays inside
  // the block. A 72-byte payload has (72 - 32) / 4 = 10 words; a declared 50 is cut to 10. With 0
  // or 1 frames there is nothing to compare.
  const uint32_t frames = std::min<uint32_t>(words[kSeekFrameCountWord], (payload - kPlainHardwarePayload) / 4);
  const be<uint32_t>* table = words + kPlainHardwarePayload / 4;
  for (uint32_t f = 1; f < frames; ++f) {
    if (uint32_t(table[f]) > uint32_t(table[f - 1])) continue;
    // Left out as a whole (all offsets 0): a start part-way through then begins at the sound's start, never at a
    // wrong place in the stream.
    std::memset(Host<uint8_t>(entry->format) + kPlainHardwarePayload, 0, payload - kPlainHardwarePayload);
    SoundLossF(ctx, "Sound bank %s is damaged: the seek table of %.32s is out of order and left out; the sound "
               "plays, but a start part-way through begins at its start",
               FileNameOf(bank), vos::HostToGuest(entry->header.name));
    damage_reported = true;
    return;
  }
}

bool StreamLoader::ReadDataChunk(vos::PPCContext& ctx, SoundFileObject* file, uint32_t size) {
  if (bank->header.streamed != 0) {
    SoundTraceF(ctx, "sound bank: data chunk in a streamed bank");
    return false;
  }
  // Data chunks are matched by order alone: the first belongs to the first entry, the second to
  // the second. An entry therefore has to be read before its data.
  uint32_t index = data_chunks_read;
  if (index >= bank->entries.count) {
    SoundTraceF(ctx, "sound bank: data chunk without an entry");
    return false;
  }
  if (size < kChunkRecordSize || size - kChunkRecordSize > Remaining()) {
    SoundTraceF(ctx, "sound bank: data chunk of %u bytes does not fit", size);
    return false;
  }
  SoundBankEntry* entry = Host<SoundBankEntry>(PtrArray::Get(ctx, &bank->entries, index));
  uint32_t data_size = size - kChunkRecordSize;
  uint32_t kind = entry->header.kind;
  if (kind == kEntryKindHardware8 || kind == kEntryKindHardware9) {
    if (!bank->data_block) {
      block_capacity = bank->data_block_size;
      bank->data_block = BankAllocate(ctx, block_capacity, kSharedBlockAlignment, kBankMemoryPhysical);
      bank->data_block_size = 0u;
      if (!bank->data_block) {
        return NoMemoryFor(ctx, "sound bank: no memory for the shared data block", block_capacity);
      }
    }
    uint32_t fill = bank->data_block_size;
    // The data lands where the entries' sizes said; data that would run past the block is refused.
    if (fill > block_capacity || data_size > block_capacity - fill) {
      SoundTraceF(ctx, "sound bank: data of %.32s does not fit the shared block", vos::HostToGuest(entry->header.name));
      return false;
    }
    entry->data = uint32_t(bank->data_block) + fill;
    bank->data_block_size = fill + data_size;
  } else {
    entry->data = BankAllocate(ctx, data_size, kEntryDataAlignment, kBankMemoryOrdinary);
  }
  if (!entry->data) return NoMemoryFor(ctx, "sound bank: no memory for entry data", data_size);
  // The address is stored before the read, so ReleaseEntries finds the block even when the read
  // fails.
  if (!Read(ctx, file, entry->data, data_size)) {
    SoundTraceF(ctx, "sound bank: cannot read the data of %.32s", vos::HostToGuest(entry->header.name));
    return false;
  }
  ++data_chunks_read;
  return true;
}

// A mismatch is reported but still answers true; a wrong size or a failed read refuses the bank.
bool StreamLoader::ReadSumChunk(vos::PPCContext& ctx, SoundFileObject* file, uint32_t size, uint32_t expected) {
  if (size != kBankSumChunkSize || size - kChunkRecordSize > Remaining()) {
    SoundTraceF(ctx, "sound bank: checksum chunk of %u bytes", size);
    return false;
  }
  vos::GuestStackFrame frame(ctx, 4);
  if (!Read(ctx, file, frame.guest(), 4)) return false;
  const uint32_t stored = *frame.host<be<uint32_t>>();
  // Damage the structure checks cannot see (sample data, names, levels): the sounds are kept, for most of a
  // damaged sound still plays, but nobody is left to wonder why it sounds wrong. One report a file.
  if (stored != expected && !damage_reported)
    SoundLossF(ctx, "Sound bank %s is damaged: its checksum does not match; some of its sounds may play wrong "
               "(clicks, noise or silence)", FileNameOf(bank));
  return true;
}

// Reads the body into a temporary block instead of seeking past it, because the skipped bytes
// belong in bytes_consumed and in the checksum.
bool StreamLoader::SkipChunk(vos::PPCContext& ctx, SoundFileObject* file, uint32_t size) {
  if (size < kChunkRecordSize || size - kChunkRecordSize > Remaining()) {
    SoundTraceF(ctx, "sound bank: chunk of %u bytes does not fit", size);
    return false;
  }
  uint32_t count = size - kChunkRecordSize;
  uint32_t buffer = BankAllocate(ctx, count, 1, kBankMemoryOrdinary);
  if ((!buffer && count) || !Read(ctx, file, buffer, count)) {
    if (buffer) BankFree(ctx, buffer, kBankMemoryOrdinary);
    SoundTraceF(ctx, "sound bank: cannot skip a chunk");
    return false;
  }
  BankFree(ctx, buffer, kBankMemoryOrdinary);
  return true;
}

}  // namespace ozu
