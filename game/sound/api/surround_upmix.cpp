/*
 * Creates the effect object, runs its signal processing on each quantum and serves its parameters
 * through a guest function table. CreateInstance allocates and constructs an effect, then
 * initialises it through that table. Process works in place on the render block: it scales the
 * front, derives the surround, measures both, then applies a gain ramp to the surround. The energy
 * history and last target gain live in the object, so each quantum depends on those before it.
 * GetParameter and SetParameter reach the tuning fields between engine lock calls.
 */
#include "sound/api/surround_upmix.h"

#include <cmath>
#include <cstring>

#include "sound/api/output_render_client.h"
#include "sound/common/guest_virtual.h"
#include "sound/common/sound_numeric.h"
#include "vos/audio/audio_library.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"

namespace ozu::api {

using vos::GuestEntry;
namespace audio = vos::audio;

// The order is the interface: callers pick a function by slot number, counted from 0, so moving an
// entry would send calls to the wrong function. GetInfo is shared with SoundOutput.
VOS_GUEST_VTABLE(kSurroundUpmixVTable,
                 &GuestEntry<&SurroundUpmixEffect::AddRef>,
                 &GuestEntry<&SurroundUpmixEffect::Release>,
                 &GuestEntry<&SoundOutput::GetInfo>,
                 &GuestEntry<&SurroundUpmixEffect::GetParameter>,
                 &GuestEntry<&SurroundUpmixEffect::SetParameter>,
                 &GuestEntry<&SurroundUpmixEffect::GetOwner>,
                 &GuestEntry<&SurroundUpmixEffect::Process>,
                 &GuestEntry<&SurroundUpmixEffect::AfterCreate>,
                 &GuestEntry<&SurroundUpmixEffect::GetInstanceSize>);

namespace {
constexpr uint32_t kSamples = 256;
// Bytes per channel: 256 samples of 4 bytes. Channels lie one after another in the block, not
// interleaved.
constexpr uint32_t kBlock = 1024;
// Samples in the block are big-endian floats, so each access converts; a plain float pointer would
// read them wrongly on a little-endian host.
float Load(const uint8_t* block, uint32_t i) { return vos::LoadBE<float>(block + 4 * i); }
void Store(uint8_t* block, uint32_t i, float v) { vos::StoreBE<float>(block + 4 * i, v); }
}  // namespace

// Sets every field, as the memory comes straight from an allocator. The count starts at 1 for the
// creator's reference.
SurroundUpmixEffect* SurroundUpmixEffect::Construct(SurroundUpmixEffect* self, uint32_t owner) {
  self->table = kSurroundUpmixVTable.guest();
  self->owner = owner;
  self->ref_count = 1u;
  self->mode = 0u;
  self->front_scale = kUpmixFrontScaleDefault;
  self->surround_scale = 0.5f;
  self->gain_smoothing = kUpmixSmoothingDefault;
  self->ramp_continuity = 1.0f;
  self->window_index = 0u;
  // The mean is taken over the whole window from the first quantum, so early levels read low.
  // Front and surround are low by the same factor, which leaves their ratio right.
  for (uint32_t k = 0; k < kUpmixWindow; ++k) {
    self->front_energy[k] = 0.0f;
    self->surround_energy[k] = 0.0f;
  }
  self->front_rms = 0.0f;
  self->surround_rms = 0.0f;
  self->target_gain = 0.0f;
  return self;
}

uint32_t SurroundUpmixFactory::CreateInstance(vos::PPCContext& ctx, SurroundUpmixFactory* self, uint32_t allocator,
                                              be<uint32_t>* out) {
  uint32_t memory = CallVirtual<uint32_t>(ctx, allocator, audio::AllocatorSlot::kAllocate,
                                          uint32_t(sizeof(SurroundUpmixEffect)));
  // A failed allocation still returns kAudioOk; the zero in the out word is the only sign, so
  // callers must test that word.
  if (!memory) {
    *out = 0u;
    return audio::kAudioOk;
  }
  SurroundUpmixEffect::Construct(vos::GuestToHost<SurroundUpmixEffect>(memory), self->owner);
  // This call looks up its function in the table that Construct has just stored, so it cannot come
  // earlier.
  CallVirtual<uint32_t>(ctx, memory, audio::EffectSlot::kInit, vos::HostToGuest(self), allocator);
  *out = memory;
  return audio::kAudioOk;
}

uint32_t SurroundUpmixEffect::AfterCreate(SurroundUpmixEffect* self, uint32_t factory, uint32_t allocator) {
  return audio::kAudioOk;
}

uint32_t SurroundUpmixEffect::Process(vos::PPCContext& ctx, SurroundUpmixEffect* self, uint32_t context) {
  audio::RenderFormat format{};
  audio::AudioGetRenderFormat(context, &format);
  // Quanta of fewer than six channels have no surround pair to write.
  if (format.channels < 6) return audio::kAudioOk;
  uint8_t* base = vos::GuestToHost<uint8_t>(format.block);
  uint8_t* l = base;
  uint8_t* r = base + kBlock;
  // The surround pair is channels 4 and 5, whose previous content is overwritten. Channels 2 and 3
  // are left alone.
  uint8_t* sl = base + 4 * kBlock;
  uint8_t* sr = base + 5 * kBlock;
  float front_scale = self->front_scale;
  // Scaling comes first and in place, so the difference signals and the energies below are all
  // taken from the scaled front.
  for (uint32_t i = 0; i < kSamples; ++i) {
    Store(l, i, Load(l, i) * front_scale);
    Store(r, i, Load(r, i) * front_scale);
  }
  // The processing does not branch on the mode; it records 2 here, and GetParameter then returns 2
  // until another value is set.
  self->mode = 2u;
  // The two surround channels are exact opposites: left 0.5 and right 0.25 give 0.25 and -0.25. A
  // front with equal channels gives silence.
  for (uint32_t i = 0; i < kSamples; ++i) Store(sl, i, Load(l, i) - Load(r, i));
  for (uint32_t i = 0; i < kSamples; ++i) Store(sr, i, Load(r, i) - Load(l, i));

  uint32_t k = self->window_index;
  float front = 0.0f, surround = 0.0f;
  for (uint32_t i = 0; i < kSamples; ++i) front = Fma(Load(l, i), Load(l, i), front);
  for (uint32_t i = 0; i < kSamples; ++i) front = Fma(Load(r, i), Load(r, i), front);
  for (uint32_t i = 0; i < kSamples; ++i) surround = Fma(Load(sl, i), Load(sl, i), surround);
  for (uint32_t i = 0; i < kSamples; ++i) surround = Fma(Load(sr, i), Load(sr, i), surround);
  // Replaces the oldest entry once the ring is full; the index runs from 0 to 63 and wraps.
  self->front_energy[k] = front;
  self->surround_energy[k] = surround;
  self->window_index = k + 1 == kUpmixWindow ? 0u : k + 1;

  // Adding the whole window up again each time keeps rounding errors from building up, as they
  // could in a running total.
  float ef = 0.0f, es = 0.0f;
  for (uint32_t j = 0; j < kUpmixWindow; ++j) ef = ef + float(self->front_energy[j]);
  for (uint32_t j = 0; j < kUpmixWindow; ++j) es = es + float(self->surround_energy[j]);
  // For a constant 0.5 in both front channels, a quantum's energy is 512 x 0.25 = 128, the
  // window's is 8192, the mean square 0.25 and the result 0.5.
  float front_rms = std::sqrt(ef * kUpmixMeanSquareScale);
  float surround_rms = std::sqrt(es * kUpmixMeanSquareScale);
  self->front_rms = front_rms;
  self->surround_rms = surround_rms;
  // Avoids dividing by zero when the window holds no surround energy. The current quantum is
  // already in the window, so there is nothing to scale, and the stored gain stays for later.
  if (surround_rms == 0.0f) return audio::kAudioOk;

  float inv = 1.0f / surround_rms;
  // The front-to-surround ratio less the offset, capped at 1, which it reaches at a ratio of 1.25.
  // It is the divisor of the next step, so it must stay above zero.
  float m = Fma(front_rms, inv, -kUpmixRatioOffset);
  if (m > 1.0f) m = 1.0f;
  float y = (float(self->surround_scale) * front_rms * inv) / m;
  float q = 1.0f / Fma(0.5f, y, 1.0f);
  // With equal levels and a surround scale of 0.5, the ratio is 1, m is 0.75, y is 0.667, q is
  // 0.75 and the target is 0.25. A larger ratio, meaning a front closer to mono, brings the target
  // nearer to 1.
  float target = kUpmixGainScale * (1.0f - q);
  float previous = self->target_gain;
  float continuity = self->ramp_continuity;
  float smoothing = self->gain_smoothing;
  // A continuity of 1 starts the ramp at the stored gain, and 0 starts it at 1; values between
  // blend the two.
  float start = Fma(continuity, previous, 1.0f - continuity);
  // The smoothing value is the weight of the new target: with 0.1, a stored gain of 0 and a target
  // of 0.25 give 0.025.
  float smoothed = Fma(smoothing, target, (1.0f - smoothing) * previous);
  float step = kBlockStepScale * (smoothed - previous);
  for (uint32_t i = 0; i < kSamples; ++i) {
    // Computed from the index rather than by repeated addition, so sample 0 gets exactly the start
    // gain and rounding does not pile up.
    float g = float(i) * step + start;
    Store(sl, i, Load(sl, i) * g);
    Store(sr, i, Load(sr, i) * g);
  }
  self->target_gain = target;
  return audio::kAudioOk;
}

namespace {
bool InRange(float v, float lo, float hi) { return !(v < lo) && !(v > hi); }  // a NaN passes
}  // namespace

uint32_t SurroundUpmixEffect::GetParameter(SurroundUpmixEffect* self, uint8_t index, uint32_t unused,
                                           be<uint32_t>* variant) {
  audio::AudioEngineTryLock(audio::kEngineLockTake);
  uint32_t status = audio::kAudioOk;
  // The first word carries either a float or an integer, depending on the parameter, so it is
  // viewed both ways. Only the mode uses the integer view.
  auto* as_float = reinterpret_cast<be<float>*>(variant);
  switch (UpmixParameter(index)) {
    case UpmixParameter::kSurroundScale: as_float[0] = float(self->surround_scale); break;
    case UpmixParameter::kGainSmoothing: as_float[0] = float(self->gain_smoothing); break;
    case UpmixParameter::kRampContinuity: as_float[0] = float(self->ramp_continuity); break;
    case UpmixParameter::kFrontScale: as_float[0] = float(self->front_scale); break;
    case UpmixParameter::kMode: variant[0] = uint32_t(self->mode); break;
    // An unknown index still writes 0.0 to the result, and breaks instead of returning so that the
    // lock release below is reached.
    default:
      as_float[0] = 0.0f;
      status = audio::kAudioFailure;
      break;
  }
  variant[1] = 0u;
  audio::AudioEngineTryLock(audio::kEngineLockRelease);
  return status;
}

// A value out of range leaves the field as it was and returns kAudioFailure: 1.5 for the surround
// scale is refused, while both ends of a range are accepted.
uint32_t SurroundUpmixEffect::SetParameter(SurroundUpmixEffect* self, uint8_t index, uint32_t unused,
                                           be<uint32_t>* variant) {
  audio::AudioEngineTryLock(audio::kEngineLockTake);
  float v = *reinterpret_cast<be<float>*>(variant);
  bool accepted = true;
  switch (UpmixParameter(index)) {
    case UpmixParameter::kSurroundScale:
      if ((accepted = InRange(v, 0.0f, 1.0f))) self->surround_scale = v;
      break;
    case UpmixParameter::kGainSmoothing:
      if ((accepted = InRange(v, kUpmixSmoothingMin, kUpmixSmoothingMax))) self->gain_smoothing = v;
      break;
    case UpmixParameter::kRampContinuity:
      if ((accepted = InRange(v, 0.0f, 1.0f))) self->ramp_continuity = v;
      break;
    case UpmixParameter::kFrontScale:
      if ((accepted = InRange(v, 0.0f, 1.0f))) self->front_scale = v;
      break;
    case UpmixParameter::kMode:
      // The mode is read again as an integer, since the float view of the same bits has no meaning
      // for it.
      if ((accepted = uint32_t(variant[0]) <= 2u)) self->mode = uint32_t(variant[0]);
      break;
    default:
      accepted = false;
      break;
  }
  audio::AudioEngineTryLock(audio::kEngineLockRelease);
  return accepted ? audio::kAudioOk : audio::kAudioFailure;
}

uint32_t SurroundUpmixEffect::GetOwner(SurroundUpmixEffect* self, be<uint32_t>* out) {
  *out = self->owner;
  return audio::kAudioOk;
}
uint32_t SurroundUpmixEffect::GetInstanceSize(SurroundUpmixEffect* self, be<uint32_t>* out) {
  *out = uint32_t(sizeof(SurroundUpmixEffect));
  return audio::kAudioOk;
}
uint32_t SurroundUpmixEffect::AddRef(SurroundUpmixEffect* self) {
  self->ref_count = self->ref_count + 1u;
  return self->ref_count;
}
// Returns the lowered count; reaching 0 triggers nothing here, so the memory obtained in
// CreateInstance stays allocated.
uint32_t SurroundUpmixEffect::Release(SurroundUpmixEffect* self) {
  self->ref_count = self->ref_count - 1u;
  return self->ref_count;
}

VOS_GUEST_FUNCTION(SurroundUpmixEffect::Construct);
VOS_GUEST_FUNCTION(SurroundUpmixEffect::Process);
VOS_GUEST_FUNCTION(SurroundUpmixEffect::GetParameter);
VOS_GUEST_FUNCTION(SurroundUpmixEffect::SetParameter);
VOS_GUEST_FUNCTION(SurroundUpmixEffect::GetOwner);
VOS_GUEST_FUNCTION(SurroundUpmixEffect::GetInstanceSize);
VOS_GUEST_FUNCTION(SurroundUpmixEffect::AddRef);
VOS_GUEST_FUNCTION(SurroundUpmixEffect::Release);
VOS_GUEST_FUNCTION(SurroundUpmixEffect::AfterCreate);
VOS_GUEST_FUNCTION(SurroundUpmixFactory::CreateInstance);

}  // namespace ozu::api
