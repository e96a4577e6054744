// The game's environmental reverb: twelve values the master bank carries as sound variables, mirrored in twelve
// tunables (or replaced by them while the override is set) and handed to the engine as one reverb record
// whenever one of them changes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "cue/cue_banks.h"
#include "foundation/registered_variable.h"
#include "sound/core/sound_tunables.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;

constexpr int32_t kReverbFieldCount = 12;

// The record the engine takes, in the order of the reverb parameter set; fields 0, 1, 5 and 7 are integers
// (millibels), the rest floats.
struct ReverbSettings {
  /* 0x00 */ be<int32_t> room;
  /* 0x04 */ be<int32_t> room_hf;
  /* 0x08 */ be<float> room_rolloff_factor;
  /* 0x0C */ be<float> decay_time;
  /* 0x10 */ be<float> decay_hf_ratio;
  /* 0x14 */ be<int32_t> reflections;
  /* 0x18 */ be<float> reflections_delay;
  /* 0x1C */ be<int32_t> reverb;
  /* 0x20 */ be<float> reverb_delay;
  /* 0x24 */ be<float> diffusion;
  /* 0x28 */ be<float> density;
  /* 0x2C */ be<float> hf_reference;
};
static_assert(sizeof(ReverbSettings) == 48);

constexpr bool ReverbFieldIsInteger(int32_t k) { return k == 0 || k == 1 || k == 5 || k == 7; }

// The twelve tunables and the override and follow flags are those of sound/core/sound_tunables.h.
using ReverbValues = std::array<be<float>, kReverbFieldCount>;
extern vos::GuestGlobal<ReverbValues> g_reverb_values;
extern vos::GuestGlobal<ReverbValues> g_reverb_applied;

void ReadReverbSettings(vos::PPCContext& ctx, CueBankRecord* record);
void SyncReverbSettings(vos::PPCContext& ctx, CueBankRecord* record);
// The tunable's current value (integers as floats), and the store of a value into it (changes only, marked).
float ReverbTunableValue(int32_t field);
void StoreReverbTunable(int32_t field, float value);

}  // namespace ozu
