/*
 * Decides whether a record file can be read as it lies in memory, without changing or copying it.
 * CheckRecordFile drives a Validator through six stages, from the header and section bounds to the
 * types and then the objects, and the first broken rule ends the run. The order is essential:
 * later stages index tables with counts and references that earlier tests have proved to be in
 * range. Section bounds all go through one shared check, told each table's record size and count
 * limit. Unscrambling is a separate service that the validation does not call.
 */
#include "foundation/record_file.h"

#include "vos/ppc/guest_call.h"

namespace ozu {

namespace rf = record_format;

namespace {

// A section of `count` items of `item_size` bytes at `offset` must lie inside the buffer.
uint32_t CheckSection(const RecordReader* reader, uint32_t offset, uint32_t count, uint32_t item_size,
                      uint32_t max_count) {
  uint32_t start = reader->start;
  uint32_t size = reader->end - start;
  if (offset % 4 != 0) return 0;
  if (count > max_count) return 0;
  // Computed in 64 bits so that a large count cannot wrap to a small size and pass the tests
  // below.
  uint64_t bytes = uint64_t(count) * item_size;
  if (uint64_t(offset) + bytes > 0xFFFFFFFFull) return 0;
  if (offset > size) return 0;
  // An empty section may sit exactly at the end: with size 100, offset 100 and count 0 pass, while
  // offset 96 with one 8-byte item needs 104 and fails.
  if (uint64_t(offset) + bytes > size) return 0;
  return start + offset;
}

// Does no bounds test of its own, so the area must already have passed its section check or, for
// the header, the size test.
template <typename T>
const T* At(const RecordReader* reader, uint32_t offset) {
  return vos::GuestToHost<const T>(reader->start + offset);
}

// The running validation; every false names the rule through `problem`.
struct Validator {
  const RecordReader* reader;
  const char** problem;
  // These pointers and counts stay null and 0 until Header and Sections fill them, so the later
  // stages cannot run on their own.
  const FileHeader* header = nullptr;
  const FileTypeRecord* types = nullptr;
  const FileBaseRecord* bases = nullptr;
  const FileFieldRecord* fields = nullptr;
  const FileObjectEntry* objects = nullptr;
  const FileObjectData* datas = nullptr;
  const FileRun* runs = nullptr;
  uint32_t type_count = 0, base_count = 0, field_count = 0, string_size = 0;
  uint32_t object_count = 0, data_count = 0, run_count = 0, payload_size = 0;

  // `problem` may be null, as ValidateRecordFile passes it. The reasons are string literals, so
  // the caller may keep the pointer and must not free it.
  bool Fail(const char* what) {
    if (problem) *problem = what;
    return false;
  }

  bool Header() {
    uint32_t start = reader->start;
    uint32_t end = reader->end;
    // `end < start` is tested before the subtraction, which would otherwise wrap to a huge size.
    if (start == 0 || end < start || end - start < rf::kHeaderSize) return Fail("the buffer is shorter than the header");
    header = At<FileHeader>(reader, 0);
    if (header->magic != rf::kMagic) return Fail("the magic is wrong");
    if (header->version != rf::kPlainVersion && header->version != rf::kScrambledVersion)
      return Fail("the version is not 1 or 2");
    return true;
  }

  bool Sections() {
    // The section checks take a non-const reader but only read it, so the cast lets nothing be
    // changed.
    auto* r = const_cast<RecordReader*>(reader);
    type_count = header->type_count;
    base_count = header->base_count;
    field_count = header->field_count;
    string_size = header->string_size;
    object_count = header->object_count;
    data_count = header->data_count;
    run_count = header->run_count;
    payload_size = header->payload_size;
    if (!RecordReader::CheckTypeSection(r, header->type_offset, type_count)) return Fail("the type table lies outside the file");
    if (!RecordReader::CheckBaseSection(r, header->base_offset, base_count)) return Fail("the base table lies outside the file");
    if (!RecordReader::CheckFieldSection(r, header->field_offset, field_count))
      return Fail("the field table lies outside the file");
    if (!RecordReader::CheckByteSection(r, header->string_offset, string_size))
      return Fail("the string pool lies outside the file");
    // Object entries borrow the field table's check, which is right only while both records are 8
    // bytes long.
    if (!RecordReader::CheckFieldSection(r, header->object_offset, object_count))
      return Fail("the object index lies outside the file");
    if (!RecordReader::CheckObjectDataSection(r, header->data_offset, data_count))
      return Fail("the object data table lies outside the file");
    if (!RecordReader::CheckRunSection(r, header->run_offset, run_count)) return Fail("the run table lies outside the file");
    if (!RecordReader::CheckByteSection(r, header->payload_offset, payload_size))
      return Fail("the payload lies outside the file");
    types = At<FileTypeRecord>(reader, header->type_offset);
    bases = At<FileBaseRecord>(reader, header->base_offset);
    fields = At<FileFieldRecord>(reader, header->field_offset);
    objects = At<FileObjectEntry>(reader, header->object_offset);
    datas = At<FileObjectData>(reader, header->data_offset);
    runs = At<FileRun>(reader, header->run_offset);
    return true;
  }

  // A pass of its own because TypeBodies looks up the kind of other types, which may come later in
  // the table.
  bool TypeHeads() {
    for (uint32_t t = 0; t < type_count; ++t) {
      const FileTypeRecord& type = types[t];
      if (type.name >= string_size) return Fail("a type name lies outside the string pool");
      uint16_t kind = type.kind;
      if (kind > rf::kKindStruct) return Fail("a type has an unknown kind");
      if (kind == rf::kKindBasic) {
        if (type.basic_code < 1 || type.basic_code > rf::kLastBasicCode) return Fail("a basic type has an unknown code");
        if (type.field_count != 0) return Fail("a basic type has fields");
      } else if (type.basic_code != 0) {
        return Fail("a non-basic type has a basic code");
      }
      if (kind != rf::kKindStruct && type.base_count != 0) return Fail("a type that is not a structure has bases");
    }
    return true;
  }

  // Stored size of a structure field (8 for an array reference, 4 for references, else its type's size).
  uint32_t StoredFieldSize(const FileFieldRecord& field) const {
    // The array test comes first, so an array of references also counts 8. `field.type` is used as
    // an index below, so the caller must have checked it against the type count.
    if (field.is_array) return 8;
    if (field.form == rf::kFormLocalRef || field.form == rf::kFormObjectRef) return 4;
    return types[field.type].size;
  }

  // Base and field records do not name their owner: each type takes the next ones in table order.
  // If type 0 has two fields and type 1 has three, type 1 owns field records 2 to 4.
  bool TypeBodies() {
    uint32_t base_index = 0, field_index = 0;
    for (uint32_t t = 0; t < type_count; ++t) {
      const FileTypeRecord& type = types[t];
      uint32_t size = type.size;
      for (uint32_t b = 0; b < type.base_count; ++b, ++base_index) {
        if (base_index >= base_count) return Fail("the types use more base records than the file has");
        const FileBaseRecord& base = bases[base_index];
        if (base.type >= type_count) return Fail("a base names an unknown type");
        const FileTypeRecord& base_type = types[base.type];
        if (base_type.kind != rf::kKindStruct) return Fail("a base is not a structure");
        if (base.offset > size || uint32_t(base.offset) + base_type.size > size)
          return Fail("a base lies outside its structure");
      }
      for (uint32_t f = 0; f < type.field_count; ++f, ++field_index) {
        if (field_index >= field_count) return Fail("the types use more field records than the file has");
        const FileFieldRecord& field = fields[field_index];
        if (field.name >= string_size) return Fail("a field name lies outside the string pool");
        if (field.form > rf::kFormEnumerator) return Fail("a field has an unknown form");
        // An enumerator occupies no storage, so it must have no type and an offset of 0.
        if (type.kind == rf::kKindEnum || type.kind == rf::kKindFlags) {
          if (field.type != rf::kNoIndex || field.offset != 0 || field.form != rf::kFormEnumerator || field.is_array)
            return Fail("an enumerator is malformed");
          continue;
        }
        // A structure (basic types have no fields).
        if (field.type >= type_count) return Fail("a field names an unknown type");
        // In a 16-byte structure an array field may start at 8 but not at 12, since 12 + 8 passes
        // the end.
        if (field.offset > size || uint64_t(field.offset) + StoredFieldSize(field) > size)
          return Fail("a field lies outside its structure");
        uint16_t field_kind = types[field.type].kind;
        bool fits = false;
        switch (field.form) {
          case rf::kFormBasic: fits = field_kind == rf::kKindBasic; break;
          case rf::kFormEnum: fits = field_kind == rf::kKindEnum; break;
          case rf::kFormFlags: fits = field_kind == rf::kKindFlags; break;
          case rf::kFormStruct:
          case rf::kFormLocalRef:
          case rf::kFormObjectRef: fits = field_kind == rf::kKindStruct; break;
          default: break;  // an enumerator inside a structure
        }
        if (!fits) return Fail("a field's type does not suit its form");
      }
    }
    // Records left over are an error too, so that each one belongs to exactly one type.
    if (base_index != base_count) return Fail("the base records do not add up to the base count");
    if (field_index != field_count) return Fail("the field records do not add up to the field count");
    return true;
  }

  bool ObjectIndex() {
    // Starting at 0 lets one comparison catch a zero first key, a duplicate and a wrong order:
    // keys 3, 7, 7 fail at the third.
    uint32_t previous = 0;
    for (uint32_t o = 0; o < object_count; ++o) {
      const FileObjectEntry& entry = objects[o];
      if (entry.key <= previous) return Fail(o == 0 ? "an object key is 0" : "the object keys are not strictly ascending");
      previous = entry.key;
      if (entry.type >= type_count) return Fail("an object names an unknown type");
      if (entry.data != rf::kNoIndex && entry.data >= data_count) return Fail("an object names an unknown data record");
    }
    return true;
  }

  // Runs are handed out to data records in order, as fields are to types, while `position` follows
  // the objects' bytes through the payload.
  bool ObjectData() {
    uint32_t run_index = 0;
    uint32_t position = 0;
    for (uint32_t d = 0; d < data_count; ++d) {
      const FileObjectData& data = datas[d];
      if (data.object >= object_count) return Fail("a data record names an unknown object");
      if (data.run_count == 0) return Fail("a data record has no runs");
      uint32_t size = 0;
      for (uint32_t r = 0; r < data.run_count; ++r, ++run_index) {
        if (run_index >= run_count) return Fail("the data records use more runs than the file has");
        const FileRun& run = runs[run_index];
        if (run.type >= type_count) return Fail("a run names an unknown type");
        if (run.form > rf::kRunHandles) return Fail("a run has an unknown form");
        uint32_t element = run.form == rf::kRunValues ? uint32_t(types[run.type].size) : 4u;
        uint64_t grown = uint64_t(size) + uint64_t(element) * run.count;
        // Leaves room for up to 3 bytes of padding, so the rounded size still fits 32 bits. Three
        // 2-byte values take 6 bytes and pad to 8; two references then bring the size to 16, which
        // data_size must equal.
        if (grown > 0xFFFFFFFFull - 3) return Fail("the runs' sizes overflow");
        size = PadTo4(uint32_t(grown));
      }
      if (size != data.data_size) return Fail("a data record's size does not match its runs");
      uint64_t after_data = uint64_t(position) + data.data_size;
      uint64_t after_extra = after_data + data.extra_size;
      // Both sums are 64-bit and cannot wrap; once they are within payload_size, the narrowing
      // below loses nothing.
      if (after_data > payload_size || after_extra > payload_size) return Fail("an object's bytes pass the payload's end");
      position = uint32_t(after_extra);
    }
    // This test and the next refuse runs that no data record uses and payload bytes that no object
    // owns.
    if (run_index != run_count) return Fail("the runs used do not add up to the run count");
    if (position != payload_size) return Fail("the objects' bytes do not fill the payload exactly");
    return true;
  }
};

}  // namespace

// The count limits here and below keep each section within 1 GiB: 0x5555555 records of 12 bytes
// make 0x3FFFFFFC, and 0x10000000 of 4 bytes make 0x40000000.
uint32_t RecordReader::CheckTypeSection(RecordReader* self, uint32_t offset, uint32_t count) {
  return CheckSection(self, offset, count, 12, 0x5555555);
}
uint32_t RecordReader::CheckBaseSection(RecordReader* self, uint32_t offset, uint32_t count) {
  return CheckSection(self, offset, count, 4, 0x10000000);
}
uint32_t RecordReader::CheckFieldSection(RecordReader* self, uint32_t offset, uint32_t count) {
  return CheckSection(self, offset, count, 8, 0x8000000);
}
uint32_t RecordReader::CheckObjectDataSection(RecordReader* self, uint32_t offset, uint32_t count) {
  return CheckSection(self, offset, count, 16, 0x4000000);
}
uint32_t RecordReader::CheckRunSection(RecordReader* self, uint32_t offset, uint32_t count) {
  return CheckSection(self, offset, count, 6, 0xAAAAAAA);
}
uint32_t RecordReader::CheckByteSection(RecordReader* self, uint32_t offset, uint32_t count) {
  return CheckSection(self, offset, count, 1, 0x40000000);
}

// `&&` stops at the first false, which keeps later stages from reading unproved tables. `problem`
// is written only on failure, so a caller that reads it after success must have set it beforehand.
bool CheckRecordFile(const RecordReader* reader, const char** problem) {
  Validator v{reader, problem};
  return v.Header() && v.Sections() && v.TypeHeads() && v.TypeBodies() && v.ObjectIndex() && v.ObjectData();
}

bool ValidateRecordFile(RecordReader* reader) { return CheckRecordFile(reader, nullptr); }

void UnscrambleBytes(uint8_t* dest, const uint8_t* src, int32_t count) {
  record_format::UnscrambleArea(dest, src, count);
}

VOS_GUEST_FUNCTION(RecordReader::CheckTypeSection);
VOS_GUEST_FUNCTION(RecordReader::CheckBaseSection);
VOS_GUEST_FUNCTION(RecordReader::CheckFieldSection);
VOS_GUEST_FUNCTION(RecordReader::CheckObjectDataSection);
VOS_GUEST_FUNCTION(RecordReader::CheckRunSection);
VOS_GUEST_FUNCTION(RecordReader::CheckByteSection);
VOS_GUEST_FUNCTION(ValidateRecordFile);
VOS_GUEST_FUNCTION(UnscrambleBytes);

}  // namespace ozu
