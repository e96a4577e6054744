// Drops: the budget of a death by kind, cause and mode, the value pick, the drop's life and blink, the claim and
// homing of the pick-up pass, collection with its popups, milestones and cue spacing, and the zones' push.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "spawner/scripted_mode.h"
#include "spawner/spawn_pacing.h"
#include "draw/grouped_number.h"
#include "effects/popup_texts.h"
#include "enemies_a/tunables.h"
#include "foundation/random.h"
#include "tests/game/pickups/pickup_fixture.h"
#include "vos/chrono/clock.h"

namespace ozu::test {
namespace {

class CollectibleTest : public PickupTest {
 protected:
  ~CollectibleTest() override { vos::chrono::Clock::SetSourceForTesting(nullptr); }

  int32_t Budget(int32_t kind, int32_t code, int32_t mode, int32_t word156 = 0) {
    game().rules.mode = mode;
    // Room for the word at +156 that the vortex's and the segment's rules read.
    auto* victim = vos::GuestToHost<WorldObject>(machine.heap().AllocZeroed(160));
    const be<float> at[2] = {0.0f, 0.0f};
    WorldObject::Construct(victim, at, kind);
    vos::StoreBE<int32_t>(reinterpret_cast<uint8_t*>(victim) + 156, word156);
    EntityMessage message;
    message.source = victim;
    message.instigator = victim;
    message.code = code;
    return DropBudget(&message, victim);
  }
  std::vector<Collectible*> Drops() {
    std::vector<Collectible*> out;
    for (WorldObject* o : OnList(kListCollectibles)) out.push_back(reinterpret_cast<Collectible*>(o));
    return out;
  }
  void Collect(Collectible* drop, PlayerShip* ship) { Collectible::Collect(drop, O(ship)); }
  // Timed popup texts currently shown (milestones) and number popups added so far.
  std::vector<std::string> TimedTexts() {
    std::vector<std::string> out;
    for (const PopupText& t : *g_popup_texts)
      if (float(t.duration) > float(t.age)) out.push_back(t.text);
    return out;
  }
  std::string LastNumberPopup() {
    const int32_t write = *g_popup_history_write;
    return (*g_popup_history)[size_t((write + kPopupHistorySize - 1) % kPopupHistorySize)].text;
  }
};

TEST_F(CollectibleTest, TheDropBudgetFollowsKindCauseAndMode) {
  struct Case {
    int32_t kind, code, mode, word156, budget;
  } cases[] = {
      {2, 1, 0, 0, 2},   {37, 3, 0, 0, 2},  {19, 1, 0, 0, 3},  {22, 1, 0, 0, 4},  {11, 4, 0, 0, 8},
      {12, 1, 0, 0, 1},  {17, 1, 0, 0, 0},  {1, 1, 0, 0, 0},   {99, 1, 0, 0, 0},  {-3, 1, 0, 0, 0},
      {2, 0, 0, 0, 0},   {2, 2, 0, 0, 0},   {2, 2, 3, 0, 0},   {2, 0, 5, 0, 0},   // nobody's kill never drops
      {9, 1, 0, 0, 0},   {9, 3, 0, 0, 2},   {9, 4, 0, 0, 2},                     // bullet against blast
      {3, 1, 0, 0, 5},   {3, 1, 0, 4, 17},  {3, 1, 0, 20, 41}, {3, 1, 0, -7, 5}, // absorbed count, clamped
      {14, 1, 0, 0, 1},  {14, 1, 0, 3, 0},  {14, 1, 0, 8, 1},  {14, 1, 0, -4, 1},
      {17, 1, 3, 0, 1},  {22, 1, 3, 0, 4},  {24, 1, 4, 0, 1},  {17, 1, 4, 0, 2},  {11, 1, 5, 0, 16},
      {17, 1, 5, 0, 0},  {2, 1, 7, 0, 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Budget(c.kind, c.code, c.mode, c.word156), c.budget)
        << "kind " << c.kind << " code " << c.code << " mode " << c.mode << " word " << c.word156;
}

TEST_F(CollectibleTest, AChosenValueNeverExceedsTheBudgetAndNothingIsDrawnBelowOne) {
  RandomGenerator before = *g_random;
  for (int32_t remaining : {0, -1, -100}) EXPECT_EQ(Collectible::ChooseValue(remaining), 1);
  EXPECT_EQ(std::memcmp(&before, g_random.get(), sizeof(RandomGenerator)), 0);  // no draw
  for (int32_t remaining = 1; remaining <= 12; ++remaining)
    for (int i = 0; i < 50; ++i) EXPECT_LE(Collectible::ChooseValue(remaining), remaining);
  // A budget equal to an entry can be paid with that entry.
  for (be<int32_t> entry : *g_drop_values) {
    const int32_t v = entry;
    bool paid_whole = false;
    for (int i = 0; i < 200 && !paid_whole; ++i) paid_whole = Collectible::ChooseValue(v) == v;
    EXPECT_TRUE(paid_whole) << v;
  }
  // A table without an entry that fits falls back to 1.
  for (be<int32_t>& v : *g_drop_values) v = 3;
  EXPECT_EQ(Collectible::ChooseValue(2), 1);
}

TEST_F(CollectibleTest, ADeathPaysItsBudgetOutInDropsAroundTheWreck) {
  game().rules.mode = 5;
  WorldObject* victim = NewWorldObject(100.0f, -50.0f, 11);  // 8, doubled in mode 5
  EntityMessage message{victim, victim, kMessageBulletHit};
  DropCollectibles(&message, victim);
  int32_t total = 0;
  for (Collectible* d : Drops()) {
    total += d->drop_value;
    EXPECT_LE(std::fabs(float(d->base.x) - 100.0f), kDropScatterHalfSize);
    EXPECT_LE(std::fabs(float(d->base.y) + 50.0f), kDropScatterHalfSize);
    EXPECT_LT(d->base.vx * d->base.vx + d->base.vy * d->base.vy, kDropRestSpeedSquared);
    EXPECT_FLOAT_EQ(d->drop_lifetime, kDropLifetimeMode5);
  }
  EXPECT_EQ(total, 16);

  // A ship's own drops live longer.
  WorldObject* ship = O(Ship(0.0f, 0.0f));
  game().rules.mode = 0;
  EntityMessage hit{ship, ship, kMessageBulletHit};
  const size_t before = Drops().size();
  SpawnCollectible(&hit, ship, 1);
  EXPECT_FLOAT_EQ(Drops()[before]->drop_lifetime, kDropLifetime * kDropShipLifetimeFactor);
}

TEST_F(CollectibleTest, TheValueChoosesTheOutlineAndSize) {
  struct Case {
    int32_t value;
    uint32_t points;
    uint32_t count;
    float size;
  } cases[] = {
      {1, g_drop_outline8.guest(), 8, kDropSizeValue1},  {2, g_drop_outline8.guest(), 8, kDropSizeValue2},
      {5, g_drop_outline24.guest(), 24, 1.0f},          {10, g_drop_outline24.guest(), 24, kDropSizeValue10},
      {3, g_drop_outline6.guest(), 6, kDropScaleBase},
  };
  for (const Case& c : cases) {
    RandomGenerator::Seed(g_random.get(), 99);
    Collectible* d = Drop(0.0f, 0.0f, c.value);
    // The same seed gives the same random size; the value's factor scales it.
    RandomGenerator::Seed(g_random.get(), 99);
    RandomGenerator::Next(g_random.get());
    RandomGenerator::Next(g_random.get());
    RandomGenerator::Next(g_random.get());
    const float sx = kDropScaleBase + float(RandomGenerator::Next(g_random.get())) * kRandomFloatScale * kDropScaleSpread;
    EXPECT_EQ(uint32_t(d->base.line_points), c.points) << c.value;
    EXPECT_EQ(uint32_t(d->base.line_count), c.count) << c.value;
    EXPECT_FLOAT_EQ(d->base.scale_x, sx * c.size) << c.value;
  }
}

TEST_F(CollectibleTest, AFreeDropBlinksThenExpiresButAPulledOneStaysShown) {
  Collectible* free_drop = Drop(0.0f, 0.0f);
  Collectible* pulled = Drop(50.0f, 0.0f);
  PlayerShip* ship = Ship(400.0f, 0.0f);
  pulled->base.owner_player = O(ship);
  for (Collectible* d : {free_drop, pulled}) d->drop_age = d->drop_lifetime - 0.5f;
  // Blink phase above 0.5: the free drop goes dark; a pulled one hidden before shows again at once.
  pulled->drop_hidden = 1;
  for (int i = 0; i < 4; ++i) pulled->base.colour[i] = 0.0f;
  free_drop->drop_age = free_drop->drop_lifetime - 1.0f + 0.07f - *g_frame_delta;  // 8 x 0.07 = 0.56
  Collectible::Update(free_drop);
  Collectible::Update(pulled);
  EXPECT_EQ(free_drop->drop_hidden, 1);
  EXPECT_FLOAT_EQ(free_drop->base.colour[3], 0.0f);
  EXPECT_EQ(pulled->drop_hidden, 0);
  EXPECT_FLOAT_EQ(pulled->base.colour[1], g_collectible_colour->value[1]);

  free_drop->drop_age = free_drop->drop_lifetime - *g_frame_delta;
  pulled->drop_age = pulled->drop_lifetime + 10.0f;
  Collectible::Update(free_drop);
  Collectible::Update(pulled);
  EXPECT_TRUE(free_drop->base.Has(kFlagDead));
  EXPECT_FALSE(pulled->base.Has(kFlagDead));  // never expires while pulled
  // Once the pull ends (the ship's end clears the word) the old drop goes in its next update.
  pulled->base.owner_player = 0u;
  Collectible::Update(pulled);
  EXPECT_TRUE(pulled->base.Has(kFlagDead));
}

TEST_F(CollectibleTest, OnlyAFastDropIsDamped) {
  Collectible* slow = Drop(0.0f, 0.0f);
  slow->base.vx = 150.0f;  // exactly the rest speed
  Collectible* fast = Drop(0.0f, 0.0f);
  fast->base.vx = 200.0f;
  Collectible::Update(slow);
  Collectible::Update(fast);
  EXPECT_FLOAT_EQ(slow->base.vx, 150.0f);
  EXPECT_FLOAT_EQ(fast->base.vx, 200.0f * kDropFriction);
}

TEST_F(CollectibleTest, TheMilestoneLadder) {
  struct Case {
    int32_t total, value, milestone;
    bool shown;
    int32_t next;
  } cases[] = {
      {0, 5, 10, false, 10},    {5, 5, 10, true, 20},    {80, 10, 90, true, 100},  {95, 5, 100, true, 150},
      {940, 10, 950, true, 1000}, {995, 5, 1000, true, 1100}, {1095, 5, 1100, true, 1200},
      {8, 10, 10, true, 20},    {15, 10, 20, true, 30},  // one milestone per collect; a later one catches up
  };
  PlayerShip* ship = Ship(0.0f, 0.0f);
  ScoreRecord& stats = game().scores[0];
  g_spawner_pacing->collected = 0;
  g_scripted_state->run.stage_index = 0;
  (*g_scripted_slots)[0].collected = 0;
  int32_t collected = 0;
  for (const Case& c : cases) {
    collected += c.value;
    stats.multiplier = c.total;
    stats.next_multiplier_milestone = c.milestone;
    for (PopupText& t : *g_popup_texts) t.duration = 0.0f;
    Collect(Drop(0.0f, 0.0f, c.value), ship);
    EXPECT_EQ(int32_t(stats.multiplier), c.total + c.value) << c.total;
    EXPECT_EQ(int32_t(stats.next_multiplier_milestone), c.next) << c.total;
    const std::vector<std::string> timed = TimedTexts();
    if (c.shown) {
      ASSERT_EQ(timed.size(), 1u) << c.total;
      EXPECT_NE(timed[0].find(FormatGroupedNumber(c.milestone)), std::string::npos) << timed[0];
    } else {
      EXPECT_TRUE(timed.empty()) << c.total;
      EXPECT_EQ(LastNumberPopup(), FormatGroupedNumber(c.total + c.value));
    }
  }
  EXPECT_EQ(g_spawner_pacing->collected, collected);  // every value feeds the wave pacing
  EXPECT_EQ(int32_t((*g_scripted_slots)[0].collected), collected);  // and the scripted stage's slot
}

TEST_F(CollectibleTest, CollectsCloseTogetherShareOneCueAndCuesAlternate) {
  uint64_t now_ms = 100000;
  vos::chrono::Clock::SetSourceForTesting([&] { return now_ms * 1'000'000ull; });
  PlayerShip* ship = Ship(0.0f, 0.0f);
  struct Step {
    uint64_t at;
    int64_t cue;  // 0: none
  } steps[] = {{100000, 72}, {100020, 0}, {100035, 71}, {100069, 0}, {100070, 72}, {100105, 71}};
  for (const Step& s : steps) {
    now_ms = s.at;
    ClearRecordedCalls();
    Collect(Drop(0.0f, 0.0f), ship);
    EXPECT_EQ(Cues(), s.cue ? std::vector<int64_t>{s.cue} : std::vector<int64_t>{}) << s.at;
  }
}

TEST_F(CollectibleTest, AShipInsideAZoneGetsNothing) {
  PlayerShip* ship = Ship(0.0f, 0.0f);
  Zone(0.0f, 0.0f, 50.0f);
  ClearRecordedCalls();
  g_spawner_pacing->collected = 0;
  Collectible* d = Drop(5.0f, 0.0f, 5);
  d->base.owner_player = O(ship);
  d->base.vx = 30.0f;
  CollectNearPlayers(ctx);
  EXPECT_TRUE(d->base.Has(kFlagDead));  // it touched the ship: gone without reward
  EXPECT_EQ(int32_t(game().scores[0].multiplier), 0);
  EXPECT_TRUE(Cues().empty());
  EXPECT_EQ(g_spawner_pacing->collected, 0);
  EXPECT_FLOAT_EQ(d->base.vx, 0.0f);
  // Nor does a ship in a zone claim free drops, even well within its reach.
  Collectible* free_drop = Drop(30.0f, 0.0f);
  CollectNearPlayers(ctx);
  EXPECT_EQ(free_drop->base.owner_player, 0u);
}

TEST_F(CollectibleTest, ClaimsGoToTheNearestEarlierShipWithinReach) {
  // Equal distances: the ship earlier on list 2 wins.
  PlayerShip* a = Ship(-40.0f, 0.0f, 0);
  PlayerShip* b = Ship(40.0f, 0.0f, 1);
  Collectible* middle = Drop(0.0f, 0.0f);
  Collectible* near_b = Drop(40.0f, 30.0f);
  Collectible* far = Drop(0.0f, 300.0f);
  CollectNearPlayers(ctx);
  EXPECT_EQ(middle->base.owner_player.get(), O(a));
  EXPECT_EQ(near_b->base.owner_player.get(), O(b));
  EXPECT_EQ(far->base.owner_player, 0u);
  // A claimed drop homes: damped velocity plus a pull toward its ship.
  EXPECT_FLOAT_EQ(middle->base.vx, -kDropHomingPull);
  EXPECT_FLOAT_EQ(middle->base.vy, 0.0f);
  // Within reach of both, the nearer one claims it, whichever comes first.
  const float reach = 10.0f + kDropRadius + g_collectible_pickup_range->value;
  Collectible* nearer_b = Drop(40.0f - 0.5f * reach, -200.0f);
  a->base.base.y = b->base.base.y = -200.0f;
  a->base.base.x = 40.0f - 1.4f * reach;  // 0.9 reach from the drop
  CollectNearPlayers(ctx);
  EXPECT_EQ(nearer_b->base.owner_player.get(), O(b));
  a->base.base.x = -40.0f;
  a->base.base.y = b->base.base.y = 0.0f;
  // It stays with its ship even when another comes closer.
  b->base.base.x = 5.0f;
  b->base.base.y = 20.0f;
  CollectNearPlayers(ctx);
  EXPECT_EQ(middle->base.owner_player.get(), O(a));
}

TEST_F(CollectibleTest, TheReachAndTheBoost) {
  const float range = g_collectible_pickup_range->value;
  const float reach = 10.0f + kDropRadius + range;
  PlayerShip* ship = Ship(0.0f, 0.0f);
  Collectible* at_reach = Drop(reach, 0.0f);
  Collectible* inside = Drop(0.0f, reach - 0.5f);
  Collectible* boosted = Drop(-reach * kDropBoostedReach + 1.0f, 0.0f);
  CollectNearPlayers(ctx);
  EXPECT_EQ(at_reach->base.owner_player, 0u);  // strictly inside
  EXPECT_EQ(inside->base.owner_player.get(), O(ship));
  EXPECT_EQ(boosted->base.owner_player, 0u);
  ship->pickup_timer = 1.0f;
  CollectNearPlayers(ctx);
  EXPECT_EQ(boosted->base.owner_player.get(), O(ship));
}

TEST_F(CollectibleTest, AFifthEligibleShipIsIgnoredAndDeadShipsDoNotCount) {
  PlayerShip* dead = Ship(0.0f, 200.0f, 0);
  dead->base.base.flags |= kFlagDead;
  for (int i = 0; i < 4; ++i) Ship(float(i) * 200.0f - 300.0f, -200.0f, i);
  PlayerShip* fifth = Ship(0.0f, 0.0f, 3);
  Collectible* d = Drop(20.0f, 0.0f);
  Collectible* by_dead = Drop(0.0f, 215.0f);
  CollectNearPlayers(ctx);
  EXPECT_EQ(d->base.owner_player, 0u);
  EXPECT_EQ(by_dead->base.owner_player, 0u);
  (void)fifth;
}

TEST_F(CollectibleTest, ACollectRewardsTheSlotAndKillsTheDrop) {
  PlayerShip* ship = Ship(0.0f, 0.0f, 2);
  Collectible* d = Drop(12.0f, 0.0f, 2);
  g_spawner_pacing->collected = 0;
  CollectNearPlayers(ctx);
  EXPECT_TRUE(d->base.Has(kFlagDead));
  EXPECT_EQ(int32_t(game().scores[2].multiplier), 2);
  EXPECT_EQ(g_spawner_pacing->collected, 2);
  const int32_t last = (int32_t(*g_popup_history_write) + kPopupHistorySize - 1) % kPopupHistorySize;
  const PopupHistoryItem& popup = (*g_popup_history)[size_t(last)];
  EXPECT_STREQ(popup.text, "2");
  EXPECT_EQ(int32_t(popup.colour_index), int32_t(ship->player_number));
  // A dead drop is skipped from then on.
  CollectNearPlayers(ctx);
  EXPECT_EQ(int32_t(game().scores[2].multiplier), 2);
}

TEST_F(CollectibleTest, ZonesPushDropsOutAndNudgeOnesAtTheirCentre) {
  Zone(0.0f, 0.0f, 50.0f);
  Collectible* overlapping = Drop(40.0f, 0.0f);
  Collectible* centred = Drop(0.5f, 0.0f);
  Collectible* outside = Drop(60.0f, 0.0f);
  Collectible::PushOutOfZones(overlapping, 1.0f);
  Collectible::PushOutOfZones(centred, 1.0f);
  Collectible::PushOutOfZones(outside, 1.0f);
  EXPECT_FLOAT_EQ(overlapping->base.vx, 14.0f);  // overlap (50 + 4 - 40) along the way out
  EXPECT_FLOAT_EQ(overlapping->base.vy, 0.0f);
  EXPECT_LE(std::fabs(float(centred->base.vx)), 1.0f);
  EXPECT_LE(std::fabs(float(centred->base.vy)), 1.0f);
  EXPECT_NE(float(centred->base.vx) * float(centred->base.vy), 0.0f);
  EXPECT_FLOAT_EQ(outside->base.vx, 0.0f);
}

TEST_F(CollectibleTest, TheEdgeReflectsAnOutwardVelocity) {
  Collectible* d = Drop(0.0f, 0.0f);
  d->base.vx = -30.0f;
  d->base.vy = 5.0f;
  const be<float> normal[2] = {1.0f, 0.0f};  // the left edge, pointing in
  Collectible::OnArenaEdge(d, normal);
  EXPECT_FLOAT_EQ(d->base.vx, 30.0f);
  EXPECT_FLOAT_EQ(d->base.vy, 5.0f);
  Collectible::OnArenaEdge(d, normal);  // already leaving the edge: unchanged
  EXPECT_FLOAT_EQ(d->base.vx, 30.0f);
}

}  // namespace
}  // namespace ozu::test
