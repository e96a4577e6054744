// PLACEHOLDERS: the functions and records of subsystems not written yet that the start-up, the frame loop and the
// frame bracket call. Each entry stands in for the real one of the same name and does nothing (or only what is
// noted); the work that builds a subsystem moves its entries out of this file and placeholders.cpp.
#pragma once

#include <cstddef>
#include <array>
#include <cstdint>

#include "draw/glow_lines.h"
#include "foundation/named_value_table.h"
#include "foundation/request_poll.h"
#include "foundation/registered_variable.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/memory/guest_ptr.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;

// ---- UI toolkit (12): the UI style's palette, white until the colour pass exists ----
constexpr int kUiColourCount = 26;
constexpr int kUiAccentColour = 4;  // the glyph colour, also the accent of wrapped text
struct UiStyle {
  /* 0x000 */ ColourRecord colours[kUiColourCount];
};
static_assert(sizeof(UiStyle) == 416);
extern vos::GuestGlobal<UiStyle> g_ui_style;

// ---- Graphics start-up (4): the video mode and the built-in shaders only, no textures yet ----
void InitGraphics(vos::PPCContext& ctx);

// ---- World effects (11) ----
struct Starfield {
  static void Create();
  static void Draw();
};
void CreateParticleSystem();
struct EffectPool {
  static void Create();
  // Writes the effect records' lines into batches 11/12 and their glow sprites into batch 8.
  static void Draw();
};
struct BackgroundGrid {
  static void Create();
  static void Reset();
  static void DrawPass(uint8_t in_game, uint32_t texture);
  static void DrawSecondPass(uint32_t texture);
};
// Draws a colour-cycling shape into the world batches 1/2.
void DrawColourCycledShape();
struct PopupTexts {
  // The popup texts of the last frames into batches 3/4.
  static void DrawHistory();
};
// The particle workers' line vertex buffers (worker w, frame slot f: 6f + w) and their quad counts.
constexpr uint32_t kParticleWorkers = 6;
using ParticleBufferTable = std::array<be<uint32_t>, 3 * kParticleWorkers>;
using ParticleCountTable = std::array<be<int32_t>, kParticleWorkers>;
extern vos::GuestGlobal<ParticleBufferTable> g_particle_line_buffers;
extern vos::GuestGlobal<ParticleCountTable> g_particle_quad_counts;
extern vos::GuestGlobal<be<uint32_t>> g_frame_buffer_index;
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
  static bool IsInGame();
};
void WorldUpdate();

// ---- Frame renderer (6): the grid-warped trail pass waits for the background grid ----
void RenderTrailPass();

// The render settings block (only the word the frame bracket uses so far).
struct RenderSettings {
  /* 0x00 */ be<int32_t> applied_present_interval;  // initially 1, the setting's default
};
static_assert(sizeof(RenderSettings) == 4);
extern vos::GuestGlobal<RenderSettings> g_render_settings;

// ---- Entity lists and the world's objects (7, 9) ----
struct WorldObject;
struct ListNode {
  /* 0x00 */ vos::gptr<WorldObject> owner;  // 0 in a list head
  /* 0x04 */ vos::gptr<ListNode> next;
  /* 0x08 */ vos::gptr<ListNode> prev;
};
static_assert(sizeof(ListNode) == 12);
struct WorldObject {
  /* 0x00 */ be<uint32_t> vtable;
  /* 0x04 */ be<float> x;
  /* 0x08 */ be<float> y;
  /* 0x0C */ be<float> vx;
  /* 0x10 */ be<float> vy;
  /* 0x14 */ be<float> angle;
  /* 0x18 */ be<float> scale_x;
  /* 0x1C */ be<float> scale_y;
  /* 0x20 */ be<float> radius;
  /* 0x24 */ be<uint32_t> flags;
  /* 0x28 */ be<float> colour[4];
  /* 0x38 */ be<float> fade;
  /* 0x3C */ be<uint32_t> line_count;
  /* 0x40 */ be<uint32_t> line_points;
  /* 0x44 */ be<int32_t> kind;
  /* 0x48 */ be<uint32_t> owner_player;
  /* 0x4C */ ListNode node_all;
  /* 0x58 */ be<uint32_t> next_dead;
};
static_assert(offsetof(WorldObject, flags) == 0x24);
static_assert(offsetof(WorldObject, kind) == 0x44);
static_assert(offsetof(WorldObject, node_all) == 0x4C);
static_assert(sizeof(WorldObject) == 92);
constexpr int kEntityListCount = 17;
// The heads start as empty rings.
using EntityListTable = std::array<ListNode, kEntityListCount>;
extern vos::GuestGlobal<EntityListTable> g_entity_lists;
struct Entity {
  static void Draw(WorldObject* self);
};
struct EnemyType15 {
  static void DrawAll();
};
void DrawPlayerLabels();
void DrawEdgeRunCells();

// ---- Front-end screens (13) ----
// The menus and the scripted mode's overlay into batches 3 to 7.
void DrawUiLayer(vos::PPCContext& ctx);
// Both bloom terms of the composite are scaled by it; the opening screen sets 1.0.
extern vos::GuestGlobal<be<float>> g_bloom_level;

// ---- Sound layer (15) ----
void StartSound();
void TickSound();
// Writes 1 (no user soundtrack) and returns 0 until the sound layer asks the system.
uint32_t MusicPlayerStatusQuery(be<uint32_t>* status);

}  // namespace ozu
