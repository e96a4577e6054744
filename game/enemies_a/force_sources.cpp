// The world's side of the grid's and the particles' forces: which objects push and pull, read from the lists.
#include <cstdint>

#include "effects/force_hooks.h"
#include "effects/spatial_buckets.h"
#include "enemies_a/vortex_enemy.h"
#include "entities/bullet.h"
#include "entities/entity_lists.h"

namespace ozu {

namespace {

constexpr int kAttractorList = 10;
constexpr int kPlayerList = 2;
constexpr int kBlastList = 6;
constexpr int kZoneList = 14;
constexpr int kBulletList = 3;
constexpr int kDeathList = 12;
constexpr uint32_t kPlayerSkipFlag = 0x1;
constexpr uint32_t kPlayerActiveFlag = 0x10;
// Holds both player bits, 0x1 and 0x10, plus 0x100000; one of them is enough to skip a local
// source. Bit 0x10 thus works in opposite ways: a player needs it set, a local source needs it
// clear.
constexpr uint32_t kLocalSourceSkipMask = 0x00100011;

// Calls `visit` with each object of a list in order until it returns false.
template <typename Visit>
void Walk(int list, Visit visit) {
  // The walk starts behind the head and stops at the first node without an owner, so a linked node
  // must have its owner set or it hides those after it.
  ListNode* head = &(*g_entity_lists)[size_t(list)];
  for (ListNode* node = head->next.get(); node->owner != 0u; node = node->next.get())
    if (!visit(node->owner.get())) return;
}

void CopyPosition(be<float>* out, const WorldObject* o) {
  out[0].raw = o->x.raw;
  out[1].raw = o->y.raw;
}

// A local source list: qualifying objects go into the buckets until they are full.
template <typename RadiusOf>
void InsertLocalSources(int list, float strength, RadiusOf radius_of) {
  Walk(list, [&](WorldObject* o) {
    // True here means "go on": a skipped object must not end the walk, while a false from Insert
    // does.
    if (o->flags & kLocalSourceSkipMask) return true;
    be<float> at[2];
    CopyPosition(at, o);
    return SpatialBuckets::Insert(g_grid_buckets.get(), at, radius_of(o), strength);
  });
}

// Counts and flags are cleared first and positions are written only for what is found, so a
// position means something only while its flag or count covers it.
void CollectGridForces(GridForceJob* job) {
  job->attractor_count = 0;
  job->player_present = 0;
  job->blast_present = 0;
  Walk(kAttractorList, [&](WorldObject* o) {
    // Checked before the write, so the index stays below the capacity; further attractors are
    // dropped in list order.
    if (job->attractor_count >= kGridAttractorCapacity) return false;
    // The cast is unchecked: this list must hold EnemyType4 objects only.
    auto* enemy = reinterpret_cast<EnemyType4*>(o);
    if (enemy->active == 0 || enemy->world_spawned != 0) return true;
    GridAttractor& a = job->attractors[int32_t(job->attractor_count)];
    CopyPosition(a.position, o);
    if (enemy->repel_event != 0) {
      a.cap = kGridAttractorCapAlt;
      a.scale = kGridAttractorScaleAlt;
    } else {
      a.cap = kGridAttractorCap;
      // Maps a wobble of -1 to 1 onto a scale of 0 to 1; 0.5 gives 0.75.
      a.scale = (enemy->wobble + 1.0f) * 0.5f;
    }
    job->attractor_count = job->attractor_count + 1;
    return true;
  });
  Walk(kPlayerList, [&](WorldObject* o) {
    uint32_t flags = o->flags;
    if ((flags & kPlayerSkipFlag) != 0 || (flags & kPlayerActiveFlag) == 0) return true;
    job->player_present = 1;
    CopyPosition(job->player_position, o);
    return false;
  });
  // The first blast in the list is used, whatever its flags.
  Walk(kBlastList, [&](WorldObject* o) {
    job->blast_present = 1;
    CopyPosition(job->blast_position, o);
    return false;
  });
  // The buckets outlive the call, so they are emptied before the inserts and rebuilt after the
  // last one. Zones go in first and so have first claim on the space, then bullets, then deaths.
  SpatialBuckets::Clear(g_grid_buckets.get());
  InsertLocalSources(kZoneList, kGridAttractorCap, [](WorldObject* o) { return float(o->radius); });
  InsertLocalSources(kBulletList, kGridBulletStrength,
                     [](WorldObject* o) { return float(reinterpret_cast<Bullet*>(o)->grid_push_radius); });
  InsertLocalSources(kDeathList, kGridDeathStrength, [](WorldObject*) { return kGridDeathRadius; });
  SpatialBuckets::Rebuild(g_grid_buckets.get());
}

void CollectParticleForces(ParticleForceSet* forces) {
  int32_t attractors = 0, repulsors = 0;
  ListNode* head = &(*g_entity_lists)[kAttractorList];
  for (ListNode* node = head->next.get(); node->owner != 0u; node = node->next.get()) {
    auto* enemy = reinterpret_cast<const EnemyType4*>(node->owner.get());
    if (!enemy->active) continue;
    float x = enemy->base.base.x, y = enemy->base.base.y;
    // An absorbing or overloaded enemy pushes instead of pulling. The two arrays fill separately,
    // so the walk goes on when one is full.
    if (!enemy->absorb_event && !enemy->overloaded) {
      if (attractors < kMaxParticleForces) {
        forces->attractors[attractors][0] = x;
        forces->attractors[attractors][1] = y;
        forces->attractors[attractors][2] = 0.0f;
        ++attractors;
      }
    } else if (repulsors < kMaxParticleForces) {
      forces->repulsors[repulsors][0] = x;
      forces->repulsors[repulsors][1] = y;
      forces->repulsors[repulsors][2] = 0.0f;
      // Absorbing wins when both states are set.
      forces->repulsor_strengths[repulsors] = enemy->absorb_event ? kRepulsorStrengthA : kRepulsorStrengthB;
      ++repulsors;
    }
  }
  forces->attractor_count = attractors;
  forces->repulsor_count = repulsors;
}

// Initialising these two constants is what installs the collectors, so they must stay although
// nothing here reads them.
const bool kGridForcesInstalled = g_grid_force_hook.Install(&CollectGridForces);
const bool kParticleForcesInstalled = g_particle_force_hook.Install(&CollectParticleForces);

}  // namespace

}  // namespace ozu
