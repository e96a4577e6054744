// EnemyType5, the charger: the back-shot rule, the shield cue shared by the class, the charge's start, end and
// steering, the walls, and its outline.
#include "enemies_b/charger_enemy.h"

#include <cmath>

#include "enemies/second_family_fixture.h"
#include "enemies_b/class_helpers.h"
#include "entities/entity_lists.h"
#include "vos/chrono/clock.h"

namespace ozu::test {
namespace {

// Adds a clock the tests set by hand, because the shield cue is limited by real ticks and not by
// frame steps. The time of the last cue is one global for the class, so it is reset before each
// test.
class EnemyType5Test : public SecondFamilyTest {
 protected:
  EnemyType5Test() {
    // The source reports nanoseconds, so the millisecond count is multiplied by a million.
    vos::chrono::Clock::SetSourceForTesting([this] { return now_ms_ * 1000000ull; });
    *g_enemy_type5_last_shield_tick = 0u;
  }
  // The clock's source captures this fixture, so it must be removed before the fixture is gone, or
  // a later clock read would go through a dangling pointer.
  ~EnemyType5Test() override { vos::chrono::Clock::SetSourceForTesting(nullptr); }
  EnemyType5* Charger(float x, float y, float angle = 0.0f) {
    EnemyType5* e = Make<EnemyType5>(&EnemyType5::Construct, x, y);
    e->base.base.angle = angle;
    Spawned(&e->base.base);
    return e;
  }
  // Starting at 1000 puts the first strike far more than 35 ticks after the reset value of 0, so
  // its cue is not held back.
  uint64_t now_ms_ = 1000;
};

// The charger faces +x, so its back is toward -x.
TEST_F(EnemyType5Test, OnlyABulletFromBehindMovingTowardItsBackGetsThrough) {
  struct Case {
    const char* name;
    float x, y, vx, vy;
    int32_t code;
    bool dies;
  };
  // A strike must pass three checks to kill: source behind, motion toward the back, and the bullet
  // code. The third row is behind at x = -40 but moves away at -600, and the last row differs from
  // the fatal one in its code alone.
  const Case cases[] = {
      {"from the front", 40.0f, 0.0f, -600.0f, 0.0f, kMessageBulletHit, false},
      {"from the side", 0.0f, 40.0f, 0.0f, -600.0f, kMessageBulletHit, false},
      {"from behind, moving away", -40.0f, 0.0f, -600.0f, 0.0f, kMessageBulletHit, false},
      {"from behind, moving toward it", -40.0f, 0.0f, 600.0f, 0.0f, kMessageBulletHit, true},
      {"from behind, not a bullet's code", -40.0f, 0.0f, 600.0f, 0.0f, kMessageBlast, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EnemyType5* e = Charger(0.0f, 0.0f);
    TestBullet* b = NewTestBullet(c.x, c.y, c.vx, c.vy);
    Message(&e->base.base, &b->base, c.code, EntitySlot::kOnHit);
    EXPECT_EQ(e->base.base.Has(kFlagDead), c.dies);
    EXPECT_FLOAT_EQ(float(e->flash), c.dies ? 0.0f : 1.0f);
    EXPECT_FLOAT_EQ(float(e->steer_lock), c.dies ? 0.0f : float(g_enemy_type5_steer_lock_time->value));
    if (!c.dies) {
      // Each strike runs along one axis through the centre, so one component stays zero and the
      // sum cannot cancel out.
      EXPECT_NE(float(e->base.base.vx) + float(e->base.base.vy), 0.0f) << "knocked aside";
    }
    now_ms_ += 100;
  }
}

TEST_F(EnemyType5Test, ABlastMessageBypassesTheShield) {
  EnemyType5* e = Charger(0.0f, 0.0f);
  WorldObject* blast = NewWorldObject(40.0f, 0.0f, kKindBlast);
  // The same code sent to the hit slot is blocked in the table above, so it is the slot that gets
  // past the shield.
  Message(&e->base.base, blast, kMessageBlast);  // slot 9
  EXPECT_TRUE(e->base.base.Has(kFlagDead));
}

TEST_F(EnemyType5Test, AStrikeThroughTheCentrePushesStraightAlongIt) {
  EnemyType5* e = Charger(0.0f, 0.0f);
  TestBullet* b = NewTestBullet(40.0f, 0.0f, -600.0f, 0.0f);
  Message(&e->base.base, &b->base, kMessageBulletHit, EntitySlot::kOnHit);
  EXPECT_FLOAT_EQ(float(e->base.base.vx), -600.0f * g_enemy_type5_knockback->value);
  EXPECT_FLOAT_EQ(float(e->base.base.vy), 0.0f);
}

// One cue per 35 ms for the whole class, measured as an unsigned difference, across the counter's wrap too.
TEST_F(EnemyType5Test, TheShieldCuePlaysAtMostOncePer35TicksForTheWholeClass) {
  EnemyType5* a = Charger(0.0f, 0.0f);
  EnemyType5* b = Charger(200.0f, 0.0f);
  auto strike = [&](EnemyType5* e) {
    TestBullet* shot = NewTestBullet(float(e->base.base.x) + 40.0f, 0.0f, -600.0f, 0.0f);
    Message(&e->base.base, &shot->base, kMessageBulletHit, EntitySlot::kOnHit);
  };
  const uint64_t wrap = uint64_t(1) << 32;
  now_ms_ = wrap - 10;  // the tick count reads 0xFFFFFFF6
  strike(a);
  // As unsigned 32-bit values, 20 - 0xFFFFFFF6 is 30, which is below 35, so b stays silent
  // although a was the one struck before.
  now_ms_ = wrap + 20;  // 30 ticks later, across the wrap
  strike(b);
  now_ms_ = wrap + 25;  // 35 ticks after the first
  strike(b);
  EXPECT_EQ(Cues(), (std::vector<int64_t>{7, 7}));
  // The stored tick moves only when the cue plays. Had the silent strike stored 20, the next one
  // at 25 would be 5 ticks later and silent too.
  EXPECT_EQ(uint32_t(*g_enemy_type5_last_shield_tick), 25u);
}

TEST_F(EnemyType5Test, AChargeStartingInAnUpdateAlsoSteersAndThrustsInIt) {
  TestShip* ship = NewTestShip(300.0f, 0.0f);
  (void)ship;
  EnemyType5* e = Charger(0.0f, 0.0f, 0.0f);
  // Half a frame of aiming runs out within the first update, which forces the charge to start
  // there.
  e->aim_time = 0.5f * kTestFrameDelta;
  EnemyType5::Update(e);
  EXPECT_EQ(int32_t(e->state), kEnemy5Charging);
  EXPECT_EQ(Cues(), std::vector<int64_t>{20});
  // From rest, one thrust is added and then damped in the same update.
  EXPECT_FLOAT_EQ(float(e->base.base.vx), float(g_enemy_type5_thrust->value) * kEnemy5Damping);
}

TEST_F(EnemyType5Test, WithoutATargetTheStateHoldsAndOnlyTheCoolDownRuns) {
  EnemyType5* e = Charger(0.0f, 0.0f);
  e->state = kEnemy5Charging;
  e->state_timer = 0.25f;
  e->base.base.vx = 10.0f;
  EnemyType5::Update(e);
  EXPECT_EQ(int32_t(e->state), kEnemy5Charging);
  EXPECT_FLOAT_EQ(float(e->state_timer), 0.25f);
  EXPECT_FLOAT_EQ(float(e->base.base.vx), 10.0f * kEnemy5Damping) << "no thrust, only damping";
  e->state = kEnemy5Cooling;
  // A timer of 1.0 is enough for a single update to end the cool-down, even with no ship to aim
  // at.
  e->state_timer = 1.0f;
  EnemyType5::Update(e);
  EXPECT_EQ(int32_t(e->state), kEnemy5Aiming);
  // Just the lower bound of the new aim time is checked.
  EXPECT_GE(float(e->aim_time), kEnemy5AimTime);
}

TEST_F(EnemyType5Test, AChargeOffCourseForHalfASecondCoolsDown) {
  NewTestShip(0.0f, 300.0f);  // straight above: far off the +x facing
  EnemyType5* e = Charger(0.0f, 0.0f, 0.0f);
  e->state = kEnemy5Charging;
  e->steer_lock = 10.0f;  // keeps the facing while the off-course time runs
  int updates = 0;
  // The limit of 100 ends the loop if the charge never stops.
  while (e->state == kEnemy5Charging && updates < 100) {
    EnemyType5::Update(e);
    ++updates;
  }
  EXPECT_EQ(int32_t(e->state), kEnemy5Cooling);
  // The time must pass half a second, not just reach it, hence the extra update. With a step of
  // 1/64 second that would be 32 + 1 = 33.
  EXPECT_EQ(updates, int(0.5f / kTestFrameDelta) + 1);
  EXPECT_FLOAT_EQ(float(e->base.base.angle), 0.0f) << "the steer lock held the facing";
}

TEST_F(EnemyType5Test, WallsReflectTheVelocityAndEndOnlyAHeadOnCharge) {
  const be<float> left_wall[2] = {1.0f, 0.0f};  // the inward normal of the left edge
  for (int32_t state : {int32_t(kEnemy5Aiming), int32_t(kEnemy5Charging)}) {
    EnemyType5* e = Charger(0.0f, 0.0f, float(M_PI));  // facing the left wall
    e->state = state;
    e->base.base.vx = -100.0f;
    e->base.base.vy = 20.0f;
    EnemyType5::OnArenaEdge(e, left_wall);
    // The part along the normal is reversed without loss, from -100 to 100, and the part along the
    // wall stays 20.
    EXPECT_FLOAT_EQ(float(e->base.base.vx), 100.0f);
    EXPECT_FLOAT_EQ(float(e->base.base.vy), 20.0f);
    // Both chargers face the wall, so the state alone decides: charging turns to cooling and
    // aiming carries on.
    EXPECT_EQ(int32_t(e->state), state == kEnemy5Charging ? int32_t(kEnemy5Cooling) : state);
  }
}

TEST_F(EnemyType5Test, ItsFortyPointOutlineEndsInThreeEmptySegments) {
  EnemyType5* e = Charger(0.0f, 0.0f);
  EXPECT_EQ(uint32_t(e->base.base.line_count), 40u);
  const auto& t = *EnemyType5OutlineTable;
  EXPECT_FLOAT_EQ(float(t[0]), float((*EnemyType5OutlineSource)[0]) * kEnemy5OutlineScale);
  // A segment takes four floats, so the three empty ones at the end are twelve zeros.
  for (size_t i = 4 * kEnemyType5SourceSegments; i < t.size(); ++i) EXPECT_FLOAT_EQ(float(t[i]), 0.0f);
  EXPECT_EQ(OnList(kListEnemyType5).size(), 1u);
  Flush();
  EntityManager::Kill(&e->base.base);
  Flush();
  EXPECT_TRUE(OnList(kListEnemyType5).empty());
}

}  // namespace
}  // namespace ozu::test
