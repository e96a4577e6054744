/*
 * Loads one language section of a localized text file and looks up texts in it. Open checks the
 * header and the checksum, reads the index chunk, finds the wanted section by name and reads that
 * section's chunk; both chunks are checked before use and then belong to the reader until Release
 * or the next Open. A look-up takes two steps: FindKey turns a key name into a key id through the
 * index, and GetText turns the id into a text address in the section. The look-ups do no bounds
 * checks of their own and depend on those made in Open.
 */
#include "text/text_file_reader.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/checksum_trailer.h"
#include "vos/crt/string.h"
#include "vos/kernel/system_library.h"
#include "vos/logging/log.h"
#include "vos/memory/guest_global.h"
#include "vos/memory/guest_heap.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

namespace k = vos::kernel;
using vos::GuestToHost;

namespace {

// The text of an id the loaded section lacks: one zero unit, which the string table takes as no translation.
VOS_GUEST_GLOBAL(be<uint16_t>, g_text_file_fallback);

constexpr uint32_t kSeekFromStart = 0;

// Whether [offset, offset + size) lies inside a chunk of `limit` bytes.
bool Inside(uint64_t offset, uint64_t size, uint64_t limit) { return offset <= limit && size <= limit - offset; }

// Whether a zero-ended name starts at `offset` of the chunk and ends inside it.
bool NameInside(const uint8_t* chunk, uint32_t limit, uint32_t offset) {
  // The first test must come first: it keeps limit - offset from wrapping in the memchr call.
  return offset < limit && std::memchr(chunk + offset, 0, limit - offset) != nullptr;
}

// Whether a text of 16-bit units ending in a zero unit starts at `offset` and ends inside the chunk.
bool TextInside(const uint8_t* chunk, uint32_t limit, uint32_t offset) {
  // The 64-bit position keeps at + 2 from wrapping for an offset near the 32-bit limit. Units are
  // tested in pairs: in the bytes 00 41 00 00 the first pair is a character and the second ends
  // the text.
  for (uint64_t at = offset; at + 2 <= limit; at += 2)
    if (chunk[at] == 0 && chunk[at + 1] == 0) return true;
  return false;
}

// Checks every offset, count, name and text of the index chunk; an empty string when it is sound.
std::string CheckIndex(uint32_t chunk, uint32_t size) {
  const uint8_t* bytes = GuestToHost<uint8_t>(chunk);
  // No header field may be read before the chunk is known to hold the whole header.
  if (size < sizeof(TextIndexHeader)) return "index chunk too short";
  const auto* header = GuestToHost<TextIndexHeader>(chunk);
  // Every record of the file starts on a word boundary, and every text on an even byte.
  if ((header->section_table_offset | header->key_block_offset) & 3) return "misaligned index record";
  // The product is formed in 64 bits, so a huge count cannot wrap to a small size and pass.
  if (!Inside(header->section_table_offset, uint64_t(header->section_count) * sizeof(TextSectionEntry), size))
    return "section table outside the index";
  for (uint32_t i = 0; i < header->section_count; ++i) {
    const auto* entry = GuestToHost<TextSectionEntry>(chunk + header->section_table_offset +
                                                     i * uint32_t(sizeof(TextSectionEntry)));
    // FindSection compares these names as zero-ended strings, so the zero must lie inside the
    // field.
    if (!std::memchr(entry->name, 0, sizeof(entry->name))) return "section name without its end";
  }
  uint32_t key_block = header->key_block_offset;
  if (!Inside(key_block, sizeof(TextBlockHeader), size)) return "key block outside the index";
  const auto* keys = GuestToHost<TextBlockHeader>(chunk + key_block);
  if (keys->entries_offset & 3) return "misaligned key entries";
  // A count of zero or below is accepted as a file without keys; FindKey then finds nothing.
  if (keys->count <= 0) return {};
  // Offsets in the key block count from the block, not from the chunk. With a chunk of 1000 bytes
  // and the block at 200, 800 bytes remain, and an entries offset of 16 means chunk byte 216.
  uint32_t rest = size - key_block;
  if (!Inside(keys->entries_offset, uint64_t(int32_t(keys->count)) * sizeof(TextKeyEntry), rest))
    return "key entries outside the index";
  const auto* entries = GuestToHost<TextKeyEntry>(chunk + key_block + keys->entries_offset);
  // CompareNames has no length limit, so the names must be known to end inside the chunk.
  for (int32_t i = 0; i < keys->count; ++i)
    if (!NameInside(bytes + key_block, rest, entries[i].name_offset)) return "key name outside the index";
  return {};
}

// The same checks for a section chunk. Here the block header stands at the start of the chunk, so
// the offsets count from the chunk itself.
std::string CheckSection(uint32_t chunk, uint32_t size) {
  const uint8_t* bytes = GuestToHost<uint8_t>(chunk);
  if (size < sizeof(TextBlockHeader)) return "section chunk too short";
  const auto* header = GuestToHost<TextBlockHeader>(chunk);
  if (header->entries_offset & 3) return "misaligned text entries";
  if (header->count <= 0) return {};
  if (!Inside(header->entries_offset, uint64_t(int32_t(header->count)) * sizeof(TextEntry), size))
    return "text entries outside the section";
  const auto* entries = GuestToHost<TextEntry>(chunk + header->entries_offset);
  // Texts are read as 16-bit units up to a zero unit, so each must start on an even offset and end
  // inside the chunk.
  for (int32_t i = 0; i < header->count; ++i)
    if ((entries[i].text_offset & 1) || !TextInside(bytes, size, entries[i].text_offset))
      return "text outside the section";
  return {};
}

// Why the file's trailer refuses it (empty when its checksum holds). The file is read in pieces through one block
// that is given back before anything else is set aside, so the heap is left as it was and no later block moves.
std::string ChecksumDamage(FileHandle* file) {
  constexpr const char* kNoTrailer = "it does not end in its checksum (the file is cut short or damaged)";
  be<uint32_t> high{0u};
  const uint32_t size = k::GetFileSizeWrapper(file->handle, &high);
  // A non-zero high word means 4 GiB or more; a low word of 0xFFFFFFFF is also the size call's
  // failure value.
  if (uint32_t(high) != 0 || size == 0xFFFFFFFFu) return "it is larger than 4 GiB";
  // Also guarantees that the subtraction of the trailer size below cannot wrap.
  if (size < sizeof(TextFileHeader) + kChecksumTrailerSize) return kNoTrailer;
  const uint32_t piece_size = std::min<uint32_t>(size, kTextChecksumPiece);
  const uint32_t piece = vos::GuestNew(piece_size);
  if (!piece) return "no memory to check it";
  // Open has already read the header, so the position must go back to 0 for the checksum to cover
  // the whole body.
  k::SetFilePointerWrapper(file->handle, 0, nullptr, kSeekFromStart);
  const uint32_t body = size - kChecksumTrailerSize;
  uint32_t crc = 0;
  bool read = true;
  for (uint32_t at = 0; read && at < body; at += piece_size) {
    // The last piece may be shorter: a body of 2500 bytes in pieces of 1000 is read as 1000, 1000
    // and 500.
    const uint32_t n = std::min(piece_size, body - at);
    read = FileHandle::Read(file, piece, n) != 0;
    // The running value goes back in, so the result covers the pieces as one stream.
    if (read) crc = DataChecksum(GuestToHost<const uint8_t>(piece), n, crc);
  }
  uint8_t trailer[kChecksumTrailerSize] = {};
  // The loop stops exactly at the end of the body, so this read gets the trailer without a seek.
  read = read && FileHandle::Read(file, piece, kChecksumTrailerSize) != 0;
  // Copied out so that the block can be freed before the trailer is judged, on success and failure
  // alike.
  if (read) std::memcpy(trailer, GuestToHost(piece), kChecksumTrailerSize);
  vos::GuestDelete(piece);
  if (!read) return "it is cut short while its checksum is read";
  if (vos::LoadBE<uint32_t>(trailer) != kChecksumTag ||
      vos::LoadBE<uint32_t>(trailer + 4) != kChecksumTrailerSize)
    return kNoTrailer;
  // The trailer holds three big-endian words used here: the tag at 0, the trailer's size at 4 and
  // the checksum at 8.
  if (vos::LoadBE<uint32_t>(trailer + 8) != crc) return "its checksum does not match its bytes (the file is damaged)";
  return {};
}

// Compares a key name with a wanted name as unsigned bytes: negative, 0 or positive.
int CompareNames(const uint8_t* entry, const uint8_t* wanted) {
  for (;; ++entry, ++wanted) {
    // A shorter name sorts before a longer one that starts with it: for "AB" against "ABC" the
    // ending zero is below 'C', giving -1. Bytes from 0x80 up sort after ASCII.
    if (*entry != *wanted) return *entry < *wanted ? -1 : 1;
    if (*entry == 0) return 0;
  }
}

void Empty(TextFileReader* self) { std::memset(static_cast<void*>(self), 0, sizeof(TextFileReader)); }

void Refuse(const char* file_name, std::string_view why) {
  vos::logging::Core()->warn("Localized text file {} refused: {}", file_name, why);
}

}  // namespace

void TextFileReader::Init(TextFileReader* self) { Empty(self); }

uint32_t TextFileReader::ReadChunk(FileHandle* file, uint32_t chunk_offset, uint32_t chunk_size) {
  // The size comes from the file, so it is limited before anything is allocated.
  if (chunk_size > kTextChunkLimit) return 0;
  // An empty chunk still gets one byte, so a return of 0 means failure and not an empty chunk.
  uint32_t buffer = vos::GuestNew(chunk_size ? chunk_size : 1);
  if (!buffer) return 0;
  // Seeks from the start, so chunks can be read in any order, wherever the checksum pass left the
  // file. On success the caller owns the buffer.
  k::SetFilePointerWrapper(file->handle, int32_t(chunk_offset), nullptr, kSeekFromStart);
  if (!FileHandle::Read(file, buffer, chunk_size)) {
    vos::GuestDelete(buffer);
    return 0;
  }
  return buffer;
}

uint32_t TextFileReader::Open(TextFileReader* self, const char* file_name, const char* section_name) {
  // Lets a reader be opened again without a Release in between; the old chunks go first.
  if (self->index_chunk != 0u) vos::GuestDelete(self->index_chunk);
  if (self->section_chunk != 0u) vos::GuestDelete(self->section_chunk);
  Empty(self);
  FileHandle file{be<uint32_t>(kClosedFileHandle)};
  // Logs the reason, closes the file if it is open and returns 0. It frees no chunk: one not yet
  // stored in the reader must be deleted before calling it.
  auto fail = [&](std::string_view why) -> uint32_t {
    Refuse(file_name, why);
    if (file.handle != kClosedFileHandle) k::CloseHandleWrapper(file.handle);
    return 0;
  };
  if (!FileHandle::Open(&file, file_name, 0, 1)) return fail("cannot be opened");
  uint32_t header_buffer = vos::GuestNew(sizeof(TextFileHeader));
  if (!header_buffer) return fail("no memory");
  TextFileHeader header{};
  bool read = FileHandle::Read(&file, header_buffer, sizeof(TextFileHeader));
  if (read) std::memcpy(&header, GuestToHost(header_buffer), sizeof(header));
  // The header has been copied to a local, so the buffer goes back before the larger chunks are
  // allocated.
  vos::GuestDelete(header_buffer);
  if (!read) return fail("header cut short");
  if (header.magic != kTextFileMagic) return fail("not a localized text file");
  if (header.version != kTextFileVersion) return fail(fmt::format("unknown version {}", uint32_t(header.version)));
  // A changed byte inside a text passes every structure check below: the checksum sees it.
  if (std::string damage = ChecksumDamage(&file); !damage.empty()) return fail(damage);
  uint32_t index = ReadChunk(&file, header.index_offset, header.index_size);
  if (!index) return fail("index chunk too large or cut short");
  std::string damage = CheckIndex(index, header.index_size);
  if (!damage.empty()) {
    // The reader does not own the index yet, so Release would not find it.
    vos::GuestDelete(index);
    return fail(damage);
  }
  // From here on the reader owns the index chunk; later failures leave it there for Release or the
  // next Open.
  self->index_chunk = index;
  self->index_header = index;
  const auto* index_header = GuestToHost<TextIndexHeader>(index);
  self->section_table = index + index_header->section_table_offset;
  uint32_t key_block = index + index_header->key_block_offset;
  const auto* keys = GuestToHost<TextBlockHeader>(key_block);
  self->key_count = keys->count;
  self->key_entries = key_block + keys->entries_offset;
  // Name offsets are relative to the key block, so its address is kept beside that of the entries.
  self->key_base = key_block;
  // FindSection works on the reader's fields, so the index header and section table must be set
  // before this call.
  uint32_t entry_address = FindSection(self, section_name);
  if (!entry_address) return fail(fmt::format("no section {}", section_name));
  // The entry lies inside the index chunk, which stays allocated while its offset and size are
  // used.
  const auto* entry = GuestToHost<TextSectionEntry>(entry_address);
  uint32_t section_size = entry->chunk_size;
  uint32_t section = ReadChunk(&file, entry->chunk_offset, section_size);
  if (!section) return fail(fmt::format("section {} too large or cut short", section_name));
  damage = CheckSection(section, section_size);
  if (!damage.empty()) {
    vos::GuestDelete(section);
    return fail(damage);
  }
  self->section_chunk = section;
  const auto* texts = GuestToHost<TextBlockHeader>(section);
  self->text_count = texts->count;
  self->text_entries = section + texts->entries_offset;
  self->text_base = section;
  // Both chunks are in memory now, and look-ups no longer need the file.
  k::CloseHandleWrapper(file.handle);
  return 1;
}

// Returns the address of the first entry whose name matches, ignoring case, or 0 when there is
// none or no index is loaded.
uint32_t TextFileReader::FindSection(TextFileReader* self, const char* section_name) {
  if (self->index_header == 0u || self->section_table == 0u) return 0;
  uint32_t count = GuestToHost<TextIndexHeader>(self->index_header)->section_count;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t entry = self->section_table + i * uint32_t(sizeof(TextSectionEntry));
    if (vos::crt::Stricmp(GuestToHost<TextSectionEntry>(entry)->name, section_name) == 0) return entry;
  }
  return 0;
}

// Binary search over [lo, hi), which needs the entries in the ascending byte order of
// CompareNames. With 5 entries and the match at index 3, mid goes 2, 4, 3. Unlike section names,
// key names are case-sensitive.
uint32_t TextFileReader::FindKey(TextFileReader* self, const char* key_name) {
  int32_t count = self->key_count;
  if (count <= 0) return 0;
  const auto* entries = GuestToHost<TextKeyEntry>(self->key_entries);
  const auto* wanted = reinterpret_cast<const uint8_t*>(key_name);
  int32_t lo = 0, hi = count;
  while (lo < hi) {
    int32_t mid = (lo + hi) / 2;
    int order = CompareNames(GuestToHost<uint8_t>(self->key_base + entries[mid].name_offset), wanted);
    if (order < 0)
      lo = mid + 1;
    else if (order > 0)
      hi = mid;
    else
      return entries[mid].key_id;
  }
  return 0;
}

// Binary search by id, which needs the entries in ascending key_id order. With ids 10, 20, 30, 40
// and a wanted 25, mid is 2, then 1, and the range closes at 2 without a match. A missing id gives
// the address of an empty text, not 0.
uint32_t TextFileReader::GetText(TextFileReader* self, uint32_t key_id) {
  int32_t count = self->text_count;
  if (count <= 0) return g_text_file_fallback.guest();
  const auto* entries = GuestToHost<TextEntry>(self->text_entries);
  int32_t lo = 0, hi = count;
  while (lo < hi) {
    int32_t mid = (lo + hi) / 2;
    uint32_t id = entries[mid].key_id;
    if (id < key_id)
      lo = mid + 1;
    else if (id > key_id)
      hi = mid;
    else
      return self->text_base + entries[mid].text_offset;
  }
  return g_text_file_fallback.guest();
}

void TextFileReader::Release(TextFileReader* self) {
  if (self->index_chunk != 0u) vos::GuestDelete(self->index_chunk);
  if (self->section_chunk != 0u) vos::GuestDelete(self->section_chunk);
  // With the fields zeroed, a second Release frees nothing and look-ups find no entries.
  Empty(self);
}

VOS_GUEST_FUNCTION(TextFileReader::Init);
VOS_GUEST_FUNCTION(TextFileReader::Open);
VOS_GUEST_FUNCTION(TextFileReader::FindKey);
VOS_GUEST_FUNCTION(TextFileReader::GetText);
VOS_GUEST_FUNCTION(TextFileReader::Release);
VOS_GUEST_FUNCTION(TextFileReader::ReadChunk);
VOS_GUEST_FUNCTION(TextFileReader::FindSection);

}  // namespace ozu
