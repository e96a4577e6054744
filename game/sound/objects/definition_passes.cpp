/*
 * Runs a sound definition's modules for one instance at a time and ends the life of instances and
 * definition. Each update pass walks a module list that the build filled and calls one virtual
 * slot on its modules, handing them the instance's guest address. FreeInstance gives back one
 * instance's memory and lowers the count that IsBusy reads. Teardown then gives back the modules,
 * their arena and the data view, so it belongs after the last FreeInstance: instances point into
 * that arena.
 */
#include <string>

#include "sound/common/diagnostics.h"
#include "sound/common/guest_virtual.h"
#include "sound/core/sound_engine.h"
#include "sound/core/sound_memory.h"
#include "sound/core/sound_thread.h"
#include "sound/objects/locked_object.h"
#include "sound/objects/sound_data.h"
#include "sound/objects/sound_module.h"
#include "sound/objects/sound_object.h"
#include "vos/kernel/system_library.h"
#include "vos/memory/guest_heap.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

namespace k = vos::kernel;

VOS_GUEST_GLOBAL(uint8_t, g_definition_periodic_trace);
VOS_GUEST_GLOBAL(uint8_t, g_definition_active_trace);

namespace {

// Typed-node record codes (the digits 4, 5, 6, 8 and 9).
constexpr uint32_t kTypedNodeCodes[] = {52, 53, 54, 56, 57};

// A zero address gives an empty string, so trace lines can also be built for unnamed modules and
// definitions.
const char* Text(uint32_t address) { return address ? vos::GuestToHost<const char>(address) : ""; }

void DebugLine(const std::string& line) { k::OutputDebugStringWrapper((line + "\n").c_str()); }
std::string Names(LockedObject* self) {
  return std::string(Text(self->name)) + " (" + Text(self->debug_name) + ")";
}

// Calls `slot` of every module of `list` in order; the count is read again after every module.
template <typename... A>
void Walk(vos::PPCContext& ctx, PtrArray* list, SoundModuleSlot slot, A... args) {
  // The data address is fetched again in every round too, so a list whose storage is replaced
  // during a call is read from its current block.
  for (uint32_t i = 0; i < list->count; ++i) {
    uint32_t module = vos::GuestToHost<be<uint32_t>>(list->data)[i];
    CallVirtual<void>(ctx, module, slot, args...);
  }
}

}  // namespace

void LockedObject::Update(vos::PPCContext& ctx, LockedObject* self, uint32_t instance) {
  // ListModule puts outputs with an event port and inputs with a value port on this list.
  Walk(ctx, &self->modules_flag_pair, SoundModuleSlot::PerUpdate, instance);
}

void LockedObject::PeriodicUpdate(vos::PPCContext& ctx, LockedObject* self, uint32_t instance) {
  // The early list runs before the ordinary one. ListModule puts a module on at most one of the
  // two, so a pass calls its Periodic slot once.
  Walk(ctx, &self->modules_flag31, SoundModuleSlot::Periodic, instance);
  Walk(ctx, &self->modules_flag28, SoundModuleSlot::Periodic, instance);
  if (*g_definition_periodic_trace) {
    bool held = vos::GuestToHost<SoundObject>(instance)->hold != 0;
    DebugLine("Sound definition " + Names(self) + ": periodic update" + (held ? " (held)" : ""));
  }
}

void LockedObject::UpdateFlag30Modules(vos::PPCContext& ctx, LockedObject* self, uint32_t instance) {
  Walk(ctx, &self->modules_flag30, SoundModuleSlot::PreActive, instance);
}

void LockedObject::UpdateActive(vos::PPCContext& ctx, LockedObject* self, uint32_t instance) {
  bool trace = *g_definition_active_trace != 0;
  if (trace) DebugLine("Sound definition " + Names(self) + ": active update");
  // Pre-active modules come first because audio inputs move the frame's sound into the graph
  // there, and the active modules below work on that graph.
  UpdateFlag30Modules(ctx, self, instance);
  // This is Walk written out, so that a module's name can be traced just before its call.
  PtrArray* list = &self->dsp_modules;
  for (uint32_t i = 0; i < list->count; ++i) {
    uint32_t module = vos::GuestToHost<be<uint32_t>>(list->data)[i];
    if (trace) DebugLine(std::string("  module ") + Text(vos::GuestToHost<SoundModule>(module)->name));
    CallVirtual<void>(ctx, module, SoundModuleSlot::Active, instance);
  }
}

void LockedObject::VisitAllModules(vos::PPCContext& ctx, LockedObject* self, uint32_t argument) {
  Walk(ctx, &self->modules, SoundModuleSlot::Visit, argument);
}

void LockedObject::VisitTypedModules(vos::PPCContext& ctx, LockedObject* self, uint32_t argument) {
  PtrArray* list = &self->modules;
  for (uint32_t i = 0; i < list->count; ++i) {
    uint32_t module = vos::GuestToHost<be<uint32_t>>(list->data)[i];
    // Build stores each module's record code in the word directly before the module.
    uint32_t code = *vos::GuestToHost<be<uint32_t>>(module - 4);
    // The listed codes are distinct, so a module gets at most one Message call, with 1 as its
    // second argument.
    for (uint32_t typed : kTypedNodeCodes)
      if (code == typed) CallVirtual<void>(ctx, module, SoundModuleSlot::Message, argument, 1u);
  }
}

void LockedObject::FreeInstance(vos::PPCContext& ctx, LockedObject* self, uint32_t instance) {
  // CreateInstance takes the same lock, so creating and freeing instances of one definition cannot
  // interleave.
  k::RtlEnterCriticalSection(&self->lock);
  auto* obj = vos::GuestToHost<SoundObject>(instance);
  // The caller has to stop the instance before handing it in.
  SoundCheck(ctx, (obj->state & kStateStopped) != 0);
  // The modules let go first, since their per-instance objects lie in the state area freed next.
  // The instance block goes last because its header holds the other two addresses.
  Walk(ctx, &self->modules, SoundModuleSlot::ReleaseInstance, instance);
  SoundFree(ctx, obj->state_area, 0);
  // The scratch address is 0 when no DSP object reserved any.
  if (uint32_t scratch = obj->kernel_scratch) SoundFree(ctx, scratch, 0);
  SoundFree(ctx, instance, 0);
  self->instance_count = self->instance_count - 1u;
  k::RtlLeaveCriticalSection(&self->lock);
}

uint32_t LockedObject::IsBusy(vos::PPCContext& ctx, LockedObject* self) {
  // An instance not yet freed still points at the modules and the arena the teardown gives back.
  return AtomicLoad(self->started_count) != 0 || AtomicLoad(self->instance_count) != 0 ? 1 : 0;
}

// Giving back the definition's memory starts with a bounded wait for started instances, one sleep
// of 1 per step. The wait looks at started_count alone; IsBusy is the test that also counts
// instances that exist but are not started.
uint32_t LockedObject::Teardown(vos::PPCContext& ctx, LockedObject* self) {
  uint32_t steps = 0;
  while (AtomicLoad(self->started_count) != 0 && steps < kTeardownWaitSteps) {
    k::SleepWrapper(1);
    ++steps;
  }
  if (steps == kTeardownWaitSteps) SoundCheck(ctx, false);
  // The modules and their table words lie in the arena, so their Teardown calls must come before
  // it is deleted.
  Walk(ctx, &self->modules, SoundModuleSlot::Teardown);
  if (self->arena) {
    vos::GuestDelete(self->arena);
    self->arena = 0u;
  }
  // The list is left empty with a zero data address, so Destruct, which deletes a list's data only
  // when there is some, does not delete it again.
  if (self->modules.data) vos::GuestDelete(self->modules.data);
  self->modules.data = 0u;
  self->modules.count = 0u;
  self->modules.capacity = 0u;
  self->modules.sorted = 1;
  // Zeroing the view afterwards makes a second Teardown skip this step.
  if (uint32_t view = self->view) {
    auto* list = vos::GuestToHost<PtrArray>(
        CallVirtual<uint32_t>(ctx, uint32_t(*g_sound_engine), SoundEngineSlot::kGetArrayMember));
    SoundData::Destroy(ctx, list, vos::GuestToHost<SoundData>(view));
    self->view = 0u;
  }
  return 0;
}

VOS_GUEST_FUNCTION(LockedObject::Update);
VOS_GUEST_FUNCTION(LockedObject::PeriodicUpdate);
VOS_GUEST_FUNCTION(LockedObject::UpdateActive);
VOS_GUEST_FUNCTION(LockedObject::UpdateFlag30Modules);
VOS_GUEST_FUNCTION(LockedObject::VisitAllModules);
VOS_GUEST_FUNCTION(LockedObject::VisitTypedModules);
VOS_GUEST_FUNCTION(LockedObject::FreeInstance);
VOS_GUEST_FUNCTION(LockedObject::IsBusy);
VOS_GUEST_FUNCTION(LockedObject::Teardown);

}  // namespace ozu
