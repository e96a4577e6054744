// The named record table: how the game reaches the objects of its data file. Named records (looked up by name,
// for example by the entity classes for their shapes), records looked up by a 32-bit id (the stage scripts), and
// one root record listing further shapes. The on-load routines of those three record types fill the table while a
// buffer is linked, so it always reflects what is loaded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "foundation/record_pool.h"
#include "foundation/type_descriptor.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/memory/guest_ptr.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

// The named record type: a name and the handle of its shape data, then the look of an entity class.
struct NamedRecord {
  /* 0x00 */ gaddr name;
  /* 0x04 */ RecordHandle model;  // shape data
  /* 0x0C */ be<uint32_t> orientation;
  /* 0x10 */ be<float> up[3];
  /* 0x1C */ be<float> line_colour[3];
  /* 0x28 */ be<float> line_brightness;
  /* 0x2C */ be<float> glow_colour[3];
  /* 0x38 */ be<float> glow_brightness;
  /* 0x3C */ be<float> glow_size;
  /* 0x40 */ gaddr death_handler;       // a registered death-handler object, or 0 (bound from the name below)
  /* 0x44 */ gaddr death_handler_name;  // the text the data file gives; empty for none
};
static_assert(offsetof(NamedRecord, model) == 4);
static_assert(offsetof(NamedRecord, orientation) == 12);
static_assert(offsetof(NamedRecord, up) == 16);
static_assert(offsetof(NamedRecord, line_colour) == 28);
static_assert(offsetof(NamedRecord, line_brightness) == 40);
static_assert(offsetof(NamedRecord, glow_colour) == 44);
static_assert(offsetof(NamedRecord, glow_brightness) == 56);
static_assert(offsetof(NamedRecord, glow_size) == 60);
static_assert(offsetof(NamedRecord, death_handler) == 64);
static_assert(offsetof(NamedRecord, death_handler_name) == 68);
static_assert(sizeof(NamedRecord) == 72);

// The id record type: a 32-bit id and a text (a stage's spawn script).
struct IdRecord {
  /* 0x0 */ be<uint32_t> id;
  /* 0x4 */ gaddr text;
};
static_assert(offsetof(IdRecord, text) == 4);
static_assert(sizeof(IdRecord) == 8);

constexpr uint32_t kRootShapeCount = 12;

// The root record type: further shape data to build.
struct RootRecord {
  /* 0x00 */ RecordHandle shapes[kRootShapeCount];
};
static_assert(sizeof(RootRecord) == 96);

struct NamedRecordEntry {
  /* 0x0 */ RecordHandle handle;  // typed as the record's type
  /* 0x8 */ gaddr record;          // the record's value
};
static_assert(offsetof(NamedRecordEntry, record) == 8);
static_assert(sizeof(NamedRecordEntry) == 12);

struct NamedRecordList {
  /* 0x0 */ gptr<NamedRecordEntry> entries;
  /* 0x4 */ be<uint32_t> count;
  /* 0x8 */ be<uint32_t> capacity;
};
static_assert(offsetof(NamedRecordList, count) == 4);
static_assert(offsetof(NamedRecordList, capacity) == 8);
static_assert(sizeof(NamedRecordList) == 12);

struct NamedValueTable {
  /* 0x00 */ be<uint32_t> owner_token;  // the word before the table proper: the record pool's owner
  /* 0x04 */ NamedRecordList named;
  /* 0x10 */ NamedRecordList ids;
  /* 0x1C */ RecordHandle root;

  static void Load(vos::PPCContext& ctx);
  static void Find(RecordHandle* result, const char* name);
  static void FindById(RecordHandle* result, uint32_t id);
  static void Apply(vos::PPCContext& ctx);
  static void OnNamedRecordLoaded(uint32_t flag, RecordSlot* slot, uint32_t record, uint32_t owner);
  static void OnIdRecordLoaded(uint32_t flag, RecordSlot* slot, uint32_t record, uint32_t owner);
  static void OnRootLoaded(uint32_t flag, RecordSlot* slot, uint32_t record, uint32_t owner);
};
static_assert(offsetof(NamedValueTable, named) == 4);
static_assert(offsetof(NamedValueTable, ids) == 16);
static_assert(offsetof(NamedValueTable, root) == 28);
static_assert(sizeof(NamedValueTable) == 36);

extern vos::GuestGlobal<NamedValueTable> g_named_value_table;
extern vos::GuestGlobal<gptr<RecordPool>> g_record_pool;
extern vos::GuestGlobal<gptr<ObjectMap>> g_record_map;

// The start-up load's steps for the data file `name`: compile the descriptors (nothing more when that fails),
// make the start-up pool, offer it to the request worker, read and link the file (any failure ends in the
// disc-error loop), then build the shapes. Messages about the file are logged with its name.
void LoadNamedRecordFile(vos::PPCContext& ctx, const char* name);
// The reporter routine of that load: (word holding the message's address, the file name's address).
void LogRecordLoadError(const gaddr* message, uint32_t file_name);

// Destroy routine of the shape data type: releases the shape tree cached at byte 44 of each value.
void ReleaseShapeCache(vos::PPCContext& ctx, uint32_t values, uint32_t count);
// The exit routine that frees both lists' arrays.
void FreeNamedValueTable();

// The game's descriptors of the three record types (written by RegisterTableDescriptors).
TypeDescriptor* NamedRecordDescriptor();
TypeDescriptor* IdRecordDescriptor();
TypeDescriptor* RootRecordDescriptor();

// Death handlers: guest objects whose first virtual operation receives an entity's death point. A named record
// names one by its registered name; the name is bound to the object when the file is loaded, and a name that no
// subsystem registered is refused, so data never makes the game call an address of its choosing.
class DeathHandlerRegistrar {
 public:
  DeathHandlerRegistrar(const char* name, const vos::GuestGlobalBase* object);
};
// The registered object's guest address, or 0.
uint32_t FindDeathHandler(std::string_view name);
// Binds the handler name of every loaded named record into its death_handler word (0 for an empty name). An
// unknown name leaves 0 and is reported with the record's name (through the reporter, else logged); the result
// is false when any name was unknown.
bool BindDeathHandlers(vos::PPCContext& ctx, const LoadErrorReporter* reporter);

// Name of the data file in the game data folder.
extern vos::GuestText kNamedRecordFileName;

}  // namespace ozu

// Registers a guest global object as the death handler called `name` in the data file.
#define OZU_DEATH_HANDLER(name, object) \
  static const ::ozu::DeathHandlerRegistrar VOS_CONCAT_(ozu_death_handler_, __COUNTER__)(name, &object)
