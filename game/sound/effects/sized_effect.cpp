/*
 * Shared support for effects whose data block varies in size with its numbers of inputs and
 * outputs. The caller passes the size of the fixed header, whose last two words are the input and
 * output counts; a table of 4-byte input links follows it, then 16-byte output records. PlaceData
 * must run first, since it sets the offsets that InputLink and Output use. Read fetches one
 * parameter value, and Connect passes the linked children's offsets and kinds to the effect's mix
 * node.
 */
#include "sound/effects/sized_effect.h"

#include <cmath>

#include "sound/common/diagnostics.h"
#include "sound/common/guest_virtual.h"
#include "sound/common/sound_kinds.h"
#include "sound/kernels/controllers/controller_base.h"
#include "sound/objects/sound_object.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using vos::GuestEntry;

// Refines an estimate y of 1/sqrt(v) with two Newton steps, y += 0.5 * y * (1 - v * y * y), then
// multiplies by v. For v = 4, y is 0.5, the error term is 0 and the result is 2.
float FastSqrt(float v) {
  float y = float(1.0 / std::sqrt(double(v)));
  for (int i = 0; i < 2; ++i) {
    float y2 = y * y;
    float e = std::fma(-y2, v, 1.0f);
    float ey = e * y;
    y = std::fma(0.5f, ey, y);
  }
  // The negated test also catches NaN, which y becomes for v = 0 (infinity times zero) and for
  // negative v.
  if (!(y >= 0.0f)) y = 0.0f;
  // Without this line a NaN input would fail the comparison below and come out as 0.
  if (std::isnan(v)) return v;
  return v > 0.0f ? v * y : 0.0f;
}

namespace sized_effect {
namespace {

uint32_t Word(uint32_t address) { return *vos::GuestToHost<be<uint32_t>>(address); }
// Block is this effect's own record, while Records is the owner's base address, to which the
// stored offsets are added.
uint32_t Block(SizedEffect* self) { return SoundModule::RecordPointer(&self->base); }
uint32_t Records(SizedEffect* self) { return DspModule::Word(self->base.owner, DspModule::kRecordsWord); }

// The linked child at `index`, or 0 after a report when the index is outside the link table.
uint32_t Child(vos::PPCContext& ctx, SizedEffect* self, int32_t index) {
  return DspModule::GetChild(ctx, self->base.owner, uint32_t(index));
}

// Both the default text and the others take the effect number first and the output index second,
// so callers must keep that argument order.
const char* RefusedText(uint32_t row_bit) {
  switch (row_bit) {
    case TypeLayout1: return "SizedEffect%02u: output %u refused: its target is no mono mix target";
    case TypeLayout2: return "SizedEffect%02u: output %u refused: its target is no stereo mix target";
    case TypeLayoutExtra: return "SizedEffect%02u: output %u refused: its target is no four-channel mix target";
    case TypeLayout5: return "SizedEffect%02u: output %u refused: its target is no five-channel mix target";
    default: return "SizedEffect%02u: output %u refused: its target is no six-channel mix target";
  }
}

}  // namespace

uint32_t InputCount(SizedEffect* self, uint32_t header) { return Word(Block(self) + header - 8); }
uint32_t OutputCount(SizedEffect* self, uint32_t header) { return Word(Block(self) + header - 4); }
// Operands are 12 bytes each and start after the block's first word: index 2 lies at byte 28.
ParamInput* Operand(SizedEffect* self, uint32_t index) {
  return vos::GuestToHost<ParamInput>(Block(self) + 4 + 12 * index);
}
SizedEffectOutput* Output(SizedEffect* self, uint32_t index) {
  return vos::GuestToHost<SizedEffectOutput>(Records(self) + self->outputs_offset + 16 * index);
}
// Signed, because -1 marks an input with no link.
int32_t InputLink(SizedEffect* self, uint32_t index) {
  return int32_t(Word(Records(self) + self->links_offset + 4 * index));
}

// The constant serves both as the value of an unlinked input and as the fallback when the linked
// child cannot be found.
float Read(vos::PPCContext& ctx, SizedEffect* self, uint32_t instance, const ParamInput& input) {
  int32_t source = input.source;
  float constant = input.constant;
  if (source == -1) return constant;
  uint32_t selector = input.selector;
  uint32_t child = Child(ctx, self, source);
  if (!child) return constant;
  return CallVirtual<float>(ctx, child, SoundModuleSlot::GetValue, instance, selector);
}

// Returns the address just past this block. With a header of 60 bytes, 3 inputs and 2 outputs, the
// links start at byte 60, the outputs at 72, and the result is address + 104.
uint32_t PlaceData(SizedEffect* self, uint32_t address, uint32_t header) {
  SoundModule::ParseName(&self->base, address);
  uint32_t inputs = Word(address + header - 8), outputs = Word(address + header - 4);
  self->links_offset = uint32_t(self->base.record_offset) + header;
  self->outputs_offset = uint32_t(self->links_offset) + 4 * inputs;
  return address + header + 4 * inputs + 16 * outputs;
}

// Gives 0 for no instance, too many inputs or an instance without a state area, so callers must
// test the result before using it.
uint32_t NodeAddress(SizedEffect* self, uint32_t instance, uint32_t header) {
  if (!instance || InputCount(self, header) > kEffectMaxInputs) return 0;
  uint32_t area = vos::GuestToHost<SoundObject>(instance)->state_area;
  return area ? area + uint32_t(self->object_offset) : 0;
}

uint32_t SlotAddress(SizedEffect* self, uint32_t instance) { return SoundModule::SlotPointer(&self->base, instance); }

// With an External link-up, object is the address of a word holding the node's address; otherwise
// it is the node itself. The instance must not be 0, as its slot area is read at once.
void Connect(vos::PPCContext& ctx, SizedEffect* self, uint32_t instance, uint32_t object, const EffectShape& shape,
             uint32_t effect_number) {
  bool external = shape.link_up == EffectLinkUp::External;
  uint32_t slot_area = vos::GuestToHost<SoundObject>(instance)->slot_area;
  // The external object is looked up afresh for every store: its owner may replace it between them.
  auto target_object = [&] { return external ? Word(object) : object; };
  uint32_t inputs = InputCount(self, shape.header), outputs = OutputCount(self, shape.header);
  for (uint32_t i = 0; i < inputs; ++i) {
    int32_t index = InputLink(self, i);
    // Unlinked inputs are skipped before Child, which would report -1 as out of range; their node
    // entries are left untouched.
    if (index == -1) continue;
    uint32_t child = Child(ctx, self, index);
    if (!child) continue;
    uint32_t offset = CallVirtual<uint32_t>(ctx, child, SoundModuleSlot::OutputOffset, slot_area, 0u);
    uint32_t kind = CallVirtual<uint32_t>(ctx, child, SoundModuleSlot::OutputKind, slot_area, 0u);
    // A node address of 0 skips just the store. SetEntry takes the kind before the offset, the
    // reverse of the order they are fetched in.
    if (uint32_t o = target_object()) CallVirtual<uint32_t>(ctx, o, MatrixMixNodeSlot::SetEntry, i, kind, offset);
  }
  for (uint32_t j = 0; j < outputs; ++j) {
    int32_t index = Output(self, j)->target;
    if (index == -1) continue;
    uint32_t child = Child(ctx, self, index);
    if (!child) continue;
    // Strict effects need a target that has both the matching channel layout and the mix-target
    // flag. A refused output is reported and skipped, and the remaining outputs are still
    // connected.
    if (shape.link_up == EffectLinkUp::Strict) {
      if (!(CallVirtual<uint32_t>(ctx, child, SoundModuleSlot::TypeFlags) & shape.row_bit) ||
          !(CallVirtual<uint32_t>(ctx, child, SoundModuleSlot::TypeFlags) & kTypeMixTarget)) {
        SoundTraceF(ctx, RefusedText(shape.row_bit), effect_number, j);
        continue;
      }
    }
    // Outputs query the child with the instance itself, whereas the inputs above pass its slot
    // area.
    uint32_t offset = CallVirtual<uint32_t>(ctx, child, SoundModuleSlot::SourceOffset, instance);
    uint32_t kind = CallVirtual<uint32_t>(ctx, child, SoundModuleSlot::SourceKind, instance);
    if (uint32_t o = target_object()) CallVirtual(ctx, o, MatrixMixNodeSlot::SetSourceLink, j, kind, offset);
  }
}

}  // namespace sized_effect

VOS_GUEST_FUNCTION(FastSqrt);

}  // namespace ozu
