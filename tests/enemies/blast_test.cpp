// The blast: growth and lifetime, the rim of each variant's reach, what each variant spares, messages or strikes,
// the enemy bullets it removes, nested blasts and the cell walk near the table's repeat boundary.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "draw/video_mode.h"
#include "entities/blast.h"
#include "entities/enemy_kinds.h"
#include "entities/spatial_cells.h"
#include "flow/main_loop.h"
#include "support/world_fixture.h"
#include "vos/memory/guest_heap.h"

namespace ozu::test {
namespace {

using vos::GuestEntry;

// An entity that notes the messages (slot 9) and strikes (slot 7) it receives. It survives them unless `dies`
// is set; with `nested` set it kills itself and leaves a variant-2 blast of kNestedRadius, credited to the
// message's player.
struct Receiver {
  /* 0x00 */ Entity base;
  /* 0x80 */ be<uint32_t> messages;
  /* 0x84 */ be<uint32_t> strikes;
  /* 0x88 */ be<int32_t> last_code;
  /* 0x8C */ gptr<WorldObject> last_source;
  /* 0x90 */ gptr<WorldObject> last_player;
  /* 0x94 */ uint8_t dies;
  /* 0x95 */ uint8_t nested;
  /* 0x96 */ uint8_t pad[2];
};
static_assert(sizeof(Receiver) == 0x98);

constexpr float kNestedRadius = 100.0f;
constexpr float kInstant = 1.0e6f;  // a growth rate whose first radius is already the maximum

void Note(Receiver* self, const EntityMessage* message) {
  self->last_code = message->code;
  self->last_source = message->source;
  self->last_player = message->instigator;
}

void ReceiverMessage(vos::PPCContext& ctx, Receiver* self, EntityMessage* message) {
  self->messages += 1u;
  Note(self, message);
  if (self->dies || self->nested) EntityManager::Kill(&self->base.base);
  if (self->nested) {
    auto* blast = vos::GuestToHost<Blast>(vos::GuestNew(kBlastBytes));
    Blast::Construct(ctx, blast, &self->base.base.x, message->instigator.get(), kBlastVortex, kNestedRadius,
                     kInstant);
  }
}

void ReceiverStrike(Receiver* self, EntityMessage* message) {
  self->strikes += 1u;
  Note(self, message);
}

}  // namespace

VOS_GUEST_FUNCTION(ReceiverMessage);
VOS_GUEST_FUNCTION(ReceiverStrike);
VOS_GUEST_VTABLE(kReceiverVTable, &GuestEntry<&Entity::DeletingDestructor>, &GuestEntry<&Entity::DrawGlow>,
                 &GuestEntry<&Entity::DrawDefault>, &GuestEntry<&EmptyFunction>, &GuestEntry<&Entity::UpdateCell>,
                 &GuestEntry<&EmptyFunction>, &GuestEntry<&Entity::GetCustomMatrix>, &GuestEntry<&ReceiverStrike>,
                 &GuestEntry<&EmptyFunction>, &GuestEntry<&ReceiverMessage>, &GuestEntry<&Entity::ClaimByPlayer>,
                 &GuestEntry<&EmptyFunction>);

namespace {

class BlastTest : public WorldTest {
 protected:
  BlastTest() { *g_blast_hit_count = 0; }

  Receiver* NewReceiver(float x, float y, int32_t kind = kTestKind, float radius = 10.0f, uint32_t flags = 0) {
    auto* r = vos::GuestToHost<Receiver>(vos::GuestNew(sizeof(Receiver)));
    const be<float> position[2] = {x, y};
    Entity::Construct(&r->base, position, kind, "receiver");
    r->base.base.vtable = kReceiverVTable.guest();
    r->base.base.radius = radius;
    r->base.base.flags |= flags;
    r->messages = 0u;
    r->strikes = 0u;
    r->last_code = -1;
    r->last_source = 0u;
    r->last_player = 0u;
    r->dies = 0;
    r->nested = 0;
    return r;
  }

  Blast* NewBlast(float x, float y, int32_t variant, float max_radius, float rate, WorldObject* player = nullptr) {
    auto* blast = vos::GuestToHost<Blast>(vos::GuestNew(kBlastBytes));
    const be<float> position[2] = {x, y};
    Blast::Construct(ctx, blast, position, player, variant, max_radius, rate);
    return blast;
  }

  int32_t Hits() const { return *g_blast_hit_count; }
};

WorldObject* O(Receiver* r) { return &r->base.base; }
WorldObject* O(Blast* b) { return &b->base; }

TEST_F(BlastTest, AFirstRadiusAtTheMaximumSweepsOnceInTheConstructorAndTheFirstUpdateEndsIt) {
  Receiver* survivor = NewReceiver(100.0f, 0.0f, kTestKind, 0.0f);
  Blast* blast = NewBlast(0.0f, 0.0f, kBlastBomb, 100.0f, kInstant);
  EXPECT_EQ(float(blast->current_radius), 100.0f);
  EXPECT_EQ(survivor->messages, 1u);
  EXPECT_TRUE(O(blast)->Has(kFlagCustomDraw));
  EXPECT_EQ(OnList(kListBlasts), std::vector<WorldObject*>{O(blast)});

  const uint32_t live = LiveBlocks();
  Step();  // the update kills it without a sweep
  EXPECT_TRUE(O(blast)->Has(kFlagDead));
  EXPECT_EQ(survivor->messages, 1u);
  EXPECT_EQ(Hits(), 1);
  Step();  // the flush deletes it and unlinks lists 6 and 0
  EXPECT_TRUE(OnList(kListBlasts).empty());
  EXPECT_EQ(OnList(kListWorldObjects), std::vector<WorldObject*>{O(survivor)});
  EXPECT_EQ(LiveBlocks(), live - 1);
}

TEST_F(BlastTest, ABombMadeBeforeTheTickWalkSweepsTwiceInItsFirstFrameAndEveryUpdateWhileGrowing) {
  const float rate = 3000.0f, first = kTestFrameDelta * rate;  // 50
  const float second = first + rate * kTestFrameDelta;        // 100
  Receiver* centre = NewReceiver(0.0f, 0.0f, kTestKind, 0.0f);
  Receiver* middle = NewReceiver(75.0f, 0.0f, kTestKind, 0.0f);
  Blast* bomb = NewBlast(0.0f, 0.0f, kBlastBomb, 120.0f, rate);
  EXPECT_EQ(float(bomb->current_radius), first);
  EXPECT_EQ(centre->messages, 1u);
  EXPECT_EQ(middle->messages, 0u);

  Step();  // its own update in the same frame
  EXPECT_EQ(float(bomb->current_radius), second);
  EXPECT_EQ(centre->messages, 2u);
  EXPECT_EQ(middle->messages, 1u);
  Step();  // capped at the maximum; that update still sweeps
  EXPECT_EQ(float(bomb->current_radius), 120.0f);
  EXPECT_FALSE(O(bomb)->Has(kFlagDead));
  EXPECT_EQ(centre->messages, 3u);
  Step();
  EXPECT_TRUE(O(bomb)->Has(kFlagDead));
  // A survivor is messaged and counted at every sweep.
  EXPECT_EQ(centre->messages, 3u);
  EXPECT_EQ(middle->messages, 2u);
  EXPECT_EQ(Hits(), 5);
}

TEST_F(BlastTest, TheRimOfEachVariantsReach) {
  struct Case {
    int32_t variant;
    float x;  // entity radius 10 on the +x axis; blast radius 100
    bool reached;
  };
  const float past_centre = std::nextafter(100.0f, 200.0f), past_touch = std::nextafter(110.0f, 200.0f);
  const Case cases[] = {
      {kBlastBomb, 100.0f, true},          {kBlastBomb, past_centre, false},  {kBlastBomb, 105.0f, false},
      {kBlastTether, 110.0f, true},        {kBlastTether, past_touch, false}, {kBlastTether, 105.0f, true},
      {kBlastVortex, 110.0f, true},        {kBlastVortex, past_touch, false},
  };
  for (const Case& c : cases) {
    Receiver* r = NewReceiver(c.x, 0.0f);
    NewBlast(0.0f, 0.0f, c.variant, 100.0f, kInstant);
    EXPECT_EQ(r->messages, c.reached ? 1u : 0u) << "variant " << c.variant << " at " << c.x;
    EntityManager::ClearAll(ctx);
  }
}

TEST_F(BlastTest, WhatEachVariantSparesMessagesOrStrikes) {
  struct Target {
    const char* name;
    int32_t kind;
    uint32_t flags;
  };
  const Target targets[] = {
      {"plain", kTestKind, 0},          {"player ship", kTestKind, kFlagPlayerShip},
      {"materialising", kTestKind, kFlagMaterialising}, {"dead", kTestKind, kFlagDead},
      {"zone", kKindZone, 0},           {"EnemyType15", kKindEnemyType15, 0},
      {"EnemyType4", kKindEnemyType4, 0},
  };
  struct Case {
    int32_t variant;
    const char* expected[7];  // per target: "" untouched, "m" messaged, "s" struck
    int32_t code;
    int32_t hits;
  };
  const Case cases[] = {
      {kBlastBomb, {"m", "", "", "", "", "m", "m"}, kMessageBomb, 3},
      {kBlastTether, {"m", "", "", "", "", "", "m"}, kMessageBlast, 2},
      {kBlastVortex, {"m", "", "", "", "", "m", "s"}, kMessageBlast, 2},
      {3, {"", "", "", "", "", "", ""}, 0, 0},
      {-1, {"", "", "", "", "", "", ""}, 0, 0},
  };
  TestShip* player = NewTestShip(600.0f, 300.0f);  // credited; far outside every sweep
  for (const Case& c : cases) {
    SCOPED_TRACE("variant " + std::to_string(c.variant));
    std::vector<Receiver*> receivers;
    for (const Target& t : targets) receivers.push_back(NewReceiver(0.0f, 0.0f, t.kind, 10.0f, t.flags));
    *g_blast_hit_count = 0;
    Blast* blast = NewBlast(0.0f, 0.0f, c.variant, 50.0f, kInstant, &player->ship.base.base);
    for (size_t i = 0; i < receivers.size(); ++i) {
      const Receiver* r = receivers[i];
      const std::string got = r->messages ? "m" : r->strikes ? "s" : "";
      EXPECT_EQ(got, c.expected[i]) << targets[i].name;
      EXPECT_LE(r->messages + r->strikes, 1u) << targets[i].name;
      if (got.empty()) continue;
      EXPECT_EQ(r->last_code, c.code) << targets[i].name;
      EXPECT_EQ(r->last_source.get(), O(blast));
      EXPECT_EQ(r->last_player.get(), &player->ship.base.base);
    }
    EXPECT_EQ(Hits(), c.hits);
    // It grows, is drawn and dies like any other.
    Step();
    Step();
    EXPECT_TRUE(O(blast)->Has(kFlagDead));
    for (Receiver* r : receivers) EntityManager::Kill(O(r));
    Flush();
  }
}

TEST_F(BlastTest, OnlyEnemyBulletsInReachAreRemoved) {
  struct Case {
    int32_t variant;
    float x;  // bullet radius 4 on the +x axis; blast radius 100
    bool enemy;
    bool removed;
  };
  const Case cases[] = {
      {kBlastBomb, 100.0f, true, true},   {kBlastBomb, 102.0f, true, false},  {kBlastBomb, 0.0f, false, false},
      {kBlastTether, 104.0f, true, true}, {kBlastTether, 105.0f, true, false}, {kBlastVortex, 104.0f, true, true},
      {kBlastVortex, 50.0f, false, false},
  };
  for (const Case& c : cases) {
    TestBullet* bullet = NewTestBullet(c.x, 0.0f, 0.0f, 0.0f, 4.0f);
    if (c.enemy) bullet->base.flags |= kFlagHostileShot;
    NewBlast(0.0f, 0.0f, c.variant, 100.0f, kInstant);
    EXPECT_EQ(bullet->base.Has(kFlagDead), c.removed) << "variant " << c.variant << " at " << c.x;
    EXPECT_EQ(Hits(), 0);  // bullets get no message
    EntityManager::ClearAll(ctx);
  }
}

TEST_F(BlastTest, NestedBlastsCountIntoOneFrameTotalAndSkipTheirDeadMaker) {
  TestShip* player = NewTestShip(600.0f, 300.0f);
  Receiver* maker = NewReceiver(90.0f, 0.0f);
  maker->nested = 1;
  Receiver* near = NewReceiver(10.0f, 0.0f);     // in the bomb and in the nested blast
  Receiver* beyond = NewReceiver(150.0f, 0.0f);  // only in the nested blast (60 <= 100 + 10)
  NewBlast(0.0f, 0.0f, kBlastBomb, 100.0f, kInstant, &player->ship.base.base);

  EXPECT_EQ(maker->messages, 1u);
  EXPECT_EQ(near->messages, 2u);
  EXPECT_EQ(beyond->messages, 1u);
  EXPECT_EQ(beyond->last_code, kMessageBlast);
  EXPECT_EQ(beyond->last_player.get(), &player->ship.base.base);
  EXPECT_EQ(Hits(), 4);
  const std::vector<WorldObject*> blasts = OnList(kListBlasts);
  ASSERT_EQ(blasts.size(), 2u);
  EXPECT_EQ(reinterpret_cast<Blast*>(blasts[1])->variant, kBlastVortex);
  EXPECT_EQ(blasts[1]->x, 90.0f);
}

TEST_F(BlastTest, TheCellWalkWrapsAtTheRepeatBoundaryAndCoversWholeTablesForHugeCircles) {
  // Column 31 to column 0 of the next repeat.
  Receiver* wrapped = NewReceiver(1028.0f, 0.0f);
  NewBlast(1020.0f, 0.0f, kBlastBomb, 10.0f, kInstant);
  EXPECT_EQ(wrapped->messages, 1u);
  EntityManager::ClearAll(ctx);

  // A circle wider than the table: its box spans more than 32 cells each way, and every entity inside it is
  // reached, also those outside the rows between its wrapped first and last row (here row 9).
  Receiver* corner = NewReceiver(600.0f, 300.0f);
  Receiver* outside = NewReceiver(-620.0f, 340.0f);
  NewBlast(0.0f, 0.0f, kBlastBomb, 700.0f, kInstant);
  EXPECT_EQ(corner->messages, 1u);
  EXPECT_EQ(outside->messages, 0u);
  EXPECT_EQ(Hits(), 2);  // wrapped before, corner now; nothing twice
}

}  // namespace
}  // namespace ozu::test
