/*
 * Deals the numbers 0 to 3 from a deck of four cards, each with a tag of 0 or 1. Draw returns one
 * card and leaves its tag in last_tag; it reshuffles a spent deck only once the players have
 * interacted. A next of 5 marks a deck fresh from ResetMode1, which Shuffle orders by a different
 * rule than a spent one, whose next is 4.
 */
#include <utility>

#include "entities/player_records.h"
#include "entities/spawner_constants.h"
#include "foundation/random.h"
#include "spawner/mode1_state.h"
#include "spawner/spawn_director.h"
#include "state/game_object.h"
#include "vos/ppc/guest_call.h"
#include "vos/ppc/ppc_ops.h"

namespace ozu {

VOS_GUEST_GLOBAL(Mode1State, g_mode1_state);

namespace {
uint32_t Next() { return RandomGenerator::Next(g_random.get()); }

template <typename T>
void ShuffleFour(T (&values)[4]) {
  for (uint32_t i = 0; i < 3; ++i) {
    uint32_t j = i + Next() % (4 - i);
    T held = values[i];
    values[i] = values[j];
    values[j] = held;
  }
}

// Until a player has fired or been hit (and outside menu-started games) the deck replays its order.
bool PlayersHaveInteracted() {
  GameObject& game = *g_game_object;
  ScoreRecord& first = game.scores[0];
  return game.rules.multiplayer || WeaponUsed(first) || ShieldContact(first);
}
}  // namespace

int32_t SpawnDeck::Draw(SpawnDeck* self) {
  if (self->next >= 4) {
    if (PlayersHaveInteracted())
      Shuffle(self);
    else
      self->next = 0;
  }
  g_game_object->mode_counter = g_game_object->mode_counter + 1;
  // A next beyond the deck (possible only from outside writes) draws the first card.
  int32_t index = self->next;
  if (index < 0 || index > 3) index = 0;
  self->last_tag = self->tags[index];
  self->next = index + 1;
  return self->cards[index];
}

void SpawnDeck::Shuffle(SpawnDeck* self) {
  const int32_t next = self->next;
  int32_t previous = -1;
  // Taken here because the loop below overwrites the cards.
  if (next <= 4) previous = self->cards[3];
  self->alternate = self->alternate ? 0 : 1;
  for (int32_t i = 0; i < 4; ++i) {
    self->cards[i] = i;
    self->tags[i] = 0;
  }
  // One tag for each full 5 of level plus offset, from none to four: a sum of 12 gives k / 5 = 2,
  // so two cards are tagged.
  const int32_t k = vos::GuestFctiwz(float(StateOfDeck(self)->level) + kDeckLevelOffset);
  int32_t tagged = k / 5;
  if (tagged < 0) tagged = 0;
  if (tagged > 4) tagged = 4;
  for (int32_t i = 0; i < tagged; ++i) self->tags[i] = 1;

  int32_t cards[4] = {self->cards[0], self->cards[1], self->cards[2], self->cards[3]};
  ShuffleFour(cards);
  ShuffleFour(self->tags);
  if (next <= 4) {
    // A new deck never starts with the card that ended the last one.
    if (cards[0] == previous) std::swap(cards[0], cards[1 + Next() % 3]);
  } else {
    // The opening deck alternates between the pairs 2, 3 and 0, 1 and still holds each card once:
    // a true and b false give 2, 1, 3, 0.
    const bool a = Next() % 100 < 50;
    const bool b = Next() % 100 < 50;
    cards[0] = a ? 2 : 3;
    cards[1] = b ? 0 : 1;
    cards[2] = a ? 3 : 2;
    cards[3] = b ? 1 : 0;
  }
  for (int32_t i = 0; i < 4; ++i) self->cards[i] = cards[i];
  self->next = 0;
}

void SpawnDirector::ResetMode1(Mode1State* state) {
  state->level = 0.0f;
  state->step = kStepEscalate;
  state->corner_type = 2;
  state->uses_left = 0;
  state->interval_timer = kResetDelay;
  // Must precede Shuffle, which takes 5 as the sign of an opening deck; level is zeroed earlier
  // because the tag count depends on it.
  state->deck.next = 5;
  state->deck.alternate = uint8_t(Next() & 1);
  SpawnDeck::Shuffle(&state->deck);
}

VOS_GUEST_FUNCTION(SpawnDeck::Draw);
VOS_GUEST_FUNCTION(SpawnDeck::Shuffle);
VOS_GUEST_FUNCTION(SpawnDirector::ResetMode1);

}  // namespace ozu
