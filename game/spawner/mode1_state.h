// The state of the interval director that runs every mode but 0 and 2: the side deck, the escalation level, the
// interval timer and mode 1's step machine.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"

namespace ozu {

using vos::be;

// A shuffled deck of the four side arguments of the side formations, with a tag per card. Until a player has
// fired or been hit it replays the same four cards.
struct SpawnDeck {
  /* 0x00 */ be<int32_t> cards[4];
  /* 0x10 */ uint8_t tags[4];  // 1: mode 3 gives the card the full line
  /* 0x14 */ be<int32_t> next;  // 5 after a reset: the next shuffle lays out the alternating first deck
  /* 0x18 */ uint8_t alternate;  // flips at every shuffle; the half lines' layout byte
  /* 0x19 */ uint8_t last_tag;
  /* 0x1A */ uint8_t pad_1a[2];

  static int32_t Draw(SpawnDeck* self);
  static void Shuffle(SpawnDeck* self);
};
static_assert(offsetof(SpawnDeck, tags) == 16);
static_assert(offsetof(SpawnDeck, next) == 20);
static_assert(offsetof(SpawnDeck, alternate) == 24);
static_assert(offsetof(SpawnDeck, last_tag) == 25);
static_assert(sizeof(SpawnDeck) == 28);

enum Mode1Step : int32_t {
  kStepEscalate = 0,
  kStepCorners = 1,
  kStepRings = 2,
  kStepCornerVolley = 3,
  kStepSideFormation = 4,
};

struct Mode1State {
  /* 0x00 */ SpawnDeck deck;
  /* 0x1C */ be<float> level;  // the deck's shuffle reads it too
  /* 0x20 */ be<float> interval_timer;
  /* 0x24 */ be<int32_t> step;
  /* 0x28 */ be<int32_t> corner_type;
  /* 0x2C */ be<int32_t> uses_left;
};
static_assert(offsetof(Mode1State, level) == 28);
static_assert(offsetof(Mode1State, interval_timer) == 32);
static_assert(offsetof(Mode1State, step) == 36);
static_assert(offsetof(Mode1State, corner_type) == 40);
static_assert(offsetof(Mode1State, uses_left) == 44);
static_assert(sizeof(Mode1State) == 48);

extern vos::GuestGlobal<Mode1State> g_mode1_state;

// The deck shuffles with the level that follows it in the state record.
inline Mode1State* StateOfDeck(SpawnDeck* deck) { return reinterpret_cast<Mode1State*>(deck); }

}  // namespace ozu
