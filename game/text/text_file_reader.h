// The localized text file and its reader. The file (all numbers big-endian) holds a 16-byte header, an index
// chunk with the language sections and the sorted key names, one chunk per language with the texts of the keys
// sorted by key id, as zero-ended 16-bit units, and its checksum trailer. The reader checks the whole file
// against the trailer, loads the index chunk and one section's chunk whole, then answers key-name and key-id
// look-ups by binary search in memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/file_handle.h"
#include "vos/base/byte_order.h"

namespace ozu {

using vos::be;

constexpr uint32_t kTextFileMagic = 0x58544C4F;
constexpr uint32_t kTextFileVersion = 1;
constexpr uint32_t kTextChunkLimit = 0x400000;
// The file ends in the checksum trailer (foundation/checksum_trailer.h); a file without it, or whose bytes do not
// match it, is refused. The checksum reads the file this many bytes at a time.
constexpr uint32_t kTextChecksumPiece = 0x10000;

struct TextFileHeader {
  /* 0x00 */ be<uint32_t> magic;
  /* 0x04 */ be<uint32_t> version;
  /* 0x08 */ be<uint32_t> index_offset;
  /* 0x0C */ be<uint32_t> index_size;
};
static_assert(sizeof(TextFileHeader) == 16);

struct TextIndexHeader {
  /* 0x00 */ be<uint32_t> section_table_offset;  // from the index chunk's start
  /* 0x04 */ be<uint32_t> section_count;
  /* 0x08 */ be<uint32_t> key_block_offset;  // from the index chunk's start
};
static_assert(sizeof(TextIndexHeader) == 12);

struct TextSectionEntry {
  /* 0x00 */ char name[16];  // zero-ended within the 16 bytes
  /* 0x10 */ be<uint32_t> chunk_offset;
  /* 0x14 */ be<uint32_t> chunk_size;
};
static_assert(offsetof(TextSectionEntry, chunk_offset) == 16);
static_assert(sizeof(TextSectionEntry) == 24);

// A block that starts with {count, entries offset}: the key block of the index and the header of a section.
struct TextBlockHeader {
  /* 0x00 */ be<int32_t> count;
  /* 0x04 */ be<uint32_t> entries_offset;  // from the block's start
};
static_assert(sizeof(TextBlockHeader) == 8);

struct TextKeyEntry {
  /* 0x00 */ be<uint32_t> key_id;       // never 0
  /* 0x04 */ be<uint32_t> name_offset;  // from the key block's start
};
static_assert(sizeof(TextKeyEntry) == 8);

struct TextEntry {
  /* 0x00 */ be<uint32_t> key_id;
  /* 0x04 */ be<uint32_t> text_offset;  // from the section chunk's start
};
static_assert(sizeof(TextEntry) == 8);

struct TextFileReader {
  /* 0x00 */ be<uint32_t> index_chunk;    // owned buffer
  /* 0x04 */ be<uint32_t> section_chunk;  // owned buffer
  /* 0x08 */ be<uint32_t> index_header;
  /* 0x0C */ be<uint32_t> section_table;
  /* 0x10 */ be<int32_t> key_count;
  /* 0x14 */ be<uint32_t> key_entries;
  /* 0x18 */ be<uint32_t> key_base;
  /* 0x1C */ be<int32_t> text_count;
  /* 0x20 */ be<uint32_t> text_entries;
  /* 0x24 */ be<uint32_t> text_base;

  static void Init(TextFileReader* self);
  // Loads the index chunk and the chunk of the named section (names compared without ASCII case). A file that
  // is damaged anywhere (an offset, count, name or text outside its chunk) is refused like a wrong version.
  static uint32_t Open(TextFileReader* self, const char* file_name, const char* section_name);
  // The id of the key named exactly `key_name`, or 0.
  static uint32_t FindKey(TextFileReader* self, const char* key_name);
  // The guest address of the section's 16-bit text for the id, or of the empty fallback text.
  static uint32_t GetText(TextFileReader* self, uint32_t key_id);
  static void Release(TextFileReader* self);
  static uint32_t ReadChunk(FileHandle* file, uint32_t chunk_offset, uint32_t chunk_size);
  static uint32_t FindSection(TextFileReader* self, const char* section_name);
};
static_assert(offsetof(TextFileReader, key_count) == 16);
static_assert(offsetof(TextFileReader, text_base) == 36);
static_assert(sizeof(TextFileReader) == 40);

}  // namespace ozu
