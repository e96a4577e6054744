// Controllers: control-rate children of a sound definition that combine, shape, step, smooth, sequence and
// randomise values for the other children of the same definition. This header holds what they all share: the
// object head, the input entries, the child access of the owning definition, the per-update cache stamp, the
// engine words they read, and the slot order of their tables.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vos/base/byte_order.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;

// Slots of a controller's table (the module-children table of docs/sound.md).
enum class ControllerSlot : uint32_t {
  kDeletingDestructor = 0,
  kPlaceData = 1,
  kGetStateSize = 2,
  kInitInstance = 3,
  kPutValue = 4,
  kHandleMessage = 5,
  kMessageCount = 6,
  kProcess = 8,
  kGetValue = 13,
  kGetVector = 14,
  kClassName = 15,
  kTypeFlags = 16,
  kSourceKind = 18,
  kSourceOffset = 19,
  kTrigger = 20,
  kCount = 25,
};

// Kind bits of a child (slot 16).
constexpr uint32_t kTypeController = 0x40;
constexpr uint32_t kTypeCarriesEvent = 0x80;  // accepts a trigger through slot 20
constexpr uint32_t kTypePutValue = 0x200;     // accepts a value through slot 4
constexpr uint32_t kTypeListPeriodic = 0x10000000;  // has per-update work in slot 8

// A cache stamp that no update carries.
constexpr uint32_t kNeverComputed = 0xFFFFFFFF;

// {source child or -1, output index, constant}.
struct ControllerInput {
  /* 0x00 */ be<int32_t> source;
  /* 0x04 */ be<int32_t> argument;
  /* 0x08 */ be<float> constant;
};
static_assert(sizeof(ControllerInput) == 12);
constexpr int32_t kConstantSource = -1;

// {source child, output index}: always linked.
struct ControllerLink {
  /* 0x00 */ be<int32_t> source;
  /* 0x04 */ be<int32_t> argument;
};
static_assert(sizeof(ControllerLink) == 8);

// The head every controller object starts with. `table_offset` exists only in the 24-byte classes (input table,
// program or entry table); the 20-byte classes end before it and never touch it.
struct ParamController {
  /* 0x00 */ be<uint32_t> table;
  /* 0x04 */ be<uint32_t> name;   // in the definition's string pool
  /* 0x08 */ be<uint32_t> owner;  // the definition
  /* 0x0C */ be<int32_t> record_offset;
  /* 0x10 */ be<int32_t> state_offset;
  /* 0x14 */ be<int32_t> table_offset;

  // Class word, name 0, owner, both offsets -1; the extension word is the class's own business.
  static void Construct(ParamController* self, uint32_t owner);
  // Restores the base class word; a controller owns no memory.
  static void Destroy(ParamController* self);
  static ParamController* DeletingDestructor(vos::PPCContext& ctx, ParamController* self, uint32_t flags);
  static uint32_t GetStateSize(ParamController* self);
  static uint32_t GetTypeFlags(ParamController* self);
  static uint32_t NoMessages(ParamController* self);
  static uint32_t GetClassRecord();

  // The answers of slots a class does not fill.
  static void ReportUnsupported(vos::PPCContext& ctx, ParamController* self);
  static uint32_t ReportZero(vos::PPCContext& ctx, ParamController* self);
  static float ZeroValue(ParamController* self);
  static int32_t NoSource(ParamController* self);
};
static_assert(offsetof(ParamController, record_offset) == 12);
static_assert(offsetof(ParamController, state_offset) == 16);
static_assert(sizeof(ParamController) == 24);
constexpr uint32_t kControllerHeadBytes = 20;

// Operations on a definition seen as the owner of children. The definition is read by its words (+12 definition
// base, +64 child table, +72 child count, +164 string pool). A child index at or beyond the count is reported
// and nothing past the table is read: values then read 0.0, flags 0, and calls are not made.
struct DspModule {
  static constexpr uint32_t kRecordsWord = 12;
  static constexpr uint32_t kChildTableWord = 64;
  static constexpr uint32_t kChildCountWord = 72;
  static constexpr uint32_t kStringPoolWord = 164;

  static uint32_t Word(uint32_t module, uint32_t at) { return *vos::GuestToHost<be<uint32_t>>(module + at); }
  static uint32_t ChildCount(uint32_t module) { return Word(module, kChildCountWord); }

  static uint32_t GetChild(vos::PPCContext& ctx, uint32_t module, uint32_t index);
  static float ChildGetValue(vos::PPCContext& ctx, uint32_t module, uint32_t index, uint32_t object, int32_t output);
  static uint32_t ChildTypeFlags(vos::PPCContext& ctx, uint32_t module, uint32_t index);
  static void ChildSetValue(vos::PPCContext& ctx, uint32_t module, uint32_t index, uint32_t argument);
  static void ChildPutValue(vos::PPCContext& ctx, uint32_t module, uint32_t index, uint32_t state_base, float value);
  static void ChildHandleMessage(vos::PPCContext& ctx, uint32_t module, uint32_t index, uint32_t object,
                                 uint32_t message);
};

// The words of a playing instance that controllers read.
constexpr uint32_t kObjectUpdatePeriod = 12;  // u16
constexpr uint32_t kObjectStateBlock = 44;
inline uint32_t StateBlockOf(uint32_t object) { return *vos::GuestToHost<be<uint32_t>>(object + kObjectStateBlock); }
inline float UpdatePeriodOf(uint32_t object) {
  return float(uint16_t(*vos::GuestToHost<be<uint16_t>>(object + kObjectUpdatePeriod)));
}

// The engine's update counter and the engine-wide random generator.
uint32_t EngineUpdateCounter();
uint32_t AdvanceRandomSeed();

namespace controller {

inline uint32_t RecordAddress(const ParamController* self) {
  return DspModule::Word(self->owner, DspModule::kRecordsWord) + uint32_t(int32_t(self->record_offset));
}
template <typename R>
R* Record(const ParamController* self) {
  return vos::GuestToHost<R>(RecordAddress(self));
}
inline uint32_t SliceAddress(const ParamController* self, uint32_t state_base) {
  return state_base + uint32_t(int32_t(self->state_offset));
}
template <typename S>
S* Slice(const ParamController* self, uint32_t object) {
  return vos::GuestToHost<S>(SliceAddress(self, StateBlockOf(object)));
}
template <typename S>
S* SliceOfBase(const ParamController* self, uint32_t state_base) {
  return vos::GuestToHost<S>(SliceAddress(self, state_base));
}

// Stores the record's offset from the definition base and the name; returns the record's header view.
void PlaceCommon(ParamController* self, uint32_t record);

// An input's value for this instance: its constant, or the linked child's output. A child index beyond the
// owner's children is reported and the constant stands in.
float Resolve(vos::PPCContext& ctx, const ParamController* self, uint32_t object, const ControllerInput& input);
float Resolve(vos::PPCContext& ctx, const ParamController* self, uint32_t object, const ControllerLink& link);

// A trigger of child `target` from an event of this controller: made when the child accepts triggers,
// otherwise reported with `warning`. -1 means no target.
void TriggerChild(vos::PPCContext& ctx, const ParamController* self, uint32_t object, int32_t target,
                  const char* warning);

// An output index the class does not have: reported, and the answer is 0.0.
bool CheckOutput(vos::PPCContext& ctx, int32_t output, int32_t outputs = 1);

}  // namespace controller

}  // namespace ozu
