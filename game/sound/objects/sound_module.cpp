/*
 * Implements the shared base of sound modules and the four port classes that pass values and
 * events between sound instances. A module is one record per definition, and its per-instance data
 * sits in the instance's slot area at the module's slot offset, so one module serves many
 * instances. Calls arrive through 25-entry tables that start from base answers and are overlaid
 * per class. Values are pulled: an input asks its source and caches the answer. Events are pushed:
 * a port sets a pending flag, and a later update or periodic call passes it on. Parsing and slot
 * placement must precede any slot access.
 */
#include "sound/objects/sound_module.h"

#include <array>

#include "sound/common/diagnostics.h"
#include "sound/common/guest_virtual.h"
#include "sound/core/sound_memory.h"
#include "sound/objects/inert_module.h"
#include "sound/objects/locked_object.h"
#include "sound/objects/module_codes.h"
#include "sound/objects/sound_data.h"
#include "sound/objects/sound_object.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using vos::GuestEntry;

namespace {

SoundObject* Obj(uint32_t instance) { return vos::GuestToHost<SoundObject>(instance); }
LockedObject* Definition(SoundModule* self) { return vos::GuestToHost<LockedObject>(self->owner); }
// Reads a big-endian word of the module's data record by index; word 0 is the name offset, so
// index 1 is the first word after it. ParseName must have run, because the record is found through
// record_offset.
uint32_t RecordWord(SoundModule* self, uint32_t index) {
  return vos::GuestToHost<vos::be<uint32_t>>(SoundModule::RecordPointer(self))[index];
}
template <typename T>
T* Slot(SoundModule* self, uint32_t instance) {
  return vos::GuestToHost<T>(SoundModule::SlotPointer(self, instance));
}

}  // namespace

// Builds a full table in two passes: a base answer for each slot first, then the class's own
// entries over it. No entry is left null, so a call to a slot the class omits still lands in a
// function. If a slot is listed twice in own, the later entry wins.
std::vector<vos::PPCFunc*> ModuleTable(std::initializer_list<ModuleSlotEntry> own) {
  std::vector<vos::PPCFunc*> table(uint32_t(SoundModuleSlot::Count));
  for (uint32_t slot = 0; slot < table.size(); ++slot) {
    // This default remains for slots 1, 2, 14 to 16 and 20 to 23, where a caller reads a result
    // and so needs a defined zero.
    vos::PPCFunc* entry = &GuestEntry<&SoundModule::UnsupportedZero>;
    // The order of these tests matters: slot 6 (Connect) also falls in the 4 to 10 range, and only
    // the earlier test makes it a silent no-op instead of a traced unsupported call.
    if (slot == 0) entry = &GuestEntry<&SoundModule::DeletingDestructor>;
    else if (slot == 3 || slot == 6 || slot == 11 || slot == 12) entry = &GuestEntry<&SoundModule::NoInstanceWork>;
    else if ((slot >= 4 && slot <= 10) || slot == 17) entry = &GuestEntry<&SoundModule::Unsupported>;
    else if (slot == 13) entry = &GuestEntry<&SoundModule::ZeroValue>;
    else if (slot == 18 || slot == 19) entry = &GuestEntry<&SoundModule::NoKind>;
    else if (slot == 24) entry = &GuestEntry<&SoundModule::NoState>;
    table[slot] = entry;
  }
  for (const ModuleSlotEntry& e : own) table[uint32_t(e.slot)] = e.entry;
  return table;
}

// SlotPointer and RecordPointer add the two offsets without testing for -1, so their results mean
// nothing until the record is parsed and the slot is placed.
void SoundModule::Construct(SoundModule* self, uint32_t table, uint32_t owner) {
  self->table = table;
  self->name = 0u;
  self->owner = owner;
  self->record_offset = 0xFFFFFFFFu;
  self->slot_offset = 0xFFFFFFFFu;
}

// Puts the base table back, so a virtual call made from here on reaches base answers and no longer
// the derived class.
void SoundModule::Destruct(SoundModule* self) { self->table = kSoundModuleVTable.guest(); }

// Bit 0 of flags asks for the memory to be released as well; with it clear, the record is only
// destructed. After a release the returned pointer is just an address and must not be read
// through.
SoundModule* SoundModule::DeletingDestructor(vos::PPCContext& ctx, SoundModule* self, uint32_t flags) {
  Destruct(self);
  if (flags & 1) SoundOperatorDelete(ctx, vos::HostToGuest(self));
  return self;
}

// The slot address is the instance's area plus the module's offset: with slot_area 0x5000 and
// slot_offset 0x18 it is 0x5018. The same module in another instance differs only in the first
// term.
uint32_t SoundModule::SlotPointer(SoundModule* self, uint32_t instance) {
  return Obj(instance)->slot_area + self->slot_offset;
}
// Valid only for modules laid out as StateModule: the cast reads the word at 0x14, which lies just
// past the 20-byte base record.
uint32_t SoundModule::StatePointer(SoundModule* self, uint32_t instance) {
  return Obj(instance)->state_area + reinterpret_cast<StateModule*>(self)->state_offset;
}
// Writes a LinkSlot, whose two words are adjacent. Passing zeros disconnects, which is how a value
// output clears its slot.
void SoundModule::SetPair(SoundModule* self, uint32_t instance, uint32_t a, uint32_t b) {
  auto* slot = Slot<LinkSlot>(self, instance);
  slot->peer_instance = a;
  slot->peer_module = b;
}
// Writes a PullSlot, where the module word is at offset 8 because the cached value sits between
// the two words. That value is left alone and stays readable until the next Pull.
void SoundModule::SetPairWide(SoundModule* self, uint32_t instance, uint32_t a, uint32_t b) {
  auto* slot = Slot<PullSlot>(self, instance);
  slot->source_instance = a;
  slot->source_module = b;
}
// Takes the slot area itself instead of an instance, and stores the peer's slot area in the same
// way, since event ports notify each other by slot area.
void SoundModule::SetPairAt(SoundModule* self, uint32_t slot_area, uint32_t a, uint32_t b) {
  auto* slot = vos::GuestToHost<EventSlot>(slot_area + self->slot_offset);
  slot->peer_slot_area = a;
  slot->peer_module = b;
}
// Adds the stored offset to the definition's current records address on each call, so no absolute
// record address is kept in the module.
uint32_t SoundModule::RecordPointer(SoundModule* self) { return Definition(self)->records + self->record_offset; }

// The payload must lie within the records of the owning definition, since record_offset is the
// distance between them. Word 0 is an offset into section A: with section_a 0x1000 and section_b
// 0x1040, offset 0x10 gives the name 0x1010, while 0x40 is outside and gives 0.
void SoundModule::ParseName(SoundModule* self, uint32_t payload) {
  LockedObject* definition = Definition(self);
  auto* view = vos::GuestToHost<SoundData>(definition->view);
  uint32_t offset = *vos::GuestToHost<vos::be<uint32_t>>(payload);
  // Section A ends in a zero byte (the loader checks it), so any offset inside it names a whole text.
  self->name = offset < view->section_b - view->section_a ? view->section_a + offset : 0u;
  self->record_offset = payload - definition->records;
}

void SoundModule::Unsupported(vos::PPCContext& ctx, SoundModule* self) {
  SoundTraceF(ctx, "Sound module: operation not supported");
}
void SoundModule::NoInstanceWork(vos::PPCContext& ctx, SoundModule* self) {}
uint32_t SoundModule::NoState(vos::PPCContext& ctx, SoundModule* self, uint32_t offset) { return offset; }
float SoundModule::ZeroValue(vos::PPCContext& ctx, SoundModule* self) { return 0.0f; }
uint32_t SoundModule::NoKind(vos::PPCContext& ctx, SoundModule* self) { return 0xFFFFFFFF; }
uint32_t SoundModule::UnsupportedZero(vos::PPCContext& ctx, SoundModule* self) {
  SoundTraceF(ctx, "Sound module: operation not supported");
  return 0;
}

// ---- Value input (code 6) ----
VOS_GUEST_TEXT(kValueInputModuleName, "ValueInputModule");
// Each derived destructor sets its own table before handing over to the base, which then replaces
// it with the base table and handles the release flag.
SoundModule* ValueInputModule::DeletingDestructor(vos::PPCContext& ctx, SoundModule* self, uint32_t flags) {
  self->table = kValueInputModuleVTable.guest();
  return SoundModule::DeletingDestructor(ctx, self, flags);
}
// The record is a single word, the name, so the next record starts 4 bytes on.
uint32_t ValueInputModule::Parse(vos::PPCContext& ctx, SoundModule* self, uint32_t payload) {
  SoundModule::ParseName(self, payload);
  return payload + 4;
}
uint32_t ValueInputModule::SlotSize(vos::PPCContext& ctx, SoundModule* self) { return sizeof(PullSlot); }
void ValueInputModule::SetUpInstance(vos::PPCContext& ctx, SoundModule* self, uint32_t instance) {
  ClearSlot(ctx, self, instance);
}
// With no source module the next Pull also yields 0, so a cleared input reads as 0 until it is
// connected.
void ValueInputModule::ClearSlot(vos::PPCContext& ctx, SoundModule* self, uint32_t instance) {
  auto* slot = Slot<PullSlot>(self, instance);
  slot->source_instance = 0u;
  slot->value = 0.0f;
  slot->source_module = 0u;
}
// Runs in the PerUpdate slot and caches the source's answer. The source is called with its own
// instance, not this one, because the two ports may belong to different sounds.
void ValueInputModule::Pull(vos::PPCContext& ctx, SoundModule* self, uint32_t instance) {
  auto* slot = Slot<PullSlot>(self, instance);
  if (uint32_t source = slot->source_module)
    slot->value = CallVirtual<float>(ctx, source, SoundModuleSlot::GetValue, uint32_t(slot->source_instance), 0u);
  else
    slot->value = 0.0f;
}
// Returns what the last Pull stored and does not reach the source, so repeated reads between
// updates agree. The index is ignored, as an input holds one value.
float ValueInputModule::GetValue(vos::PPCContext& ctx, SoundModule* self, uint32_t instance, uint32_t index) {
  return Slot<PullSlot>(self, instance)->value;
}
uint32_t ValueInputModule::ClassName(vos::PPCContext& ctx, SoundModule* self) { return kValueInputModuleName.guest(); }
uint32_t ValueInputModule::TypeFlags(vos::PPCContext& ctx, SoundModule* self) {
  return TypeCarriesValue | TypeInput | TypeValuePort;
}

// ---- Value output (code 7) ----
VOS_GUEST_TEXT(kValueOutputModuleName, "ValueOutputModule");
SoundModule* ValueOutputModule::DeletingDestructor(vos::PPCContext& ctx, SoundModule* self, uint32_t flags) {
  self->table = kValueOutputModuleVTable.guest();
  return SoundModule::DeletingDestructor(ctx, self, flags);
}
// Two words are consumed: the name, and the index of the module whose value is offered.
uint32_t ValueOutputModule::Parse(vos::PPCContext& ctx, SoundModule* self, uint32_t payload) {
  SoundModule::ParseName(self, payload);
  return payload + 8;
}
uint32_t ValueOutputModule::SlotSize(vos::PPCContext& ctx, SoundModule* self) { return sizeof(LinkSlot); }
void ValueOutputModule::SetUpInstance(vos::PPCContext& ctx, SoundModule* self, uint32_t instance) {
  ClearSlot(ctx, self, instance);
}
void ValueOutputModule::ClearSlot(vos::PPCContext& ctx, SoundModule* self, uint32_t instance) {
  SoundModule::SetPair(self, instance, 0, 0);
}
// Forwards to a sibling module of the same definition, under the same instance, and caches
// nothing. The peer words in the slot play no part here.
float ValueOutputModule::GetValue(vos::PPCContext& ctx, SoundModule* self, uint32_t instance, uint32_t index) {
  // Outputs that offer each other's values would recurse without end.
  constexpr int kMaxChain = 16;
  // Counts nested calls on this thread across all value outputs, not per module. Depths 0 to 15 go
  // through; a seventeenth nested call sees depth 16 and answers 0, which unwinds the chain.
  thread_local int depth = 0;
  uint32_t child = RecordWord(self, 1);
  LockedObject* definition = Definition(self);
  if (child >= definition->modules.count || depth >= kMaxChain) {  // reported; nothing is reached
    SoundCheck(ctx, false);
    return 0.0f;
  }
  // The index was checked against the module count above, and must be before this lookup.
  uint32_t module = PtrArray::Get(ctx, &definition->modules, child);
  // The increment and decrement have to stay paired around the call: a return added between them
  // would leave the depth raised for later calls on this thread.
  ++depth;
  float value = CallVirtual<float>(ctx, module, SoundModuleSlot::GetValue, instance, 0u);
  --depth;
  return value;
}
uint32_t ValueOutputModule::ClassName(vos::PPCContext& ctx, SoundModule* self) {
  return kValueOutputModuleName.guest();
}
uint32_t ValueOutputModule::TypeFlags(vos::PPCContext& ctx, SoundModule* self) {
  return TypeCarriesValue | TypeOutput | TypeValuePort;
}

// ---- Event ports (codes 8 and 9) ----
uint32_t EventPort::Parse(vos::PPCContext& ctx, SoundModule* self, uint32_t payload) {
  SoundModule::ParseName(self, payload);
  // The module's class code is the word directly before the module record, so whoever allocates an
  // event port must place it there. The code selects the payload length, which lets one parser
  // serve both event ports.
  uint32_t code = *vos::GuestToHost<vos::be<uint32_t>>(vos::HostToGuest(self) - 4);
  return payload + ModuleCode(code).payload_bytes;
}
// Counts the two peer words and the flag byte, 4 + 4 + 1 = 9, without any tail padding the struct
// may have. Slots should therefore be written member by member, not by assigning a whole
// EventSlot.
uint32_t EventPort::SlotSize(vos::PPCContext& ctx, SoundModule* self) { return kEventSlotSize; }
void EventPort::SetUpInstance(vos::PPCContext& ctx, SoundModule* self, uint32_t instance) {
  ClearSlot(ctx, self, instance);
}
void EventPort::ClearSlot(vos::PPCContext& ctx, SoundModule* self, uint32_t instance) {
  auto* slot = Slot<EventSlot>(self, instance);
  slot->peer_slot_area = 0u;
  slot->peer_module = 0u;
  slot->pending = 0;
}
// Only marks the event; Deliver or Flush acts on it later. The flag is not a counter, so three
// events arriving before the next pass are handed on as one.
void EventPort::Receive(vos::PPCContext& ctx, SoundModule* self, uint32_t slot_area) {
  vos::GuestToHost<EventSlot>(slot_area + self->slot_offset)->pending = 1;
}

VOS_GUEST_TEXT(kEventInputModuleName, "EventInputModule");
SoundModule* EventInputModule::DeletingDestructor(vos::PPCContext& ctx, SoundModule* self, uint32_t flags) {
  self->table = kEventInputModuleVTable.guest();
  return SoundModule::DeletingDestructor(ctx, self, flags);
}
// Runs in the Periodic slot and hands a waiting event to the module named by record word 1, in the
// same definition.
void EventInputModule::Deliver(vos::PPCContext& ctx, SoundModule* self, uint32_t instance) {
  auto* slot = Slot<EventSlot>(self, instance);
  if (!slot->pending) return;
  // Cleared before delivery, so an event that arrives while the child is being called stays
  // pending for the next pass instead of being wiped out.
  slot->pending = 0;
  uint32_t child = RecordWord(self, 1);
  LockedObject* definition = Definition(self);
  // The child's flags are checked first; a child that takes no events gets a warning, and the
  // event is dropped, since the flag is already clear. The child receives the slot area, not the
  // instance.
  if (LockedObject::ChildTypeFlags(ctx, definition, child) & TypeCarriesEvent)
    LockedObject::ChildSetValue(ctx, definition, child, Obj(instance)->slot_area);
  else
    SoundWarningF(ctx, "Sound event input: module %u cannot take events", child);
}
uint32_t EventInputModule::ClassName(vos::PPCContext& ctx, SoundModule* self) { return kEventInputModuleName.guest(); }
uint32_t EventInputModule::TypeFlags(vos::PPCContext& ctx, SoundModule* self) {
  return TypeCarriesEvent | TypeInput | TypeEventPort | TypeListPeriodic;
}

VOS_GUEST_TEXT(kEventOutputModuleName, "EventOutputModule");
SoundModule* EventOutputModule::DeletingDestructor(vos::PPCContext& ctx, SoundModule* self, uint32_t flags) {
  self->table = kEventOutputModuleVTable.guest();
  return SoundModule::DeletingDestructor(ctx, self, flags);
}
// Runs in the PerUpdate slot and sends a waiting event across to the connected peer. If that peer
// is an event input, the call lands in its Receive, and its own Deliver takes the event further.
// With no peer the event is discarded.
void EventOutputModule::Flush(vos::PPCContext& ctx, SoundModule* self, uint32_t instance) {
  auto* slot = Slot<EventSlot>(self, instance);
  if (!slot->pending) return;
  slot->pending = 0;
  if (uint32_t peer = slot->peer_module)
    CallVirtual<void>(ctx, peer, SoundModuleSlot::Notify, uint32_t(slot->peer_slot_area));
}
uint32_t EventOutputModule::ClassName(vos::PPCContext& ctx, SoundModule* self) {
  return kEventOutputModuleName.guest();
}
uint32_t EventOutputModule::TypeFlags(vos::PPCContext& ctx, SoundModule* self) {
  return TypeCarriesEvent | TypeOutput | TypeEventPort;
}

// The third argument is ignored, and the bound is tested before the array is read.
uint32_t ModuleIndexCode(vos::PPCContext& ctx, SoundModule* self, uint32_t unused, uint32_t index) {
  static constexpr uint32_t kCodes[] = {9, 12, 9};
  return index < 3 ? kCodes[index] : 0xFFFFFFFF;
}

// Every function the tables below take through GuestEntry has a line here, so a new table entry
// needs one too.
VOS_GUEST_FUNCTION(SoundModule::DeletingDestructor);
VOS_GUEST_FUNCTION(SoundModule::Unsupported);
VOS_GUEST_FUNCTION(SoundModule::ZeroValue);
VOS_GUEST_FUNCTION(SoundModule::NoKind);
VOS_GUEST_FUNCTION(SoundModule::NoState);
VOS_GUEST_FUNCTION(SoundModule::NoInstanceWork);
VOS_GUEST_FUNCTION(SoundModule::UnsupportedZero);
VOS_GUEST_FUNCTION(ValueInputModule::DeletingDestructor);
VOS_GUEST_FUNCTION(ValueInputModule::Parse);
VOS_GUEST_FUNCTION(ValueInputModule::SlotSize);
VOS_GUEST_FUNCTION(ValueInputModule::SetUpInstance);
VOS_GUEST_FUNCTION(ValueInputModule::ClearSlot);
VOS_GUEST_FUNCTION(ValueInputModule::Pull);
VOS_GUEST_FUNCTION(ValueInputModule::GetValue);
VOS_GUEST_FUNCTION(ValueInputModule::ClassName);
VOS_GUEST_FUNCTION(ValueInputModule::TypeFlags);
VOS_GUEST_FUNCTION(ValueOutputModule::DeletingDestructor);
VOS_GUEST_FUNCTION(ValueOutputModule::Parse);
VOS_GUEST_FUNCTION(ValueOutputModule::SlotSize);
VOS_GUEST_FUNCTION(ValueOutputModule::SetUpInstance);
VOS_GUEST_FUNCTION(ValueOutputModule::ClearSlot);
VOS_GUEST_FUNCTION(ValueOutputModule::GetValue);
VOS_GUEST_FUNCTION(ValueOutputModule::ClassName);
VOS_GUEST_FUNCTION(ValueOutputModule::TypeFlags);
VOS_GUEST_FUNCTION(EventPort::Parse);
VOS_GUEST_FUNCTION(EventPort::SlotSize);
VOS_GUEST_FUNCTION(EventPort::SetUpInstance);
VOS_GUEST_FUNCTION(EventPort::ClearSlot);
VOS_GUEST_FUNCTION(EventPort::Receive);
VOS_GUEST_FUNCTION(EventInputModule::DeletingDestructor);
VOS_GUEST_FUNCTION(EventInputModule::Deliver);
VOS_GUEST_FUNCTION(EventInputModule::ClassName);
VOS_GUEST_FUNCTION(EventInputModule::TypeFlags);
VOS_GUEST_FUNCTION(EventOutputModule::DeletingDestructor);
VOS_GUEST_FUNCTION(EventOutputModule::Flush);
VOS_GUEST_FUNCTION(EventOutputModule::ClassName);
VOS_GUEST_FUNCTION(EventOutputModule::TypeFlags);
VOS_GUEST_FUNCTION(ModuleIndexCode);

using S = SoundModuleSlot;
vos::GuestVTable kSoundModuleVTable("kSoundModuleVTable", ModuleTable({}));
// Slots not listed keep the base answers; PerUpdate is where Pull refreshes the cached value.
vos::GuestVTable kValueInputModuleVTable(
    "kValueInputModuleVTable",
    ModuleTable({{S::DeletingDestructor, &GuestEntry<&ValueInputModule::DeletingDestructor>},
                 {S::Parse, &GuestEntry<&ValueInputModule::Parse>},
                 {S::SlotSize, &GuestEntry<&ValueInputModule::SlotSize>},
                 {S::SetUpInstance, &GuestEntry<&ValueInputModule::SetUpInstance>},
                 {S::PerUpdate, &GuestEntry<&ValueInputModule::Pull>},
                 {S::GetValue, &GuestEntry<&ValueInputModule::GetValue>},
                 {S::ClassName, &GuestEntry<&ValueInputModule::ClassName>},
                 {S::TypeFlags, &GuestEntry<&ValueInputModule::TypeFlags>}}));
// PerUpdate is not filled, because GetValue works out its answer on demand.
vos::GuestVTable kValueOutputModuleVTable(
    "kValueOutputModuleVTable",
    ModuleTable({{S::DeletingDestructor, &GuestEntry<&ValueOutputModule::DeletingDestructor>},
                 {S::Parse, &GuestEntry<&ValueOutputModule::Parse>},
                 {S::SlotSize, &GuestEntry<&ValueOutputModule::SlotSize>},
                 {S::SetUpInstance, &GuestEntry<&ValueOutputModule::SetUpInstance>},
                 {S::GetValue, &GuestEntry<&ValueOutputModule::GetValue>},
                 {S::ClassName, &GuestEntry<&ValueOutputModule::ClassName>},
                 {S::TypeFlags, &GuestEntry<&ValueOutputModule::TypeFlags>}}));
// Parsing, slot size, set-up and Notify come from EventPort; only the Periodic delivery and the
// identity entries are its own.
vos::GuestVTable kEventInputModuleVTable(
    "kEventInputModuleVTable",
    ModuleTable({{S::DeletingDestructor, &GuestEntry<&EventInputModule::DeletingDestructor>},
                 {S::Parse, &GuestEntry<&EventPort::Parse>},
                 {S::SlotSize, &GuestEntry<&EventPort::SlotSize>},
                 {S::SetUpInstance, &GuestEntry<&EventPort::SetUpInstance>},
                 {S::Periodic, &GuestEntry<&EventInputModule::Deliver>},
                 {S::ClassName, &GuestEntry<&EventInputModule::ClassName>},
                 {S::TypeFlags, &GuestEntry<&EventInputModule::TypeFlags>},
                 {S::Notify, &GuestEntry<&EventPort::Receive>}}));
// Differs from the event input in passing its event on from PerUpdate instead of Periodic.
vos::GuestVTable kEventOutputModuleVTable(
    "kEventOutputModuleVTable",
    ModuleTable({{S::DeletingDestructor, &GuestEntry<&EventOutputModule::DeletingDestructor>},
                 {S::Parse, &GuestEntry<&EventPort::Parse>},
                 {S::SlotSize, &GuestEntry<&EventPort::SlotSize>},
                 {S::SetUpInstance, &GuestEntry<&EventPort::SetUpInstance>},
                 {S::PerUpdate, &GuestEntry<&EventOutputModule::Flush>},
                 {S::ClassName, &GuestEntry<&EventOutputModule::ClassName>},
                 {S::TypeFlags, &GuestEntry<&EventOutputModule::TypeFlags>},
                 {S::Notify, &GuestEntry<&EventPort::Receive>}}));

namespace {
// The array is a function-local static, so it is built on first use and is ready for registrations
// made during start-up from other source files. It takes only the addresses of the port tables,
// which is valid even before those globals are constructed.
std::array<const vos::GuestVTable*, kModuleCodeCount>& Registry() {
  static std::array<const vos::GuestVTable*, kModuleCodeCount> classes = [] {
    std::array<const vos::GuestVTable*, kModuleCodeCount> t{};
    t[6] = &kValueInputModuleVTable;
    t[7] = &kValueOutputModuleVTable;
    t[8] = &kEventInputModuleVTable;
    t[9] = &kEventOutputModuleVTable;
    return t;
  }();
  return classes;
}
}  // namespace

// A code outside the range is ignored without a report. A second registration replaces the first,
// including the four preset ports, and a null table returns the code to the inert class.
void RegisterModuleClass(uint32_t code, const vos::GuestVTable* table) {
  if (code < kModuleCodeCount) Registry()[code] = table;
}

// Never returns null: an unknown or unregistered code yields the inert table, so callers need no
// check.
const vos::GuestVTable* ModuleClassFor(uint32_t code) {
  const vos::GuestVTable* table = code < kModuleCodeCount ? Registry()[code] : nullptr;
  return table ? table : &kInertModuleVTable;
}

}  // namespace ozu
