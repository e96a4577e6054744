#include "cue/reverb_bridge.h"

#include <cstring>

#include "sound/common/guest_virtual.h"
#include "sound/common/sound_numeric.h"
#include "sound/core/sound_engine.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

VOS_GUEST_GLOBAL(ReverbValues, g_reverb_values);
VOS_GUEST_GLOBAL(ReverbValues, g_reverb_applied);

namespace {

using ES = SoundEngineSlot;

IntRangeVariable* IntTunable(int32_t k) {
  switch (k) {
    case 0: return g_reverb_room.get();
    case 1: return g_reverb_room_hf.get();
    case 5: return g_reverb_reflections.get();
    default: return g_reverb_reverb.get();
  }
}
FloatRangeVariable* FloatTunable(int32_t k) {
  switch (k) {
    case 2: return g_reverb_room_rolloff_factor.get();
    case 3: return g_reverb_decay_time.get();
    case 4: return g_reverb_decay_hf_ratio.get();
    case 6: return g_reverb_reflections_delay.get();
    case 8: return g_reverb_reverb_delay.get();
    case 9: return g_reverb_diffusion.get();
    case 10: return g_reverb_density.get();
    default: return g_reverb_hf_reference.get();
  }
}

void MarkChanged(RegisteredVariable& base) {
  base.flags = base.flags | RegisteredVariable::kModifiedFlag;
  *g_variable_values_changed = 1;
}

// Different, or NaN on either side.
bool Differs(float a, float b) { return !(a == b); }

}  // namespace

float ReverbTunableValue(int32_t k) {
  return ReverbFieldIsInteger(k) ? float(int32_t(IntTunable(k)->value)) : float(FloatTunable(k)->value);
}

void StoreReverbTunable(int32_t k, float value) {
  if (ReverbFieldIsInteger(k)) {
    IntRangeVariable* v = IntTunable(k);
    const int32_t n = SaturatingFloatToInt32(value);
    if (n == int32_t(v->value)) return;
    v->value = n;
    MarkChanged(v->base);
  } else {
    FloatRangeVariable* v = FloatTunable(k);
    if (!Differs(float(v->value), value)) return;
    v->value = value;
    MarkChanged(v->base);
  }
}

void ReadReverbSettings(vos::PPCContext& ctx, CueBankRecord* record) {
  if (!CueBankRecord::IsLive(record)) return;
  for (int32_t k = 0; k < kReverbFieldCount; ++k) {
    vos::GuestStackFrame name(ctx, 32);
    std::strncpy(name.host<char>(), kReverbVariableNames[k], 31);
    name.host<char>()[31] = 0;
    const uint32_t handle = cue_bank::FindVariable(ctx, record->bank, name.guest());
    record->variable[kVarReverbFirst + k] = handle;
    if (!handle) continue;
    const float value = CallVirtual<float>(ctx, *g_cue_engine, ES::kGetVariable, handle, uint32_t(record->instance));
    StoreReverbTunable(k, value);
    (*g_reverb_values)[size_t(k)] =
        ReverbFieldIsInteger(k) ? float(SaturatingFloatToInt32(value)) : value;
  }
}

void SyncReverbSettings(vos::PPCContext& ctx, CueBankRecord* record) {
  const uint32_t engine = *g_cue_engine;
  if (!engine || !record || !record->instance) return;
  ReverbValues& values = *g_reverb_values;
  if (!g_reverb_override->value) {
    for (int32_t k = 0; k < kReverbFieldCount; ++k) {
      const uint32_t handle = record->variable[kVarReverbFirst + k];
      if (handle)
        values[size_t(k)] = CallVirtual<float>(ctx, engine, ES::kGetVariable, handle, uint32_t(record->instance));
    }
    if (g_reverb_follow_engine->value)
      for (int32_t k = 0; k < kReverbFieldCount; ++k) StoreReverbTunable(k, values[size_t(k)]);
  } else {
    for (int32_t k = 0; k < kReverbFieldCount; ++k) values[size_t(k)] = ReverbTunableValue(k);
  }
  ReverbValues& applied = *g_reverb_applied;
  bool changed = false;
  for (int32_t k = 0; k < kReverbFieldCount; ++k) changed = changed || Differs(applied[size_t(k)], values[size_t(k)]);
  if (!changed) return;
  vos::GuestLocal<ReverbSettings> settings(ctx);
  auto* words = reinterpret_cast<be<uint32_t>*>(settings.get());
  for (int32_t k = 0; k < kReverbFieldCount; ++k) {
    const float v = values[size_t(k)];
    if (ReverbFieldIsInteger(k)) {
      words[k] = uint32_t(SaturatingFloatToInt32(v));
    } else {
      uint32_t bits;
      std::memcpy(&bits, &v, 4);
      words[k] = bits;
    }
  }
  CallVirtual<void>(ctx, engine, ES::kSetReverb, vos::HostToGuest(settings.get()), 0u);
  applied = values;
}

VOS_GUEST_FUNCTION(ReadReverbSettings);
VOS_GUEST_FUNCTION(SyncReverbSettings);

}  // namespace ozu
