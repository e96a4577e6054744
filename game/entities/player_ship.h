// The player's ship: an entity on list 2 that flies under two sticks, fires volleys and bombs, is shielded at
// spawn and when granted, and dies on an unprotected hit. Its look comes from named records of the data file
// (the class record and one colour record per player number); its outline table is built by the first ship.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "draw/glow_lines.h"
#include "entities/entity.h"
#include "entities/entity_tunables.h"

namespace ozu {

struct PlayerShip {
  /* 0x00 */ Entity base;
  /* 0x80 */ be<float> fire_timer;  // a volley may fire at or below the fire threshold
  /* 0x84 */ uint8_t bomb_latch;    // a press was consumed and not yet released
  /* 0x85 */ uint8_t pad_85[3];
  /* 0x88 */ be<float> bomb_cooldown;  // bombs refused and contact ignored while above 0
  /* 0x8C */ be<float> shield_timer;
  /* 0x90 */ uint8_t shield_ring;  // the ring is part of the outline and drawn
  /* 0x91 */ uint8_t pad_91[3];
  /* 0x94 */ be<int32_t> wall_contact;  // frames until the border cue may play again
  /* 0x98 */ be<int32_t> move_pad;
  /* 0x9C */ be<int32_t> aim_pad;
  /* 0xA0 */ be<int32_t> player_number;  // 1 to 4 for a numbered player, else 0
  /* 0xA4 */ be<int32_t> slot;           // its ScoreRecord (the player's stats)
  /* 0xA8 */ be<int32_t> user;           // its PlayerRecord
  /* 0xAC */ be<float> spawn_order;
  /* 0xB0 */ be<float> thrust;  // move-stick deflection 0..1 of the last update
  /* 0xB4 */ be<float> label_fade;
  /* 0xB8 */ be<float> label_timer;
  /* 0xBC */ be<float> prev_x;
  /* 0xC0 */ be<float> prev_y;
  /* 0xC4 */ be<uint32_t> reserved_c4[2];  // no code of the ship reads them; kept so others' offsets hold
  /* 0xCC */ be<float> speed_timer;
  /* 0xD0 */ be<float> power_timer;
  /* 0xD4 */ be<float> shield_grant_timer;
  /* 0xD8 */ be<float> slow_timer;
  /* 0xDC */ be<float> pickup_timer;  // the collectibles' attraction boost
  /* 0xE0 */ be<float> freeze_timer;  // also keeps the ship from being targeted
  /* 0xE4 */ ListNode node_ships;     // list 2
  /* 0xF0 */ RecordHandle colour_ref;  // the named record whose colours colour the ship

  WorldObject* Object() { return &base.base; }
  const WorldObject* Object() const { return &base.base; }

  static void Construct(PlayerShip* self, const be<float>* position, int32_t move_pad, int32_t aim_pad,
                        int32_t slot, int32_t user, int32_t player_number, int32_t style);
  static void Destruct(PlayerShip* self);
  static uint32_t DeletingDestructor(PlayerShip* self, uint32_t options);
  static void ResetStatics();

  // Slot 3: sticks, power-up timers, thrust and turn, exhaust, weapons, shield, label.
  static void Update(vos::PPCContext& ctx, PlayerShip* self);
  static void ApplyStickDeadZone(be<float>* out, float x, float y);

  static void FireVolley(vos::PPCContext& ctx, PlayerShip* self, const be<float>* aim);
  static void SpawnBullet(vos::PPCContext& ctx, PlayerShip* self, const be<float>* position,
                          const be<float>* velocity, float angle, float speed, int32_t mode, int32_t style);
  static void TriggerBomb(vos::PPCContext& ctx, PlayerShip* self, float a, float b);

  static void OnContact(vos::PPCContext& ctx, PlayerShip* self, WorldObject* entity);  // 12
  static void OnArenaEdge(PlayerShip* self, const be<float>* correction);                // 5
  static void OnHit(vos::PPCContext& ctx, PlayerShip* self, EntityMessage* message);     // 7
  static void Die(vos::PPCContext& ctx, PlayerShip* self, EntityMessage* message);       // 9

  static void DrawGlow(PlayerShip* self);                          // 1
  static void DrawCustom(vos::PPCContext& ctx, PlayerShip* self);  // 2
};
static_assert(offsetof(PlayerShip, fire_timer) == 0x80);
static_assert(offsetof(PlayerShip, bomb_latch) == 0x84);
static_assert(offsetof(PlayerShip, bomb_cooldown) == 0x88);
static_assert(offsetof(PlayerShip, shield_timer) == 0x8C);
static_assert(offsetof(PlayerShip, shield_ring) == 0x90);
static_assert(offsetof(PlayerShip, wall_contact) == 0x94);
static_assert(offsetof(PlayerShip, move_pad) == 0x98);
static_assert(offsetof(PlayerShip, aim_pad) == 0x9C);
static_assert(offsetof(PlayerShip, player_number) == 0xA0);
static_assert(offsetof(PlayerShip, slot) == 0xA4);
static_assert(offsetof(PlayerShip, user) == 0xA8);
static_assert(offsetof(PlayerShip, spawn_order) == 0xAC);
static_assert(offsetof(PlayerShip, thrust) == 0xB0);
static_assert(offsetof(PlayerShip, label_fade) == 0xB4);
static_assert(offsetof(PlayerShip, label_timer) == 0xB8);
static_assert(offsetof(PlayerShip, prev_x) == 0xBC);
static_assert(offsetof(PlayerShip, prev_y) == 0xC0);
static_assert(offsetof(PlayerShip, speed_timer) == 0xCC);
static_assert(offsetof(PlayerShip, power_timer) == 0xD0);
static_assert(offsetof(PlayerShip, shield_grant_timer) == 0xD4);
static_assert(offsetof(PlayerShip, slow_timer) == 0xD8);
static_assert(offsetof(PlayerShip, pickup_timer) == 0xDC);
static_assert(offsetof(PlayerShip, freeze_timer) == 0xE0);
static_assert(offsetof(PlayerShip, node_ships) == 0xE4);
static_assert(offsetof(PlayerShip, colour_ref) == 0xF0);
static_assert(sizeof(PlayerShip) == 248);

extern vos::GuestVTable kPlayerShipVTable;

inline PlayerShip* AsPlayerShip(WorldObject* object) { return reinterpret_cast<PlayerShip*>(object); }

// ---- Statics of the player ship module ----
constexpr uint32_t kShipHullPoints = 16;
using ShipOutlineTemplate = std::array<be<float>, 2 * kShipHullPoints>;
extern vos::GuestGlobal<ShipOutlineTemplate> g_ship_outline_template;  // the hull alone
extern vos::GuestGlobal<uint8_t> g_ship_outline_built;
extern vos::GuestGlobal<be<float>> g_ring_angle_unit;
extern vos::GuestGlobal<be<uint32_t>> g_last_timer_cue_tick;  // shared by every power-up expiry cue
extern vos::GuestGlobal<be<int32_t>> g_edge_run_count;
extern vos::GuestGlobal<std::array<uint8_t, 40>> g_edge_run_rows;     // left border by row, then right
extern vos::GuestGlobal<std::array<uint8_t, 60>> g_edge_run_columns;  // bottom border by column, then top
extern vos::GuestGlobal<be<int32_t>> g_edge_run_target;              // cells of one full pass
extern vos::GuestGlobal<be<uint32_t>> g_player_died;                 // 1 once the last ship is down

// Counts a power-up timer down; at its end the cue plays unless another expiry cue played less than 35 ms ago.
void TickCueTimer(be<float>* timer, uint32_t cue);
// Debug commands of the tunables.
void GiveExtraLife();
void GiveExtraBomb();
void ForceGameEnd();
void DebugShieldEarliestPlayer();
// 1 when no player record holds a live ship.
uint32_t AllPlayersDown();

// ---- Player queries (list 2; dead ships never count) ----
uint32_t AnyPlayerAlive();
WorldObject* FindEarliestPlayer();
// The nearest live, unfrozen ship other than `object` itself, or null.
WorldObject* FindNearestPlayer(WorldObject* object);
// Ranks the score records by score (ties share a rank) and raises the label requests of changed players.
void SortPlayerShips();
int32_t ComparePlayerScores(const be<int32_t>* a, const be<int32_t>* b);
// The edge run of game mode 4 and its two awards.
void UpdatePlayerStatusFlags();
void TrackEdgeRun(PlayerShip* ship);

// ---- Drawing of the player overlays ----
void DrawPlayerLabels(vos::PPCContext& ctx);
void DrawEdgeRunCells();
void DrawMarkerDiamond(float x, float y, const ColourRecord* colour);

}  // namespace ozu
