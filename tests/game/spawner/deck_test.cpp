// The side deck and the mode-1 state's reset: the alternating first deck, replays until a player interacts,
// reshuffles that never repeat the last card, tags by level.
#include <set>

#include "entities/player_records.h"
#include "entities/spawner_constants.h"
#include "spawner/mode1_state.h"
#include "spawner_fixture.h"
#include "state/game_object.h"

namespace ozu::test {
namespace {

using DeckTest = SpawnerTest;

std::vector<int32_t> DrawFour(SpawnDeck* deck) {
  std::vector<int32_t> out;
  for (int i = 0; i < 4; ++i) out.push_back(SpawnDeck::Draw(deck));
  return out;
}

TEST_F(DeckTest, ResetLaysOutTheAlternatingDeck) {
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    RandomGenerator::Seed(g_random.get(), seed);
    SpawnDirector::ResetMode1(g_mode1_state.get());
    Mode1State& s = *g_mode1_state;
    EXPECT_EQ(s.corner_type, 2);
    EXPECT_EQ(s.uses_left, 0);
    EXPECT_EQ(s.step, 0);
    EXPECT_EQ(float(s.level), 0.0f);
    EXPECT_EQ(float(s.interval_timer), kResetDelay);
    const std::vector<int32_t> cards = DrawFour(&s.deck);
    // 2/3 and 0/1 alternate: the first and third are the x sides, the second and fourth the y sides.
    EXPECT_EQ(std::set<int32_t>({cards[0], cards[2]}), std::set<int32_t>({2, 3})) << seed;
    EXPECT_EQ(std::set<int32_t>({cards[1], cards[3]}), std::set<int32_t>({0, 1})) << seed;
  }
}

TEST_F(DeckTest, ResetDrawsOneNumberBeforeTheShuffle) {
  RandomGenerator expected = Snapshot();
  const uint8_t alternate = uint8_t(RandomGenerator::Next(&expected) & 1);
  SpawnDirector::ResetMode1(g_mode1_state.get());
  // The shuffle flips the reset's random bit.
  EXPECT_EQ(g_mode1_state->deck.alternate, alternate ^ 1);
  // Shuffle: 3 card draws, 3 tag draws, 2 layout draws.
  for (int i = 0; i < 8; ++i) RandomGenerator::Next(&expected);
  EXPECT_TRUE(SameGenerator(expected));
}

TEST_F(DeckTest, ReplaysUntilAPlayerInteracts) {
  SpawnDeck& deck = g_mode1_state->deck;
  const std::vector<int32_t> first = DrawFour(&deck);
  const uint8_t alternate = deck.alternate;
  EXPECT_EQ(DrawFour(&deck), first);
  EXPECT_EQ(DrawFour(&deck), first);
  EXPECT_EQ(deck.alternate, alternate);  // no shuffle
  EXPECT_EQ(g_game_object->mode_counter, 12);
  WeaponUsed(g_game_object->scores[0]) = 1;
  DrawFour(&deck);
  EXPECT_EQ(deck.alternate, alternate ^ 1);
}

TEST_F(DeckTest, AReshuffleNeverStartsWithTheLastCard) {
  SpawnDeck& deck = g_mode1_state->deck;
  ShieldContact(g_game_object->scores[0]) = 1;
  int32_t last = DrawFour(&deck)[3];
  for (int round = 0; round < 200; ++round) {
    const std::vector<int32_t> cards = DrawFour(&deck);
    EXPECT_NE(cards[0], last) << round;
    EXPECT_EQ(std::set<int32_t>(cards.begin(), cards.end()), std::set<int32_t>({0, 1, 2, 3}));
    last = cards[3];
  }
}

TEST_F(DeckTest, TaggedCardsGrowWithTheLevel) {
  // trunc(level + kDeckLevelOffset) / 5 cards, between 0 and 4.
  const std::pair<float, int> cases[] = {{0.0f, 0}, {2.9f, 0}, {3.0f, 1}, {13.0f, 3}, {18.0f, 4}, {90.0f, 4}};
  SpawnDeck& deck = g_mode1_state->deck;
  for (auto [level, tagged] : cases) {
    g_mode1_state->level = level;
    deck.next = 4;
    SpawnDeck::Shuffle(&deck);
    int sum = 0, drawn_tags = 0;
    for (uint8_t t : deck.tags) sum += t;
    EXPECT_EQ(sum, tagged) << level;
    g_game_object->rules.multiplayer = 0;
    for (int i = 0; i < 4; ++i) {
      SpawnDeck::Draw(&deck);
      drawn_tags += deck.last_tag;
    }
    EXPECT_EQ(drawn_tags, tagged) << level;
  }
}

}  // namespace
}  // namespace ozu::test
