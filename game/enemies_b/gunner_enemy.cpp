/*
 * Runs a turret whose only clock is fire_timer. Construct gives it a random head start, and Update
 * adds frame time until a full interval has gathered, then aims at the nearest player and creates
 * a hostile bullet. Colour, interval and shot speed are read from the tunables at each use, so a
 * changed value also reaches turrets already alive. The outline table is shared by all of them and
 * is filled by the static initializer.
 */
#include "enemies_b/gunner_enemy.h"

#include <cmath>

#include "cue/cue_playback.h"
#include "draw/video_mode.h"
#include "enemies_b/bow_tie_fragment.h"
#include "enemies_b/class_helpers.h"
#include "entities/bullet.h"
#include "entities/player_ship.h"
#include "foundation/shared_routines.h"
#include "vos/crt/startup.h"
#include "vos/memory/guest_heap.h"

namespace ozu {

using vos::GuestEntry;

VOS_GUEST_GLOBAL(OutlineTable<kGunnerOutlinePoints>, g_gunner_outline);

VOS_GUEST_VTABLE(kGunnerEnemyVTable,
                 &GuestEntry<&EntityDeletingDestructor>,  // 0
                 &GuestEntry<&Entity::DrawGlow>,          // 1
                 &GuestEntry<&Entity::DrawDefault>,       // 2
                 &GuestEntry<&GunnerEnemy::Update>,       // 3
                 &GuestEntry<&Entity::UpdateCell>,        // 4
                 &GuestEntry<&EmptyFunction>,             // 5
                 &GuestEntry<&Entity::GetCustomMatrix>,   // 6
                 &GuestEntry<&Entity::SendMessage>,       // 7
                 &GuestEntry<&EmptyFunction>,             // 8
                 &GuestEntry<&Entity::OnKilled>,          // 9
                 &GuestEntry<&Entity::ClaimByPlayer>,     // 10
                 &GuestEntry<&EmptyFunction>);            // 11

namespace {
// An octagon.
constexpr float kOutline[2 * kGunnerOutlinePoints] = {15.0f,  0.0f,   10.6f,  10.6f,  10.6f,  10.6f,  0.0f,   15.0f,
                                                      0.0f,   15.0f,  -10.6f, 10.6f,  -10.6f, 10.6f,  -15.0f, 0.0f,
                                                      -15.0f, 0.0f,   -10.6f, -10.6f, -10.6f, -10.6f, 0.0f,   -15.0f,
                                                      0.0f,   -15.0f, 10.6f,  -10.6f, 10.6f,  -10.6f, 15.0f,  0.0f};
// Each pair of points is one stroke, so every corner appears twice: 16 points make 8 strokes. The
// diagonal corners at 10.6 are 15 x cos 45 degrees.
void InitGunnerData() {
  for (uint32_t i = 0; i < 2 * kGunnerOutlinePoints; ++i) (*g_gunner_outline)[i] = kOutline[i];
}
}  // namespace

void GunnerEnemy::Construct(vos::PPCContext&, GunnerEnemy* self, const be<float>* position) {
  WorldObject* o = &self->base.base;
  Entity::Construct(&self->base, position, kKindGunnerEnemy, "gunner_enemy");
  o->vtable = kGunnerEnemyVTable.guest();
  o->flags |= kFlagHostile | kFlagMaterialising;
  o->radius = kGunnerRadius;
  CopyColour(o, g_gunner_colour->value);
  o->scale_x = kGunnerScale;
  o->scale_y = kGunnerScale;
  // Update counts this up to one interval, so a larger fraction brings the first shot sooner. A
  // fraction of 0.25 starts the timer at 0.75 intervals and leaves a quarter to wait; from 0.5 up
  // the timer starts full and the first update fires.
  self->fire_timer = g_gunner_fire_interval->value * (kGunnerDelayBase + kGunnerDelayRange * RandomFraction());
  SetOutline(o, g_gunner_outline.guest(), kGunnerOutlinePoints);
  // Update never turns the turret, so this random angle says nothing about where it aims.
  o->angle = kGunnerAngleSpread * RandomSignedFraction();
  Entity::AddToEnemyCount(&self->base);
}

void GunnerEnemy::Update(GunnerEnemy* self) {
  WorldObject* o = &self->base.base;
  CopyColour(o, g_gunner_colour->value);
  // Damping is per update, not per second: a push of 100 falls to 90, then 81.
  o->vx = o->vx * kGunnerDamping;
  o->vy = o->vy * kGunnerDamping;
  self->fire_timer = self->fire_timer + *g_frame_delta;
  const float interval = g_gunner_fire_interval->value;
  // One interval per update at most: a long frame's remainder carries over to the next updates.
  if (!(interval > self->fire_timer)) {
    // The interval is spent before a player is looked for. With none found the shot is lost rather
    // than saved up, and no cue plays.
    self->fire_timer = self->fire_timer - interval;
    if (const WorldObject* target = FindNearestPlayer(o)) {
      const float aim = float(std::atan2(double(target->y - o->y), double(target->x - o->x)));
      // If the allocation returns 0 there is no bullet, but the cue below still plays.
      if (const uint32_t memory = vos::GuestNew(sizeof(Bullet))) {
        const be<float> rest[2] = {0.0f, 0.0f};
        Bullet::Construct(vos::GuestToHost<Bullet>(memory), &o->x, rest, aim, g_gunner_shot_speed->value,
                          kBulletModeHostile, 0);
      }
      PlaySoundCue(kCueGunnerFires);
    }
  }
  Entity::PushApartFromNeighbours(&self->base, o->radius, 1.0f);
}

VOS_GUEST_FUNCTION(GunnerEnemy::Construct);
VOS_GUEST_FUNCTION(GunnerEnemy::Update);
VOS_GUEST_FUNCTION(InitGunnerData);
VOS_STATIC_INITIALIZER("10.enemies_b.gunner.data", InitGunnerData);

}  // namespace ozu
