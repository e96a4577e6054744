// Schema binding and object conversion: the file's types are matched by name to the program's compiled types,
// then every object is converted from the file's layout into one freshly allocated block in the program's
// layout. What does not bind is reported and skipped; it stays zero, or as its type's construct routine set it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/record_file.h"
#include "foundation/record_pool.h"
#include "foundation/type_descriptor.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_ptr.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

struct BoundBase;
struct BoundField;

struct BoundType {
  /* 0x00 */ gptr<CompiledType> compiled;  // 0 when unbound
  /* 0x04 */ be<uint32_t> base_count;
  /* 0x08 */ gptr<BoundBase> bases;
  /* 0x0C */ be<uint32_t> field_count;
  /* 0x10 */ gptr<BoundField> fields;
  /* 0x14 */ be<uint32_t> stored_size;  // one value as stored in the file
};
static_assert(offsetof(BoundType, base_count) == 4);
static_assert(offsetof(BoundType, bases) == 8);
static_assert(offsetof(BoundType, field_count) == 12);
static_assert(offsetof(BoundType, fields) == 16);
static_assert(offsetof(BoundType, stored_size) == 20);
static_assert(sizeof(BoundType) == 24);

struct BoundBase {
  /* 0x0 */ gptr<CompiledBase> compiled;  // 0 when none
  /* 0x4 */ gptr<BoundType> type;
  /* 0x8 */ be<uint32_t> offset;  // in the stored value
};
static_assert(offsetof(BoundBase, type) == 4);
static_assert(offsetof(BoundBase, offset) == 8);
static_assert(sizeof(BoundBase) == 12);

struct BoundField {
  /* 0x0 */ gptr<CompiledMember> member;  // 0 when none
  /* 0x4 */ gptr<BoundType> type;         // 0 for an enumerator
  /* 0x8 */ be<uint32_t> offset;          // in the stored value
};
static_assert(offsetof(BoundField, type) == 4);
static_assert(offsetof(BoundField, offset) == 8);
static_assert(sizeof(BoundField) == 12);

struct BindingArena {
  /* 0x0 */ gaddr records;
  /* 0x4 */ be<uint32_t> used;
  /* 0x8 */ be<uint32_t> capacity;
};
static_assert(sizeof(BindingArena) == 12);

struct SchemaBinding {
  /* 0x00 */ BindingArena types;   // BoundType, one per file type
  /* 0x0C */ BindingArena bases;   // BoundBase, one per file base record
  /* 0x18 */ BindingArena fields;  // BoundField, one per file field record

  BoundType* type(uint32_t i) const { return vos::GuestToHost<BoundType>(types.records) + i; }
  static void Free(SchemaBinding* self);
};
static_assert(offsetof(SchemaBinding, bases) == 12);
static_assert(offsetof(SchemaBinding, fields) == 24);
static_assert(sizeof(SchemaBinding) == 36);

struct RunEntry {
  /* 0x0 */ gaddr data;
  /* 0x4 */ gptr<CompiledType> type;
  /* 0x8 */ be<uint32_t> count;
  /* 0xC */ be<uint32_t> form;
};
static_assert(offsetof(RunEntry, type) == 4);
static_assert(offsetof(RunEntry, count) == 8);
static_assert(offsetof(RunEntry, form) == 12);
static_assert(sizeof(RunEntry) == 16);

// Lies directly before an object's value: its block starts with the run table.
struct ObjectHeader {
  /* 0x0 */ gptr<RunEntry> runs;
  /* 0x4 */ be<uint32_t> run_count;
};
static_assert(offsetof(ObjectHeader, run_count) == 4);
static_assert(sizeof(ObjectHeader) == 8);

// The state of converting one object.
struct ObjectBuilder {
  /* 0x00 */ be<uint32_t> version;
  /* 0x04 */ gptr<RecordPool> pool;
  /* 0x08 */ gptr<CompiledTypeBlock> types;
  /* 0x0C */ gptr<SchemaBinding> binding;
  /* 0x10 */ gptr<ObjectMap> map;
  /* 0x14 */ gptr<const FileObjectData> data_record;
  /* 0x18 */ gptr<const FileRun> first_run;
  /* 0x1C */ RecordReader data;   // the object's runs in the payload
  /* 0x28 */ RecordReader extra;  // its extra bytes
  /* 0x34 */ gptr<ObjectHeader> header;
  /* 0x38 */ gaddr block;
  /* 0x3C */ gaddr extra_copy;
  /* 0x40 */ be<uint32_t> extra_size;
};
static_assert(offsetof(ObjectBuilder, pool) == 4);
static_assert(offsetof(ObjectBuilder, types) == 8);
static_assert(offsetof(ObjectBuilder, binding) == 12);
static_assert(offsetof(ObjectBuilder, map) == 16);
static_assert(offsetof(ObjectBuilder, data_record) == 20);
static_assert(offsetof(ObjectBuilder, first_run) == 24);
static_assert(offsetof(ObjectBuilder, data) == 28);
static_assert(offsetof(ObjectBuilder, extra) == 40);
static_assert(offsetof(ObjectBuilder, header) == 52);
static_assert(offsetof(ObjectBuilder, block) == 56);
static_assert(offsetof(ObjectBuilder, extra_copy) == 60);
static_assert(offsetof(ObjectBuilder, extra_size) == 64);
static_assert(sizeof(ObjectBuilder) == 68);

bool BindSchema(vos::PPCContext& ctx, const RecordReader* reader, CompiledTypeBlock* types, SchemaBinding* binding,
                const LoadErrorReporter* reporter);
bool ConvertObject(vos::PPCContext& ctx, ObjectBuilder* builder);
// How many enumerator values the conversions since the last call found outside their type (each left at its
// default), and a fresh count.
uint32_t TakeEnumeratorsOutside();
void ReleaseBuilder(ObjectBuilder* builder);
void ConvertElement(ObjectBuilder* builder, BoundType* type, uint32_t run_form, uint32_t dest, uint32_t src);
void ConvertValue(ObjectBuilder* builder, BoundType* type, uint32_t src, uint32_t dest);
void ConvertStruct(ObjectBuilder* builder, BoundType* type, uint32_t src, uint32_t dest);
void ConvertField(ObjectBuilder* builder, BoundField* field, uint32_t src, uint32_t dest);
void ConvertBasic(ObjectBuilder* builder, uint32_t code, uint32_t src, uint32_t dest);
void ConvertFlags(ObjectBuilder* builder, BoundType* type, uint32_t code, uint32_t src, uint32_t dest);
void ResolveLocalRef(ObjectBuilder* builder, CompiledType* expected, uint32_t src, uint32_t dest);
void ResolveArrayRef(ObjectBuilder* builder, BoundField* field, uint32_t src, uint32_t dest);

// Bytes of one value of a basic code as the conversion reads it from the file.
constexpr uint32_t StoredReadWidth(uint32_t code) { return record_format::StoredBasicSize(code); }

}  // namespace ozu
