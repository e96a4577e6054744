// Once a frame, right after the world update: the state of the game becomes the continuous sound parameters, the
// engine's pause follows the game's, the reverb settings are kept in step, and the engine services its side.
#pragma once

#include <cstdint>

#include "foundation/registered_variable.h"
#include "sound/core/sound_tunables.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

// The parameter sent when there is no zone or no live ship.
constexpr float kZoneDistanceCap = 1000.0f;

// 1 when no user soundtrack plays (or the query failed), 0 while the player's own music plays.
extern vos::GuestGlobal<vos::be<uint32_t>> g_music_player_status;
// The pause state last handed to the engine.
extern vos::GuestGlobal<uint8_t> g_sound_paused;

void TickSound(vos::PPCContext& ctx);
void UpdateSound(vos::PPCContext& ctx);
// Passes a change of the game's pause state to banks 0..5 (never to 6, 7 and 8, which keep sounding).
void ApplySoundPause(vos::PPCContext& ctx);
// Whole seconds left on a clock: the limit and the elapsed time truncated (saturating), held to 0..limit.
int32_t ClockSecondsLeft(float limit, float elapsed);
// Called by the world update on every frame that is not paused.
void UpdateCueSlots();
// 0: the front end's music; non-zero: the current mode's.
void PlayModeMusic(uint32_t in_game);
// Start-up: the small thread that keeps the music-player status current.
void StartMusicStatusThread();
void MusicStatusThread(vos::PPCContext& ctx, uint32_t parameter);

}  // namespace ozu
