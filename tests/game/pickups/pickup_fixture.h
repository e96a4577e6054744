// A play field for the pick-up tests (and the timed power-up's, in tests/game/spawner): the world fixture with the
// game object's slots set up, and helpers that make zones, drops, power-ups and ships and read back the cues played.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "draw/video_mode.h"
#include "pickups/collectible.h"
#include "pickups/power_up.h"
#include "pickups/zone_entity.h"
#include "state/game_object.h"
#include "support/world_fixture.h"
#include "vos/memory/guest_heap.h"

namespace ozu::test {

class PickupTest : public WorldTest {
 protected:
  PickupTest() {
    GameObject& game = *g_game_object;
    game.rules.mode = 0;
    game.score_count = 0;
    game.record_count = 0;
    for (ScoreRecord& s : game.scores) {
      std::memset(&s, 0, sizeof(s));
      s.multiplier = 0;
      s.next_multiplier_milestone = 10;
    }
    for (PlayerRecord& r : game.records) std::memset(&r, 0, sizeof(r));
  }

  static GameObject& game() { return *g_game_object; }

  // A ship of `slot` that is player record `slot`'s ship; the slot counts it as its one member.
  static PlayerShip* Ship(float x, float y, int32_t slot = 0, float radius = 10.0f) {
    PlayerShip* ship = &NewTestShip(x, y, radius, slot + 1)->ship;
    ship->slot = slot;
    ship->user = slot;
    GameObject& g = game();
    if (g.score_count < slot + 1) g.score_count = slot + 1;
    if (g.record_count < slot + 1) g.record_count = slot + 1;
    g.scores[slot].member_count = 1;
    g.scores[slot].members[0] = slot;
    g.scores[slot].lives = 1;
    g.records[slot].ship = vos::HostToGuest(ship);
    return ship;
  }
  static WorldObject* O(PlayerShip* ship) { return &ship->base.base; }

  static ZoneEntity* Zone(float x, float y, float radius) {
    const be<float> at[2] = {x, y};
    auto* zone = ZoneEntity::Construct(vos::GuestToHost<ZoneEntity>(vos::GuestNew(kZoneBytes)), at);
    zone->base.base.radius = radius;
    return zone;
  }
  static Collectible* Drop(float x, float y, int32_t value = 1) {
    const be<float> at[2] = {x, y};
    auto* drop = Collectible::Construct(vos::GuestToHost<Collectible>(vos::GuestNew(kCollectibleBytes)), at, value);
    drop->base.vx = 0.0f;
    drop->base.vy = 0.0f;
    return drop;
  }
  static PowerUp* MakePowerUp(float x, float y, int32_t kind = kPowerUpRandom) {
    const be<float> at[2] = {x, y};
    auto* p = PowerUp::Construct(vos::GuestToHost<PowerUp>(vos::GuestNew(kPowerUpBytes)), at, kind);
    p->base.vx = 0.0f;
    p->base.vy = 0.0f;
    p->base.flags &= ~uint32_t(kFlagMaterialising);
    return p;
  }

  // Takes every block of the guest heap; FreeAll gives them back.
  void ExhaustHeap() {
    for (uint32_t size = 1u << 26; size >= 16;)
      if (uint32_t block = machine.heap().Alloc(size))
        held_.push_back(block);
      else
        size /= 2;
  }
  void FreeAll() {
    for (uint32_t block : held_) machine.heap().Free(block);
    held_.clear();
  }
  std::vector<uint32_t> held_;

  static std::vector<int64_t> Cues() { return CueDouble::Cues(); }
};

}  // namespace ozu::test
