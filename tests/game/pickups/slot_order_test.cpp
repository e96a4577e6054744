// The slot ranking: which slots are in play, their order by place, and the only leader and the only trailer.
#include <gtest/gtest.h>

#include "tests/game/pickups/pickup_fixture.h"
#include "pickups/slot_order.h"

namespace ozu::test {
namespace {

class SlotOrderTest : public PickupTest {
 protected:
  // Slots with the given places, each with one life.
  void Slots(std::initializer_list<int32_t> places) {
    int32_t s = 0;
    for (int32_t place : places) {
      ScoreRecord& r = game().scores[s];
      r.lives = 1;
      r.word_6c = place;  // the ranking's place
      r.member_count = 1;
      r.members[0] = s;
      ++s;
    }
    game().score_count = s;
    game().record_count = s;
  }
  SlotOrder Sorted() {
    SlotOrder order;
    SlotOrder::Init(&order);
    SortPlayerSlots(&order);
    return order;
  }
  static std::vector<int32_t> Standings(const SlotOrder& o) {
    std::vector<int32_t> out;
    for (int32_t j = 0; j < o.count; ++j) out.push_back(o.standings[j]);
    return out;
  }
};

TEST_F(SlotOrderTest, StandingsWithTies) {
  struct Case {
    std::vector<int32_t> places;
    std::vector<int32_t> standings;  // best place first
  } cases[] = {
      {{0}, {1}},
      {{0, 1}, {0, 2}},
      {{1, 0}, {0, 2}},
      {{0, 0}, {1, 1}},
      {{0, 0, 2}, {1, 1, 2}},
      {{0, 1, 1}, {0, 1, 1}},
      {{0, 1, 2}, {0, 1, 2}},
      {{2, 0, 1, 3}, {0, 1, 1, 2}},
      {{0, 0, 0, 0}, {1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    int32_t s = 0;
    for (int32_t place : c.places) {
      game().scores[s].lives = 1;
      game().scores[s].word_6c = place;  // the ranking's place
      ++s;
    }
    game().score_count = s;
    const SlotOrder o = Sorted();
    EXPECT_EQ(Standings(o), c.standings) << c.places.size() << " slots, first place " << c.places[0];
    for (int32_t j = 1; j < o.count; ++j) EXPECT_LE(int32_t(o.places[j - 1]), int32_t(o.places[j]));
  }
}

TEST_F(SlotOrderTest, ASlotWithoutLivesStaysInPlayOnlyWhileAMemberHasAShipOrASpawnDue) {
  Slots({0, 1});
  ScoreRecord& out = game().scores[1];
  out.lives = 0;
  EXPECT_EQ(int32_t(Sorted().count), 1);
  game().records[1].free_spawn = 1;
  EXPECT_EQ(int32_t(Sorted().count), 2);
  game().records[1].free_spawn = 0;
  game().records[1].ship = 0x1000u;
  EXPECT_EQ(int32_t(Sorted().count), 2);
  // A member index outside the records names nobody.
  game().records[1].ship = 0u;
  out.members[0] = 9;
  EXPECT_EQ(int32_t(Sorted().count), 1);
}

TEST_F(SlotOrderTest, TheStandingOfAShip) {
  Slots({1, 0});
  PlayerShip* first = Ship(0.0f, 0.0f, 0);
  PlayerShip* second = Ship(0.0f, 0.0f, 1);
  game().scores[0].word_6c = 1;
  game().scores[1].word_6c = 0;
  EXPECT_EQ(GetSlotStanding(O(first)), kStandingTrailing);
  EXPECT_EQ(GetSlotStanding(O(second)), kStandingLeader);
  // A slot out of play, and no slot in play at all: contested.
  game().scores[0].lives = 0;
  game().records[0].ship = 0u;
  EXPECT_EQ(GetSlotStanding(O(first)), kStandingContested);
  game().score_count = 0;
  EXPECT_EQ(GetSlotStanding(O(second)), kStandingContested);
  const SlotOrder o = Sorted();
  EXPECT_EQ(int32_t(o.count), 0);
  EXPECT_EQ(int32_t(o.slots[0]), -1);
  EXPECT_EQ(int32_t(o.places[0]), -1);
  EXPECT_EQ(int32_t(o.standings[0]), 0);
}

}  // namespace
}  // namespace ozu::test
