/*
 * Supplies what controllers share: the default answers of their table, guarded calls into the
 * owner's children, and the helpers that read inputs and fire triggers. An input goes through
 * Resolve, which takes a constant or asks a sibling by way of ChildGetValue, GetChild and a
 * virtual call. GetChild holds the bounds check that the other child calls depend on. The random
 * seed lives in the engine, so all its users share one sequence.
 */
#include "sound/kernels/controllers/controller_base.h"

#include "sound/common/diagnostics.h"
#include "sound/common/guest_virtual.h"
#include "sound/core/sound_engine.h"
#include "sound/core/sound_memory.h"
#include "sound/kernels/controllers/controller_constants.h"
#include "sound/kernels/controllers/controller_table.h"
#include "sound/objects/sound_module.h"
#include "sound/objects/sound_object.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using vos::GuestEntry;

// A controller's slice lives in the instance's slot area, at its slot offset.
static_assert(offsetof(SoundObject, slot_area) == kObjectStateBlock);
// UpdatePeriodOf reads this word by its raw offset, so a moved field would still compile but yield
// another value.
static_assert(offsetof(SoundObject, period) == kObjectUpdatePeriod);
// Controllers are cast to SoundModule for destruction and name parsing, so the two heads must
// agree.
static_assert(offsetof(ParamController, state_offset) == offsetof(SoundModule, slot_offset));

namespace {

// The base class: every slot a controller class does not fill answers as here.
VOS_GUEST_VTABLE(kParamControllerVTable,
                 OZU_CONTROLLER_SLOTS(OZU_CONTROLLER_REPORT_ZERO, OZU_ENTRY(ParamController::GetStateSize),
                                      OZU_CONTROLLER_REPORT, OZU_CONTROLLER_REPORT, OZU_CONTROLLER_REPORT,
                                      OZU_ENTRY(ParamController::NoMessages), OZU_CONTROLLER_REPORT,
                                      OZU_ENTRY(ParamController::ZeroValue), OZU_ENTRY(ParamController::GetTypeFlags),
                                      OZU_CONTROLLER_REPORT_ZERO));

// The constant record the class hands out; nothing reads it.
struct ControllerClassRecord {
  be<uint32_t> words[4];
};
VOS_GUEST_GLOBAL(ControllerClassRecord, g_param_controller_class_record);

}  // namespace

void ParamController::Construct(ParamController* self, uint32_t owner) {
  self->table = kParamControllerVTable.guest();
  self->name = 0u;
  self->owner = owner;
  // RecordAddress and SliceAddress add these offsets without testing for -1, so both must be set
  // before a record or slice is used.
  self->record_offset = -1;
  self->state_offset = -1;
}

void ParamController::Destroy(ParamController* self) {
  // Put back before the module's destruction, so a call through the table during it reaches the
  // base answers and not those of a derived class.
  self->table = kParamControllerVTable.guest();
  SoundModule::Destruct(reinterpret_cast<SoundModule*>(self));
}

ParamController* ParamController::DeletingDestructor(vos::PPCContext& ctx, ParamController* self, uint32_t flags) {
  Destroy(self);
  // Bit 0 of flags asks for the memory to be released as well. The pointer returned afterwards is
  // then only an address and must not be read through.
  if (flags & 1) SoundOperatorDelete(ctx, vos::HostToGuest(self));
  return self;
}

uint32_t ParamController::GetStateSize(ParamController*) { return 8; }
// Lacks the event bit (0x40 & 0x80 is 0), so TriggerChild warns about a child that keeps this
// answer instead of triggering it.
uint32_t ParamController::GetTypeFlags(ParamController*) { return kTypeController; }
uint32_t ParamController::NoMessages(ParamController*) { return 0; }
// Hands out the record's guest address, not a host pointer.
uint32_t ParamController::GetClassRecord() { return g_param_controller_class_record.guest(); }

void ParamController::ReportUnsupported(vos::PPCContext& ctx, ParamController*) {
  SoundTraceF(ctx, "Sound controller: operation not supported");
}
// Reports like ReportUnsupported but also gives a defined 0, for slots whose caller uses the
// answer.
uint32_t ParamController::ReportZero(vos::PPCContext& ctx, ParamController*) {
  SoundTraceF(ctx, "Sound controller: operation not supported");
  return 0;
}
float ParamController::ZeroValue(ParamController*) { return 0.0f; }
int32_t ParamController::NoSource(ParamController*) { return -1; }

// ---- The owner's children ----

uint32_t DspModule::GetChild(vos::PPCContext& ctx, uint32_t module, uint32_t index) {
  // The index is unsigned, so a -1 passed by a caller becomes 0xFFFFFFFF and this one comparison
  // refuses it too.
  bool inside = index < ChildCount(module);
  SoundCheck(ctx, inside);
  // The check above only reports, so this return is what keeps the read below inside the table.
  if (!inside) return 0;
  // The table is an array of 4-byte big-endian guest addresses: index 3 is read at table + 12.
  return *vos::GuestToHost<be<uint32_t>>(Word(module, kChildTableWord) + 4 * index);
}

float DspModule::ChildGetValue(vos::PPCContext& ctx, uint32_t module, uint32_t index, uint32_t object,
                               int32_t output) {
  uint32_t child = GetChild(ctx, module, index);
  if (!child) return 0.0f;
  return CallVirtual<float>(ctx, child, ControllerSlot::kGetValue, object, output);
}

uint32_t DspModule::ChildTypeFlags(vos::PPCContext& ctx, uint32_t module, uint32_t index) {
  uint32_t child = GetChild(ctx, module, index);
  // Flags of 0 make a missing child look like one that supports nothing, so callers that test a
  // bit need no separate check.
  if (!child) return 0;
  return CallVirtual<uint32_t>(ctx, child, ControllerSlot::kTypeFlags);
}

void DspModule::ChildSetValue(vos::PPCContext& ctx, uint32_t module, uint32_t index, uint32_t argument) {
  // Despite the name this calls the trigger slot; ChildPutValue is the one that delivers a float.
  // TriggerChild passes the instance's state block as the argument, not the instance.
  if (uint32_t child = GetChild(ctx, module, index)) CallVirtual(ctx, child, ControllerSlot::kTrigger, argument);
}

void DspModule::ChildPutValue(vos::PPCContext& ctx, uint32_t module, uint32_t index, uint32_t state_base,
                              float value) {
  if (uint32_t child = GetChild(ctx, module, index))
    CallVirtual(ctx, child, ControllerSlot::kPutValue, state_base, value);
}

void DspModule::ChildHandleMessage(vos::PPCContext& ctx, uint32_t module, uint32_t index, uint32_t object,
                                   uint32_t message) {
  if (uint32_t child = GetChild(ctx, module, index))
    CallVirtual(ctx, child, ControllerSlot::kHandleMessage, object, message);
}

// ---- Engine words ----

uint32_t EngineUpdateCounter() {
  return vos::GuestToHost<SoundEngine>(*g_sound_engine)->update_tick;
}

uint32_t AdvanceRandomSeed() {
  auto* engine = vos::GuestToHost<SoundEngine>(*g_sound_engine);
  // Arithmetic is modulo 2^32. Adding before multiplying lets a seed of 0 move on: 99923 * 72649 =
  // 7259306027, which is stored as 2964338731.
  uint32_t seed = (uint32_t(engine->random_seed) + kRandomIncrement) * kRandomMultiplier;
  engine->random_seed = seed;
  return seed;
}

namespace controller {

void PlaceCommon(ParamController* self, uint32_t record) {
  // The module base's reading: a name offset outside the name section names nothing, so no look-up by name
  // reads past the file.
  SoundModule::ParseName(reinterpret_cast<SoundModule*>(self), record);
}

float Resolve(vos::PPCContext& ctx, const ParamController* self, uint32_t object, const ControllerInput& input) {
  int32_t source = input.source;
  // Tested first, because as an unsigned index -1 would be reported as out of range.
  if (source == kConstantSource) return input.constant;
  uint32_t owner = self->owner;
  // GetChild checks the range again, but its failure would end as 0.0; checking here lets the
  // input's constant stand in. A source of -2 becomes 4294967294 and takes that path.
  bool inside = uint32_t(source) < DspModule::ChildCount(owner);
  SoundCheck(ctx, inside);
  if (!inside) return input.constant;
  return DspModule::ChildGetValue(ctx, owner, uint32_t(source), object, input.argument);
}

float Resolve(vos::PPCContext& ctx, const ParamController* self, uint32_t object, const ControllerLink& link) {
  // A link carries no constant, so a bad child index yields 0.0 from ChildGetValue.
  return DspModule::ChildGetValue(ctx, self->owner, uint32_t(int32_t(link.source)), object, link.argument);
}

void TriggerChild(vos::PPCContext& ctx, const ParamController* self, uint32_t object, int32_t target,
                  const char* warning) {
  if (target == -1) return;
  uint32_t owner = self->owner;
  // An index outside the table gives flags 0 and so ends in the warning below, after GetChild has
  // reported it.
  if (DspModule::ChildTypeFlags(ctx, owner, uint32_t(target)) & kTypeCarriesEvent) {
    DspModule::ChildSetValue(ctx, owner, uint32_t(target), StateBlockOf(object));
    return;
  }
  // The warning is a format string that must take the name word first and the target index second.
  SoundWarningF(ctx, warning, uint32_t(self->name), target);
}

bool CheckOutput(vos::PPCContext& ctx, int32_t output, int32_t outputs) {
  // Both ends are tested because output is signed; with the default count of 1 only output 0
  // passes. The caller has to supply the 0.0 itself when this answers false.
  bool ok = output >= 0 && output < outputs;
  SoundCheck(ctx, ok);
  return ok;
}

}  // namespace controller

VOS_GUEST_FUNCTION(ParamController::Construct);
VOS_GUEST_FUNCTION(ParamController::Destroy);
VOS_GUEST_FUNCTION(ParamController::DeletingDestructor);
VOS_GUEST_FUNCTION(ParamController::GetStateSize);
VOS_GUEST_FUNCTION(ParamController::GetTypeFlags);
VOS_GUEST_FUNCTION(ParamController::NoMessages);
VOS_GUEST_FUNCTION(ParamController::GetClassRecord);
VOS_GUEST_FUNCTION(ParamController::ReportUnsupported);
VOS_GUEST_FUNCTION(ParamController::ReportZero);
VOS_GUEST_FUNCTION(ParamController::ZeroValue);
VOS_GUEST_FUNCTION(ParamController::NoSource);
VOS_GUEST_FUNCTION(DspModule::GetChild);
VOS_GUEST_FUNCTION(DspModule::ChildGetValue);
VOS_GUEST_FUNCTION(DspModule::ChildTypeFlags);
VOS_GUEST_FUNCTION(DspModule::ChildSetValue);
VOS_GUEST_FUNCTION(DspModule::ChildPutValue);
VOS_GUEST_FUNCTION(DspModule::ChildHandleMessage);

}  // namespace ozu
