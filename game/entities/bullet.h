// A shot in flight: a world object (no class record) on lists 0 and 3 and in the bullet grid. Player volleys fire
// modes 0 and 2, the gunner mode 4 (a hostile shot). Each frame the tick moves it; UpdateBullets (beside the beams
// it reflects bullets off, enemies_a/linked_pair_enemy.h) then tests the path it covered against the entity grid.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "entities/enemy_kinds.h"
#include "entities/spatial_cells.h"
#include "entities/world_object.h"

namespace ozu {

enum BulletMode : int32_t {
  kBulletModeStraight = 0,
  kBulletModeStraightB = 2,
  kBulletModeHostile = 4,
};


struct Bullet {
  /* 0x00 */ WorldObject base;
  /* 0x5C */ ListNode node_bullets;  // list 3
  /* 0x68 */ CellNode grid_node;     // g_bullet_cells
  /* 0x78 */ be<int32_t> mode;
  /* 0x7C */ be<float> prev_x;
  /* 0x80 */ be<float> prev_y;
  /* 0x84 */ be<float> speed;
  /* 0x88 */ be<float> grid_push_radius;  // the radius of its push on the background grid, by mode
  /* 0x8C */ uint8_t edge_hit;            // touched the arena edge; the next Update ends it
  /* 0x8D */ uint8_t pad_8d[3];
  /* 0x90 */ be<uint32_t> reserved_90[4];
  /* 0xA0 */ be<int32_t> bonus;  // above 0: the kill scoring's bonus shot; 0 for every shot of these classes

  static void Construct(Bullet* self, const be<float>* position, const be<float>* base_velocity, float angle,
                        float speed, int32_t mode, int32_t style);
  static void Destruct(Bullet* self);
  static uint32_t DeletingDestructor(Bullet* self, uint32_t options);  // 0
  static void DrawGlow(Bullet* self);                                  // 1
  static void Update(Bullet* self);                                    // 3
  static void UpdateCell(Bullet* self);                                // 4
  static void OnArenaEdge(Bullet* self, const be<float>* correction);  // 5
  static void OnContact(Bullet* self, WorldObject* entity);            // 6, the bullet's own
  static void CheckHits(vos::PPCContext& ctx, Bullet* self);
};
static_assert(offsetof(Bullet, node_bullets) == 0x5C);
static_assert(offsetof(Bullet, grid_node) == 0x68);
static_assert(offsetof(Bullet, mode) == 0x78);
static_assert(offsetof(Bullet, prev_x) == 0x7C);
static_assert(offsetof(Bullet, prev_y) == 0x80);
static_assert(offsetof(Bullet, speed) == 0x84);
static_assert(offsetof(Bullet, grid_push_radius) == 0x88);
static_assert(offsetof(Bullet, edge_hit) == 0x8C);
static_assert(offsetof(Bullet, bonus) == 0xA0);
static_assert(sizeof(Bullet) == 164);

extern vos::GuestVTable kBulletVTable;

// The two outlines: the hostile shot's ring (built by the first bullet) and the player shots' dart.
using BulletRingPoints = std::array<be<float>, 20>;
using BulletDartPoints = std::array<be<float>, 12>;
extern vos::GuestGlobal<BulletRingPoints> g_ring_bullet_points;
extern vos::GuestGlobal<uint8_t> g_ring_bullet_points_ready;
extern vos::GuestGlobal<BulletDartPoints> g_bullet_points;
// Rate limits and alternation of the ricochet cues (off entities, off beams).
extern vos::GuestGlobal<be<uint32_t>> g_ricochet_tick;
extern vos::GuestGlobal<uint8_t> g_ricochet_toggle;
extern vos::GuestGlobal<be<uint32_t>> g_beam_ricochet_tick;
extern vos::GuestGlobal<uint8_t> g_beam_ricochet_toggle;

// Cue a when the toggle is 0, else cue b; at most one per 35 ms of the pair's own clock.
void RicochetCue(be<uint32_t>* tick, uint8_t* toggle, uint32_t cue_a, uint32_t cue_b);

}  // namespace ozu
