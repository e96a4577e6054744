/*
 * Places an enemy on a circle around a player at each update, so its course depends only on its
 * age and that ship's position. A start-up initialiser copies the star into one table, and every
 * object built later points its outline at that table. Construct sets the age to 0; Update,
 * reached through slot 3 of the class table, turns the age into an angle and a radius and then
 * advances it.
 */
#include "enemies_b/spiraller_enemy.h"

#include <cmath>

#include "draw/video_mode.h"
#include "enemies_b/bow_tie_fragment.h"
#include "enemies_b/class_helpers.h"
#include "entities/player_ship.h"
#include "foundation/shared_routines.h"
#include "vos/crt/startup.h"

namespace ozu {

using vos::GuestEntry;

VOS_GUEST_GLOBAL(OutlineTable<kEnemyType14OutlinePoints>, g_enemy_type14_outline);

VOS_GUEST_VTABLE(kEnemyType14VTable,
                 &GuestEntry<&EntityDeletingDestructor>,  // 0
                 &GuestEntry<&Entity::DrawGlow>,          // 1
                 &GuestEntry<&Entity::DrawDefault>,       // 2
                 &GuestEntry<&EnemyType14::Update>,       // 3
                 &GuestEntry<&Entity::UpdateCell>,        // 4
                 &GuestEntry<&EmptyFunction>,             // 5
                 &GuestEntry<&Entity::GetCustomMatrix>,   // 6
                 &GuestEntry<&Entity::SendMessage>,       // 7
                 &GuestEntry<&EmptyFunction>,             // 8
                 &GuestEntry<&Entity::OnKilled>,          // 9
                 &GuestEntry<&Entity::ClaimByPlayer>,     // 10
                 &GuestEntry<&EmptyFunction>);            // 11

namespace {
// A four-pointed star.
constexpr float kOutline[2 * kEnemyType14OutlinePoints] = {
    14.0f,  0.0f, 3.0f,  3.0f,  3.0f,  3.0f,  0.0f, 14.0f,  0.0f, 14.0f,  -3.0f, 3.0f,  -3.0f, 3.0f,  -14.0f, 0.0f,
    -14.0f, 0.0f, -3.0f, -3.0f, -3.0f, -3.0f, 0.0f, -14.0f, 0.0f, -14.0f, 3.0f,  -3.0f, 3.0f,  -3.0f, 14.0f,  0.0f};
void InitEnemyType14Data() {
  // Inner and outer corners appear twice in a row, so the 16 points read as 8 line pairs that
  // close the star.
  for (uint32_t i = 0; i < 2 * kEnemyType14OutlinePoints; ++i) (*g_enemy_type14_outline)[i] = kOutline[i];
}
}  // namespace

void EnemyType14::Construct(vos::PPCContext&, EnemyType14* self, const be<float>* position) {
  WorldObject* o = &self->base.base;
  Entity::Construct(&self->base, position, kKindEnemyType14, "enemy_type14");
  o->vtable = kEnemyType14VTable.guest();
  o->flags |= kFlagMaterialising | kFlagHostile;
  o->radius = kChaserRadius;
  o->scale_x = kEnemy14Scale;
  o->scale_y = kEnemy14Scale;
  SetOutline(o, g_enemy_type14_outline.guest(), kEnemyType14OutlinePoints);
  o->angle = 0.0f;
  self->age = 0.0f;
  Entity::AddToEnemyCount(&self->base);
}

void EnemyType14::Update(EnemyType14* self) {
  WorldObject* o = &self->base.base;
  const WorldObject* player = FindEarliestPlayer();
  // The age stands still while no player is found, so the spiral resumes where it stopped.
  if (!player) return;
  const float age = self->age;
  const float sweep = kEnemy14Sweep * age;
  // At age 5 the sweep is 6 and the turn is 6 * (6 * 0.15 + 1) = 11.4 radians.
  const float turn = sweep * std::fma(sweep, kEnemy14Acceleration, 1.0f);
  float ring = std::fma(-age, kEnemy14ShrinkRate, 1.0f) * kEnemy14StartRadius;
  // The ring loses 12.8 per unit of age and drops below 1 near age 24.9. Past 25 it would be
  // negative and throw the object to the opposite side, ever farther out.
  if (ring < 1.0f) ring = 1.0f;
  const float c = float(std::cos(double(turn)));
  const float s = float(std::sin(double(turn)));
  o->x = std::fma(c, ring, float(player->x));
  o->y = std::fma(s, ring, float(player->y));
  // Advancing last lets the first update use age 0, which puts the object 320 along +x from the
  // player wherever it was constructed.
  self->age = age + *g_frame_delta;
}

VOS_GUEST_FUNCTION(EnemyType14::Construct);
VOS_GUEST_FUNCTION(EnemyType14::Update);
VOS_GUEST_FUNCTION(InitEnemyType14Data);
VOS_STATIC_INITIALIZER("10.enemies_b.enemy_type14.data", InitEnemyType14Data);

}  // namespace ozu
