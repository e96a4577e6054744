// How the game makes sound: cues by id in every bank that holds them, continuous parameters in every bank that
// knows them, one value read back for the scripted mode, five cue slots that let up to five objects drive one
// level parameter each, and the music of the front end or of the current mode.
//
// The entry points without a context parameter are called from deep inside the game's own code; they reach the
// engine through the calling thread's context (vos::CurrentContext) and do nothing on a thread without one.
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

// Cue ids the layer plays itself.
constexpr int32_t kCueStartupHum = 0;
constexpr int32_t kCueFrontEndMusic = 28;
constexpr int32_t kCueStartup = 38;

constexpr int32_t kCueSlotCount = 5;
struct CueSlot {
  /* 0x0 */ be<uint32_t> id;  // the requester (its address); 0 = free
  /* 0x4 */ be<int32_t> value;
  /* 0x8 */ uint8_t active;   // refreshed since the last update
  /* 0x9 */ uint8_t pad[3];
};
static_assert(sizeof(CueSlot) == 12);
using CueSlots = std::array<CueSlot, kCueSlotCount>;
extern vos::GuestGlobal<CueSlots> g_cue_slots;

// The music of each game mode: its cue and the selector sent as parameter 16 (modes 6 and 7 play mode 0's).
struct ModeMusic {
  int32_t cue;
  float selector;
};
constexpr ModeMusic kModeMusic[8] = {{29, 1.0f}, {30, 2.0f}, {31, 3.0f}, {33, 4.0f},
                                     {32, 5.0f}, {34, 6.0f}, {29, 1.0f}, {29, 1.0f}};
constexpr float kFrontEndMusicSelector = 0.0f;

void PlaySoundCue(uint32_t cue);
void PlayCueInBank(vos::PPCContext& ctx, CueBankRecord* record, int32_t cue);
void SetSoundParameter(vos::PPCContext& ctx, int32_t parameter, float value);
void SetParameterInBank(vos::PPCContext& ctx, CueBankRecord* record, int32_t parameter, float value);
// Variable 0 of bank 2, or 0.0.
float QuerySoundValue();
void SetCueSlot(uint32_t key, int32_t value);
void ClearCueSlots();
void ResetCueSlots(vos::PPCContext& ctx);

}  // namespace ozu
