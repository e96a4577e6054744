/*
 * Turns a record stream into a sound definition and makes playable instances of it. Build measures
 * the records, takes one arena for them, constructs, lists and parses a module per record, then
 * fixes where each module's slot and state lie in an instance. CreateInstance relies on that
 * placement: it allocates the memory, lets the modules set up and connect their objects, then
 * shares out render memory and kernel scratch. The finders search the module list by type flags
 * and name. The manager must be set before instances are made or played.
 */
#include "sound/objects/locked_object.h"

#include <cstring>

#include "sound/api/object_manager.h"
#include "sound/common/diagnostics.h"
#include "sound/common/guest_virtual.h"
#include "sound/core/sound_engine.h"
#include "sound/core/sound_memory.h"
#include "sound/kernels/controllers/controller_base.h"
#include "sound/kernels/controllers/controller_factory.h"
#include "sound/objects/dsp_object.h"
#include "sound/objects/module_codes.h"
#include "sound/objects/sound_data.h"
#include "sound/objects/sound_module.h"
#include "sound/objects/sound_object.h"
#include "vos/memory/guest_heap.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using vos::GuestEntry;
namespace k = vos::kernel;

namespace {

// Rounds up to a multiple of 16: 20 becomes 32, and 32 stays 32.
uint32_t Align16(uint32_t value) { return (value + 15) & ~15u; }
// The most slot or state memory one instance may take.
constexpr uint32_t kMaxInstanceArea = 16u << 20;
uint32_t Word(uint32_t address) { return *vos::GuestToHost<be<uint32_t>>(address); }

// Gives the first of the module lists; Construct and Destruct step from here to modules_flag_pair.
PtrArray* Lists(LockedObject* self) { return &self->modules; }

// Module `i` of `modules`, or 0 after the report for an index past the count.
uint32_t ModuleAt(vos::PPCContext& ctx, LockedObject* self, uint32_t i) {
  return PtrArray::Get(ctx, &self->modules, i);
}

// The flags come from the module's class through its table, so the table word must be in place
// before this is called.
uint32_t Flags(vos::PPCContext& ctx, uint32_t module) {
  return CallVirtual<uint32_t>(ctx, module, SoundModuleSlot::TypeFlags);
}

void TraceUnassigned(vos::PPCContext& ctx, uint32_t code) {
  SoundTraceF(ctx, "Sound definition: unassigned module type %u", code);
}

// Puts a built module on every list its type flags name; false when a list had no room for it. A module left off
// a list it belongs to would never be set up or run while the others use it.
bool ListModule(vos::PPCContext& ctx, LockedObject* self, uint32_t module) {
  bool listed = true;
  // The push stands before the `&&`, so it is tried even after an earlier list failed; one failure
  // still makes the final answer false.
  auto list = [&](PtrArray* array) { listed = PtrArray::PushValue(ctx, array, module) != 0 && listed; };
  list(&self->modules);
  // A module with both flags goes on the early list alone; on both lists PeriodicUpdate would call
  // it twice per pass.
  if (Flags(ctx, module) & TypeListEarlyPeriodic) list(&self->modules_flag31);
  else if (Flags(ctx, module) & TypeListPeriodic) list(&self->modules_flag28);
  if (Flags(ctx, module) & TypeListActive) list(&self->dsp_modules);
  if (Flags(ctx, module) & TypeListPreActive) list(&self->modules_flag30);
  // The pairs must match within one side: an output needs the event port and an input the value
  // port. An input with only an event port is not listed.
  uint32_t flags = Flags(ctx, module);
  if (((flags & TypeOutput) && (flags & TypeEventPort)) || ((flags & TypeInput) && (flags & TypeValuePort)))
    list(&self->modules_flag_pair);
  return listed;
}

// Placement: every slot 16-aligned in the slot area, state chained through the modules. False (reported) when an
// instance would need more than an instance may take.
bool PlaceSlotsAndState(vos::PPCContext& ctx, LockedObject* self) {
  self->state_area_size = 0u;
  // The sum has 64 bits so that a huge slot size cannot wrap round and pass the limit test below.
  uint64_t s = 0;
  for (uint32_t i = 0; i < self->modules.count; ++i) {
    uint32_t module = ModuleAt(ctx, self, i);
    // The offset is stored before the size is added. Slot sizes of 4 and 20 give offsets 0 and 16,
    // and the next slot would start at 48.
    vos::GuestToHost<SoundModule>(module)->slot_offset = uint32_t(s);
    s = (s + CallVirtual<uint32_t>(ctx, module, SoundModuleSlot::SlotSize) + 15) & ~uint64_t(15);
    // A record of odd length must not leave the next module's words off their alignment.
    uint32_t before = (self->state_area_size + 3u) & ~3u;
    // The module records its own state offset, if it has state, and returns where the next module
    // may start. That running end finally becomes the size of the state area.
    uint32_t after = CallVirtual<uint32_t>(ctx, module, SoundModuleSlot::PlaceState, before);
    self->state_area_size = after;
    // An instance that big (or a wrapped offset) would be written past its blocks.
    if (s > kMaxInstanceArea || after < before || after > kMaxInstanceArea) {
      SoundWarningF(ctx, "Sound definition: module %u needs more instance memory than %u bytes", i,
                    kMaxInstanceArea);
      return false;
    }
  }
  return true;
}


// ---- The steps of an instance's creation, in order ----

// The bytes of an instance's slots, each 16-aligned; 0 (reported) when more than an instance may take, which only a
// class that answers differently from the build's placement gives.
uint32_t InstanceSlotAreaSize(vos::PPCContext& ctx, LockedObject* self) {
  // Rounding each size separately gives the same total as the placement, where each slot starts on
  // a multiple of 16: sizes 4 and 20 give 16 + 32 = 48.
  uint32_t count = self->modules.count;
  uint64_t total = 0;
  for (uint32_t i = 0; i < count; ++i)
    total += Align16(CallVirtual<uint32_t>(ctx, ModuleAt(ctx, self, i), SoundModuleSlot::SlotSize));
  if (total <= kMaxInstanceArea) return uint32_t(total);
  SoundCheck(ctx, false);
  // CreateInstance treats 0 as a refusal and makes no instance.
  return 0;
}

void InitInstanceHeader(vos::PPCContext& ctx, LockedObject* self, SoundObject* obj, uint32_t instance,
                        uint32_t slot_area_size, uint32_t state_area) {
  // The reset comes first so that the fields set below keep their values.
  SoundObject::ResetHeader(obj);
  obj->owner = vos::HostToGuest(self);
  obj->paused = 0;
  // Clearing every flag before setting one leaves the instance in the idle state and no other.
  SoundObject::ClearStateFlags(ctx, obj, 0xFFFFFFFF);
  SoundObject::SetStateFlags(ctx, obj, kStateIdle);
  // The slots follow the header in the same allocation, which CreateInstance sized for both; they
  // are not freed separately.
  obj->slot_area = instance + sizeof(SoundObject);
  obj->slot_area_size = slot_area_size;
  obj->reserved_b = 0u;
  obj->playing_prev = 0u;
  obj->playing_next = 0u;
  obj->tick_prev = 0u;
  obj->tick_next = 0u;
  obj->reserved_c = 0u;
  obj->in_tick_list = 0;
  obj->phase = 0.0f;
  obj->tick = 0u;
  obj->tick_counter = 0;
  obj->period = 1;
  // Both fields hold the same address: rendering finds the DSP objects through the first, and
  // FreeInstance frees the area through the second.
  obj->render_kernel_memory = state_area;
  obj->state_area = state_area;
  obj->state_area_size = self->state_area_size;
  // Slots start out as zero; this clears the slot area only, not the state area.
  std::memset(vos::GuestToHost(obj->slot_area), 0, slot_area_size);
}

void SetUpModuleObjects(vos::PPCContext& ctx, LockedObject* self, uint32_t count, uint32_t instance) {
  // The count is the one CreateInstance read under the lock, and both loops use it, so the modules
  // connected are the ones set up.
  for (uint32_t i = 0; i < count; ++i)
    CallVirtual<void>(ctx, ModuleAt(ctx, self, i), SoundModuleSlot::SetUpInstance, instance);
  // Links between the modules' objects, once every object exists and before the memory pass follows them.
  for (uint32_t i = 0; i < count; ++i)
    CallVirtual<void>(ctx, ModuleAt(ctx, self, i), SoundModuleSlot::Connect, instance);
  // The call goes through the definition's table, so a class with another function in that slot
  // can add work here; the one in this file does nothing.
  CallVirtual<void>(ctx, vos::HostToGuest(self), LockedObjectSlot::AfterInstanceSetUp, instance);
}

// Only the answer kModuleOwnsDspObject means that SourceOffset leads to a DSP object, so this test
// must precede DspObjectOf.
bool OwnsDspObject(vos::PPCContext& ctx, uint32_t module) {
  return CallVirtual<uint32_t>(ctx, module, SoundModuleSlot::SourceKind) == kModuleOwnsDspObject;
}
// The DSP object of an active module that owns one, in the instance's render kernel memory.
uint32_t DspObjectOf(vos::PPCContext& ctx, SoundObject* obj, uint32_t module) {
  return obj->render_kernel_memory + CallVirtual<uint32_t>(ctx, module, SoundModuleSlot::SourceOffset);
}

// Gives each DSP object its samples of the render block; false (reported) when the instance needs more than the
// block holds.
bool AssignRenderMemory(vos::PPCContext& ctx, LockedObject* self, SoundObject* obj, uint32_t instance) {
  uint32_t context = instance + 4;
  // The cursor counts floats, not bytes. Each object gets the end of the previous one's range as
  // its start, so the ranges do not overlap.
  uint32_t c = 0;
  for (uint32_t i = 0; i < self->dsp_modules.count; ++i) {
    uint32_t module = PtrArray::Get(ctx, &self->dsp_modules, i);
    if (OwnsDspObject(ctx, module)) {
      c = CallVirtual<uint32_t>(ctx, DspObjectOf(ctx, obj, module), SoundDspObjectSlot::AssignMemory, context, c);
    } else {
      SoundCheck(ctx, false);
    }
  }
  // Without any samples there is nothing to compare, and the manager is not read.
  if (!c) return true;
  auto* manager = vos::GuestToHost<SoundObjectManager>(self->manager);
  SoundCheck(ctx, c < manager->render_block_size / 4);
  self->sample_float_count = c;
  // Every update renders the instance's blocks into the one render block: an instance that needs more would
  // write past it, so it is not made at all.
  if (uint64_t(c) * 4 > uint64_t(manager->render_block_size)) {
    SoundWarningF(ctx, "Sound definition: an instance needs %u bytes of render memory, the block holds %u", c * 4,
                  uint32_t(manager->render_block_size));
    return false;
  }
  return true;
}

// The kernels' scratch memory the DSP objects reserve; false (reported) when the heap has no room for it.
bool AllocateKernelScratch(vos::PPCContext& ctx, LockedObject* self, SoundObject* obj, uint32_t instance) {
  uint32_t context = instance + 4;
  uint32_t d = 0;
  for (uint32_t i = 0; i < self->dsp_modules.count; ++i) {
    uint32_t module = PtrArray::Get(ctx, &self->dsp_modules, i);
    // Modules without a DSP object are passed over here without a report, as AssignRenderMemory
    // has already made one.
    if (!OwnsDspObject(ctx, module)) continue;
    d = CallVirtual<uint32_t>(ctx, DspObjectOf(ctx, obj, module), SoundDspObjectSlot::ReserveKernelScratch, context,
                              d);
  }
  uint32_t scratch = 0;
  // The total counts floats, hence 4 * d bytes. With a total of 0 nothing is allocated and the
  // address stays 0, which FreeInstance takes as nothing to free.
  if (d) {
    scratch = SoundAlloc(ctx, 4 * d, 128, 0);
    // The kernels (a delay's rings among them) would clear and fill guest page 0 without it.
    if (!scratch) {
      SoundWarningF(ctx, "Sound definition: no memory for an instance's %u bytes of kernel memory", 4 * d);
      return false;
    }
    obj->kernel_scratch_size = 4 * d;
  } else {
    obj->kernel_scratch_size = 0u;
  }
  // FreeInstance frees the block through the first field; the second gives rendering the same
  // address.
  obj->kernel_scratch = scratch;
  obj->render_kernel_scratch = scratch;
  return true;
}

}  // namespace

// Children read a definition by these words.
static_assert(offsetof(LockedObject, records) == DspModule::kRecordsWord);
static_assert(offsetof(LockedObject, modules) + offsetof(PtrArray, data) == DspModule::kChildTableWord);
static_assert(offsetof(LockedObject, modules) + offsetof(PtrArray, count) == DspModule::kChildCountWord);
static_assert(offsetof(LockedObject, debug_name) == DspModule::kStringPoolWord);

uint32_t AllocateAligned16(vos::PPCContext& ctx, uint32_t size) { return SoundAlloc(ctx, size, 16, 0); }

LockedObject* LockedObject::Construct(vos::PPCContext& ctx, LockedObject* self, uint32_t name,
                                      uint32_t update_period) {
  self->table = kLockedObjectVTable.guest();
  // The lists lie side by side from modules to modules_flag_pair, so stepping the pointer reaches
  // each. A list declared outside that range would be neither emptied here nor freed by Destruct.
  for (PtrArray* a = Lists(self); a <= &self->modules_flag_pair; ++a) PtrArray::MakeEmpty(a);
  k::RtlInitializeCriticalSection(&self->lock);
  self->manager = 0u;
  self->build_argument = 0u;
  self->started_count = 0u;
  self->instance_count = 0u;
  self->arena_size = 0u;
  self->streamed_sample_count = 0u;
  self->reserved_b = 0u;
  self->paused_count = 0u;
  self->arena = 0u;
  self->sample_float_count = 0u;
  self->view = 0u;
  self->reserved_c = 0u;
  // The definition keeps its own copy of the name, terminator included, so the caller's string may
  // go away. A null name, or a copy that could not be allocated, leaves 0 here, and Destruct then
  // frees nothing.
  self->name = 0u;
  if (name) {
    size_t length = std::strlen(vos::GuestToHost<const char>(name));
    uint32_t copy = SoundAlloc(ctx, uint32_t(length + 1), 1, 0);
    if (copy) std::memcpy(vos::GuestToHost(copy), vos::GuestToHost(name), length + 1);
    self->name = copy;
  }
  self->records = 0u;
  self->state_area_size = 0u;
  self->data_released = 0;
  self->update_period = update_period;
  return self;
}

// Frees the name and the lists' storage but not the arena or the view; those are given back by
// Teardown, which has to run first.
void LockedObject::Destruct(vos::PPCContext& ctx, LockedObject* self) {
  self->table = kLockedObjectVTable.guest();
  if (self->name) SoundFree(ctx, self->name, 0);
  for (PtrArray* a = &self->modules_flag_pair; a >= Lists(self); --a)
    if (a->owns_data && a->data) vos::GuestDelete(a->data);
}

LockedObject* LockedObject::DeletingDestructor(vos::PPCContext& ctx, LockedObject* self, uint32_t flags) {
  Destruct(ctx, self);
  // Bit 0 asks for the record itself to be freed. It goes back through SoundFree, so it must have
  // come from the sound allocator.
  if (flags & 1) SoundFree(ctx, vos::HostToGuest(self), 0);
  return self;
}

// Adds up the arena bytes Build will need: one code word per record plus the module's own size. A
// record whose module takes 40 bytes adds 44. The total is stored as well as returned.
uint32_t LockedObject::MeasureRecords(vos::PPCContext& ctx, LockedObject* self, SoundData* view) {
  uint32_t total = 0;
  uint32_t p = view->first_record;
  for (uint32_t i = 0; i < view->record_count; ++i) {
    uint32_t code = Word(p);
    ModuleCodeInfo info = ModuleCode(code);
    // An unassigned code has no measurable payload, so only its code word is stepped over and
    // counted.
    if (info.kind == ModuleCodeKind::Unassigned) {
      TraceUnassigned(ctx, code);
    } else {
      uint32_t payload = p + 4;
      auto word = [&](uint32_t offset) -> uint32_t { return Word(payload + offset); };
      // The loader checked every record against the file, so the measure always succeeds here.
      std::optional<RecordSizes> sizes = MeasureRecord(info, 0xFFFFFFFFull, word);
      // Two different lengths come from one measure: the module's size in memory moves the total,
      // and the record's length in the file moves the read position.
      total += sizes->module_bytes;
      p += sizes->payload_bytes;
    }
    p += 4;
    total += 4;
  }
  self->arena_size = total;
  return total;
}

// Returns 0 on success and 1 when memory runs out or an instance would be too large. Once the
// arena exists, a failing path deletes it and zeroes the field, so a later Teardown finds nothing
// to delete twice.
uint32_t LockedObject::Build(vos::PPCContext& ctx, LockedObject* self, SoundData* view, uint32_t build_argument) {
  uint32_t definition = vos::HostToGuest(self);
  self->build_argument = build_argument;
  self->view = vos::HostToGuest(view);
  // Definition and view point at each other from here on. The debug name and the records also lie
  // in the view's data, so that data must stay in place while they are read.
  view->definition = definition;
  self->debug_name = view->section_a;
  self->records = view->first_record;
  uint32_t n = view->record_count;
  // Room for all records is asked for up front, so the main list need not grow in the loop; the
  // other lists grow as modules join them.
  PtrArray::SetCapacity(ctx, &self->modules, n);
  uint32_t arena_size = MeasureRecords(ctx, self, view);
  // An empty stream still asks for 1 byte, so that a zero address means failure and nothing else.
  self->arena = vos::GuestNew(arena_size ? arena_size : 1);
  if (!self->arena) {
    SoundWarningF(ctx, "Sound definition: no memory for a module arena of %u bytes", arena_size);
    return 1;
  }
  uint32_t cursor = self->arena;
  uint32_t p = view->first_record;
  for (uint32_t i = 0; i < n; ++i) {
    // The code is written into the arena just ahead of its module, where VisitTypedModules and
    // InertModule::Parse read it back at module - 4.
    uint32_t code = Word(p);
    *vos::GuestToHost<be<uint32_t>>(cursor) = code;
    cursor += 4;
    ModuleCodeInfo info = ModuleCode(code);
    // Such a round uses 4 arena bytes for the code word and builds no module. MeasureRecords
    // counts at least that much per round, so the arena still suffices.
    if (info.kind != ModuleCodeKind::Built) {  // the stream stays here: the next rounds meet the same code
      TraceUnassigned(ctx, code);
      continue;
    }
    uint32_t module = cursor;
    auto word = [&](uint32_t offset) -> uint32_t { return Word(p + 4 + offset); };
    RecordSizes sizes = *MeasureRecord(info, 0xFFFFFFFFull, word);
    // Controllers build themselves. For any other code the common constructor runs with the table
    // of the code's class, and that table is what makes the virtual calls below possible.
    if (!ConstructController(code, module, definition))
      SoundModule::Construct(vos::GuestToHost<SoundModule>(module), ModuleClassFor(code)->guest(), definition);
    // Clearing comes before Parse, which may then fill these words. A count of 3 clears bytes 20
    // to 31 of the module.
    for (uint32_t w = 0; w < info.cleared_words; ++w) *vos::GuestToHost<be<uint32_t>>(module + 20 + 4 * w) = 0u;
    cursor += sizes.module_bytes;

    // Listing asks for the type flags before the record is parsed, so a class's flags cannot
    // depend on anything Parse reads.
    if (!ListModule(ctx, self, module)) {
      SoundWarningF(ctx, "Sound definition: no memory for its module lists");
      vos::GuestDelete(self->arena);
      self->arena = 0u;
      return 1;
    }
    // The loader measured every record against the file: a class that reads another length is reported, and the
    // stream goes on where the measure ends so that no record is read outside the file.
    uint32_t end = p + 4 + sizes.payload_bytes;
    if (CallVirtual<uint32_t>(ctx, module, SoundModuleSlot::Parse, p + 4) != end) {
      SoundWarningF(ctx, "Sound definition: module type %u read a record of another length", code);
    }
    p = end;
  }
  // Placement waits until every record is parsed, so slot and state sizes may depend on parsed
  // values.
  if (!PlaceSlotsAndState(ctx, self)) {
    // The caller destroys the definition, which leaves the arena to the teardown: give it back here.
    vos::GuestDelete(self->arena);
    self->arena = 0u;
    return 1;
  }
  return 0;
}

void LockedObject::SetUpdatePeriod(LockedObject* self, uint32_t period) { self->update_period = period; }

// Takes the view off the engine's list and marks the data as released. The view address stays set,
// and destroying the view is left to Teardown.
void LockedObject::ReleaseData(vos::PPCContext& ctx, LockedObject* self) {
  uint32_t engine = *g_sound_engine;
  auto* list =
      vos::GuestToHost<PtrArray>(CallVirtual<uint32_t>(ctx, engine, SoundEngineSlot::kGetArrayMember));
  PtrArray::Remove(ctx, list, self->view);
  self->data_released = 1;
}

// Play and Stop only pass the instance on to the manager, which Construct leaves at 0, so it has
// to be set before either call.
uint32_t LockedObject::Play(vos::PPCContext& ctx, LockedObject* self, uint32_t instance) {
  return SoundObjectManager::Play(ctx, vos::GuestToHost<SoundObjectManager>(self->manager), instance);
}
uint32_t LockedObject::Stop(vos::PPCContext& ctx, LockedObject* self, uint32_t instance) {
  return SoundObjectManager::Stop(ctx, vos::GuestToHost<SoundObjectManager>(self->manager), instance);
}

void LockedObject::AfterInstanceSetUp(vos::PPCContext& ctx, LockedObject* self, uint32_t instance) {}

// Returns the new instance's guest address, or 0 when it could not be made. The lock is held from
// the first count to the last step, and each return path gives it back.
uint32_t LockedObject::CreateInstance(vos::PPCContext& ctx, LockedObject* self) {
  k::RtlEnterCriticalSection(&self->lock);
  uint32_t count = self->modules.count;
  uint32_t slot_area_size = InstanceSlotAreaSize(ctx, self);
  // A definition with no modules, or whose modules take no slots, makes no instance.
  if (count == 0 || slot_area_size == 0) {
    k::RtlLeaveCriticalSection(&self->lock);
    return 0;
  }
  uint32_t instance = SoundAlloc(ctx, slot_area_size + sizeof(SoundObject), 16, 0);
  SoundCheck(ctx, instance != 0);
  // The state area is asked for only once the instance block exists, so a failure has at most that
  // one block to give back.
  uint32_t state_area = instance ? SoundAlloc(ctx, self->state_area_size, 16, 0) : 0;
  if (!instance || !state_area) {  // an instance without its memory cannot be built
    if (instance) SoundFree(ctx, instance, 0);
    k::RtlLeaveCriticalSection(&self->lock);
    return 0;
  }
  auto* obj = vos::GuestToHost<SoundObject>(instance);
  // The header comes before the modules' work, because the later steps find the DSP objects
  // through the render_kernel_memory address it stores.
  InitInstanceHeader(ctx, self, obj, instance, slot_area_size, state_area);
  SetUpModuleObjects(ctx, self, count, instance);

  // Undoes a partly built instance in FreeInstance's order: the modules release their objects,
  // then the memory goes. No kernel scratch needs freeing, since both callers fail before any is
  // held, and the count has not been raised yet.
  auto give_up = [&]() -> uint32_t {
    for (uint32_t i = 0; i < count; ++i)
      CallVirtual<void>(ctx, ModuleAt(ctx, self, i), SoundModuleSlot::ReleaseInstance, instance);
    SoundFree(ctx, state_area, 0);
    SoundFree(ctx, instance, 0);
    k::RtlLeaveCriticalSection(&self->lock);
    return 0;
  };
  // Both steps come after the set-up because they call the DSP objects, which the modules created
  // there.
  if (!AssignRenderMemory(ctx, self, obj, instance)) return give_up();
  if (!AllocateKernelScratch(ctx, self, obj, instance)) return give_up();
  // Only a finished instance is counted, so a failed attempt does not keep IsBusy at 1.
  self->instance_count = self->instance_count + 1;
  k::RtlLeaveCriticalSection(&self->lock);
  return instance;
}

// Finds the first module, in record order, whose name matches and whose flags meet every entry of
// bits. An entry is met when the flags share at least one bit with it. With duplicate names and
// flags the earliest record wins; 0 means none was found.
uint32_t LockedObject::FindModule(vos::PPCContext& ctx, LockedObject* self, uint32_t name, const uint32_t* bits,
                                  uint32_t bit_count) {
  if (self->modules.count == 0u) return 0;
  const char* wanted = vos::GuestToHost<const char>(name);
  for (uint32_t i = 0; i < self->modules.count; ++i) {
    uint32_t module = ModuleAt(ctx, self, i);
    bool match = true;
    // The flags are tested first, which spares the string comparison for modules of another kind.
    for (uint32_t b = 0; b < bit_count && match; ++b) match = (Flags(ctx, module) & bits[b]) != 0;
    if (!match) continue;
    uint32_t module_name = vos::GuestToHost<SoundModule>(module)->name;
    // An unnamed module is passed over, even when the wanted name is empty.
    if (module_name && std::strcmp(vos::GuestToHost<const char>(module_name), wanted) == 0) return module;
  }
  return 0;
}

// Each finder is FindModule with a fixed list of flags that must all be present. FindAudioInput2
// asks for TypeLayout2, TypeInput and TypeAudioPort, so an audio output of the same name, or an
// input of another layout, is not returned.
#define OZU_FIND_MODULE(Name, ...)                                                        \
  uint32_t LockedObject::Name(vos::PPCContext& ctx, LockedObject* self, uint32_t name) { \
    static constexpr uint32_t kBits[] = {__VA_ARGS__};                                    \
    return FindModule(ctx, self, name, kBits, sizeof(kBits) / sizeof(kBits[0]));          \
  }
OZU_FIND_MODULE(FindFloatParameter, TypeFloatParameter)
OZU_FIND_MODULE(FindOutputValue, TypeOutputValue)
OZU_FIND_MODULE(FindTrigger, TypeTrigger)
OZU_FIND_MODULE(FindEventCounter, TypeEventCounter)
OZU_FIND_MODULE(FindVectorParameter, TypeVectorParameter)
OZU_FIND_MODULE(FindValueInput, TypeCarriesValue, TypeInput, TypeValuePort)
OZU_FIND_MODULE(FindEventInput, TypeCarriesEvent, TypeInput, TypeEventPort)
OZU_FIND_MODULE(FindAudioInput1, TypeLayout1, TypeInput, TypeAudioPort)
OZU_FIND_MODULE(FindAudioInput2, TypeLayout2, TypeInput, TypeAudioPort)
OZU_FIND_MODULE(FindAudioInput5, TypeLayout5, TypeInput, TypeAudioPort)
OZU_FIND_MODULE(FindAudioInput6, TypeLayout6, TypeInput, TypeAudioPort)
OZU_FIND_MODULE(FindValueOutput, TypeOutput, TypeValuePort)
OZU_FIND_MODULE(FindEventOutput, TypeOutput, TypeEventPort)
OZU_FIND_MODULE(FindAudioOutput1, TypeLayout1, TypeOutput, TypeAudioPort)
OZU_FIND_MODULE(FindAudioOutput2, TypeLayout2, TypeOutput, TypeAudioPort)
OZU_FIND_MODULE(FindAudioOutput5, TypeLayout5, TypeOutput, TypeAudioPort)
OZU_FIND_MODULE(FindAudioOutput6, TypeLayout6, TypeOutput, TypeAudioPort)
#undef OZU_FIND_MODULE

uint32_t LockedObject::ChildTypeFlags(vos::PPCContext& ctx, LockedObject* self, uint32_t index) {
  // The definition passes itself as the parent. DspModule reads the child table through fixed word
  // offsets, which the static assertions above tie to this record's layout.
  return DspModule::ChildTypeFlags(ctx, vos::HostToGuest(self), index);
}

void LockedObject::ChildSetValue(vos::PPCContext& ctx, LockedObject* self, uint32_t index, uint32_t value) {
  DspModule::ChildSetValue(ctx, vos::HostToGuest(self), index, value);
}

// Fills the table slots that have no function of their own: it traces the call and returns 0.
uint32_t LockedObject::TraceDefault(vos::PPCContext& ctx, LockedObject* self) {
  SoundTraceF(ctx, "Sound definition: operation not supported");
  return 0;
}

VOS_GUEST_FUNCTION(AllocateAligned16);
VOS_GUEST_FUNCTION(LockedObject::Construct);
VOS_GUEST_FUNCTION(LockedObject::DeletingDestructor);
VOS_GUEST_FUNCTION(LockedObject::Build);
VOS_GUEST_FUNCTION(LockedObject::MeasureRecords);
VOS_GUEST_FUNCTION(LockedObject::SetUpdatePeriod);
VOS_GUEST_FUNCTION(LockedObject::ReleaseData);
VOS_GUEST_FUNCTION(LockedObject::Play);
VOS_GUEST_FUNCTION(LockedObject::Stop);
VOS_GUEST_FUNCTION(LockedObject::CreateInstance);
VOS_GUEST_FUNCTION(LockedObject::AfterInstanceSetUp);
VOS_GUEST_FUNCTION(LockedObject::FindFloatParameter);
VOS_GUEST_FUNCTION(LockedObject::FindOutputValue);
VOS_GUEST_FUNCTION(LockedObject::FindTrigger);
VOS_GUEST_FUNCTION(LockedObject::FindEventCounter);
VOS_GUEST_FUNCTION(LockedObject::FindVectorParameter);
VOS_GUEST_FUNCTION(LockedObject::FindValueInput);
VOS_GUEST_FUNCTION(LockedObject::FindEventInput);
VOS_GUEST_FUNCTION(LockedObject::FindAudioInput1);
VOS_GUEST_FUNCTION(LockedObject::FindAudioInput2);
VOS_GUEST_FUNCTION(LockedObject::FindAudioInput5);
VOS_GUEST_FUNCTION(LockedObject::FindAudioInput6);
VOS_GUEST_FUNCTION(LockedObject::FindValueOutput);
VOS_GUEST_FUNCTION(LockedObject::FindEventOutput);
VOS_GUEST_FUNCTION(LockedObject::FindAudioOutput1);
VOS_GUEST_FUNCTION(LockedObject::FindAudioOutput2);
VOS_GUEST_FUNCTION(LockedObject::FindAudioOutput5);
VOS_GUEST_FUNCTION(LockedObject::FindAudioOutput6);
VOS_GUEST_FUNCTION(LockedObject::ChildTypeFlags);
VOS_GUEST_FUNCTION(LockedObject::ChildSetValue);
VOS_GUEST_FUNCTION(LockedObject::TraceDefault);

namespace {
std::vector<vos::PPCFunc*> LockedObjectTable() {
  using S = LockedObjectSlot;
  // Each slot starts with the tracing default, so a slot not set below still leads to a function
  // instead of an empty entry.
  std::vector<vos::PPCFunc*> t(uint32_t(S::Count), &GuestEntry<&LockedObject::TraceDefault>);
  auto set = [&](S slot, vos::PPCFunc* f) { t[uint32_t(slot)] = f; };
  set(S::DeletingDestructor, &GuestEntry<&LockedObject::DeletingDestructor>);
  set(S::CreateInstance, &GuestEntry<&LockedObject::CreateInstance>);
  set(S::Play, &GuestEntry<&LockedObject::Play>);
  set(S::Stop, &GuestEntry<&LockedObject::Stop>);
  set(S::SetUpdatePeriod, &GuestEntry<&LockedObject::SetUpdatePeriod>);
  set(S::AfterInstanceSetUp, &GuestEntry<&LockedObject::AfterInstanceSetUp>);
  set(S::FindFloatParameter, &GuestEntry<&LockedObject::FindFloatParameter>);
  set(S::FindOutputValue, &GuestEntry<&LockedObject::FindOutputValue>);
  set(S::FindTrigger, &GuestEntry<&LockedObject::FindTrigger>);
  set(S::FindEventCounter, &GuestEntry<&LockedObject::FindEventCounter>);
  set(S::FindVectorParameter, &GuestEntry<&LockedObject::FindVectorParameter>);
  set(S::FindValueInput, &GuestEntry<&LockedObject::FindValueInput>);
  set(S::FindEventInput, &GuestEntry<&LockedObject::FindEventInput>);
  set(S::FindAudioInput1, &GuestEntry<&LockedObject::FindAudioInput1>);
  set(S::FindAudioInput2, &GuestEntry<&LockedObject::FindAudioInput2>);
  set(S::FindAudioInput5, &GuestEntry<&LockedObject::FindAudioInput5>);
  set(S::FindAudioInput6, &GuestEntry<&LockedObject::FindAudioInput6>);
  set(S::FindValueOutput, &GuestEntry<&LockedObject::FindValueOutput>);
  set(S::FindEventOutput, &GuestEntry<&LockedObject::FindEventOutput>);
  set(S::FindAudioOutput1, &GuestEntry<&LockedObject::FindAudioOutput1>);
  set(S::FindAudioOutput2, &GuestEntry<&LockedObject::FindAudioOutput2>);
  set(S::FindAudioOutput5, &GuestEntry<&LockedObject::FindAudioOutput5>);
  set(S::FindAudioOutput6, &GuestEntry<&LockedObject::FindAudioOutput6>);
  set(S::FreeInstance, &GuestEntry<&LockedObject::FreeInstance>);
  set(S::BusyTest, &GuestEntry<&LockedObject::IsBusy>);
  set(S::Update, &GuestEntry<&LockedObject::Update>);
  set(S::PeriodicUpdate, &GuestEntry<&LockedObject::PeriodicUpdate>);
  set(S::UpdateActive, &GuestEntry<&LockedObject::UpdateActive>);
  set(S::VisitAllModules, &GuestEntry<&LockedObject::VisitAllModules>);
  set(S::VisitTypedModules, &GuestEntry<&LockedObject::VisitTypedModules>);
  set(S::ReleaseData, &GuestEntry<&LockedObject::ReleaseData>);
  set(S::Teardown, &GuestEntry<&LockedObject::Teardown>);
  set(S::Build, &GuestEntry<&LockedObject::Build>);
  return t;
}
}  // namespace

vos::GuestVTable kLockedObjectVTable("kLockedObjectVTable", LockedObjectTable());

}  // namespace ozu
