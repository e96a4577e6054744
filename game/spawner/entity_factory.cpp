/*
 * Turns a spawn type id into constructed enemies and plays the cues that go with them.
 * CreateEntity first handles the once-per-type introduction, then rejects ids outside the spawn
 * range, then picks the class, its extra arguments and its cue in one switch. Types that need two
 * objects or an adjusted position go through the local helpers, which draw their scatter from the
 * shared g_random. A caller gets one object back even when two were made.
 */
#include "spawner/entity_factory.h"

#include <cmath>

#include "cue/cue_playback.h"
#include "effects/arena_bounds.h"
#include "entities/spawner_constants.h"
#include "foundation/random_spawn_position.h"
#include "spawner/enemy_classes.h"
#include "spawner/spawn_pacing.h"
#include "spawner/spawner_tunables.h"
#include "vos/memory/guest_heap.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

namespace {

constexpr uint32_t kIntroductionCue = 40;

// Offsets of the pair links inside the pair classes.
template <typename T>
void SetPartner(WorldObject* object, WorldObject* partner) {
  reinterpret_cast<T*>(object)->partner = vos::HostToGuest(partner);
}

// Makes two separate objects, each with its own scatter around the position. The result is the
// second one, or null if its allocation failed, whatever became of the first.
WorldObject* MakeType7(vos::PPCContext& ctx, const be<float>* position) {
  WorldObject* last = nullptr;
  for (int i = 0; i < 2; ++i) {
    be<float> offset[2];
    RandomSpawnPosition(offset, g_random.get(), kShortSpacing);
    const be<float> p[2] = {float(position[0]) + float(offset[0]), float(position[1]) + float(offset[1])};
    last = MakeEnemy<EnemyType6, 148>(ctx, p);
  }
  return last;
}

WorldObject* MakeSplitterPair(vos::PPCContext& ctx, const be<float>* position) {
  // The first of the pair stands exactly on the position; only the second is scattered.
  WorldObject* a = MakeEnemy<SplitterEnemy, 156>(ctx, position);
  WorldObject* b = nullptr;
  // The scatter is drawn only when the second block exists.
  if (uint32_t memory = vos::GuestNew(156)) {
    be<float> offset[2];
    RandomSpawnPosition(offset, g_random.get(), kSplitterScatter);
    const be<float> p[2] = {float(position[0]) + float(offset[0]), float(position[1]) + float(offset[1])};
    SplitterEnemy::Construct(ctx, vos::GuestToHost<SplitterEnemy>(memory), p);
    static_assert(sizeof(SplitterEnemy) == 156);
    b = vos::GuestToHost<WorldObject>(memory);
  }
  // The links are set both ways or not at all, so neither half points at a missing partner.
  if (a && b) {
    auto* sa = reinterpret_cast<SplitterEnemy*>(a);
    auto* sb = reinterpret_cast<SplitterEnemy*>(b);
    sa->partner = vos::HostToGuest(b);
    sb->partner = vos::HostToGuest(a);
  }
  // A lone survivor still gets the rest of its writes.
  if (a) {
    a->flags = a->flags | kFlagMaterialising;
    // Only the first of the pair has this set here, even when the second could not be made.
    reinterpret_cast<SplitterEnemy*>(a)->scores = 1;
  }
  if (b) b->flags = b->flags | kFlagMaterialising;
  return a;
}

// The two random points supply only a midpoint and a direction; the tunable length replaces their
// distance. With draws at (3, 0) and (-1, 0) and a length of 10, the midpoint is (1, 0) and the
// pair stands at (-4, 0) and (6, 0), provided the separation test passes.
WorldObject* MakeLinkedPair(vos::PPCContext& ctx, const be<float>* position) {
  be<float> oa[2], ob[2];
  RandomSpawnPosition(oa, g_random.get(), kType16Scatter);
  const float ax = float(position[0]) + float(oa[0]), ay = float(position[1]) + float(oa[1]);
  RandomSpawnPosition(ob, g_random.get(), kType16Scatter);
  const float bx = float(position[0]) + float(ob[0]), by = float(position[1]) + float(ob[1]);
  const float mx = (ax + bx) * 0.5f, my = (ay + by) * 0.5f;
  const float dx = ax - mx, dy = ay - my;
  const float len = float(std::sqrt(double(dx * dx + dy * dy)));
  // The direction is taken only from a separation that can be divided by.
  float ux = 1.0f, uy = 0.0f;
  // len runs from the midpoint to one point, so it is half the distance between the two draws.
  // Below the limit the pair lies along x.
  if (!(len < kType16MinSeparation)) {
    ux = dx / len;
    uy = dy / len;
  }
  const float half = float(g_linked_pair_length->value) * 0.5f;
  const be<float> p[2] = {mx - ux * half, my - uy * half};
  const be<float> q[2] = {mx + ux * half, my + uy * half};
  WorldObject* a = MakeEnemy<EnemyType15, 176>(ctx, p);
  WorldObject* b = MakeEnemy<EnemyType15, 176>(ctx, q);
  if (a && b) {
    SetPartner<EnemyType15>(a, b);
    SetPartner<EnemyType15>(b, a);
    reinterpret_cast<EnemyType15*>(a)->is_leader = 1;
  }
  return a;
}

// Moves the caller's position onto the nearest edge in proportion to the arena's size, and takes
// the heading from that edge. With w = 100 and h = 50, (40, 30) gives 0.4 and 0.6, so it becomes
// (40, 50).
WorldObject* MakeEdgeEntrant(vos::PPCContext& ctx, be<float>* position) {
  const float w = *g_arena_extent, h = *g_arena_bounds;
  const float nx = float(position[0]) / w, ny = float(position[1]) / h;
  float heading;
  // A tie goes to the y edges, and the exact centre ends on the positive y edge.
  if (std::fabs(nx) > std::fabs(ny)) {
    if (nx < 0.0f) {
      position[0] = -w;
      heading = 0.0f;
    } else {
      position[0] = w;
      heading = kHeadingPosX;
    }
  } else if (ny < 0.0f) {
    position[1] = -h;
    heading = kHeadingNegY;
  } else {
    position[1] = h;
    heading = kHeadingPosY;
  }
  return MakeEnemy<EnemyType18, 168>(ctx, position, heading);
}

}  // namespace

// Force matters only to type 5, and heading only to types 12, 13 and 14. Type 19 rewrites the
// position array, so a caller reusing it must expect the moved point. Null means a rejected id, a
// refused type 5 or a failed allocation of the returned object.
WorldObject* EnemySpawner::CreateEntity(vos::PPCContext& ctx, int32_t type, be<float>* position, uint8_t force,
                                        float heading) {
  // The introduction comes before the type is validated, so type 0 has its byte too.
  if (type >= 0 && type < kFactoryTypeIds && !g_spawner_pacing->introduced[type]) {
    PlaySoundCue(kIntroductionCue);
    // The mark is set before the later checks, so a type 5 that is then refused has still used up
    // its introduction.
    g_spawner_pacing->introduced[type] = 1;
  }
  if (type < kFirstSpawnType || type > kLastSpawnType) return nullptr;

  WorldObject* made = nullptr;
  uint32_t cue = 0;
  // A numbered class is one below its id, so id 1 makes EnemyType0; ids 12 and 13 share
  // EnemyType11. The byte count must equal the class size, or MakeEnemy does not compile.
  switch (type) {
    case 1: made = MakeEnemy<EnemyType0, 132>(ctx, position); cue = 10; break;
    case 2: made = MakeEnemy<EnemyType1, 140>(ctx, position); cue = 11; break;
    case 3: made = MakeEnemy<EnemyType2, 136>(ctx, position); cue = 13; break;
    case 4: made = MakeEnemy<EnemyType3, 132>(ctx, position); cue = 12; break;
    case 5:
      // Returning here also skips the spawn cue.
      if (g_spawn_type5_forced_only->value && !force) return nullptr;
      made = MakeEnemy<EnemyType4, 172>(ctx, position);
      cue = 14;
      break;
    case 6: made = MakeEnemy<EnemyType5, 160>(ctx, position); cue = 19; break;
    case 7: made = MakeType7(ctx, position); break;
    case 8: made = MakeEnemy<EnemyType7, 152>(ctx, position); cue = 21; break;
    case 9: made = MakeSplitterPair(ctx, position); break;
    case 10: made = MakeEnemy<EnemyType9, 140>(ctx, position); break;
    case 11: made = MakeEnemy<EnemyType10, 136>(ctx, position); cue = 59; break;
    // This id and the next differ in the byte passed to the constructor and in having a cue.
    case 12: made = MakeEnemy<EnemyType11, 152>(ctx, position, uint8_t(0), heading); cue = 48; break;
    case 13: made = MakeEnemy<EnemyType11, 152>(ctx, position, uint8_t(1), heading); break;
    case 14:
      made = MakeEnemy<EnemyType13, 156>(ctx, position, heading, kType14Speed);
      if (made) made->flags = made->flags | kFlagMaterialising;
      cue = 95;
      break;
    case 15: made = MakeEnemy<EnemyType14, 132>(ctx, position); break;
    case 16: made = MakeLinkedPair(ctx, position); cue = 49; break;
    case 17: made = MakeEnemy<EnemyType16, 132>(ctx, position); break;
    case 18: made = MakeEnemy<GunnerEnemy, 132>(ctx, position); cue = 60; break;
    case 19: made = MakeEdgeEntrant(ctx, position); break;
    case 20: made = MakeEnemy<EnemyType19, 132>(ctx, position); cue = 62; break;
    case 21: made = MakeEnemy<EnemyType20, 144>(ctx, position); break;
    case 22: made = MakeEnemy<EnemyType21, 180>(ctx, position); cue = 47; break;
    case 23: made = MakeEnemy<EnemyType22, 136>(ctx, position); break;
    case 24: made = MakeEnemy<EnemyType23, 136>(ctx, position); break;
    case 25: made = MakeEnemy<EnemyType24, 136>(ctx, position); break;
  }
  // Zero means the type has no spawn cue. The choice rests on the type, not on whether made is
  // null.
  if (cue) PlaySoundCue(cue);
  return made;
}

VOS_GUEST_FUNCTION(EnemySpawner::CreateEntity);

}  // namespace ozu
