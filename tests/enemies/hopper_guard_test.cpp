// The hopper (EnemyType6): group deaths measured from the struck one, lunges and spin; the ring guard
// (EnemyType19): the ring at its distance, strikes ignored while it shows, the halving of its velocity.
#include <gtest/gtest.h>

#include <cmath>

#include "core/world_update.h"
#include "draw/video_mode.h"
#include "enemies/enemy_test_support.h"
#include "enemies_a/hopper_enemy.h"
#include "enemies_a/ring_guard_enemy.h"

namespace ozu::test {
namespace {

// Drives the hopper and the ring guard directly, through messages and single Update calls, and
// reads the result from flags, lists, cues and counters. Hoppers share a global count and their
// own object list, and a killed hopper stays in the count until Flush() runs, so the tests check
// deaths before flushing and removal after it. The guard's reaction to hits depends on its
// ring_shown state, which one test reaches through the ship's distance and another sets by hand.
class HopperTest : public WorldTest {
 protected:
  // The count is a global that the first test compares with absolute numbers (6, then 1), so it
  // has to start at 0.
  HopperTest() {
    AddClassRecord("EnemyType6", true);
    *g_enemy_type6_count = 0;
  }
  EnemyType6* Hopper(float x, float y) { return Appeared(Make<EnemyType6>(ctx, x, y)); }
};

TEST_F(HopperTest, AStrikeKillsEveryHopperWithinTheGroupDistanceOfTheStruckOneWithOneCue) {
  // The constant is a squared distance, hence the root before it is used for positions.
  const float g = std::sqrt(kEnemyType6GroupRadius2);
  EnemyType6* struck = Hopper(0.0f, 0.0f);
  EnemyType6* a = Hopper(g, 0.0f);  // exactly at the distance: dies
  EnemyType6* b = Hopper(0.0f, g * 0.9f);
  EnemyType6* c = Hopper(-g * 0.9f, 0.0f);
  // It stands 0.8 g from a, so a death that spread from hopper to hopper would reach it. Its
  // survival shows that only the distance to the struck one counts.
  EnemyType6* beyond = Hopper(g * 1.8f, 0.0f);  // near a, not near the struck one
  EnemyType6* dead = Hopper(1.0f, 1.0f);
  // This one lies about 1.4 units from the struck hopper, well inside the group, so only its being
  // dead already keeps it from adding a fifth drop.
  EntityManager::Kill(Obj(dead));
  Message(Obj(struck), NewWorldObject(-30.0f, 0.0f), kMessageBulletHit, EntitySlot::kOnHit);
  for (EnemyType6* e : {struck, a, b, c}) EXPECT_TRUE(Obj(e)->Has(kFlagDead));
  EXPECT_FALSE(Obj(beyond)->Has(kFlagDead));
  EXPECT_EQ(Drops(), 4u) << "each pays its drop once; the one already dead is skipped";
  EXPECT_EQ(Cue(2), 1);
  EXPECT_TRUE(OnList(kListDeathMarkers).empty()) << "no death effects";
  // Six were made and five are dead, yet the count drops only when Flush() removes them, leaving
  // 1.
  EXPECT_EQ(*g_enemy_type6_count, 6);
  Flush();
  EXPECT_EQ(*g_enemy_type6_count, 1);
  EXPECT_EQ(OnList(kListEnemyType6), std::vector<WorldObject*>{Obj(beyond)});
}

// A board clear, a bomb and a shield all reach an entity through its kill slot: the group dies there too, without
// a death effect per hopper and with one cue, and a shield kill still scores and drops.
TEST_F(HopperTest, EveryKillPathDealsTheGroupDeath) {
  struct Case {
    const char* path;
    int32_t code;
    bool board_clear;
  };
  for (const Case& c : {Case{"board clear", kMessageScreenClear, true}, Case{"bomb", kMessageBomb, false},
                        Case{"shield contact", kMessagePlayerContact, false}}) {
    SCOPED_TRACE(c.path);
    // Cues and particles are reset for each path, since the checks below expect counts for one
    // path alone.
    CueDouble::Clear();
    CollectParticles();
    EnemyType6* first = Hopper(400.0f, 0.0f);
    EnemyType6* second = Hopper(420.0f, 0.0f);
    if (c.board_clear) {
      ClearBoard(ctx);
    } else {
      // Only the first hopper gets the message. The second, 20 units away, can die only through
      // the group death.
      Message(Obj(first), NewWorldObject(380.0f, 0.0f), c.code);
    }
    EXPECT_TRUE(Obj(first)->Has(kFlagDead));
    EXPECT_TRUE(Obj(second)->Has(kFlagDead));
    EXPECT_EQ(Cue(2), 1);
    EXPECT_TRUE(OnList(kListDeathMarkers).empty());
    EXPECT_EQ(CollectedParticles(), 0) << "no burst";
    // Removes this path's dead, so the next one starts without them.
    Flush();
  }
}

TEST_F(HopperTest, ItLungesOnItsFirstUpdateAndFlipsItsSpinAtEveryLunge) {
  TestShip* ship = NewTestShip(200.0f, 0.0f);
  (void)ship;
  EnemyType6* h = Hopper(0.0f, 0.0f);
  const float spin = h->spin;
  EnemyType6::Update(h);
  EXPECT_EQ(float(h->spin), -spin);
  // The ship lies along +x, so the lunge does too; the jitter may take at most its own size off
  // the speed.
  EXPECT_GT(float(Obj(h)->vx), kEnemyType6LungeSpeed - kEnemyType6Jitter);
  EXPECT_GE(float(h->hop_timer), kEnemyType6LungeInterval);
  EXPECT_LE(float(h->hop_timer), 2.0f * kEnemyType6LungeInterval);
  // Forces the next lunge without waiting; the second flip brings the spin back to its starting
  // sign.
  h->hop_timer = 0.0f;
  EnemyType6::Update(h);
  EXPECT_EQ(float(h->spin), spin);
}

TEST_F(HopperTest, WithoutATargetTheTimerStandsStillAndItKeepsTurningAtThatRate) {
  EnemyType6* h = Hopper(0.0f, 0.0f);
  h->hop_timer = 0.3f;
  h->spin = 1.0f;
  Obj(h)->vx = 40.0f;
  const float angle = Obj(h)->angle;
  EnemyType6::Update(h);
  EnemyType6::Update(h);
  EXPECT_EQ(float(h->hop_timer), 0.3f);
  EXPECT_EQ(float(Obj(h)->vx), 40.0f);
  // The two updates add 0.3 each, matching the timer held at 0.3 with a spin of 1.0.
  EXPECT_NEAR(float(Obj(h)->angle), angle + 0.6f, 1e-5f);
}

class GuardTest : public WorldTest {
 protected:
  GuardTest() { AddClassRecord("EnemyType19"); }
  EnemyType19* Guard(float x = 0.0f, float y = 0.0f) { return Appeared(Make<EnemyType19>(ctx, x, y)); }
};

TEST_F(GuardTest, TheRingShowsOnlyInsideItsDistanceAndStaysWhenTheLastShipDies) {
  const float d = g_enemy19_ring_distance->value;
  EnemyType19* g = Guard();
  EXPECT_EQ(uint32_t(Obj(g)->line_count), kEnemyType19BodyPoints);
  TestShip* ship = NewTestShip(d, 0.0f);  // exactly at the distance: hidden
  EnemyType19::Update(g);
  EXPECT_EQ(g->ring_shown, 0);
  EXPECT_EQ(float(Obj(g)->radius), kEnemyType19BodyRadius);
  // One unit closer is enough, as the comparison is strict: at exactly d the ring stays hidden.
  ship->ship.base.base.x = d - 1.0f;
  EnemyType19::Update(g);
  EXPECT_EQ(g->ring_shown, 1);
  EXPECT_EQ(uint32_t(Obj(g)->line_count), kEnemyType19RingPoints);
  EXPECT_EQ(float(Obj(g)->radius), kEnemyType19GuardRadius);
  EntityManager::Kill(&ship->ship.base.base);
  EnemyType19::Update(g);
  EXPECT_EQ(g->ring_shown, 1) << "no ship: the last state stays";
}

TEST_F(GuardTest, WhileGuardingShotsAndBlastStrikesDoNothingButABombStillDestroysIt) {
  EnemyType19* g = Guard();
  // Set directly, so no ship is needed; no Update runs here that could change it.
  g->ring_shown = 1;
  WorldObject* source = NewWorldObject(40.0f, 0.0f);
  Message(Obj(g), source, kMessageBulletHit, EntitySlot::kOnHit);
  Message(Obj(g), source, kMessageBlast, EntitySlot::kOnHit);
  EXPECT_FALSE(Obj(g)->Has(kFlagDead));
  Message(Obj(g), source, kMessageBomb);
  EXPECT_TRUE(Obj(g)->Has(kFlagDead));
  // The control case: the same bullet message kills a guard whose ring is not showing.
  EnemyType19* idle = Guard(300.0f, 0.0f);
  Message(Obj(idle), source, kMessageBulletHit, EntitySlot::kOnHit);
  EXPECT_TRUE(Obj(idle)->Has(kFlagDead));
}

TEST_F(GuardTest, ItsVelocityHalvesEveryUpdateAndTheRingIsBuiltOnceAsAChain) {
  EnemyType19* g = Guard();
  Obj(g)->vx = 1000.0f;
  for (int i = 0; i < 10; ++i) EnemyType19::Update(g);
  // Ten halvings take 1000 to about 0.98; nine would leave about 1.95.
  EXPECT_LT(float(Obj(g)->vx), 1.0f);
  const be<float>* ring = g_enemy19_outline->data() + 2 * kEnemyType19BodyPoints;
  // Each segment is four floats, start x and y, then end x and y. The end of segment k must equal
  // the start of segment k + 1, so 11 joints tie 12 segments together.
  for (int k = 0; k < 11; ++k) {
    EXPECT_EQ(float(ring[4 * k + 2]), float(ring[4 * (k + 1) + 0]));
    EXPECT_EQ(float(ring[4 * k + 3]), float(ring[4 * (k + 1) + 1]));
  }
  EXPECT_NEAR(float(ring[0]), kEnemyType19RingRadius, 1e-4f);
  (*g_enemy19_outline)[2 * kEnemyType19BodyPoints] = 5.0f;
  // The first ring value was overwritten with 5, so building the ring again for this second guard
  // would replace it.
  Guard(100.0f, 100.0f);
  EXPECT_EQ(float((*g_enemy19_outline)[2 * kEnemyType19BodyPoints]), 5.0f);
}

}  // namespace
}  // namespace ozu::test
