// The module base record every child of a sound definition starts with, its slot order, the type-flag bits, the
// accessors of a module's per-instance memory and the four port classes that connect instances.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;

struct SoundObject;

// The table of every module class, in this order (docs/sound.md, "Module children").
enum class SoundModuleSlot : uint32_t {
  DeletingDestructor = 0,  // (flags) -> module
  Parse = 1,               // (payload) -> address past it
  SlotSize = 2,            // () -> bytes in an instance's slot area
  SetUpInstance = 3,       // (instance)
  PutValue = 4,            // (slot-area base, float)
  Message = 5,             // (argument, word)
  Connect = 6,             // (instance)
  PerUpdate = 7,           // (instance)
  Periodic = 8,            // (instance)
  Active = 9,              // (instance)
  PreActive = 10,          // (instance)
  Teardown = 11,           // ()
  ReleaseInstance = 12,    // (instance)
  GetValue = 13,           // (instance, index) -> float
  GetVector = 14,          // (instance or slot area, destination)
  ClassName = 15,          // () -> text
  TypeFlags = 16,          // () -> flags
  Visit = 17,              // (argument)
  SourceKind = 18,         // () -> 4 for a module owning a DSP object
  SourceOffset = 19,       // () -> its DSP object's offset in the state area
  Notify = 20,             // (word)
  OutputOffset = 21,       // (slot-area base, output)
  OutputKind = 22,         // (slot-area base, output)
  OutputCount = 23,        // (slot-area base)
  PlaceState = 24,         // (offset) -> next offset
  Count = 25,
};

// Type-flag bits (slot 16).
enum ModuleTypeFlag : uint32_t {
  TypeFloatParameter = 0x1,
  TypeOutputValue = 0x2,
  TypeTrigger = 0x4,
  TypeEventCounter = 0x8,
  TypeVectorParameter = 0x10,
  TypeCarriesValue = 0x40,
  TypeCarriesEvent = 0x80,
  TypeLayout1 = 0x800,
  TypeLayout2 = 0x1000,
  TypeLayoutExtra = 0x2000,
  TypeLayout5 = 0x4000,
  TypeLayout6 = 0x8000,
  TypeInput = 0x400000,
  TypeOutput = 0x800000,
  TypeValuePort = 0x1000000,
  TypeEventPort = 0x2000000,
  TypeAudioPort = 0x4000000,
  TypeListPeriodic = 1u << 28,
  TypeListActive = 1u << 29,
  TypeListPreActive = 1u << 30,
  TypeListEarlyPeriodic = 1u << 31,
};

// The kind a module owning a DSP object answers in slot 18.
constexpr uint32_t kModuleOwnsDspObject = 4;

struct SoundModule {
  /* 0x00 */ be<uint32_t> table;
  /* 0x04 */ be<uint32_t> name;           // text in the definition's section A; 0 until parsed
  /* 0x08 */ be<uint32_t> owner;          // the LockedObject
  /* 0x0C */ be<uint32_t> record_offset;  // from the definition's records; -1 until parsed
  /* 0x10 */ be<uint32_t> slot_offset;    // in an instance's slot area; -1 until placed

  // The build's constructor: class table, no name, the owner, offsets -1.
  static void Construct(SoundModule* self, uint32_t table, uint32_t owner);
  static void Destruct(SoundModule* self);
  static SoundModule* DeletingDestructor(vos::PPCContext& ctx, SoundModule* self, uint32_t flags);

  // Per-instance memory.
  static uint32_t SlotPointer(SoundModule* self, uint32_t instance);
  static uint32_t StatePointer(SoundModule* self, uint32_t instance);
  static void SetPair(SoundModule* self, uint32_t instance, uint32_t a, uint32_t b);
  static void SetPairWide(SoundModule* self, uint32_t instance, uint32_t a, uint32_t b);
  static void SetPairAt(SoundModule* self, uint32_t slot_area, uint32_t a, uint32_t b);
  // The module's data record, in its definition's stream.
  static uint32_t RecordPointer(SoundModule* self);
  // Resolves payload word 0 as a name in the definition's section A (0 when it lies outside the section) and
  // keeps the payload's offset from the definition's records.
  static void ParseName(SoundModule* self, uint32_t payload);

  // The base class's answers for the slots a class does not fill.
  static void Unsupported(vos::PPCContext& ctx, SoundModule* self);
  static float ZeroValue(vos::PPCContext& ctx, SoundModule* self);
  static uint32_t NoKind(vos::PPCContext& ctx, SoundModule* self);
  static uint32_t UnsupportedZero(vos::PPCContext& ctx, SoundModule* self);
  // Setting up, releasing and tearing down reach every module: one without instance work does nothing.
  static void NoInstanceWork(vos::PPCContext& ctx, SoundModule* self);
  // A module without state takes none: the offset comes back unchanged.
  static uint32_t NoState(vos::PPCContext& ctx, SoundModule* self, uint32_t offset);
};
static_assert(offsetof(SoundModule, name) == 4);
static_assert(offsetof(SoundModule, owner) == 8);
static_assert(offsetof(SoundModule, record_offset) == 12);
static_assert(offsetof(SoundModule, slot_offset) == 16);
static_assert(sizeof(SoundModule) == 20);

// A module with per-instance state keeps its offset in the state area here.
struct StateModule {
  /* 0x00 */ SoundModule base;
  /* 0x14 */ be<uint32_t> state_offset;
};
static_assert(offsetof(StateModule, state_offset) == 20);
static_assert(sizeof(StateModule) == 24);

// Port slots, in an instance's slot area at the port's slot offset.
struct LinkSlot {  // a value output
  /* 0x00 */ be<uint32_t> peer_instance;
  /* 0x04 */ be<uint32_t> peer_module;
};
static_assert(sizeof(LinkSlot) == 8);
struct PullSlot {  // a value input
  /* 0x00 */ be<uint32_t> source_instance;
  /* 0x04 */ be<float> value;
  /* 0x08 */ be<uint32_t> source_module;
};
static_assert(offsetof(PullSlot, source_module) == 8);
static_assert(sizeof(PullSlot) == 12);
struct EventSlot {  // an event output or input
  /* 0x00 */ be<uint32_t> peer_slot_area;
  /* 0x04 */ be<uint32_t> peer_module;
  /* 0x08 */ uint8_t pending;
};
constexpr uint32_t kEventSlotSize = 9;
static_assert(offsetof(EventSlot, pending) == 8);

// Port classes: value input (code 6), value output (7), event input (8), event output (9). Records: word 0 the
// name; the value output's word 1 names the module whose value it offers, the event input's word 1 the module it
// delivers to.
struct ValueInputModule {
  static SoundModule* DeletingDestructor(vos::PPCContext& ctx, SoundModule* self, uint32_t flags);
  static uint32_t Parse(vos::PPCContext& ctx, SoundModule* self, uint32_t payload);
  static uint32_t SlotSize(vos::PPCContext& ctx, SoundModule* self);
  static void SetUpInstance(vos::PPCContext& ctx, SoundModule* self, uint32_t instance);
  static void ClearSlot(vos::PPCContext& ctx, SoundModule* self, uint32_t instance);
  static void Pull(vos::PPCContext& ctx, SoundModule* self, uint32_t instance);
  static float GetValue(vos::PPCContext& ctx, SoundModule* self, uint32_t instance, uint32_t index);
  static uint32_t ClassName(vos::PPCContext& ctx, SoundModule* self);
  static uint32_t TypeFlags(vos::PPCContext& ctx, SoundModule* self);
};
struct ValueOutputModule {
  static SoundModule* DeletingDestructor(vos::PPCContext& ctx, SoundModule* self, uint32_t flags);
  static uint32_t Parse(vos::PPCContext& ctx, SoundModule* self, uint32_t payload);
  static uint32_t SlotSize(vos::PPCContext& ctx, SoundModule* self);
  static void SetUpInstance(vos::PPCContext& ctx, SoundModule* self, uint32_t instance);
  static void ClearSlot(vos::PPCContext& ctx, SoundModule* self, uint32_t instance);
  static float GetValue(vos::PPCContext& ctx, SoundModule* self, uint32_t instance, uint32_t index);
  static uint32_t ClassName(vos::PPCContext& ctx, SoundModule* self);
  static uint32_t TypeFlags(vos::PPCContext& ctx, SoundModule* self);
};
struct EventPort {
  static uint32_t Parse(vos::PPCContext& ctx, SoundModule* self, uint32_t payload);
  static uint32_t SlotSize(vos::PPCContext& ctx, SoundModule* self);
  static void SetUpInstance(vos::PPCContext& ctx, SoundModule* self, uint32_t instance);
  static void ClearSlot(vos::PPCContext& ctx, SoundModule* self, uint32_t instance);
  static void Receive(vos::PPCContext& ctx, SoundModule* self, uint32_t slot_area);
};
struct EventInputModule {
  static SoundModule* DeletingDestructor(vos::PPCContext& ctx, SoundModule* self, uint32_t flags);
  static void Deliver(vos::PPCContext& ctx, SoundModule* self, uint32_t instance);
  static uint32_t ClassName(vos::PPCContext& ctx, SoundModule* self);
  static uint32_t TypeFlags(vos::PPCContext& ctx, SoundModule* self);
};
struct EventOutputModule {
  static SoundModule* DeletingDestructor(vos::PPCContext& ctx, SoundModule* self, uint32_t flags);
  static void Flush(vos::PPCContext& ctx, SoundModule* self, uint32_t instance);
  static uint32_t ClassName(vos::PPCContext& ctx, SoundModule* self);
  static uint32_t TypeFlags(vos::PPCContext& ctx, SoundModule* self);
};

// A module class's table: the base class's answers, with the class's own operations over them.
struct ModuleSlotEntry {
  SoundModuleSlot slot;
  vos::PPCFunc* entry;
};
std::vector<vos::PPCFunc*> ModuleTable(std::initializer_list<ModuleSlotEntry> own);

extern vos::GuestVTable kSoundModuleVTable;
extern vos::GuestVTable kValueInputModuleVTable;
extern vos::GuestVTable kValueOutputModuleVTable;
extern vos::GuestVTable kEventInputModuleVTable;
extern vos::GuestVTable kEventOutputModuleVTable;

// The module classes by record code. Each family registers its classes at start-up; a code without a class gets
// the inert module class (inert_module.h).
void RegisterModuleClass(uint32_t code, const vos::GuestVTable* table);
const vos::GuestVTable* ModuleClassFor(uint32_t code);

// The class-index helper of the module family: 9, 12, 9 for indices 0, 1, 2; -1 otherwise.
uint32_t ModuleIndexCode(vos::PPCContext& ctx, SoundModule* self, uint32_t unused, uint32_t index);

}  // namespace ozu
