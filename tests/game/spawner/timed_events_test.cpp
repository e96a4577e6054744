// The timed power-up: near a ship of the strictly trailing slot, or at the away point when there is none, the
// ships are null, the near points fall outside or the draw says so; one cue every time.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/arena_bounds.h"
#include "foundation/random.h"
#include "tests/game/pickups/pickup_fixture.h"
#include "spawner/spawn_director.h"
#include "spawner/timed_events.h"

namespace ozu::test {
namespace {

class TimedEventTest : public PickupTest {
 protected:
  TimedEventTest() {
    *g_arena_extent = 640.0f;
    *g_arena_bounds = 360.0f;
  }
  // Two slots, the second trailing, with a ship each.
  PlayerShip* TwoSlotsSecondTrailing(float tx = 300.0f, float ty = 0.0f) {
    Ship(-300.0f, 0.0f, 0);
    PlayerShip* trailing = Ship(tx, ty, 1);
    game().scores[0].word_6c = 0;
    game().scores[1].word_6c = 1;
    return trailing;
  }
  // The power-up made by the event (the last one on list 5).
  WorldObject* Made() {
    auto list = OnList(kListPowerUps);
    return list.empty() ? nullptr : list.back();
  }
  static float Distance(const WorldObject* a, const WorldObject* b) {
    const float dx = a->x - b->x, dy = a->y - b->y;
    return std::sqrt(dx * dx + dy * dy);
  }
  // Runs the event once for each of `runs` seeds; counts the power-ups made beside `ship`.
  int32_t NearCount(const PlayerShip* ship, int32_t runs) {
    int32_t near = 0;
    for (int32_t seed = 1; seed <= runs; ++seed) {
      RandomGenerator::Seed(g_random.get(), uint32_t(seed));
      ClearRecordedCalls();
      SpawnDirector::UpdateTimedEvents();
      EXPECT_EQ(Cues(), std::vector<int64_t>{96});
      WorldObject* made = Made();
      if (!made) continue;
      near += std::fabs(Distance(made, &ship->base.base) - kPowerUpOffset) < 0.01f;
      EntityManager::Kill(made);
      Flush();
    }
    return near;
  }
};

TEST_F(TimedEventTest, ThePowerUpUsuallyAppearsBesideTheTrailingShip) {
  PlayerShip* trailing = TwoSlotsSecondTrailing();
  const int32_t near = NearCount(trailing, 40);
  EXPECT_GT(near, 20);
  EXPECT_LT(near, 40);  // the chance draw sends some to the away point
}

TEST_F(TimedEventTest, TheConditionsThatSendItToTheAwayPoint) {
  enum Setup { kOneSlot, kTied, kNullShips, kTrailingOutOfReach, kNoMembers };
  for (Setup setup : {kOneSlot, kTied, kNullShips, kTrailingOutOfReach, kNoMembers}) {
    EntityManager::ClearAll(ctx);
    for (ScoreRecord& s : game().scores) s.lives = 0;
    for (PlayerRecord& r : game().records) r.ship = 0u;
    game().score_count = 0;
    PlayerShip* trailing = nullptr;
    if (setup == kOneSlot) {
      trailing = Ship(300.0f, 0.0f, 0);
    } else if (setup == kTrailingOutOfReach) {
      trailing = TwoSlotsSecondTrailing(760.0f, 760.0f);  // every point 100 away lies outside the square
    } else {
      trailing = TwoSlotsSecondTrailing();
    }
    if (setup == kTied) game().scores[1].word_6c = 0;
    if (setup == kNullShips) {
      game().records[1].ship = 0u;
      game().scores[1].member_count = 3;  // three members, none with a ship
      game().scores[1].members[1] = 2;
      game().scores[1].members[2] = 3;
    }
    if (setup == kNoMembers) game().scores[1].member_count = 0;
    EXPECT_EQ(NearCount(trailing, 20), 0) << setup;
  }
}

TEST_F(TimedEventTest, TheCuePlaysEvenWithoutMemoryForThePowerUp) {
  TwoSlotsSecondTrailing();
  ExhaustHeap();
  SpawnDirector::UpdateTimedEvents();
  FreeAll();
  EXPECT_EQ(Made(), nullptr);
  EXPECT_EQ(Cues(), std::vector<int64_t>{96});
}

}  // namespace
}  // namespace ozu::test
