// The pacing record: the spawner's memory of how a game is going. The mode-0 director runs on it, the entity
// factory keeps its first-appearance bytes in it, and kills, pick-ups, bombs and lost ships nudge it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "entities/world_object.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"

namespace ozu {

using vos::be;

constexpr int32_t kFactoryTypeIds = 26;  // 0 (no type) and the spawnable 1..25

struct SpawnPacing {
  /* 0x00 */ be<float> wave_timer;   // mode 0: seconds to the next wave
  /* 0x04 */ be<float> start_delay;  // mode 0: the wave timer waits while this is above 0
  /* 0x08 */ be<int32_t> kill_weight;
  /* 0x0C */ be<int32_t> collected;
  /* 0x10 */ be<int32_t> intensity;  // size of the last mode-0 wave
  /* 0x14 */ be<int32_t> wave_count;
  /* 0x18 */ be<int32_t> big_wave_cooldown;  // survives every reset
  /* 0x1C */ be<int32_t> mid_wave_cooldown;  // survives every reset
  /* 0x20 */ uint8_t spare_flag;
  /* 0x21 */ uint8_t pad_21[3];
  /* 0x24 */ be<int32_t> spare_word;
  /* 0x28 */ be<int32_t> total_budget;
  /* 0x2C */ uint8_t introduced[kFactoryTypeIds];
};
static_assert(offsetof(SpawnPacing, start_delay) == 4);
static_assert(offsetof(SpawnPacing, kill_weight) == 8);
static_assert(offsetof(SpawnPacing, collected) == 12);
static_assert(offsetof(SpawnPacing, intensity) == 16);
static_assert(offsetof(SpawnPacing, wave_count) == 20);
static_assert(offsetof(SpawnPacing, big_wave_cooldown) == 24);
static_assert(offsetof(SpawnPacing, mid_wave_cooldown) == 28);
static_assert(offsetof(SpawnPacing, spare_flag) == 32);
static_assert(offsetof(SpawnPacing, spare_word) == 36);
static_assert(offsetof(SpawnPacing, total_budget) == 40);
static_assert(offsetof(SpawnPacing, introduced) == 44);
static_assert(offsetof(SpawnPacing, introduced) + kFactoryTypeIds == 70);

extern vos::GuestGlobal<SpawnPacing> g_spawner_pacing;

// The kill weight of an entity's kind for the mode-0 waves; a null entity adds nothing.
void CountKillByKind(WorldObject* victim);

}  // namespace ozu
