/*
 * Connects a pitch tracker kernel to the sound graph by resolving offsets against the owning
 * definition and the playing instance. PlaceData and PlaceKernel record where things lie, and
 * InitInstance then builds the kernel and its matching state in one instance. HandleMessage
 * changes the state's enabled byte, which Process passes to the kernel together with inputs that
 * have changed. The module holds offsets shared by its instances, while per-instance values live
 * in the state block and kernel area.
 */
#include "sound/kernels/pitch_tracker_module.h"

#include "sound/common/diagnostics.h"
#include "sound/common/guest_virtual.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

namespace {

// Word `at` of a guest object plus an offset: the definition's record base (+12), child table (+64), child count
// (+72) and string pool (+164); the instance's state block (+44) and kernel area (+48).
uint32_t WordPlus(uint32_t object, uint32_t at, uint32_t offset) {
  // The sum wraps modulo 2^32, so a negative offset converted to uint32_t still works: a base of
  // 0x1000 with -16 gives 0xFF0.
  return uint32_t(*vos::GuestToHost<be<uint32_t>>(object + at)) + offset;
}
constexpr uint32_t kOwnerRecords = 12, kOwnerChildTable = 64, kOwnerChildCount = 72, kOwnerStrings = 164;
constexpr uint32_t kInstanceStateBlock = 44, kInstanceKernelArea = 48;
constexpr uint32_t kGetValueSlot = 13;
constexpr uint32_t kDestructorSlot = 0;

// Entry i must be the value the kernel's Init gives to parameter i of SetParameter; otherwise a
// matching input would be withheld while the kernel held something else.
const float kDefaultInputs[5] = {kPitchLevelSmoothing, kPitchPitchSmoothing, kPitchLevelFloor, kPitchPitchRest,
                                 kPitchExcessGain};

PitchTrackerState* State(PitchTrackerModule* self, uint32_t sound_object) {
  return vos::GuestToHost<PitchTrackerState>(WordPlus(sound_object, kInstanceStateBlock, self->state_offset));
}
// Returned as a guest address rather than a host pointer, since callers test it for 0 and the
// destructor call needs it in this form.
uint32_t KernelAddress(PitchTrackerModule* self, uint32_t sound_object) {
  return WordPlus(sound_object, kInstanceKernelArea, self->kernel_offset);
}

// A linked input's value: the child's answer for this instance. An index beyond the children is reported and
// the input's constant stands in for it.
float InputValue(vos::PPCContext& ctx, uint32_t owner, const PitchTrackerRecord::Input& input, uint32_t sound_object) {
  int32_t source = input.source;
  if (source == -1) return input.constant;
  uint32_t count = WordPlus(owner, kOwnerChildCount, 0);
  // The unsigned comparison also rejects negative sources other than -1: -2 becomes 4294967294.
  bool in_range = uint32_t(source) < count;
  SoundCheck(ctx, in_range);
  if (!in_range) return input.constant;
  // Table entries are 4-byte guest addresses, so source 3 reads the word 12 bytes into the table.
  uint32_t child = *vos::GuestToHost<be<uint32_t>>(WordPlus(owner, kOwnerChildTable, 4 * uint32_t(source)));
  return CallVirtual<float>(ctx, child, kGetValueSlot, sound_object, int32_t(input.argument));
}

}  // namespace

uint32_t PitchTrackerModule::PlaceData(PitchTrackerModule* self, uint32_t record) {
  uint32_t owner = self->owner;
  // Kept relative to the record base, which Process reads afresh on each call to find the record
  // again.
  self->record_offset = int32_t(record - WordPlus(owner, kOwnerRecords, 0));
  self->name = WordPlus(owner, kOwnerStrings, vos::GuestToHost<PitchTrackerRecord>(record)->name_offset);
  // Returns the address just past this 64-byte record.
  return record + sizeof(PitchTrackerRecord);
}

uint32_t PitchTrackerModule::GetStateSize(PitchTrackerModule* self) { return sizeof(PitchTrackerState); }

// The reserve exceeds the 136-byte kernel and is a multiple of 16, so a 16-aligned offset yields
// another one: 160 returns 304.
uint32_t PitchTrackerModule::PlaceKernel(PitchTrackerModule* self, uint32_t offset) {
  self->kernel_offset = int32_t(offset);
  return offset + kPitchTrackerKernelReserve;
}

void PitchTrackerModule::InitInstance(PitchTrackerModule* self, uint32_t sound_object) {
  PitchTrackerState* state = State(self, sound_object);
  uint32_t kernel = KernelAddress(self, sound_object);
  // The name becomes the kernel's owner word, so PlaceData must have run before this.
  if (kernel != 0) PitchTrackerKernel::Init(vos::GuestToHost<PitchTrackerKernel>(kernel), self->name, 1);
  // The state starts equal to the kernel's parameters, so an unchanged constant is never forwarded. The enabled
  // byte stays as the instance memory holds it.
  for (int i = 0; i < 5; ++i) state->inputs[i] = kDefaultInputs[i];
}

void PitchTrackerModule::ReleaseInstance(vos::PPCContext& ctx, PitchTrackerModule* self, uint32_t sound_object) {
  uint32_t kernel = KernelAddress(self, sound_object);
  if (kernel != 0) CallVirtual(ctx, kernel, kDestructorSlot, uint32_t(1));
}

void PitchTrackerModule::Process(vos::PPCContext& ctx, PitchTrackerModule* self, uint32_t sound_object) {
  uint32_t owner = self->owner;
  auto* record = vos::GuestToHost<PitchTrackerRecord>(WordPlus(owner, kOwnerRecords, self->record_offset));
  PitchTrackerState* state = State(self, sound_object);
  auto* kernel = vos::GuestToHost<PitchTrackerKernel>(KernelAddress(self, sound_object));
  // Forwarded before the early return, so that switching off reaches the kernel too. Inputs that
  // change while it is off are picked up by the first call after it is on again.
  PitchTrackerKernel::SetEnabled(kernel, 0, state->enabled != 0 ? 1 : 0);
  if (state->enabled == 0) return;
  for (uint32_t i = 0; i < 5; ++i) {
    float value = InputValue(ctx, owner, record->inputs[i], sound_object);
    if (FloatChanged(state->inputs[i], value)) {
      // Remembers the value as sent, so that the next call compares against what the kernel holds.
      state->inputs[i] = value;
      PitchTrackerKernel::SetParameter(kernel, i, value);
    }
  }
}

float PitchTrackerModule::GetValue(vos::PPCContext& ctx, PitchTrackerModule* self, uint32_t sound_object,
                                   uint32_t output) {
  if (output < 3)
    return PitchTrackerKernel::GetOutput(vos::GuestToHost<PitchTrackerKernel>(KernelAddress(self, sound_object)),
                                         output);
  SoundAssert(ctx, 0, 0);
  return 0.0f;
}

// Touches the state alone; the kernel follows at the next Process. Code 0 switches on and code 1
// off, the reverse of the byte stored.
void PitchTrackerModule::HandleMessage(vos::PPCContext& ctx, PitchTrackerModule* self, uint32_t sound_object,
                                       uint32_t code) {
  PitchTrackerState* state = State(self, sound_object);
  if (code == 0)
    state->enabled = 1;
  else if (code == 1)
    state->enabled = 0;
  else
    SoundAssert(ctx, 0, 0);
}

VOS_GUEST_FUNCTION(PitchTrackerModule::PlaceData);
VOS_GUEST_FUNCTION(PitchTrackerModule::GetStateSize);
VOS_GUEST_FUNCTION(PitchTrackerModule::PlaceKernel);
VOS_GUEST_FUNCTION(PitchTrackerModule::InitInstance);
VOS_GUEST_FUNCTION(PitchTrackerModule::ReleaseInstance);
VOS_GUEST_FUNCTION(PitchTrackerModule::Process);
VOS_GUEST_FUNCTION(PitchTrackerModule::GetValue);
VOS_GUEST_FUNCTION(PitchTrackerModule::HandleMessage);

}  // namespace ozu
