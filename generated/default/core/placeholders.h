// PLACEHOLDERS: the functions and records of subsystems not written yet that the start-up, the frame loop and the
// frame bracket call. Each entry stands in for the real one of the same name and does nothing (or only what is
// noted); the work that builds a subsystem moves its entries out of this file and placeholders.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/named_value_table.h"
#include "foundation/registered_variable.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;

// ---- Localized text (12) ----
struct StringTable {
  static void SelectLanguage();
};

// ---- Graphics start-up (4): the video mode and the built-in shaders only, no textures yet ----
void InitGraphics(vos::PPCContext& ctx);

// ---- Named record tables and their request poll (2): the table is real (foundation/named_value_table.h); its
// start-up load `NamedValueTable::Load` and the frame's `PollRequests` are still placeholders here ----
uint32_t PollRequests();

// ---- World effects (11) ----
struct Starfield {
  static void FillTables();
  static void Create();
};
void CreateParticleSystem();
struct EffectPool {
  static void Create();
};
struct BackgroundGrid {
  static void Create();
  static void Reset();
};
void UpdateViewFromPad();
// The half-widths of the world-space glow lines (among the background grid's settings).
extern vos::GuestGlobal<FloatRangeVariable> g_glow_line_width;
extern vos::GuestGlobal<FloatRangeVariable> g_glow_line_width_layer_b;

// ---- Online services (14) ----
struct OnlineServices {
  static void Init();
  static void StartWorkers();
  static void PumpNotifications();
};
struct TaskWorker {
  static void PumpCompletions();
};
struct LeaderboardScreen {
  static void ProcessRefresh();
};

// ---- Game flow and world update (3) ----
struct GameFlow {
  static void Init();
  static void Step();
};
void WorldUpdate();

// ---- Frame renderer (6) ----
void InitFrameRenderer();
void SetCameraTransform();
void RenderFrame();

// The render settings block (only the word the frame bracket uses so far).
struct RenderSettings {
  /* 0x00 */ be<int32_t> applied_present_interval;  // initially 1, the setting's default
};
static_assert(sizeof(RenderSettings) == 4);
extern vos::GuestGlobal<RenderSettings> g_render_settings;

// ---- Sound layer (15) ----
void StartSound();
void TickSound();
// Writes 1 (no user soundtrack) and returns 0 until the sound layer asks the system.
uint32_t MusicPlayerStatusQuery(be<uint32_t>* status);

}  // namespace ozu
