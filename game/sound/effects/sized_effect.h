// The control-rate effects: children of a sound definition that compute, once per update, a gain matrix per
// output (source channels by destination channels) and write it into a matrix mix node of their own in the
// instance's state area. The effect's "inputs" are the node's kernel-chain entries, its "outputs" the node's
// source links. What the classes share lives here; each class adds its operands, state and update.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sound/objects/sound_module.h"
#include "sound/streams/matrix_mix_node.h"
#include "vos/base/byte_order.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;

// The mix-target type bit a strict link-up requires of every output target, beside the row bit.
constexpr uint32_t kTypeMixTarget = 0x10000;
// At most this many input links; an effect with more gets no node and stays inert.
constexpr uint32_t kEffectMaxInputs = 8;
// The cached gains' stand-in for position 0 of the equal-power laws: what the law gives there.
constexpr float kEffectStartingGain = 0.70710677f;

// The operand record of the parameter blocks: a linked child's value, or the constant when `source` is -1.
struct ParamInput {
  /* 0x00 */ be<int32_t> source;
  /* 0x04 */ be<uint32_t> selector;
  /* 0x08 */ be<float> constant;
};
static_assert(sizeof(ParamInput) == 12);

struct SizedEffectOutput {
  /* 0x00 */ be<int32_t> target;  // -1: not linked
  /* 0x04 */ ParamInput operand;
};
static_assert(sizeof(SizedEffectOutput) == 16);

// The effect record: the module base (name = object id, record offset = parameter-block offset, slot offset =
// state slot), then three offsets.
struct SizedEffect {
  /* 0x00 */ SoundModule base;
  /* 0x14 */ be<uint32_t> links_offset;    // input-link table, from the definition's records
  /* 0x18 */ be<uint32_t> outputs_offset;  // output records, from the definition's records
  /* 0x1C */ be<uint32_t> object_offset;   // the node, in an instance's state area
};
static_assert(offsetof(SizedEffect, links_offset) == 20);
static_assert(offsetof(SizedEffect, object_offset) == 28);
static_assert(sizeof(SizedEffect) == 32);

enum class EffectLinkUp : uint8_t { Plain, Strict, External };

// What a class fixes: header bytes, matrix shape, link-up, the row bit a strict target must carry, slot bytes.
struct EffectShape {
  uint32_t header;
  uint32_t rows;
  uint32_t columns;
  EffectLinkUp link_up;
  uint32_t row_bit;
  uint32_t slot_bytes;
};

// The classes by number (SizedEffect01 .. SizedEffect13).
constexpr EffectShape kEffectShapes[14] = {
    {},
    {24, 1, 1, EffectLinkUp::Strict, TypeLayout1, 0},        // 01 single gain
    {36, 1, 2, EffectLinkUp::Plain, 0, 16},                  // 02 equal-power pan
    {60, 1, 5, EffectLinkUp::Plain, 0, 52},                  // 03 surround panner
    {12, 0, 0, EffectLinkUp::External, 0, 4},                // 04 external object
    {24, 2, 1, EffectLinkUp::Strict, TypeLayout2, 12},       // 05 balance
    {48, 2, 2, EffectLinkUp::Strict, TypeLayout2, 24},       // 06 stereo pair panner
    {120, 2, 4, EffectLinkUp::Strict, TypeLayout2, 32},      // 07 coefficient matrix
    {96, 2, 5, EffectLinkUp::Strict, TypeLayout2, 104},      // 08 stereo surround panner
    {168, 4, 5, EffectLinkUp::Strict, TypeLayoutExtra, 208},  // 09 four-channel surround panner
    {24, 5, 5, EffectLinkUp::Strict, TypeLayout5, 0},        // 10 pass-through 5x5
    {36, 5, 6, EffectLinkUp::Strict, TypeLayout5, 0},        // 11 pass-through 5x6
    {24, 6, 6, EffectLinkUp::Strict, TypeLayout6, 0},        // 12 pass-through 6x6
    {72, 1, 6, EffectLinkUp::Plain, 0, 52},                  // 13 surround panner with a low-frequency column
};

// The square root of the gain formulas: two refinement steps of the reciprocal-root estimate; 0 for v <= 0,
// NaN for NaN.
float FastSqrt(float v);

// The shared operations, for class `K`.
namespace sized_effect {

uint32_t InputCount(SizedEffect* self, uint32_t header);
uint32_t OutputCount(SizedEffect* self, uint32_t header);
ParamInput* Operand(SizedEffect* self, uint32_t index);  // class operand `index`
SizedEffectOutput* Output(SizedEffect* self, uint32_t index);
int32_t InputLink(SizedEffect* self, uint32_t index);
// A linked index that fails the link-count check is reported and the operand stands for its constant.
float Read(vos::PPCContext& ctx, SizedEffect* self, uint32_t instance, const ParamInput& input);
uint32_t PlaceData(SizedEffect* self, uint32_t address, uint32_t header);
// The node of this instance, or 0 when the effect was refused or the instance has no state area.
uint32_t NodeAddress(SizedEffect* self, uint32_t instance, uint32_t header);
// The state slot of this instance.
uint32_t SlotAddress(SizedEffect* self, uint32_t instance);
// The walk of the input links and output targets onto `object` (a node or an external object).
void Connect(vos::PPCContext& ctx, SizedEffect* self, uint32_t instance, uint32_t object, const EffectShape& shape,
             uint32_t effect_number);

}  // namespace sized_effect

template <uint32_t K>
struct SizedEffectClass {
  static constexpr EffectShape kShape = kEffectShapes[K];

  static SoundModule* DeletingDestructor(vos::PPCContext& ctx, SoundModule* self, uint32_t flags);
  static uint32_t PlaceData(vos::PPCContext& ctx, SizedEffect* self, uint32_t address);
  static uint32_t SlotSize(vos::PPCContext& ctx, SizedEffect* self);
  static uint32_t GetSize(vos::PPCContext& ctx, SizedEffect* self, uint32_t offset);
  static void Init(vos::PPCContext& ctx, SizedEffect* self, uint32_t instance);
  static void Connect(vos::PPCContext& ctx, SizedEffect* self, uint32_t instance);
  static void Process(vos::PPCContext& ctx, SizedEffect* self, uint32_t instance);
  static void Release(vos::PPCContext& ctx, SizedEffect* self, uint32_t instance);
  static uint32_t ClassName(vos::PPCContext& ctx, SizedEffect* self);
  static uint32_t TypeFlags(vos::PPCContext& ctx, SizedEffect* self);
  // How another node reaches this effect's node: the node's kind and its offset in the state area.
  static uint32_t TargetLinkKind(vos::PPCContext& ctx, SizedEffect* self, uint32_t instance);
  static uint32_t TargetLinkOffset(vos::PPCContext& ctx, SizedEffect* self, uint32_t instance);
};

extern vos::GuestVTable kSizedEffect01VTable;
extern vos::GuestVTable kSizedEffect02VTable;
extern vos::GuestVTable kSizedEffect03VTable;
extern vos::GuestVTable kSizedEffect04VTable;
extern vos::GuestVTable kSizedEffect05VTable;
extern vos::GuestVTable kSizedEffect06VTable;
extern vos::GuestVTable kSizedEffect07VTable;
extern vos::GuestVTable kSizedEffect08VTable;
extern vos::GuestVTable kSizedEffect09VTable;
extern vos::GuestVTable kSizedEffect10VTable;
extern vos::GuestVTable kSizedEffect11VTable;
extern vos::GuestVTable kSizedEffect12VTable;
extern vos::GuestVTable kSizedEffect13VTable;

}  // namespace ozu
