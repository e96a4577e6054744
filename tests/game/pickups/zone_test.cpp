// Zones: construction, the entry of a ship, the countdown landing exactly on its limits, the replacement and the
// closing, the push-out, the overlap query and the placement.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/arena_bounds.h"
#include "enemies_a/tunables.h"
#include "entities/entity_lists.h"
#include "foundation/random.h"
#include "tests/game/pickups/pickup_fixture.h"

namespace ozu::test {
namespace {

// Steps zones through their states by hand: waiting, entered, expiring and closing, then the kill
// flag. The fixture creates zones, ships and test entities in the shared entity lists, and one
// ZoneEntity::Update call stands for one frame of the fixed frame delta. Tests that need a later
// state or radius write it into the zone directly instead of playing up to it. Cues are compared
// as whole lists, so the recorded calls are cleared after the setup wherever a zone's birth cue
// would get in the way. Placement is checked by replaying a copy of the random generator.
class ZoneTest : public PickupTest {
 protected:
  ZoneTest() {
    *g_frame_delta = 0.25f;  // exact in binary, so countdowns land on their limits
    *g_arena_extent = 640.0f;
    *g_arena_bounds = 360.0f;
  }
  static WorldObject* O(ZoneEntity* z) { return &z->base.base; }
  using PickupTest::O;
  size_t ZoneCount() { return OnList(kListZones).size(); }
};

TEST_F(ZoneTest, AZoneIsBornWaitingSmallAndBlueWithTheSharedOutline) {
  ZoneEntity* z = Zone(100.0f, 50.0f, 1.0f);
  EXPECT_EQ(int32_t(z->state), kZoneWaiting);
  EXPECT_EQ(uint32_t(O(z)->flags) & 0x400040u, 0x400040u);
  EXPECT_FLOAT_EQ(z->time_left, g_zone_lifetime->value);
  EXPECT_FLOAT_EQ(O(z)->colour[0], kZoneColourLevel);
  EXPECT_FLOAT_EQ(O(z)->colour[2], 1.0f);
  EXPECT_EQ(uint32_t(O(z)->line_points), g_zone_outline.guest());
  EXPECT_EQ(uint32_t(O(z)->line_count), 128u);
  EXPECT_FLOAT_EQ((*g_zone_outline)[0], 1.0f);  // segment 0 starts on +x of the unit circle
  // Entry 254 is the x of the last of the 128 points (127 * 2), so the outline ends where it
  // began. Stopping one 128th of a turn short would give about 0.9988 and fail.
  EXPECT_NEAR(float((*g_zone_outline)[254]), 1.0f, 1e-5f);
  EXPECT_EQ(Cues(), std::vector<int64_t>{54});
  EXPECT_EQ(OnList(kListZones), std::vector<WorldObject*>{O(z)});
  // Deleting it takes it off list 14.
  EntityManager::Kill(O(z));
  // Kill only marks the object; the flush is what deletes it and empties the list.
  Flush();
  EXPECT_EQ(ZoneCount(), 0u);
}

TEST_F(ZoneTest, OnlyTheFirstLiveShipEntersAWaitingZone) {
  ZoneEntity* z = Zone(0.0f, 0.0f, g_zone_radius->value);
  // The dead ship comes first and lies inside, so it shows that dead ships are skipped rather than
  // ending the search. Ships 1 and 2 are equally near, and only the earlier one is awarded.
  PlayerShip* dead = Ship(5.0f, 0.0f, 0);
  dead->base.base.flags |= kFlagDead;
  Ship(10.0f, 0.0f, 1);
  Ship(-10.0f, 0.0f, 2);
  const float before = z->time_left;
  ClearRecordedCalls();
  ZoneEntity::Update(z);
  EXPECT_EQ(int32_t(z->state), kZoneEntered);
  EXPECT_EQ(int32_t(game().scores[0].award_counter), 0);
  EXPECT_EQ(int32_t(game().scores[1].award_counter), 1);
  EXPECT_EQ(int32_t(game().scores[2].award_counter), 0);
  EXPECT_EQ(Cues(), std::vector<int64_t>{74});
  EXPECT_FLOAT_EQ(z->time_left, before);  // no countdown while waiting
}

TEST_F(ZoneTest, TheCountdownLandingOnItsLimitsSwitchesInThatFrame) {
  ZoneEntity* z = Zone(0.0f, 0.0f, g_zone_radius->value);
  z->state = kZoneEntered;
  // 1.25 - 0.25 is exactly 1.0, so a strict comparison against the limit would switch one frame
  // late.
  z->time_left = 1.25f;
  ZoneEntity::Update(z);
  EXPECT_FLOAT_EQ(z->time_left, 1.0f);
  EXPECT_EQ(int32_t(z->state), kZoneExpiring);
  EXPECT_GT(float(O(z)->colour[1]), kZoneColourLevel);  // eased toward green

  z->time_left = 0.25f;
  ClearRecordedCalls();
  ZoneEntity::Update(z);
  EXPECT_FLOAT_EQ(z->time_left, 0.0f);
  EXPECT_EQ(int32_t(z->state), kZoneClosing);
  // The closing zone stays on the list while it shrinks, so old and new are counted together.
  EXPECT_EQ(ZoneCount(), 2u);  // the replacement
  // 54 is the birth cue of the replacement and comes before the closing cue 55.
  EXPECT_EQ(Cues(), (std::vector<int64_t>{54, 55}));
}

TEST_F(ZoneTest, AFailedReplacementStillClosesTheZone) {
  ZoneEntity* z = Zone(0.0f, 0.0f, g_zone_radius->value);
  z->state = kZoneExpiring;
  z->time_left = 0.1f;
  // The heap stays full during the update, so the replacement cannot be allocated. 0.1 - 0.25 also
  // goes below zero, which covers passing the limit rather than landing on it.
  ExhaustHeap();
  ClearRecordedCalls();
  ZoneEntity::Update(z);
  FreeAll();
  EXPECT_EQ(ZoneCount(), 1u);
  EXPECT_EQ(Cues(), std::vector<int64_t>{55});
  EXPECT_EQ(int32_t(z->state), kZoneClosing);
}

TEST_F(ZoneTest, AClosingZoneIsKilledOnceItsShrinkLeavesItAtOneOrBelow) {
  struct Case {
    float radius_before;
    bool killed;
    float radius_after;
  } cases[] = {
      {200.0f, false, 200.0f - 0.25f * 80.0f * kZoneShrinkRate},
      {1.5f, true, 1.5f - 0.25f * 80.0f * kZoneShrinkRate},  // may end below 1.0
      {1.0f, true, 1.0f},
      {0.5f, true, 1.0f},
  };
  // The shrink step follows this tunable and not the zone's own radius, so the 200 unit zone also
  // shrinks by a step based on 80. A zone already at 1.0 or below takes no step: its radius is set
  // to 1.0, which raises 0.5.
  g_zone_radius->value = 80.0f;
  for (const Case& c : cases) {
    ZoneEntity* z = Zone(0.0f, 0.0f, c.radius_before);
    z->state = kZoneClosing;
    ZoneEntity::Update(z);
    EXPECT_EQ(O(z)->Has(kFlagDead), c.killed) << c.radius_before;
    EXPECT_FLOAT_EQ(O(z)->radius, c.radius_after) << c.radius_before;
    EXPECT_FLOAT_EQ(O(z)->scale_x, c.radius_after) << c.radius_before;
  }
}

TEST_F(ZoneTest, AnOpenZoneGrowsToTheFullRadius) {
  g_zone_radius->value = 80.0f;
  ZoneEntity* z = Zone(0.0f, 0.0f, 1.0f);
  ZoneEntity::Update(z);
  // The step is 40, so the radius goes from 1 to 41.
  EXPECT_FLOAT_EQ(O(z)->radius, 1.0f + 0.25f * 80.0f * kZoneGrowRate);
  O(z)->radius = 79.0f;
  ZoneEntity::Update(z);
  EXPECT_FLOAT_EQ(O(z)->radius, 79.0f + 40.0f);  // overshoots once
  ZoneEntity::Update(z);
  // Growth is not clamped in the frame that overshoots; the next update finds 119 above the full
  // radius and sets it to 80.
  EXPECT_FLOAT_EQ(O(z)->radius, 80.0f);
}

TEST_F(ZoneTest, ThePushMovesOverlappingEntitiesToTheRimOnly) {
  g_zone_radius->value = 80.0f;
  ZoneEntity* z = Zone(100.0f, 100.0f, 80.0f);
  TestEntity* overlapping = NewTestEntity(ctx, 150.0f, 100.0f, kTestKind, 10.0f);
  TestEntity* centred = NewTestEntity(ctx, 100.5f, 100.0f, kTestKind, 10.0f);
  TestEntity* outside = NewTestEntity(ctx, 100.0f, 195.0f, kTestKind, 10.0f);
  PlayerShip* ship = Ship(130.0f, 100.0f);
  ZoneEntity::Update(z);
  // The centres are 50 apart and the radii sum to 90, so the entity is moved out along the same
  // direction to 100 + 80 + 10.
  EXPECT_FLOAT_EQ(overlapping->base.base.x, 190.0f);
  EXPECT_FLOAT_EQ(overlapping->base.base.y, 100.0f);
  // Only 0.5 from the centre, this one overlaps but stays put. The outside entity is 95 away,
  // beyond the 90 at which the push begins.
  EXPECT_FLOAT_EQ(centred->base.base.x, 100.5f);
  EXPECT_FLOAT_EQ(outside->base.base.y, 195.0f);
  EXPECT_FLOAT_EQ(ship->base.base.x, 130.0f);
  EXPECT_FLOAT_EQ(O(z)->x, 100.0f);
  // Switched off, nothing moves.
  g_zone_repels_entities->value = 0;
  // Put back inside first, since at 190 it would no longer overlap and the check would prove
  // nothing.
  overlapping->base.base.x = 150.0f;
  ZoneEntity::Update(z);
  EXPECT_FLOAT_EQ(overlapping->base.base.x, 150.0f);
}

TEST_F(ZoneTest, TheOverlapQuery) {
  const be<float> origin[2] = {0.0f, 0.0f};
  EXPECT_EQ(IsInsideAnyZone(origin, 10.0f), 0);  // no zones
  ZoneEntity* z = Zone(30.0f, 40.0f, 40.0f);       // 50 from the origin
  EXPECT_EQ(IsInsideAnyZone(origin, 10.0f), 0);    // touching exactly is outside
  // 40 + 10.5 exceeds the distance of 50, while 40 + 10 only equals it.
  EXPECT_EQ(IsInsideAnyZone(origin, 10.5f), 1);
  EntityManager::Kill(O(z));  // a killed zone still counts until it is deleted
  EXPECT_EQ(IsInsideAnyZone(origin, 10.5f), 1);
}

TEST_F(ZoneTest, RemoveKillsAtOnceWithoutScoreOrDrops) {
  ZoneEntity* z = Zone(0.0f, 0.0f, 80.0f);
  ClearRecordedCalls();
  const int64_t score = game().scores[0].score;
  // The blast sets the dead flag without an update, so the zone skips the closing state and its
  // cue 55.
  Message(O(z), O(z), kMessageBlast);
  EXPECT_TRUE(O(z)->Has(kFlagDead));
  EXPECT_TRUE(Cues().empty());
  EXPECT_EQ(int64_t(game().scores[0].score), score);
  EXPECT_TRUE(OnList(kListCollectibles).empty());
}

TEST_F(ZoneTest, PlacementKeepsClearOrTakesTheThirtySecondCandidate) {
  g_zone_radius->value = 80.0f;
  be<float> out[2];
  // Nothing to avoid: the first candidate stands (two draws).
  RandomGenerator copy = *g_random;
  ZoneEntity::Place(out);
  RandomGenerator::Next(&copy);
  RandomGenerator::Next(&copy);
  // Equal next numbers show that both generators advanced by the same count. The limits below keep
  // the whole zone inside the arena: 560 in x and 280 in y.
  EXPECT_EQ(RandomGenerator::Next(&copy), RandomGenerator::Next(g_random.get()));
  EXPECT_LE(std::fabs(float(out[0])), 640.0f - 80.0f);
  EXPECT_LE(std::fabs(float(out[1])), 360.0f - 80.0f);

  // Ships everywhere: every candidate conflicts and the 32nd stands (64 draws).
  for (float x : {-480.0f, -160.0f, 160.0f, 480.0f})
    for (float y : {-140.0f, 140.0f}) Ship(x, y);
  // No candidate can lie further than about 213 units from the nearest of these eight ships (160
  // in x, 140 in y).
  copy = *g_random;
  ZoneEntity::Place(out);
  float last[2];
  for (int k = 0; k < 32; ++k) {
    // y is drawn before x; swapping them would use as many numbers but give another position. A
    // draw of 0 maps to -1, the lower edge, and each pass overwrites the last so that the 32nd
    // remains.
    last[1] = std::fma(float(RandomGenerator::Next(&copy)), kRandomUnitScale, -1.0f) * (360.0f - 80.0f);
    last[0] = std::fma(float(RandomGenerator::Next(&copy)), kRandomUnitScale, -1.0f) * (640.0f - 80.0f);
  }
  EXPECT_FLOAT_EQ(out[0], last[0]);
  EXPECT_FLOAT_EQ(out[1], last[1]);
  EXPECT_EQ(RandomGenerator::Next(&copy), RandomGenerator::Next(g_random.get()));
}

TEST_F(ZoneTest, PlacementAvoidsAtMostTenEntriesPlayersFirst) {
  // A zone whose clearance covers every candidate, and ships far outside the arena that conflict with nothing:
  // with nine ships the zone is avoided (all 32 candidates drawn), with ten it is not (the first stands).
  g_zone_radius->value = 200.0f;
  // Candidates reach 440 in x and 160 in y, so the furthest is about 468 from this zone's centre.
  Zone(0.0f, 0.0f, 200.0f);
  for (int ships = 9; ships <= 10; ++ships) {
    while (int32_t(OnList(kListPlayerShips).size()) < ships) Ship(10000.0f, 10000.0f);
    RandomGenerator copy = *g_random;
    be<float> out[2];
    ZoneEntity::Place(out);
    // Each candidate costs two draws. With nine ships the zone is the tenth entry; a tenth ship
    // takes that place and the zone is left out.
    for (int k = 0; k < (ships == 9 ? 64 : 2); ++k) RandomGenerator::Next(&copy);
    EXPECT_EQ(RandomGenerator::Next(&copy), RandomGenerator::Next(g_random.get())) << ships;
  }
}

}  // namespace
}  // namespace ozu::test
