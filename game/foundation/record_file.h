// The named record data file: its records as they lie in a loaded buffer, the check every buffer passes before
// anything else reads it, and the unscrambling of the byte areas of version 2 files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/record_file_format.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_ptr.h"

namespace ozu {

using vos::be;
using vos::gaddr;

// A big-endian field of a file record. A buffer handed to the checks may start at any address (the format only
// aligns its sections relative to the buffer's start), so file records are read byte-wise, never as aligned words.
template <typename T>
struct ube {
  uint8_t bytes[sizeof(T)];
  operator T() const noexcept { return vos::LoadBE<T>(bytes); }
};
static_assert(alignof(ube<uint32_t>) == 1);

struct FileHeader {
  /* 0x00 */ ube<uint32_t> magic;
  /* 0x04 */ ube<uint32_t> version;
  /* 0x08 */ ube<uint32_t> type_offset;
  /* 0x0C */ ube<uint32_t> type_count;
  /* 0x10 */ ube<uint32_t> base_offset;
  /* 0x14 */ ube<uint32_t> base_count;
  /* 0x18 */ ube<uint32_t> field_offset;
  /* 0x1C */ ube<uint32_t> field_count;
  /* 0x20 */ ube<uint32_t> string_offset;
  /* 0x24 */ ube<uint32_t> string_size;
  /* 0x28 */ ube<uint32_t> object_offset;
  /* 0x2C */ ube<uint32_t> object_count;
  /* 0x30 */ ube<uint32_t> data_offset;
  /* 0x34 */ ube<uint32_t> data_count;
  /* 0x38 */ ube<uint32_t> run_offset;
  /* 0x3C */ ube<uint32_t> run_count;
  /* 0x40 */ ube<uint32_t> payload_offset;
  /* 0x44 */ ube<uint32_t> payload_size;
};
static_assert(offsetof(FileHeader, version) == 4);
static_assert(offsetof(FileHeader, type_offset) == 8);
static_assert(offsetof(FileHeader, type_count) == 12);
static_assert(offsetof(FileHeader, base_offset) == 16);
static_assert(offsetof(FileHeader, base_count) == 20);
static_assert(offsetof(FileHeader, field_offset) == 24);
static_assert(offsetof(FileHeader, field_count) == 28);
static_assert(offsetof(FileHeader, string_offset) == 32);
static_assert(offsetof(FileHeader, string_size) == 36);
static_assert(offsetof(FileHeader, object_offset) == 40);
static_assert(offsetof(FileHeader, object_count) == 44);
static_assert(offsetof(FileHeader, data_offset) == 48);
static_assert(offsetof(FileHeader, data_count) == 52);
static_assert(offsetof(FileHeader, run_offset) == 56);
static_assert(offsetof(FileHeader, run_count) == 60);
static_assert(offsetof(FileHeader, payload_offset) == 64);
static_assert(offsetof(FileHeader, payload_size) == 68);
static_assert(sizeof(FileHeader) == record_format::kHeaderSize);

struct FileTypeRecord {
  /* 0x0 */ ube<uint16_t> name;         // offset in the string pool
  /* 0x2 */ ube<uint16_t> field_count;  // taken in order from the field table
  /* 0x4 */ ube<uint16_t> base_count;   // taken in order from the base table
  /* 0x6 */ ube<uint16_t> kind;         // 0 basic, 1 enumeration, 2 flag set, 3 structure
  /* 0x8 */ ube<uint16_t> basic_code;   // 1..13 for kind 0, else 0
  /* 0xA */ ube<uint16_t> size;         // stored size of one value
};
static_assert(offsetof(FileTypeRecord, field_count) == 2);
static_assert(offsetof(FileTypeRecord, base_count) == 4);
static_assert(offsetof(FileTypeRecord, kind) == 6);
static_assert(offsetof(FileTypeRecord, basic_code) == 8);
static_assert(offsetof(FileTypeRecord, size) == 10);
static_assert(sizeof(FileTypeRecord) == record_format::kTypeRecordSize);

struct FileBaseRecord {
  /* 0x0 */ ube<uint16_t> type;    // a structure type
  /* 0x2 */ ube<uint16_t> offset;  // of the base part inside the derived value as stored
};
static_assert(offsetof(FileBaseRecord, offset) == 2);
static_assert(sizeof(FileBaseRecord) == record_format::kBaseRecordSize);

struct FileFieldRecord {
  /* 0x0 */ ube<uint16_t> name;    // offset in the string pool
  /* 0x2 */ ube<uint16_t> type;    // 0xFFFF for an enumerator
  /* 0x4 */ ube<uint16_t> offset;  // inside the stored structure; 0 for an enumerator
  /* 0x6 */ uint8_t form;         // 0..6, see record_format::kForm*
  /* 0x7 */ uint8_t is_array;
};
static_assert(offsetof(FileFieldRecord, type) == 2);
static_assert(offsetof(FileFieldRecord, offset) == 4);
static_assert(offsetof(FileFieldRecord, form) == 6);
static_assert(offsetof(FileFieldRecord, is_array) == 7);
static_assert(sizeof(FileFieldRecord) == record_format::kFieldRecordSize);

struct FileObjectEntry {
  /* 0x0 */ ube<uint32_t> key;   // non-zero, strictly ascending through the index
  /* 0x4 */ ube<uint16_t> type;  // type index
  /* 0x6 */ ube<uint16_t> data;  // object data record, 0xFFFF when none in this file
};
static_assert(offsetof(FileObjectEntry, type) == 4);
static_assert(offsetof(FileObjectEntry, data) == 6);
static_assert(sizeof(FileObjectEntry) == record_format::kObjectEntrySize);

struct FileObjectData {
  /* 0x0 */ ube<uint32_t> object;      // owning object entry
  /* 0x4 */ ube<uint32_t> run_count;   // taken in order from the run table
  /* 0x8 */ ube<uint32_t> data_size;   // the runs, each padded to 4 bytes
  /* 0xC */ ube<uint32_t> extra_size;  // texts and other bytes the values point into
};
static_assert(offsetof(FileObjectData, run_count) == 4);
static_assert(offsetof(FileObjectData, data_size) == 8);
static_assert(offsetof(FileObjectData, extra_size) == 12);
static_assert(sizeof(FileObjectData) == record_format::kObjectDataSize);

struct FileRun {
  /* 0x0 */ ube<uint16_t> type;
  /* 0x2 */ ube<uint16_t> count;
  /* 0x4 */ ube<uint16_t> form;  // 0 values, 1 references inside the object, 2 references to other objects
};
static_assert(offsetof(FileRun, count) == 2);
static_assert(offsetof(FileRun, form) == 4);
static_assert(sizeof(FileRun) == record_format::kRunRecordSize);

// A view of one buffer (or one area of it) for the checks.
struct RecordReader {
  /* 0x0 */ gaddr start;
  /* 0x4 */ gaddr cursor;  // not used by the checks
  /* 0x8 */ gaddr end;     // start + size

  // Each returns the guest address of the section (start + offset), or 0 when it does not lie inside the buffer.
  static uint32_t CheckTypeSection(RecordReader* self, uint32_t offset, uint32_t count);
  static uint32_t CheckBaseSection(RecordReader* self, uint32_t offset, uint32_t count);
  // The field table and the object index (8-byte items).
  static uint32_t CheckFieldSection(RecordReader* self, uint32_t offset, uint32_t count);
  static uint32_t CheckObjectDataSection(RecordReader* self, uint32_t offset, uint32_t count);
  static uint32_t CheckRunSection(RecordReader* self, uint32_t offset, uint32_t count);
  // The string pool and the payload (counted in bytes).
  static uint32_t CheckByteSection(RecordReader* self, uint32_t offset, uint32_t count);
};
static_assert(offsetof(RecordReader, cursor) == 4);
static_assert(offsetof(RecordReader, end) == 8);
static_assert(sizeof(RecordReader) == 12);

// True when the whole buffer passes every structural rule of the format; false at the first rule broken.
bool ValidateRecordFile(RecordReader* reader);
// The same check; on failure `problem` (when not null) receives a short description of the rule broken, for the
// load's messages.
bool CheckRecordFile(const RecordReader* reader, const char** problem);

// Decodes a scrambled byte area into a separate buffer; the last byte becomes 0; count <= 0 writes nothing.
void UnscrambleBytes(uint8_t* dest, const uint8_t* src, int32_t count);

// Padding of a run's stored size.
constexpr uint32_t PadTo4(uint32_t n) { return (n + 3) & ~3u; }

}  // namespace ozu
