// The spawn director: once per frame of play it runs the timed events of multi-slot games and then the director
// of the game mode (the wave director of mode 0, the scripted stages of mode 2, the interval director of every
// other mode), and it resets all spawner state at every game start. Its pacing hooks are called by kills, pick-ups,
// bombs and lost ships.
#pragma once

#include <cstdint>

#include "spawner/mode1_state.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

// A mode-0 wave's own record: its size (written, not read again) and the special placements left.
struct WaveState {
  /* 0x0 */ be<int32_t> budget;
  /* 0x4 */ be<int32_t> specials;
};
static_assert(sizeof(WaveState) == 8);

struct SpawnDirector {
  static void Update(vos::PPCContext& ctx);
  static void Reset();
  // The timed power-up of games with two or more slots (timed_events.cpp).
  static void UpdateTimedEvents();

  // Pacing.
  static void ResetPacing();
  static void EaseOff();
  static void OnPlayerLost();
  static void AddToCounter(int32_t value);

  // Mode 0.
  static void UpdateMode0(vos::PPCContext& ctx);
  static void SpawnOneMode0(vos::PPCContext& ctx, WaveState* wave, int32_t type);

  // Every mode but 0 and 2.
  static void ResetMode1(Mode1State* state);
  static void UpdateMode1(vos::PPCContext& ctx, Mode1State* state);
  static int32_t CountMarkedEnemies();
  static void Mode1Escalate(vos::PPCContext& ctx, Mode1State* state);
  static void Mode1Corners(vos::PPCContext& ctx, Mode1State* state);
  static void Mode1Rings(vos::PPCContext& ctx, Mode1State* state);
  static void Mode1CornerVolley(vos::PPCContext& ctx, Mode1State* state);
  static void Mode1SideFormation(vos::PPCContext& ctx, Mode1State* state);

  // The level accessors of the tunables' file.
  static void Mode1LevelUp();
  static float GetMode1Level();
};

// Stand-alone forms of two mode-0 branches (nothing calls them).
void SpawnAwayDefault(vos::PPCContext& ctx, int32_t type);
void SpawnAwayWide(vos::PPCContext& ctx, int32_t type);

}  // namespace ozu
