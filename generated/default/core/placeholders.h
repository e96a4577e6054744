// PLACEHOLDERS: the functions and records of subsystems not written yet that the start-up, the frame loop and the
// frame bracket call. Each entry stands in for the real one of the same name and does nothing (or only what is
// noted); the work that builds a subsystem moves its entries out of this file and placeholders.cpp.
#pragma once

#include <cstddef>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "draw/glow_lines.h"
#include "entities/entity.h"
#include "foundation/matrix.h"
#include "foundation/named_value_table.h"
#include "foundation/request_poll.h"
#include "foundation/registered_variable.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/memory/guest_ptr.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;

// The placeholders that stand for an outcome of play (a score, drops, a cue, an effect burst) note each call here,
// in order ("PlaySoundCue 2", ...), so tests can see the calls until the real subsystems exist.
std::vector<std::string>& PlaceholderCallLog();

// ---- Localized text (12) ----
struct StringTable {
  static void SelectLanguage();
};

// ---- Graphics start-up (4): the video mode and the built-in shaders only, no textures yet ----
void InitGraphics(vos::PPCContext& ctx);

// ---- World effects (11) ----
struct Starfield {
  static void FillTables();
  static void Create();
  static void Draw();
};
void CreateParticleSystem();
struct EffectPool {
  static void Create();
  // Records of the model's lines moved by the matrix, placed at the point with the velocity; none yet.
  static void Spawn(const Matrix* matrix, uint32_t model, float scale, const be<float>* point,
                    const be<float>* velocity, const be<float>* colour);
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
// The arena test: never reports a crossing until the arena bounds exist.
struct ArenaBounds {
  static uint8_t Constrain(be<float>* position, be<float>* correction, float radius);
  static uint8_t ConstrainVariant(be<float>* position, be<float>* correction, float radius, const be<float>* a,
                                  const be<float>* b);
};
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
// For now only the entity lists' step (StepEntityLists): the flush and the ticks.
void WorldUpdate(vos::PPCContext& ctx);

// ---- Frame renderer (6): the grid-warped trail pass waits for the background grid ----
void RenderTrailPass();

// The render settings block (only the word the frame bracket uses so far).
struct RenderSettings {
  /* 0x00 */ be<int32_t> applied_present_interval;  // initially 1, the setting's default
};
static_assert(sizeof(RenderSettings) == 4);
extern vos::GuestGlobal<RenderSettings> g_render_settings;

// ---- Entity drawing (7): Entity::Draw and Entity::DrawDefault (declared in entities/entity.h) draw nothing ----
// ---- Player ship (7): the fields the entity base reads, until the class exists ----
struct PlayerShip {
  /* 0x00 */ Entity base;
  /* 0x80 */ uint8_t fields_before_player_number[0x20];
  /* 0xA0 */ be<int32_t> player_number;  // 1 to 4 for a numbered player, else 0
  /* 0xA4 */ be<int32_t> slot;           // its PlayerStats record
  /* 0xA8 */ be<int32_t> user;           // its PlayerRecord
};
static_assert(offsetof(PlayerShip, player_number) == 0xA0);
static_assert(offsetof(PlayerShip, user) == 0xA8);
// The nearest live ship to the object; 0 (none) until the player queries exist.
WorldObject* FindNearestPlayer(WorldObject* from);
// The debug commands of the entity tunables.
void GiveExtraLife();
void GiveExtraBomb();
void ForceGameEnd();
void DebugShieldEarliestPlayer();

// ---- Game object (3): a user's PlayerRecord arena fields; null until the game object exists ----
struct PlayerArenaSettings {
  /* 0x0 */ uint8_t mode;  // non-zero: the second arena test with the two parameters
  /* 0x1 */ uint8_t pad[3];
  /* 0x4 */ be<float> a;
  /* 0x8 */ be<float> b;
};
static_assert(sizeof(PlayerArenaSettings) == 12);
PlayerArenaSettings* PlayerRecordArenaSettings(int32_t user);
// Scores the victim for the message's player; awards nothing yet.
void AwardKill(const EntityMessage* message, WorldObject* victim);

// ---- Enemy classes (9) ----
struct EnemyType15 {
  static void DrawAll();
};
void DrawPlayerLabels();
void DrawEdgeRunCells();
// Only player ships and bullets move while it is set.
extern vos::GuestGlobal<FlagVariable> g_freeze_enemies;
// The death marker (kind 25, list 12): here a plain world object that is killed at once, so the next flush frees
// its memory.
struct EntityKind25 {
  static void Construct(WorldObject* self, const be<float>* position);
};
void DropCollectibles(const EntityMessage* message, WorldObject* victim);

// ---- Front-end screens (13) ----
// The menus and the scripted mode's overlay into batches 3 to 7.
void DrawUiLayer(vos::PPCContext& ctx);
// Both bloom terms of the composite are scaled by it; the opening screen sets 1.0.
extern vos::GuestGlobal<be<float>> g_bloom_level;

// ---- Vector font (4) ----
// Formats `format` (no values), centres it on x and strokes it into batches 3 (core) and 4 (glow).
void DrawStringCentred(vos::PPCContext& ctx, float x, float y, float width_scale, float height_scale,
                       const ColourRecord* colour, uint32_t format);

// ---- Sound layer (15) ----
void StartSound();
void TickSound();
void PlaySoundCue(int32_t cue);
// Writes 1 (no user soundtrack) and returns 0 until the sound layer asks the system.
uint32_t MusicPlayerStatusQuery(be<uint32_t>* status);

}  // namespace ozu
