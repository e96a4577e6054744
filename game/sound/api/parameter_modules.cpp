/*
 * Implements five kinds of sound module, which read their defaults from a definition's records and
 * keep their state in slots inside each playing instance. SoundApi checks that a handle belongs to
 * the instance, then either reads a slot directly or posts a command to the engine's queue. The
 * Execute functions carry the commands out by writing a slot or by notifying a trigger's target.
 * OutputValue::Update runs the other way, copying a source module's value into a locked slot for
 * the game to read. The tables and the registration at the end tie each kind to its record code,
 * so the engine reaches these methods through table slots.
 */
#include "sound/api/parameter_modules.h"

#include <cmath>
#include <cstring>
#include <string>

#include "sound/common/diagnostics.h"
#include "sound/common/guest_virtual.h"
#include "sound/common/sound_kinds.h"
#include "sound/common/sound_numeric.h"
#include "sound/core/command_queue.h"
#include "sound/core/sound_engine.h"
#include "sound/objects/locked_object.h"
#include "sound/objects/sound_object.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using vos::GuestEntry;
namespace k = vos::kernel;

namespace {

SoundObject* Obj(uint32_t instance) { return vos::GuestToHost<SoundObject>(instance); }
SoundModule* Mod(uint32_t module) { return vos::GuestToHost<SoundModule>(module); }
LockedObject* Owner(SoundModule* self) { return vos::GuestToHost<LockedObject>(self->owner); }
// A typed view of the module's own data record. The type is not checked, so each class must ask
// for the record type whose size its Parse returned.
template <typename R>
R* Record(SoundModule* self) {
  return vos::GuestToHost<R>(SoundModule::RecordPointer(self));
}
// A typed view of the module's slot within one instance. The module must belong to the instance's
// definition, and T must fit the size the class reports from SlotSize.
template <typename T>
T* Slot(SoundModule* self, uint32_t instance) {
  return vos::GuestToHost<T>(SoundModule::SlotPointer(self, instance));
}

// Returns the address just past this record, where reading goes on: a 16-byte record at 0x1000
// gives 0x1010. The size must therefore match the record's layout in the data.
uint32_t ParseRecord(SoundModule* self, uint32_t payload, uint32_t size) {
  SoundModule::ParseName(self, payload);
  return payload + size;
}

// The queue is part of the engine object, at a fixed offset, so the engine must exist before a
// command is posted.
SoundCommandQueue* EngineCommands() {
  return vos::GuestToHost<SoundCommandQueue>(*g_sound_engine + kEngineCommandQueueOffset);
}

template <typename C>
uint32_t Post(vos::PPCContext& ctx, SoundOpcode opcode, const C& command) {
  // Push takes a guest address, so the command is first copied onto the guest stack. That frame
  // ends with this function, and the address must not be used afterwards.
  vos::GuestStackFrame frame(ctx, sizeof(C));
  *frame.host<C>() = command;
  return SoundCommandQueue::Push(ctx, EngineCommands(), uint32_t(opcode), frame.guest(), sizeof(C));
}

// A handle and an instance that belong together: a module of another definition would address a slot outside
// the instance.
bool Matches(vos::PPCContext& ctx, uint32_t module, uint32_t instance, const char* what) {
  // Tested first because the owner comparison below reads through both addresses.
  if (!instance || !module) return false;
  if (Mod(module)->owner != Obj(instance)->owner) {
    // `what` becomes part of the format string, so it must not contain a percent sign; the two
    // %08X are filled in by SoundTraceF.
    std::string format = std::string("Sound ") + what + ": module %08X is not of instance %08X";
    SoundTraceF(ctx, format.c_str(), module, instance);
    return false;
  }
  return true;
}

// Module `index` of the definition's list, or 0 after the report for an index past it.
uint32_t ModuleAt(vos::PPCContext& ctx, LockedObject* owner, uint32_t index) {
  // With three modules, indices 0 to 2 are valid. kNoSourceModule would fail here as well, which
  // is why OutputValue::Update tests for it before asking.
  if (index >= owner->modules.count) {
    SoundCheck(ctx, false);
    return 0;
  }
  return vos::GuestToHost<be<uint32_t>>(owner->modules.data)[index];
}

// The size check of a handler: too short a payload is not carried out (its words would be the ring's garbage).
bool PayloadFits(vos::PPCContext& ctx, uint32_t size, uint32_t expected) {
  // A size that differs is reported either way, but only a short payload is refused: with 12 bytes
  // expected, 8 are dropped and 16 are still carried out.
  SoundCheck(ctx, size == expected);
  return size >= expected;
}

// Reads and clears in one atomic step, so an event counted at the same moment lands either in the
// returned count or in the new one. Zero has the same bytes in both byte orders, so only the old
// value needs swapping.
uint32_t AtomicExchangeZero(be<uint32_t>& word) {
  return vos::ByteSwap(__atomic_exchange_n(&word.raw, 0u, __ATOMIC_SEQ_CST));
}

// The names live in guest memory because ClassName returns a guest address.
VOS_GUEST_TEXT(kFloatParameterName, "FloatParameter");
VOS_GUEST_TEXT(kOutputValueName, "OutputValue");
VOS_GUEST_TEXT(kTriggerName, "Trigger");
VOS_GUEST_TEXT(kEventCounterName, "EventCounter");
VOS_GUEST_TEXT(kVectorParameterName, "VectorParameter");

}  // namespace

float VectorLength(float x, float y, float z) {
  float s = x * x;
  s = Fma(y, y, s);
  s = Fma(z, z, s);
  // A first estimate of 1/sqrt(s), taken in double and rounded to float. For (3, 4, 0) s is 25 and
  // r is about 0.2, so s * r returns 5.
  float r = float(1.0 / std::sqrt(double(s)));
  for (int i = 0; i < 2; ++i) {
    // Newton-Raphson refinement: e is how far s * r * r is from 1, and half of that share corrects
    // r.
    float e = 1.0f - s * (r * r);
    r = r + (0.5f * r) * e;
  }
  // Written as a negated test so that it catches NaN too. For the zero vector r starts infinite, 0
  // * infinity makes it NaN, and this line turns it into 0.
  if (!(r >= 0.0f)) r = 0.0f;
  // A sum that is NaN also fails this test, so a vector with a NaN component has length 0.
  return s > 0.0f ? s * r : 0.0f;
}

void ParameterModuleNothing(vos::PPCContext& ctx, SoundModule* self, uint32_t instance) {}

// ---- Float parameter ----
SoundModule* FloatParameter::DeletingDestructor(vos::PPCContext& ctx, SoundModule* self, uint32_t flags) {
  // Puts this class's table back before the base part runs, as a C++ destructor does, so virtual
  // calls made from there find this class's methods.
  self->table = kFloatParameterVTable.guest();
  return SoundModule::DeletingDestructor(ctx, self, flags);
}
uint32_t FloatParameter::Parse(vos::PPCContext& ctx, SoundModule* self, uint32_t payload) {
  return ParseRecord(self, payload, sizeof(FloatParameterRecord));
}
// One big-endian float, the type that InitInstance, GetValue and the set-float command use for
// this slot.
uint32_t FloatParameter::SlotSize(vos::PPCContext& ctx, SoundModule* self) { return 4; }
// Copies the default into the new instance, so GetValue has a defined answer before the first
// command arrives.
void FloatParameter::InitInstance(vos::PPCContext& ctx, SoundModule* self, uint32_t instance) {
  *Slot<be<float>>(self, instance) = float(Record<FloatParameterRecord>(self)->default_value);
}
// A float parameter has a single value, so an index other than 0 is reported and answered with
// 0.0.
float FloatParameter::GetValue(vos::PPCContext& ctx, SoundModule* self, uint32_t instance, uint32_t index) {
  if (index != 0) {
    SoundCheck(ctx, false);
    return 0.0f;
  }
  return *Slot<be<float>>(self, instance);
}
// Reads the record, not a slot, so values posted to an instance do not change the result.
float FloatParameter::GetDefault(vos::PPCContext& ctx, SoundModule* self) {
  return Record<FloatParameterRecord>(self)->default_value;
}
uint32_t FloatParameter::ClassName(vos::PPCContext& ctx, SoundModule* self) { return kFloatParameterName.guest(); }
uint32_t FloatParameter::TypeFlags(vos::PPCContext& ctx, SoundModule* self) {
  return TypeFloatParameter | TypeCarriesValue;
}

// ---- Output value ----
SoundModule* OutputValue::DeletingDestructor(vos::PPCContext& ctx, SoundModule* self, uint32_t flags) {
  self->table = kOutputValueVTable.guest();
  return SoundModule::DeletingDestructor(ctx, self, flags);
}
uint32_t OutputValue::Parse(vos::PPCContext& ctx, SoundModule* self, uint32_t payload) {
  return ParseRecord(self, payload, sizeof(OutputValueRecord));
}
uint32_t OutputValue::SlotSize(vos::PPCContext& ctx, SoundModule* self) { return sizeof(OutputValueSlot); }
// The lock must be initialised before Update or ReadObjectValue enters it. The default value
// stands until the first Update.
void OutputValue::InitInstance(vos::PPCContext& ctx, SoundModule* self, uint32_t instance) {
  auto* slot = Slot<OutputValueSlot>(self, instance);
  k::RtlInitializeCriticalSection(&slot->lock);
  slot->value = float(Record<OutputValueRecord>(self)->default_value);
}
// Without a source module the slot gets the record's default on each run. Otherwise the source is
// looked up in the same definition and asked for the same instance.
void OutputValue::Update(vos::PPCContext& ctx, SoundModule* self, uint32_t instance) {
  const OutputValueRecord* record = Record<OutputValueRecord>(self);
  float value = record->default_value;
  if (uint32_t source_index = record->source; source_index != kNoSourceModule) {
    uint32_t source = ModuleAt(ctx, Owner(self), source_index);
    if (!source) return;  // reported; the slot keeps its value
    // value_index is passed to the source's GetValue: with a vector parameter as source, 0 pulls
    // the length and 2 pulls y.
    value = CallVirtual<float>(ctx, source, SoundModuleSlot::GetValue, instance, uint32_t(record->value_index));
  }
  auto* slot = Slot<OutputValueSlot>(self, instance);
  // The source is asked before the lock is taken, so a game thread in ReadObjectValue waits for no
  // more than this one store.
  k::RtlEnterCriticalSection(&slot->lock);
  slot->value = value;
  k::RtlLeaveCriticalSection(&slot->lock);
}
uint32_t OutputValue::ClassName(vos::PPCContext& ctx, SoundModule* self) { return kOutputValueName.guest(); }
uint32_t OutputValue::TypeFlags(vos::PPCContext& ctx, SoundModule* self) {
  return TypeOutputValue | TypeListPeriodic;
}

// ---- Trigger ----
uint32_t Trigger::Parse(vos::PPCContext& ctx, SoundModule* self, uint32_t payload) {
  return ParseRecord(self, payload, sizeof(TriggerRecord));
}
// A trigger keeps nothing per instance. Its target is in the record, and the posted command brings
// the slot area.
uint32_t Trigger::SlotSize(vos::PPCContext& ctx, SoundModule* self) { return 0; }
uint32_t Trigger::ClassName(vos::PPCContext& ctx, SoundModule* self) { return kTriggerName.guest(); }
uint32_t Trigger::TypeFlags(vos::PPCContext& ctx, SoundModule* self) { return TypeTrigger | TypeInput; }

// ---- Event counter ----
uint32_t EventCounter::Parse(vos::PPCContext& ctx, SoundModule* self, uint32_t payload) {
  return ParseRecord(self, payload, sizeof(EventCounterRecord));
}
uint32_t EventCounter::SlotSize(vos::PPCContext& ctx, SoundModule* self) { return 4; }
// Each instance starts with no events counted; the store is atomic like the other accesses to this
// word.
void EventCounter::InitInstance(vos::PPCContext& ctx, SoundModule* self, uint32_t instance) {
  AtomicStore(*Slot<be<uint32_t>>(self, instance), 0);
}
// Reached through the Notify slot from ExecuteModuleCommand, which has a slot area rather than an
// instance. With the area at 0x2000 and slot_offset 0x10 the counter is at 0x2010. The add is
// atomic because ReadCounter may read or clear the word meanwhile.
void EventCounter::Increment(vos::PPCContext& ctx, SoundModule* self, uint32_t slot_area) {
  AtomicAdd(ctx, slot_area + self->slot_offset, 1);
}
uint32_t EventCounter::ClassName(vos::PPCContext& ctx, SoundModule* self) { return kEventCounterName.guest(); }
uint32_t EventCounter::TypeFlags(vos::PPCContext& ctx, SoundModule* self) {
  return TypeEventCounter | TypeCarriesEvent;
}

// ---- Vector parameter ----
uint32_t VectorParameter::Parse(vos::PPCContext& ctx, SoundModule* self, uint32_t payload) {
  return ParseRecord(self, payload, sizeof(VectorParameterRecord));
}
uint32_t VectorParameter::SlotSize(vos::PPCContext& ctx, SoundModule* self) { return sizeof(VectorParameterSlot); }
void VectorParameter::InitInstance(vos::PPCContext& ctx, SoundModule* self, uint32_t instance) {
  const VectorParameterRecord* record = Record<VectorParameterRecord>(self);
  auto* slot = Slot<VectorParameterSlot>(self, instance);
  slot->x = float(record->x);
  slot->y = float(record->y);
  slot->z = float(record->z);
  // The length is stored beside the components so that GetValue need not compute it. Code that
  // changes x, y or z has to renew it, as ExecuteSetVectorCommand does.
  slot->length = VectorLength(record->x, record->y, record->z);
}
float VectorParameter::GetValue(vos::PPCContext& ctx, SoundModule* self, uint32_t instance, uint32_t index) {
  const auto* slot = Slot<VectorParameterSlot>(self, instance);
  switch (index) {
    case 0: return slot->length;
    case 1: return slot->x;
    case 2: return slot->y;
    case 3: return slot->z;
    default: SoundCheck(ctx, false); return 0.0f;
  }
}
// Takes a slot area, like EventCounter::Increment, and adds the module's offset itself. A
// destination of 0 is reported and nothing is written.
void VectorParameter::GetVector(vos::PPCContext& ctx, SoundModule* self, uint32_t slot_area, uint32_t destination) {
  SoundCheck(ctx, destination != 0);
  if (!destination) return;
  const auto* slot = vos::GuestToHost<VectorParameterSlot>(slot_area + self->slot_offset);
  auto* out = vos::GuestToHost<be<float>>(destination);
  out[0] = float(slot->x);
  out[1] = float(slot->y);
  out[2] = float(slot->z);
  // The fourth float is written too, so the destination needs room for 16 bytes.
  out[3] = 0.0f;
}
uint32_t VectorParameter::ClassName(vos::PPCContext& ctx, SoundModule* self) {
  return kVectorParameterName.guest();
}
uint32_t VectorParameter::TypeFlags(vos::PPCContext& ctx, SoundModule* self) {
  return TypeVectorParameter | TypeCarriesValue;
}

// ---- Commands ----
void ExecuteSetFloatCommand(vos::PPCContext& ctx, uint32_t first, uint32_t payload, uint32_t size) {
  if (!PayloadFits(ctx, size, sizeof(SetFloatCommand))) return;
  const auto* command = vos::GuestToHost<SetFloatCommand>(payload);
  // The raw 32 bits: a NaN payload arrives as it was posted.
  std::memcpy(vos::GuestToHost(command->target), &command->value, 4);
}

void ExecuteSetVectorCommand(vos::PPCContext& ctx, uint32_t first, uint32_t payload, uint32_t size) {
  if (!PayloadFits(ctx, size, sizeof(SetVectorCommand))) return;
  const auto* command = vos::GuestToHost<SetVectorCommand>(payload);
  auto* slot = vos::GuestToHost<VectorParameterSlot>(command->target);
  // All three components are read into host floats first, so the slot and its length are made from
  // the same numbers.
  float x = command->x, y = command->y, z = command->z;
  slot->x = x;
  slot->y = y;
  slot->z = z;
  slot->length = VectorLength(x, y, z);
}

// Follows the trigger's record to a module of the same definition and passes the event on to it.
// The target is looked up here, not when posting, so a post that returned 1 can still end without
// an event.
void ExecuteModuleCommand(vos::PPCContext& ctx, uint32_t first, uint32_t payload, uint32_t size) {
  if (!PayloadFits(ctx, size, sizeof(TriggerCommand))) return;
  const auto* command = vos::GuestToHost<TriggerCommand>(payload);
  SoundModule* trigger = Mod(command->module);
  LockedObject* owner = Owner(trigger);
  uint32_t index = Record<TriggerRecord>(trigger)->target;
  uint32_t target = ModuleAt(ctx, owner, index);
  if (!target) return;
  // Has to come before Notify. Of the classes here only EventCounter sets this flag and fills the
  // Notify slot; a trigger aimed at a float parameter, for example, is warned about and dropped.
  if (!(CallVirtual<uint32_t>(ctx, target, SoundModuleSlot::TypeFlags) & TypeCarriesEvent)) {
    SoundWarningF(ctx, "Sound trigger %s: module %u takes no events", trigger->name ? uint32_t(trigger->name) : 0u,
                  index);
    return;
  }
  // The slot area is the one belonging to the instance the trigger was fired on, so the target
  // counts the event for that instance alone.
  CallVirtual<void>(ctx, target, SoundModuleSlot::Notify, uint32_t(command->slot_area));
}

// The slot changes only when the engine carries the command out, so a read straight after the post
// can still give the old value. Matches compares definitions, not classes, so the handle must be
// that of a float parameter.
uint32_t SoundApi::PostParameterCommand(vos::PPCContext& ctx, uint32_t parameter, uint32_t instance, float value) {
  if (!Matches(ctx, parameter, instance, "parameter")) return 0;
  SetFloatCommand command;
  command.module = parameter;
  command.target = SoundModule::SlotPointer(Mod(parameter), instance);
  command.value = value;
  return Post(ctx, SoundOpcode::kSetFloat, command);
}

uint32_t SoundApi::PostVectorCommand(vos::PPCContext& ctx, uint32_t parameter, uint32_t instance, uint32_t values) {
  if (!Matches(ctx, parameter, instance, "vector parameter") || !values) return 0;
  // `values` is the guest address of three big-endian floats: x, y, z.
  const auto* v = vos::GuestToHost<be<float>>(values);
  float x = v[0], y = v[1], z = v[2];
  // This only reports. The values are posted as given, and a NaN component then leads to a stored
  // length of 0.
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) SoundCheck(ctx, false);
  SetVectorCommand command;
  command.module = parameter;
  command.target = SoundModule::SlotPointer(Mod(parameter), instance);
  command.x = x;
  command.y = y;
  command.z = z;
  return Post(ctx, SoundOpcode::kSetVector, command);
}

uint32_t SoundApi::PostTriggerCommand(vos::PPCContext& ctx, uint32_t trigger, uint32_t instance) {
  if (!Matches(ctx, trigger, instance, "trigger")) return 0;
  TriggerCommand command;
  command.module = trigger;
  // A trigger has no slot to point at, so the command carries the whole slot area and the target
  // adds its own offset.
  command.slot_area = Obj(instance)->slot_area;
  return Post(ctx, SoundOpcode::kModuleMessage, command);
}

// Gives the value of the latest Update, or the default before the first. The lock pairs with the
// one Update takes around its store, and the value is copied out before leaving it.
float SoundApi::ReadObjectValue(vos::PPCContext& ctx, uint32_t output, uint32_t instance) {
  if (!Matches(ctx, output, instance, "output value")) return 0.0f;
  auto* slot = Slot<OutputValueSlot>(Mod(output), instance);
  k::RtlEnterCriticalSection(&slot->lock);
  float value = slot->value;
  k::RtlLeaveCriticalSection(&slot->lock);
  return value;
}

uint32_t SoundApi::ReadCounter(vos::PPCContext& ctx, uint32_t counter, uint32_t instance, uint32_t clear) {
  if (!Matches(ctx, counter, instance, "event counter")) return 0;
  auto* count = Slot<be<uint32_t>>(Mod(counter), instance);
  // Only the low byte of `clear` counts: 1 clears the counter, while 0x100 just reads it. Clearing
  // goes through the exchange, because a separate load and store could lose an event that arrives
  // in between.
  return (clear & 0xFF) ? AtomicExchangeZero(*count) : AtomicLoad(*count);
}

VOS_GUEST_FUNCTION(ParameterModuleNothing);
VOS_GUEST_FUNCTION(FloatParameter::DeletingDestructor);
VOS_GUEST_FUNCTION(FloatParameter::Parse);
VOS_GUEST_FUNCTION(FloatParameter::SlotSize);
VOS_GUEST_FUNCTION(FloatParameter::InitInstance);
VOS_GUEST_FUNCTION(FloatParameter::GetValue);
VOS_GUEST_FUNCTION(FloatParameter::GetDefault);
VOS_GUEST_FUNCTION(FloatParameter::ClassName);
VOS_GUEST_FUNCTION(FloatParameter::TypeFlags);
VOS_GUEST_FUNCTION(OutputValue::DeletingDestructor);
VOS_GUEST_FUNCTION(OutputValue::Parse);
VOS_GUEST_FUNCTION(OutputValue::SlotSize);
VOS_GUEST_FUNCTION(OutputValue::InitInstance);
VOS_GUEST_FUNCTION(OutputValue::Update);
VOS_GUEST_FUNCTION(OutputValue::ClassName);
VOS_GUEST_FUNCTION(OutputValue::TypeFlags);
VOS_GUEST_FUNCTION(Trigger::Parse);
VOS_GUEST_FUNCTION(Trigger::SlotSize);
VOS_GUEST_FUNCTION(Trigger::ClassName);
VOS_GUEST_FUNCTION(Trigger::TypeFlags);
VOS_GUEST_FUNCTION(EventCounter::Parse);
VOS_GUEST_FUNCTION(EventCounter::SlotSize);
VOS_GUEST_FUNCTION(EventCounter::InitInstance);
VOS_GUEST_FUNCTION(EventCounter::Increment);
VOS_GUEST_FUNCTION(EventCounter::ClassName);
VOS_GUEST_FUNCTION(EventCounter::TypeFlags);
VOS_GUEST_FUNCTION(VectorParameter::Parse);
VOS_GUEST_FUNCTION(VectorParameter::SlotSize);
VOS_GUEST_FUNCTION(VectorParameter::InitInstance);
VOS_GUEST_FUNCTION(VectorParameter::GetValue);
VOS_GUEST_FUNCTION(VectorParameter::GetVector);
VOS_GUEST_FUNCTION(VectorParameter::ClassName);
VOS_GUEST_FUNCTION(VectorParameter::TypeFlags);
VOS_GUEST_FUNCTION(ExecuteSetFloatCommand);
VOS_GUEST_FUNCTION(ExecuteSetVectorCommand);
VOS_GUEST_FUNCTION(ExecuteModuleCommand);
VOS_GUEST_FUNCTION(SoundApi::PostParameterCommand);
VOS_GUEST_FUNCTION(SoundApi::PostVectorCommand);
VOS_GUEST_FUNCTION(SoundApi::PostTriggerCommand);
VOS_GUEST_FUNCTION(SoundApi::ReadObjectValue);
VOS_GUEST_FUNCTION(SoundApi::ReadCounter);

using S = SoundModuleSlot;
// Each pair binds a slot to the method that fills it. GuestEntry wraps the static functions so
// that they can be called through the guest table.
vos::GuestVTable kFloatParameterVTable(
    "kFloatParameterVTable",
    ModuleTable({{S::DeletingDestructor, &GuestEntry<&FloatParameter::DeletingDestructor>},
                 {S::Parse, &GuestEntry<&FloatParameter::Parse>},
                 {S::SlotSize, &GuestEntry<&FloatParameter::SlotSize>},
                 {S::SetUpInstance, &GuestEntry<&FloatParameter::InitInstance>},
                 {S::ReleaseInstance, &GuestEntry<&ParameterModuleNothing>},
                 {S::GetValue, &GuestEntry<&FloatParameter::GetValue>},
                 {S::ClassName, &GuestEntry<&FloatParameter::ClassName>},
                 {S::TypeFlags, &GuestEntry<&FloatParameter::TypeFlags>}}));
// The Periodic entry is what gets Update run, in keeping with TypeListPeriodic in the class's
// flags. There is no GetValue entry, so an output value is not meant as the source of another one.
vos::GuestVTable kOutputValueVTable(
    "kOutputValueVTable",
    ModuleTable({{S::DeletingDestructor, &GuestEntry<&OutputValue::DeletingDestructor>},
                 {S::Parse, &GuestEntry<&OutputValue::Parse>},
                 {S::SlotSize, &GuestEntry<&OutputValue::SlotSize>},
                 {S::SetUpInstance, &GuestEntry<&OutputValue::InitInstance>},
                 {S::Periodic, &GuestEntry<&OutputValue::Update>},
                 {S::ReleaseInstance, &GuestEntry<&ParameterModuleNothing>},
                 {S::ClassName, &GuestEntry<&OutputValue::ClassName>},
                 {S::TypeFlags, &GuestEntry<&OutputValue::TypeFlags>}}));
// Both instance slots do nothing, which goes with a slot size of 0.
vos::GuestVTable kTriggerVTable("kTriggerVTable",
                                ModuleTable({{S::Parse, &GuestEntry<&Trigger::Parse>},
                                             {S::SlotSize, &GuestEntry<&Trigger::SlotSize>},
                                             {S::SetUpInstance, &GuestEntry<&ParameterModuleNothing>},
                                             {S::ReleaseInstance, &GuestEntry<&ParameterModuleNothing>},
                                             {S::ClassName, &GuestEntry<&Trigger::ClassName>},
                                             {S::TypeFlags, &GuestEntry<&Trigger::TypeFlags>}}));
// The Notify entry goes together with TypeCarriesEvent in TypeFlags: ExecuteModuleCommand tests
// the flag and then calls the slot.
vos::GuestVTable kEventCounterVTable(
    "kEventCounterVTable",
    ModuleTable({{S::Parse, &GuestEntry<&EventCounter::Parse>},
                 {S::SlotSize, &GuestEntry<&EventCounter::SlotSize>},
                 {S::SetUpInstance, &GuestEntry<&EventCounter::InitInstance>},
                 {S::ReleaseInstance, &GuestEntry<&ParameterModuleNothing>},
                 {S::ClassName, &GuestEntry<&EventCounter::ClassName>},
                 {S::TypeFlags, &GuestEntry<&EventCounter::TypeFlags>},
                 {S::Notify, &GuestEntry<&EventCounter::Increment>}}));
// GetValue hands out one component or the length, GetVector all three components at once. Only
// GetValue takes an instance; GetVector takes a slot area.
vos::GuestVTable kVectorParameterVTable(
    "kVectorParameterVTable",
    ModuleTable({{S::Parse, &GuestEntry<&VectorParameter::Parse>},
                 {S::SlotSize, &GuestEntry<&VectorParameter::SlotSize>},
                 {S::SetUpInstance, &GuestEntry<&VectorParameter::InitInstance>},
                 {S::ReleaseInstance, &GuestEntry<&ParameterModuleNothing>},
                 {S::GetValue, &GuestEntry<&VectorParameter::GetValue>},
                 {S::GetVector, &GuestEntry<&VectorParameter::GetVector>},
                 {S::ClassName, &GuestEntry<&VectorParameter::ClassName>},
                 {S::TypeFlags, &GuestEntry<&VectorParameter::TypeFlags>}}));

namespace {
// Defined for the effect of its initialiser, which registers the classes during static
// initialisation. It stands below the tables because globals of one source file are initialised in
// order of definition. Each code must stay paired with its table, since the code selects how a
// record is parsed.
const bool kParameterModulesRegistered = [] {
  RegisterModuleClass(uint32_t(ParameterModuleCode::FloatParameter), &kFloatParameterVTable);
  RegisterModuleClass(uint32_t(ParameterModuleCode::OutputValue), &kOutputValueVTable);
  RegisterModuleClass(uint32_t(ParameterModuleCode::Trigger), &kTriggerVTable);
  RegisterModuleClass(uint32_t(ParameterModuleCode::EventCounter), &kEventCounterVTable);
  RegisterModuleClass(uint32_t(ParameterModuleCode::VectorParameter), &kVectorParameterVTable);
  return true;
}();
}  // namespace

}  // namespace ozu
