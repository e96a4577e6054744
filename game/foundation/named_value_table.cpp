/*
 * Loads the game's data file and keeps an index of its records for lookup by name or id.
 * LoadNamedRecordFile checks the file and has it parsed; the on-load routines enter the records in
 * the lists and the root handle of the global table. Death-handler names are then bound to
 * registered objects, the record values are checked, and Apply builds the shapes. The order
 * matters: binding and building walk the lists that parsing fills, and a handler must be
 * registered before the file that names it is loaded.
 */
#include "foundation/named_value_table.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "foundation/checksum_trailer.h"
#include "foundation/disc_error_hook.h"
#include "foundation/file_handle.h"
#include "foundation/record_checks.h"
#include "foundation/record_file_format.h"
#include "foundation/request_poll.h"
#include "vos/crt/startup.h"
#include "vos/kernel/system_library.h"
#include "vos/logging/log.h"
#include "vos/memory/guest_heap.h"
#include "vos/ppc/function_registry.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using vos::GuestToHost;
using vos::HostToGuest;

VOS_GUEST_GLOBAL(NamedValueTable, g_named_value_table);
VOS_GUEST_GLOBAL(gptr<RecordPool>, g_record_pool);
VOS_GUEST_GLOBAL(gptr<ObjectMap>, g_record_map);
VOS_GUEST_TEXT(kNamedRecordFileName, "game:\\records.bin");

namespace {

constexpr uint32_t kRecordPoolCapacity = 200;

// The shape-tree builder and its release belong to the drawing code; they are reached through their guest
// addresses, so the table works (and builds nothing) before that code exists.
uint32_t DrawingRoutine(const char* name) { return vos::FunctionRegistry::Get().AddressOf(name); }

CompiledType* CompiledTypeOf(TypeDescriptor* descriptor) {
  return descriptor ? descriptor->compiled.get() : nullptr;
}

// Adds an entry at the end, growing the array first when it is full. If the allocation fails, the
// list stays as it was and the record is not listed.
void Append(NamedRecordList* list, const RecordHandle& handle, uint32_t record) {
  uint32_t count = list->count;
  uint32_t capacity = list->capacity;
  if (count >= capacity) {
    // Grows by half, but by at least 10, then rounds up to a multiple of 4: capacity 0 becomes 12,
    // 12 becomes 24 and 24 becomes 36.
    uint32_t grown = capacity + std::max(capacity / 2, 10u);
    uint32_t wanted = std::max(count + 1, grown);
    wanted = (wanted + 3) & ~3u;
    uint32_t entries = vos::GuestNew(wanted * sizeof(NamedRecordEntry));
    if (!entries) return;
    if (count) std::memcpy(GuestToHost(entries), list->entries.get(), count * sizeof(NamedRecordEntry));
    // The old array may go only now, after its entries have been copied.
    vos::GuestDelete(list->entries.guest());
    list->entries = entries;
    list->capacity = wanted;
  }
  NamedRecordEntry& entry = list->entries.get()[count];
  entry.handle = handle;
  entry.record = record;
  list->count = count + 1;
}

// Takes out the first entry for this record and closes the gap, so the others keep their order and
// lookups still prefer the earliest. The capacity stays, and a record that is not listed changes
// nothing.
void Remove(NamedRecordList* list, uint32_t record) {
  NamedRecordEntry* entries = list->entries.get();
  uint32_t count = list->count;
  for (uint32_t i = 0; i < count; ++i) {
    if (entries[i].record != record) continue;
    // Moves the entries behind the gap: with 5 entries and i = 1 that is 3, and for the last entry
    // it is 0.
    std::memmove(&entries[i], &entries[i + 1], (count - i - 1) * sizeof(NamedRecordEntry));
    list->count = count - 1;
    return;
  }
}

// Shared by the named and id records: flag 0 lists the record under a handle of its type, flag 1
// takes it out, and other values do nothing.
void OnListedRecordLoaded(NamedRecordList* list, TypeDescriptor* descriptor, uint32_t flag, RecordSlot* slot,
                          uint32_t record) {
  if (flag == 0) {
    RecordHandle handle;
    MakeNullHandle(&handle);
    MakeHandle(&handle, slot, CompiledTypeOf(descriptor));
    Append(list, handle, record);
  } else if (flag == 1) {
    Remove(list, record);
  }
}

// A build address of 0 means that the drawing code has not registered its routine, and the shape
// stays unbuilt. The shape address is passed on untested.
void BuildShape(vos::PPCContext& ctx, uint32_t build, uint32_t shape) {
  if (build) vos::CallGuest(ctx, build, shape);
}

}  // namespace

// Scans the list from the start, so the earliest of several equal names wins. The comparison is
// case-sensitive, a null name on either side matches nothing, and no match gives a null handle.
void NamedValueTable::Find(RecordHandle* result, const char* name) {
  NamedValueTable* table = g_named_value_table.get();
  NamedRecordEntry* entries = table->named.entries.get();
  for (uint32_t i = 0; i < table->named.count; ++i) {
    auto* record = GuestToHost<const NamedRecord>(entries[i].record);
    const char* record_name = GuestToHost<const char>(record->name);
    if (record_name && name && std::strcmp(record_name, name) == 0) {
      *result = entries[i].handle;
      return;
    }
  }
  MakeNullHandle(result);
}

// The same scan over the id list: the first match wins, and an unknown id gives a null handle.
void NamedValueTable::FindById(RecordHandle* result, uint32_t id) {
  NamedValueTable* table = g_named_value_table.get();
  NamedRecordEntry* entries = table->ids.entries.get();
  for (uint32_t i = 0; i < table->ids.count; ++i) {
    if (GuestToHost<const IdRecord>(entries[i].record)->id == id) {
      *result = entries[i].handle;
      return;
    }
  }
  MakeNullHandle(result);
}

namespace {
// The list is a local static, built on first use, because registrars run as static objects of
// other translation units, possibly before the statics of this one.
std::vector<std::pair<std::string_view, const vos::GuestGlobalBase*>>& DeathHandlers() {
  static std::vector<std::pair<std::string_view, const vos::GuestGlobalBase*>> handlers;
  return handlers;
}
}  // namespace

// The list keeps a view of the name and a pointer to the object, not copies, so both must live as
// long as the program; a string literal and a global do.
DeathHandlerRegistrar::DeathHandlerRegistrar(const char* name, const vos::GuestGlobalBase* object) {
  DeathHandlers().emplace_back(name, object);
}

// When a name is registered twice, the object entered first is found.
uint32_t FindDeathHandler(std::string_view name) {
  for (const auto& [handler_name, object] : DeathHandlers())
    if (handler_name == name) return object->guest();
  return 0;
}

bool BindDeathHandlers(vos::PPCContext& ctx, const LoadErrorReporter* reporter) {
  bool all_known = true;
  NamedValueTable* table = g_named_value_table.get();
  for (uint32_t i = 0; i < table->named.count; ++i) {
    auto* record = GuestToHost<NamedRecord>(table->named.entries.get()[i].record);
    const char* name = GuestToHost<const char>(record->death_handler_name);
    // Cleared before the name is looked at, so a value that came with the record's data never
    // survives as an address to call.
    record->death_handler = 0u;
    if (!name || !*name) continue;
    uint32_t handler = FindDeathHandler(name);
    if (handler) {
      record->death_handler = handler;
      continue;
    }
    // The loop goes on after an unknown name, so a single pass reports every bad record.
    all_known = false;
    const char* record_name = GuestToHost<const char>(record->name);
    if (!record_name) record_name = "";
    if (reporter)
      ReportLoadError(ctx, reporter, "named record '%s' names an unknown death handler '%s'", record_name, name);
    else
      vos::logging::Core()->error("Named record '{}' names an unknown death handler '{}'", record_name, name);
  }
  return all_known;
}

// Binds the handlers again, this time without a reporter: unknown names are logged and do not stop
// the building. Then it builds the model of each named record and the twelve shapes of the root
// record.
void NamedValueTable::Apply(vos::PPCContext& ctx) {
  BindDeathHandlers(ctx, nullptr);
  uint32_t build = DrawingRoutine("ShapeTree::Build");
  NamedValueTable* table = g_named_value_table.get();
  for (uint32_t i = 0; i < table->named.count; ++i) {
    auto* record = GuestToHost<const NamedRecord>(table->named.entries.get()[i].record);
    BuildShape(ctx, build, record->model.Resolve());
  }
  uint32_t root = table->root.Resolve();
  // Without a loaded root record there are no further shapes to build.
  if (!root) return;
  for (uint32_t i = 0; i < kRootShapeCount; ++i)
    BuildShape(ctx, build, GuestToHost<const RootRecord>(root)->shapes[i].Resolve());
}

void NamedValueTable::OnNamedRecordLoaded(uint32_t flag, RecordSlot* slot, uint32_t record, uint32_t) {
  OnListedRecordLoaded(&g_named_value_table->named, NamedRecordDescriptor(), flag, slot, record);
}

void NamedValueTable::OnIdRecordLoaded(uint32_t flag, RecordSlot* slot, uint32_t record, uint32_t) {
  OnListedRecordLoaded(&g_named_value_table->ids, IdRecordDescriptor(), flag, slot, record);
}

// Only loading is handled. Any other flag leaves the handle as it is, and a root loaded later
// replaces it.
void NamedValueTable::OnRootLoaded(uint32_t flag, RecordSlot* slot, uint32_t, uint32_t) {
  if (flag != 0) return;
  NamedValueTable* table = g_named_value_table.get();
  RecordHandle handle;
  MakeNullHandle(&handle);
  MakeHandle(&handle, slot, CompiledTypeOf(RootRecordDescriptor()));
  table->root = handle;
}

void LogRecordLoadError(const gaddr* message, uint32_t file_name) {
  // The message quotes names from the file, which may hold any bytes.
  vos::logging::Core()->warn("Named record file {}: {}", vos::logging::Printable(GuestToHost<const char>(file_name)),
                             vos::logging::Printable(GuestToHost<const char>(*message)));
}

namespace {
// Why a data file's trailer refuses it (null when its checksum holds).
const char* ChecksumDamage(const uint8_t* file, uint32_t size) {
  // Must come first: the size is unsigned, so subtracting the trailer size from a shorter file
  // would wrap and put the trailer outside the buffer.
  if (size < kChecksumTrailerSize) return "it does not end in its checksum (the file is cut short or damaged)";
  const uint8_t* trailer = file + size - kChecksumTrailerSize;
  // The trailer holds a tag, its own size and the checksum, four bytes each at offsets 0, 4 and 8.
  if (vos::LoadBE<uint32_t>(trailer) != kChecksumTag ||
      vos::LoadBE<uint32_t>(trailer + 4) != kChecksumTrailerSize)
    return "it does not end in its checksum (the file is cut short or damaged)";
  // The checksum covers the bytes before the trailer, not the trailer itself.
  if (vos::LoadBE<uint32_t>(trailer + 8) != DataChecksum(file, size - kChecksumTrailerSize))
    return "its checksum does not match its bytes (the file is damaged)";
  return nullptr;
}
}  // namespace

void LoadNamedRecordFile(vos::PPCContext& ctx, const char* name) {
  if (!DescriptorTableInit(ctx)) return;
  // The pool gets the table's address as its owner, which is the address of owner_token.
  RecordPool* pool = RecordPool::Create(GetCompiledTypes(), kRecordPoolCapacity, g_named_value_table.guest());
  *g_record_pool = pool;
  OfferRequestWorker(pool);
  vos::GuestLocal<FileHandle> file(ctx);
  // Set before opening, so that the test at the end can tell whether there is a handle to close.
  file->handle = kClosedFileHandle;
  if (FileHandle::Open(file.get(), name, 0, 1)) {
    uint32_t size = vos::kernel::GetFileSizeWrapper(file->handle, nullptr);
    uint32_t buffer = vos::GuestNew(size);
    if (!buffer || !pool) RaiseDiscError();
    if (!FileHandle::Read(file.get(), buffer, size)) RaiseDiscError();
    // Checked before parsing, because linking the records already calls the on-load routines that
    // change the table.
    if (const char* damage = ChecksumDamage(GuestToHost<const uint8_t>(buffer), size)) {
      vos::logging::Core()->critical("Named record file {} could not be loaded: {}", name, damage);
      RaiseDiscError();
    }
    size -= kChecksumTrailerSize;  // the records see only their sections
    vos::GuestLocal<LoadErrorReporter> reporter(ctx);
    reporter->routine = vos::GuestAddressOf<&LogRecordLoadError>();
    // The reporter passes this address to LogRecordLoadError as the file name, so name has to lie
    // in guest memory.
    reporter->context = HostToGuest(name);
    ObjectMap* map = ParseRecordBuffer(ctx, pool, buffer, size, reporter.get());
    if (!map) {
      vos::logging::Core()->critical("Named record file {} could not be loaded", name);
      RaiseDiscError();
    }
    *g_record_map = map;
    // The records are still read through the table below, so nothing in them may point into this
    // buffer.
    vos::GuestDelete(buffer);
    // An unknown handler name ends the load here, whereas Apply only logs it. Parsing has to come
    // first, as it fills the list walked here.
    if (!BindDeathHandlers(ctx, reporter.get())) {
      vos::logging::Core()->critical("Named record file {} could not be loaded", name);
      RaiseDiscError();
    }
    CheckRecordValues(ctx, reporter.get());
  }
  NamedValueTable::Apply(ctx);
  if (file->handle != kClosedFileHandle) vos::kernel::CloseHandleWrapper(file->handle);
}

// Start-up: the game's data file from the game data folder.
void NamedValueTable::Load(vos::PPCContext& ctx) { LoadNamedRecordFile(ctx, kNamedRecordFileName.host()); }

// Takes an array of count values of 48 bytes each, whose last word is the cached tree: two values
// are read at bytes 44 and 92. Without a registered release routine nothing is released.
void ReleaseShapeCache(vos::PPCContext& ctx, uint32_t values, uint32_t count) {
  uint32_t release = DrawingRoutine("ShapeTree::Release");
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t cache = vos::LoadBE<uint32_t>(GuestToHost(values + 48 * i + 44));
    if (release) vos::CallGuest(ctx, release, cache);
  }
}

// Frees the entry arrays, not the records they point to. Pointer, count and capacity are reset
// together, so a later lookup sees an empty list and a later Append allocates afresh.
void FreeNamedValueTable() {
  NamedValueTable* table = g_named_value_table.get();
  for (NamedRecordList* list : {&table->named, &table->ids}) {
    vos::GuestDelete(list->entries.guest());
    list->entries = nullptr;
    list->count = 0;
    list->capacity = 0;
  }
}

namespace {
// Gives the root a null handle, so that Apply finds no root until one is loaded, and has the lists
// freed at exit.
void InitNamedValueTable() {
  NamedValueTable* table = g_named_value_table.get();
  MakeNullHandle(&table->root);
  vos::crt::Atexit(vos::GuestAddressOf<&FreeNamedValueTable>());
}
}  // namespace

VOS_GUEST_FUNCTION(NamedValueTable::Load);
VOS_GUEST_FUNCTION(NamedValueTable::Find);
VOS_GUEST_FUNCTION(NamedValueTable::FindById);
VOS_GUEST_FUNCTION(NamedValueTable::Apply);
VOS_GUEST_FUNCTION(NamedValueTable::OnNamedRecordLoaded);
VOS_GUEST_FUNCTION(NamedValueTable::OnIdRecordLoaded);
VOS_GUEST_FUNCTION(NamedValueTable::OnRootLoaded);
VOS_GUEST_FUNCTION(LogRecordLoadError);
VOS_GUEST_FUNCTION(LoadNamedRecordFile);
VOS_GUEST_FUNCTION(ReleaseShapeCache);
VOS_GUEST_FUNCTION(FreeNamedValueTable);
VOS_GUEST_FUNCTION(InitNamedValueTable);
VOS_STATIC_INITIALIZER("02.foundation.named_value_table", InitNamedValueTable);

}  // namespace ozu
