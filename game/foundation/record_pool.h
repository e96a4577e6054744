// The record pool: one slot per object key ever loaded from named record data, kept in key order. Code refers to
// objects by handle (slot, generation, offset) and resolves the handle when it needs the object, so an object
// replaced by a later buffer is seen at once and one whose type changed resolves to nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/record_file.h"
#include "foundation/type_descriptor.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/memory/guest_ptr.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

struct RecordSlot {
  /* 0x0 */ be<uint16_t> generation;  // from 1; incremented when a reload gives the slot another type
  /* 0x2 */ be<uint16_t> load_count;
  /* 0x4 */ gaddr object;             // the object's value (first run's data), 0 when none; next free slot while free
  /* 0x8 */ be<uint32_t> key;
  /* 0xC */ gptr<CompiledType> type;  // g_null_type while free
};
static_assert(offsetof(RecordSlot, load_count) == 2);
static_assert(offsetof(RecordSlot, object) == 4);
static_assert(offsetof(RecordSlot, key) == 8);
static_assert(offsetof(RecordSlot, type) == 12);
static_assert(sizeof(RecordSlot) == 16);

struct RecordHandle {
  /* 0x0 */ gptr<RecordSlot> slot;
  /* 0x4 */ be<uint16_t> generation;
  /* 0x6 */ be<uint16_t> offset;  // of the referenced type's part inside the object

  // The object (data + offset) when the slot still holds this generation's data, else 0.
  uint32_t Resolve() const;
};
static_assert(offsetof(RecordHandle, generation) == 4);
static_assert(offsetof(RecordHandle, offset) == 6);
static_assert(sizeof(RecordHandle) == 8);

struct RecordPool {
  /* 0x00 */ gptr<CompiledTypeBlock> types;
  /* 0x04 */ be<uint32_t> capacity;
  /* 0x08 */ be<uint32_t> used;
  /* 0x0C */ gptr<RecordSlot> slots;
  /* 0x10 */ gptr<gptr<RecordSlot>> ordered;  // `used` slot pointers, ascending by key
  /* 0x14 */ gptr<RecordSlot> free_list;
  /* 0x18 */ be<uint32_t> owner;              // handed to every on-load routine

  static RecordPool* Create(CompiledTypeBlock* types, uint32_t capacity, uint32_t owner);
  static RecordSlot* AllocSlot(RecordPool* self, uint32_t key, CompiledType* type);
  static void ReleaseSlotData(vos::PPCContext& ctx, RecordPool* self, RecordSlot* slot);
};
static_assert(offsetof(RecordPool, capacity) == 4);
static_assert(offsetof(RecordPool, used) == 8);
static_assert(offsetof(RecordPool, slots) == 12);
static_assert(offsetof(RecordPool, ordered) == 16);
static_assert(offsetof(RecordPool, free_list) == 20);
static_assert(offsetof(RecordPool, owner) == 24);
static_assert(sizeof(RecordPool) == 28);

// File object index to pool slot, for one linked buffer.
struct ObjectMap {
  /* 0x0 */ be<uint32_t> count;
  /* 0x4 */ gptr<gptr<RecordSlot>> entries;  // 0 where the object has no slot
};
static_assert(offsetof(ObjectMap, entries) == 4);
static_assert(sizeof(ObjectMap) == 8);

// Where a load's messages go: routine (word holding the message's address, context); routine 0 drops them.
struct LoadErrorReporter {
  /* 0x0 */ gaddr routine;
  /* 0x4 */ be<uint32_t> context;
};
static_assert(offsetof(LoadErrorReporter, context) == 4);
static_assert(sizeof(LoadErrorReporter) == 8);

// The slot that the null handle names; it never holds data.
extern vos::GuestGlobal<RecordSlot> g_default_named_record;

// The null handle: (null slot, 0, 0).
void MakeNullHandle(RecordHandle* handle);
void NotifyObjectLoaded(vos::PPCContext& ctx, uint32_t flag, RecordSlot* slot, uint32_t owner, CompiledType* type,
                        uint32_t object);
void MakeHandle(RecordHandle* dest, RecordSlot* slot, CompiledType* expected);
ObjectMap* LinkRecordBuffer(vos::PPCContext& ctx, RecordPool* pool, CompiledTypeBlock* types, RecordReader* reader,
                            LoadErrorReporter* reporter);
ObjectMap* ParseRecordBuffer(vos::PPCContext& ctx, RecordPool* pool, uint32_t data, uint32_t size,
                             LoadErrorReporter* reporter);
ObjectMap* AllocObjectMap(uint32_t count);
// Frees a map and its entry array.
void FreeObjectMap(ObjectMap* map);
// Formats (printf-style, host arguments) into a 512-byte guest buffer and hands it to the reporter.
void ReportLoadError(vos::PPCContext& ctx, const LoadErrorReporter* reporter, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

}  // namespace ozu
