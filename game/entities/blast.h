// The blast: an expanding circular shock front (the player's bomb, a power-up's bomb reward, a crossed tether,
// a vortex's death). A plain world object on list 6: it sweeps its circle once in its constructor and once in
// every update while it grows, messages (or strikes) the entities it reaches and kills the enemy bullets there,
// and kills itself in the update after it has reached its maximum radius. Drawn as four concentric rings.
#pragma once

#include <cstddef>
#include <cstdint>

#include "entities/entity.h"
#include "entities/world_object.h"
#include "foundation/registered_variable.h"

namespace ozu {

// What a blast sweeps and how it is coloured; any other value (taken unsigned) sweeps nothing.
enum BlastVariant : int32_t {
  kBlastBomb = 0,      // centre inside the circle; message code 4 (scores nothing)
  kBlastTether = 1,    // circles touching; code 3; spares EnemyType15
  kBlastVortex = 2,    // circles touching; code 3; strikes EnemyType4 through slot 7 instead
};

constexpr uint32_t kBlastBytes = 120;
// The player's bomb and the power-up's bomb reward make the same blast: it covers the arena from any point in
// about two thirds of a second.
constexpr float kBombBlastMaxRadius = 1500.0f;
constexpr float kBombBlastGrowthRate = 2250.0f;
// Drawing: four rings of 128 segments each, the outer rings this fraction of the radius apart.
constexpr int32_t kBlastRings = 4;
constexpr int32_t kBlastRingSegments = 128;
constexpr float kBlastRingSpacing = 0.06f;
constexpr float kBlastAngleStep = 1.0f / 128.0f;  // times kBlastFullTurn: one segment's angle
constexpr float kBlastFullTurn = 6.2831855f;
constexpr float kBlastLineCap = 0.5f;

struct Blast {
  /* 0x00 */ WorldObject base;  // owner_player: the credited player ship (may be 0)
  /* 0x5C */ ListNode list_node;  // list 6, in creation order
  /* 0x68 */ be<int32_t> variant;
  /* 0x6C */ be<float> max_radius;
  /* 0x70 */ be<float> growth_rate;  // radius per unit of g_frame_delta
  /* 0x74 */ be<float> current_radius;

  // Blast::Blast: list 0 and list 6, the fields, flag 0x400, the first radius min(max, delta x rate), and the
  // first sweep. The creator allocates kBlastBytes and skips the blast when that fails.
  static void Construct(vos::PPCContext& ctx, Blast* self, const be<float>* position, WorldObject* player,
                        int32_t variant, float max_radius, float growth_rate);
  static void Destruct(Blast* self);
  static uint32_t DeletingDestructor(Blast* self, uint32_t options);
  // One sweep of the variant at the current radius with the message {this, player, 4 or 3}.
  static void Dispatch(vos::PPCContext& ctx, Blast* self);
  // Slot 3: grows and sweeps while below the maximum, else kills itself without a sweep.
  static void Update(vos::PPCContext& ctx, Blast* self);
  // Slot 2: the rings in the bomb colour (variant 0) or the enemy-blast colour.
  static void DrawCustom(Blast* self);

  // The sweeps: entities of g_spatial_cells, then the enemy bullets of g_bullet_cells, under the circle's
  // bounding square. They read nothing of the blast but the message, so they nest safely.
  static void SweepVariant0(vos::PPCContext& ctx, EntityMessage* message, const be<float>* centre, float radius);
  static void SweepVariant1(vos::PPCContext& ctx, EntityMessage* message, const be<float>* centre, float radius);
  static void SweepVariant2(vos::PPCContext& ctx, EntityMessage* message, const be<float>* centre, float radius);
};
static_assert(offsetof(Blast, list_node) == 92);
static_assert(offsetof(Blast, variant) == 104);
static_assert(offsetof(Blast, max_radius) == 108);
static_assert(offsetof(Blast, growth_rate) == 112);
static_assert(offsetof(Blast, current_radius) == 116);
static_assert(sizeof(Blast) == kBlastBytes);

extern vos::GuestVTable kBlastVTable;

// Messages (slot 9) sent by every sweep of the frame, nested ones included; the world update zeroes it at the
// start of each running frame and the sound update reads it.
extern vos::GuestGlobal<be<int32_t>> g_blast_hit_count;
// The blast's colour: the bomb's (variant 0) and the enemies' (variants 1 and 2, and any other).
extern vos::GuestGlobal<Vector4Variable> g_bomb_blast_colour;
extern vos::GuestGlobal<Vector4Variable> g_enemy_blast_colour;

}  // namespace ozu
