/*
 * Supplies what the parameter modules share: placing their parameters and kernel, reading inputs,
 * detecting changes and turning input values into kernel fields. A module's Process builds a
 * ModuleInputs, whose Take reads an input from its constant or a child module, compares it with
 * the instance's slot and reports whether it changed. The module then passes the value through one
 * of the laws below and writes the result to its kernel. Slots and kernels belong to the instance,
 * while the kernel offset and parameter block belong to the module, so PlaceKernel must come
 * before any use of KernelAddress with that offset.
 */
#include "sound/modules/param_module.h"

#include "sound/common/diagnostics.h"
#include "sound/common/guest_virtual.h"
#include "sound/common/sound_numeric.h"
#include "sound/objects/locked_object.h"
#include "sound/objects/sound_object.h"

namespace ozu {

uint32_t ParamModule::PlaceParameters(ParamModule* self, uint32_t block, uint32_t block_bytes) {
  // The module base's reading: a name offset outside the name section names nothing.
  SoundModule::ParseName(Base(self), block);
  return block + block_bytes;
}

// Returns the first free offset behind the kernel, from which the next state can be placed: offset
// 64 with 48 bytes gives 112.
uint32_t ParamModule::PlaceKernel(ParamModule* self, uint32_t offset, uint32_t kernel_bytes) {
  self->kernel_offset = offset;
  return offset + kernel_bytes;
}

uint32_t ParamModule::KernelAddress(uint32_t instance, uint32_t offset) {
  // Without kernel memory an offset alone would point into low guest memory.
  uint32_t memory = vos::GuestToHost<SoundObject>(instance)->state_area;
  return memory == 0 ? 0u : memory + offset;
}

be<float>* ParamModule::Slots(ParamModule* self, uint32_t instance) {
  return vos::GuestToHost<be<float>>(SoundModule::SlotPointer(Base(self), instance));
}

uint32_t ParamModule::ParameterBlock(ParamModule* self) { return SoundModule::RecordPointer(Base(self)); }

float ParamModule::ReadInput(vos::PPCContext& ctx, ParamModule* self, uint32_t instance, const ParamInput& input) {
  int32_t source = input.source;
  if (source == kConstantSource) return input.constant;
  uint32_t owner = self->module;
  // The cast makes any other negative source a huge number, so one comparison rejects it along
  // with indices past the last child. The input's constant is then used.
  bool inside = uint32_t(source) < DspModule::ChildCount(owner);
  SoundCheck(ctx, inside);
  if (!inside) return input.constant;
  return DspModule::ChildGetValue(ctx, owner, uint32_t(source), instance, input.argument);
}

void ParamModule::DestroyKernel(vos::PPCContext& ctx, uint32_t kernel) {
  // Address 0 means the instance had no kernel memory, so there is nothing to destroy.
  if (kernel != 0) CallVirtual(ctx, kernel, 0u, uint32_t(1));
}

void ParamModule::Release(vos::PPCContext& ctx, SoundModule* self, uint32_t instance) {
  DestroyKernel(ctx, KernelAddress(instance, Of(self)->kernel_offset));
}

uint32_t ParamModule::TypeFlags(vos::PPCContext&, SoundModule*) { return TypeListPeriodic; }

uint32_t ParamModule::KernelOffset(vos::PPCContext&, SoundModule* self, uint32_t, uint32_t) {
  return Of(self)->kernel_offset;
}

uint32_t ParamModule::OneOutput(vos::PPCContext&, SoundModule*, uint32_t) { return 1; }

ModuleInputs::ModuleInputs(vos::PPCContext& ctx, ParamModule* self, uint32_t instance, uint32_t first_input)
    : ctx_(ctx),
      self_(self),
      instance_(instance),
      inputs_(vos::GuestToHost<ParamInput>(ParamModule::ParameterBlock(self) + first_input)),
      slots_(ParamModule::Slots(self, instance)) {}

bool ModuleInputs::Keep(uint32_t input, uint32_t slot, float value) {
  // The value is kept before the comparison, so in[] is valid for unchanged inputs too, which laws
  // with several inputs rely on.
  values_[input] = value;
  if (!FloatChanged(float(slots_[slot]), value)) return false;
  slots_[slot] = value;
  return true;
}

bool ModuleInputs::Take(uint32_t input, uint32_t slot) {
  return Keep(input, slot, ParamModule::ReadInput(ctx_, self_, instance_, inputs_[input]));
}

bool ModuleInputs::TakeRaised(uint32_t input, uint32_t slot) {
  float value = ParamModule::ReadInput(ctx_, self_, instance_, inputs_[input]);
  // Raising comes before the comparison, so a move from -2 to -5 is no change.
  if (value < 0.0f) value = 0.0f;
  return Keep(input, slot, value);
}

float FrequencyLaw(float base, float octaves, float multiplier) {
  // Each octave doubles the frequency: base 440 with octaves -2 gives 110 Hz.
  float p = float(std::pow(kFrequencyBase, double(octaves)));
  return BoundFrequency((multiplier * base) * p);
}

float BoundFrequency(float f) {
  // The negated test also sends NaN to the minimum.
  if (!(f >= kMinFrequency)) f = kMinFrequency;
  if (f > kMaxFrequency) f = kMaxFrequency;
  return f;
}

float ExponentialTarget(float log_gain) {
  float t = kGainExponentScale * log_gain;
  float e = kGainExponentFactor * t;
  float x = float(std::exp(double(e)));
  return x >= 0.0f ? x : 0.0f;
}

// The multiplier applies after the decibel conversion, and the floor last. NaN also ends at the
// floor.
float GainLaw(float log_gain, float multiplier, float floor) {
  float t = kGainExponentScale * log_gain;
  float e = kGainExponentFactor * t;
  float x = float(std::exp(double(e)));
  float a = x * multiplier;
  return a >= floor ? a : floor;
}

float UnitFraction(float value) {
  if (!(value >= 0.0f)) return 0.0f;
  return value > 1.0f ? 1.0f : value;
}

float LevelLaw(float level, float multiplier) {
  // Zero has no finite logarithm and returns the multiplier itself. Otherwise level 10 with
  // multiplier 0.5 gives 1 x 0.5 x 20 = 10.
  if (level == 0.0f) return multiplier;
  float l = float(std::log10(double(level)));
  return (l * multiplier) * kMinFrequency;
}

float ClipLevel(float value) { return value <= 1.0f ? value : 1.0f; }

uint32_t BlockCount(float value) {
  if (value != value) return 0;
  // Values outside the 64-bit range are handled first, as converting them would be undefined.
  if (value >= 9223372036854775808.0f) return 0xFFFFFFFFu;
  if (value < -9223372036854775808.0f) return 0;  // the saturated low word
  // The fraction is dropped and the low 32 bits kept, so -1.5 becomes 0xFFFFFFFF. Callers cut such
  // counts to their own limit.
  return uint32_t(uint64_t(int64_t(value)));
}

VOS_GUEST_FUNCTION(ParamModule::Release);
VOS_GUEST_FUNCTION(ParamModule::TypeFlags);
VOS_GUEST_FUNCTION(ParamModule::KernelOffset);
VOS_GUEST_FUNCTION(ParamModule::OneOutput);

}  // namespace ozu
