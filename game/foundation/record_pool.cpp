/*
 * Loads named record buffers into a pool of keyed slots of fixed capacity and makes handles that
 * stop resolving when a slot changes type. ParseRecordBuffer describes raw bytes with a reader;
 * LinkRecordBuffer then checks the buffer, binds its types, matches file objects to slots by key,
 * converts the data and runs the on-load routines, in that order. The steps share one BufferLink,
 * whose map leads from an object's index in the file to its slot. The matching relies on the
 * pool's ordered array and the file's objects both ascending by key.
 */
#include "foundation/record_pool.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/schema_binding.h"
#include "vos/memory/guest_heap.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

namespace rf = record_format;
using vos::GuestToHost;
using vos::HostToGuest;

VOS_GUEST_GLOBAL(RecordSlot, g_default_named_record);

// Returns 0 for a stale generation or a slot without data. A slot reloaded with the same type
// keeps its generation, so older handles then reach the new object.
uint32_t RecordHandle::Resolve() const {
  RecordSlot* s = slot.get();
  if (!s || s->generation != generation || s->object == 0) return 0;
  return s->object + offset;
}

namespace {
// Accepts a null handle pointer, which the member function cannot; this form is the one registered
// at the end.
uint32_t ResolveRecordHandle(const RecordHandle* handle) { return handle ? handle->Resolve() : 0; }

// Bytes for n items of `size`; a total past 32 bits asks for 0xFFFFFFFF bytes, which no heap gives.
uint32_t ArrayBytes(uint32_t n, uint32_t size) {
  // Multiplied in 64 bits: 0x40000000 items of 4 bytes would wrap to 0 in 32 bits and pass as a
  // tiny request.
  uint64_t bytes = uint64_t(n) * size;
  return bytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(bytes);
}

// A type with its own on_load routine is called and its bases are not visited. Without one, each
// base is tried at its place inside the object: a base at offset 8 gets object + 8. The depth
// limit ends the recursion even if the base links form a loop.
void NotifyAt(vos::PPCContext& ctx, uint32_t flag, RecordSlot* slot, uint32_t owner, CompiledType* type,
              uint32_t object, uint32_t depth) {
  if (!type || depth > kMaxTypeDepth) return;
  if (type->on_load) {
    vos::CallGuest(ctx, type->on_load, flag, HostToGuest(slot), object, owner);
    return;
  }
  CompiledBase* bases = type->bases.get();
  for (uint32_t i = 0; i < type->base_count(); ++i)
    NotifyAt(ctx, flag, slot, owner, bases[i].type.get(), object + bases[i].offset, depth + 1);
}

// The search goes on after a match, so if the expected type occurs more than once the last one
// visited, depth first, is kept. With no match dest is left as it was.
void FindExpected(RecordHandle* dest, RecordSlot* slot, CompiledType* type, CompiledType* expected, uint32_t offset,
                  uint32_t depth) {
  if (!type || depth > kMaxTypeDepth) return;
  if (type == expected) {
    dest->slot = slot;
    dest->generation = slot->generation;
    dest->offset = uint16_t(offset);
  }
  CompiledBase* bases = type->bases.get();
  for (uint32_t i = 0; i < type->base_count(); ++i)
    FindExpected(dest, slot, bases[i].type.get(), expected, offset + bases[i].offset, depth + 1);
}

}  // namespace

void MakeNullHandle(RecordHandle* handle) {
  handle->slot = g_default_named_record.get();
  handle->generation = 0;
  handle->offset = 0;
}

RecordPool* RecordPool::Create(CompiledTypeBlock* types, uint32_t capacity, uint32_t owner) {
  if (!types || !owner) return nullptr;
  auto* pool = GuestToHost<RecordPool>(vos::GuestNew(sizeof(RecordPool)));
  if (!pool) return nullptr;
  uint32_t slots = vos::GuestNew(ArrayBytes(capacity, sizeof(RecordSlot)));
  // Holds pointers to slots in key order. It is not cleared here, so only entries below `used` may
  // be read.
  uint32_t ordered = slots ? vos::GuestNew(ArrayBytes(capacity, 4)) : 0;
  if (!slots || !ordered) {
    vos::GuestDelete(slots);
    vos::GuestDelete(HostToGuest(pool));
    return nullptr;
  }
  pool->types = types;
  pool->capacity = capacity;
  pool->used = 0;
  pool->slots = slots;
  pool->ordered = ordered;
  pool->owner = owner;
  RecordSlot* s = GuestToHost<RecordSlot>(slots);
  for (uint32_t i = 0; i < capacity; ++i) {
    s[i].generation = 1;
    s[i].load_count = 0;
    s[i].key = 0;
    s[i].type = g_null_type.get();
    // While a slot is free its object field holds the address of the next free slot. With capacity
    // 3 the chain runs 0, 1, 2 and ends in 0.
    s[i].object = i + 1 < capacity ? HostToGuest(&s[i + 1]) : 0;
  }
  pool->free_list = capacity ? s : nullptr;
  return pool;
}

// Does not change `used`: a load counts its new slots in InsertFreshSlots, after the walk over the
// old order is done. The generation is left as it stands.
RecordSlot* RecordPool::AllocSlot(RecordPool* self, uint32_t key, CompiledType* type) {
  if (key == 0 || !type || self->used >= self->capacity) return nullptr;
  RecordSlot* slot = self->free_list.get();
  if (!slot) return nullptr;
  // The link must be read before object is cleared below, or the rest of the free list is lost.
  self->free_list = slot->object.get();
  slot->load_count = 1;
  slot->object = 0;
  slot->key = key;
  slot->type = type;
  return slot;
}

// The slot must be one in use, because a free slot's object field is a list link and would be
// taken for an object. Key, type, generation and place in the pool stay, so handles resolve to 0
// until new data arrives.
void RecordPool::ReleaseSlotData(vos::PPCContext& ctx, RecordPool* self, RecordSlot* slot) {
  if (!slot || slot->object == 0) return;
  uint32_t object = slot->object;
  // Flag 1 tells the routine of a release, 0 of a load. It runs first, while the values are intact
  // and the slot still leads to them.
  NotifyObjectLoaded(ctx, 1, slot, self->owner, slot->type.get(), object);
  auto* header = GuestToHost<ObjectHeader>(object - sizeof(ObjectHeader));
  RunEntry* runs = header->runs.get();
  for (uint32_t r = 0; r < header->run_count; ++r) {
    // Reference runs hold no values to destroy.
    if (runs[r].form != rf::kRunValues) continue;
    CompiledType* type = runs[r].type.get();
    if (type && type->destroy) vos::CallGuest(ctx, type->destroy, uint32_t(runs[r].data), uint32_t(runs[r].count));
  }
  vos::GuestDelete(HostToGuest(runs));
  slot->object = 0;
}

void NotifyObjectLoaded(vos::PPCContext& ctx, uint32_t flag, RecordSlot* slot, uint32_t owner, CompiledType* type,
                        uint32_t object) {
  NotifyAt(ctx, flag, slot, owner, type, object, 0);
}

// Gives a handle to the part of the slot's object that has the expected type, with that part's
// offset. A null slot or an unrelated type leaves dest unchanged, so a caller that needs a null
// handle then must fill dest beforehand.
void MakeHandle(RecordHandle* dest, RecordSlot* slot, CompiledType* expected) {
  if (!slot) return;
  FindExpected(dest, slot, slot->type.get(), expected, 0, 0);
}

ObjectMap* AllocObjectMap(uint32_t count) {
  auto* map = GuestToHost<ObjectMap>(vos::GuestNew(sizeof(ObjectMap)));
  if (!map) return nullptr;
  uint32_t bytes = ArrayBytes(count, 4);
  // A count of 0 still asks for 4 bytes, so an empty map has a real entries block and is not
  // mistaken for a failed allocation.
  uint32_t entries = vos::GuestNew(bytes ? bytes : 4);
  if (!entries) {
    vos::GuestDelete(HostToGuest(map));
    return nullptr;
  }
  // A null entry means the object got no slot; the later steps test for it.
  std::memset(GuestToHost(entries), 0, bytes);
  map->count = count;
  map->entries = entries;
  return map;
}

// Frees the map alone; the slots it points to belong to the pool.
void FreeObjectMap(ObjectMap* map) {
  if (!map) return;
  vos::GuestDelete(map->entries.guest());
  vos::GuestDelete(HostToGuest(map));
}

// Variadic arguments are not converted to fit the format, so callers pass plain host integers, as
// with uint32_t(slot->key).
void ReportLoadError(vos::PPCContext& ctx, const LoadErrorReporter* reporter, const char* format, ...) {
  if (!reporter || reporter->routine == 0) return;
  // The frame holds a 4-byte guest pointer followed by the text it points to. The routine receives
  // the address of that pointer, and text past 511 characters is cut.
  vos::GuestStackFrame frame(ctx, 4 + 512);
  char* text = frame.host<char>(4);
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, 512, format, args);
  va_end(args);
  vos::StoreBE<uint32_t>(frame.host(), frame.guest() + 4);
  vos::CallGuest(ctx, reporter->routine, frame.guest(), uint32_t(reporter->context));
}

namespace {

// What the steps of one buffer's link share: the pool it loads into, the file's bound schema and the map of its
// objects to their slots.
struct BufferLink {
  // These pointers are borrowed. The header and the objects lie in the loaded buffer, which must
  // stay in place until the link ends.
  RecordPool* pool;
  CompiledTypeBlock* types;
  const RecordReader* reader;
  LoadErrorReporter* reporter;
  SchemaBinding* binding;
  ObjectMap* map;
  const FileHeader* header;
  const FileObjectEntry* objects;
};

// The map of the file's objects, when the pool has a free slot for each of them; null, said, when not.
ObjectMap* MapForObjects(vos::PPCContext& ctx, const RecordPool* pool, const FileHeader* header,
                         LoadErrorReporter* reporter) {
  uint32_t object_count = header->object_count;
  uint32_t free_slots = pool->capacity - pool->used;
  // Counts each object as new, even one whose key the pool already holds. With capacity 100 and 90
  // used, 20 objects are refused. The sum is 64-bit so a huge count cannot wrap past the test.
  if (uint64_t(pool->used) + object_count > pool->capacity) {
    ReportLoadError(ctx, reporter, "record data has %u objects but the pool has only %u free slots", object_count,
                    free_slots);
    return nullptr;
  }
  ObjectMap* map = AllocObjectMap(object_count);
  if (!map)
    ReportLoadError(ctx, reporter, "record data: out of memory for its object map (%u objects)", object_count);
  return map;
}

// Each object of the file (ascending by key) to its slot: a key the pool holds keeps its slot, whose data is
// released when the file brings new data or a new type; a new key gets a fresh slot. An object whose type did
// not bind keeps no old slot. Returns the fresh slots, ascending by key, not yet in the pool's key order.
std::vector<RecordSlot*> TakeSlots(vos::PPCContext& ctx, const BufferLink& link, uint32_t used) {
  RecordPool* pool = link.pool;
  gptr<RecordSlot>* entries = link.map->entries.get();
  gptr<RecordSlot>* ordered = pool->ordered.get();
  std::vector<RecordSlot*> fresh;
  uint32_t p = 0;
  // Walks two ascending lists side by side. With pool keys 5 and 9 and file keys 5, 7 and 12, key
  // 5 keeps its slot, 7 is new because 9 is already greater, and 12 is new once 9 is passed.
  // Stepping p alone looks at the same object again.
  for (uint32_t o = 0; o < link.header->object_count;) {
    const FileObjectEntry& object = link.objects[o];
    CompiledType* bound = link.binding->type(object.type)->compiled.get();
    if (p < used && ordered[p]->key < object.key) {
      ++p;
      continue;
    }
    if (p < used && ordered[p]->key == object.key) {
      RecordSlot* slot = ordered[p].get();
      bool carries_data = object.data != rf::kNoIndex;
      // The release must come before the type is changed, since it notifies through the slot's
      // current type.
      bool retyped = bound && slot->type.get() != bound;
      // Data of another type never stays under a slot that takes a new type.
      if (carries_data || retyped) RecordPool::ReleaseSlotData(ctx, pool, slot);
      if (bound) {
        if (retyped) {
          slot->type = bound;
          // Handles made for the old type carry offsets that mean nothing in the new one; the new
          // generation makes them resolve to 0.
          slot->generation = slot->generation + 1;
        }
        slot->load_count = slot->load_count + 1;
        entries[o] = slot;
      }
      ++p;
    } else {
      // A type that did not bind is null here and AllocSlot refuses it, so the entry stays null
      // and the object's data is skipped later.
      RecordSlot* slot = RecordPool::AllocSlot(pool, object.key, bound);
      entries[o] = slot;
      if (slot) fresh.push_back(slot);
    }
    ++o;
  }
  return fresh;
}

// Merge the new slots (ascending by key) into the key-ordered array from its end.
void InsertFreshSlots(RecordPool* pool, uint32_t used, const std::vector<RecordSlot*>& fresh) {
  gptr<RecordSlot>* ordered = pool->ordered.get();
  // Signed, because both indexes run down to -1; with no fresh slots the loop does not start.
  int64_t a = int64_t(used) - 1, b = int64_t(fresh.size()) - 1;
  // Filling from the end moves each old entry before its place is overwritten. Old keys 5, 9 and
  // fresh 7, 12 place 12, 9, then 7; the loop stops there because 5 already lies right. The room
  // was assured by MapForObjects.
  for (int64_t w = int64_t(used + fresh.size()) - 1; b >= 0; --w) {
    if (a >= 0 && ordered[a]->key > fresh[b]->key)
      ordered[w] = ordered[a--];
    else
      ordered[w] = fresh[b--];
  }
  pool->used = used + uint32_t(fresh.size());
}

// An object takes only the data record its index entry names.
RecordSlot* SlotForData(const BufferLink& link, uint32_t d) {
  const auto* datas = GuestToHost<const FileObjectData>(link.reader->start + link.header->data_offset);
  uint32_t o = datas[d].object;
  // The link must hold both ways: if two data records name the same object, only the one its entry
  // names is converted.
  return link.objects[o].data == d ? link.map->entries.get()[o].get() : nullptr;
}

// One data record converted into its slot's object, from its first run and its place in the payload; what it
// could not convert, and enumerated values outside their type, are said.
void ConvertObjectData(vos::PPCContext& ctx, const BufferLink& link, RecordSlot* slot, const FileObjectData& data,
                       const FileRun* first_run, uint32_t start) {
  vos::GuestLocal<ObjectBuilder> builder(ctx);
  std::memset(builder.get(), 0, sizeof(ObjectBuilder));
  builder->version = link.header->version;
  builder->pool = link.pool;
  builder->types = link.types;
  builder->binding = link.binding;
  builder->map = link.map;
  builder->data_record = &data;
  builder->first_run = first_run;
  // The values come first and the extra bytes directly after: a start of 0x1000 with data_size
  // 0x20 and extra_size 0x10 gives 0x1000 to 0x1020 and 0x1020 to 0x1030.
  builder->data.start = start;
  builder->data.cursor = start;
  builder->data.end = start + data.data_size;
  builder->extra.start = builder->data.end;
  builder->extra.cursor = builder->data.end;
  builder->extra.end = builder->data.end + data.extra_size;
  // The result is dropped on purpose, so that the count taken after the conversion covers this
  // object alone.
  TakeEnumeratorsOutside();
  const bool converted = ConvertObject(ctx, builder.get());
  if (const uint32_t outside = TakeEnumeratorsOutside())
    ReportLoadError(ctx, link.reporter, "record object %u: %u enumerated value(s) lie outside their type; the default is used",
                    uint32_t(slot->key), outside);
  if (converted) {
    // The first run's data is the object itself. Its address is taken before the builder is
    // released.
    uint32_t runs_table = builder->header->runs.guest();
    slot->object = GuestToHost<RunEntry>(runs_table)[0].data;
  } else {
    // The slot stays in the pool without an object, so its handles resolve to 0 and no on-load
    // routine runs for it.
    ReportLoadError(ctx, link.reporter, "record object %u could not be converted", uint32_t(slot->key));
  }
  ReleaseBuilder(builder.get());
}

// Every data record that has a slot, converted in file order; each record's runs and bytes follow the last's.
void ConvertObjects(vos::PPCContext& ctx, const BufferLink& link) {
  const FileHeader* header = link.header;
  const auto* datas = GuestToHost<const FileObjectData>(link.reader->start + header->data_offset);
  const auto* runs = GuestToHost<const FileRun>(link.reader->start + header->run_offset);
  uint32_t payload = link.reader->start + header->payload_offset;
  uint32_t run_index = 0, position = 0;
  for (uint32_t d = 0; d < header->data_count; ++d) {
    const FileObjectData& data = datas[d];
    if (RecordSlot* slot = SlotForData(link, d))
      ConvertObjectData(ctx, link, slot, data, &runs[run_index], payload + position);
    // Advanced for skipped records too, since positions are not stored but summed. If record 0 has
    // 3 runs, 0x20 data bytes and 0x10 extra, record 1 starts at run 3 and payload + 0x30.
    run_index += data.run_count;
    position += data.data_size + data.extra_size;
  }
}

// The on-load routines, once every object of the buffer is in place (an object may read another's).
void NotifyLoadedObjects(vos::PPCContext& ctx, const BufferLink& link) {
  for (uint32_t d = 0; d < link.header->data_count; ++d) {
    RecordSlot* slot = SlotForData(link, d);
    if (slot && slot->object) NotifyObjectLoaded(ctx, 0, slot, link.pool->owner, slot->type.get(), slot->object);
  }
}

}  // namespace

// Returns null when the check, the binding or the map fails, with the pool's slots untouched.
// Otherwise the caller owns the map and frees it with FreeObjectMap; its entries may be null.
ObjectMap* LinkRecordBuffer(vos::PPCContext& ctx, RecordPool* pool, CompiledTypeBlock* types, RecordReader* reader,
                            LoadErrorReporter* reporter) {
  const char* problem = "";
  if (!CheckRecordFile(reader, &problem)) {
    ReportLoadError(ctx, reporter, "record data failed validation: %s", problem);
    return nullptr;
  }
  vos::GuestLocal<SchemaBinding> binding(ctx);
  // Zeroed because SchemaBinding::Free also runs after a failed BindSchema.
  std::memset(binding.get(), 0, sizeof(SchemaBinding));
  const auto* header = GuestToHost<const FileHeader>(reader->start);
  ObjectMap* map = nullptr;
  if (!BindSchema(ctx, reader, types, binding.get(), reporter))
    ReportLoadError(ctx, reporter, "record data: out of memory while binding its types");
  else
    map = MapForObjects(ctx, pool, header, reporter);
  if (map) {
    const BufferLink link{pool, types, reader, reporter, binding.get(), map, header,
                          GuestToHost<const FileObjectEntry>(reader->start + header->object_offset)};
    const uint32_t used = pool->used;
    // Slots are settled for the whole file before the first conversion, so an object can refer to
    // one that comes later in the file.
    InsertFreshSlots(pool, used, TakeSlots(ctx, link, used));
    ConvertObjects(ctx, link);
    NotifyLoadedObjects(ctx, link);
  }
  SchemaBinding::Free(binding.get());
  return map;
}

ObjectMap* ParseRecordBuffer(vos::PPCContext& ctx, RecordPool* pool, uint32_t data, uint32_t size,
                             LoadErrorReporter* reporter) {
  vos::GuestLocal<RecordReader> reader(ctx);
  reader->start = data;
  reader->cursor = data;
  // The 32-bit sum can wrap: data 0xFFFFFFF0 with size 0x20 gives 0x10. The view is then made
  // empty, leaving no room for a header.
  reader->end = data + size;
  // A buffer that wraps the address space cannot be described.
  if (uint64_t(data) + size > 0xFFFFFFFFull) reader->end = data;
  return LinkRecordBuffer(ctx, pool, pool->types.get(), reader.get(), reporter);
}

VOS_GUEST_FUNCTION(ResolveRecordHandle);
VOS_GUEST_FUNCTION(MakeNullHandle);
VOS_GUEST_FUNCTION(RecordPool::Create);
VOS_GUEST_FUNCTION(RecordPool::AllocSlot);
VOS_GUEST_FUNCTION(RecordPool::ReleaseSlotData);
VOS_GUEST_FUNCTION(NotifyObjectLoaded);
VOS_GUEST_FUNCTION(MakeHandle);
VOS_GUEST_FUNCTION(AllocObjectMap);
VOS_GUEST_FUNCTION(FreeObjectMap);
VOS_GUEST_FUNCTION(LinkRecordBuffer);
VOS_GUEST_FUNCTION(ParseRecordBuffer);

}  // namespace ozu
