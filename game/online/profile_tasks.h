// The two profile tasks that read and write a player slot (state/player_slots.h) on task worker B, the requests that
// post them, and the check of a slot just read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "online/online_tasks.h"
#include "state/player_slots.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/profile/profile_settings.h"

namespace ozu {

// Posts the slot read and then the achievement read to worker B. The guest knows these two as members of the slots'
// accessors ("PlayerSlots::RequestProfileRead", "PlayerSlots::RequestProfileWrite"), under which names they are
// registered.
void RequestProfileRead(int32_t player);
void RequestProfileWrite(int32_t player);

// After a slot is read from the profile: every value out of what the game can store is logged with the file's name
// and replaced by the value of a new slot.
void CheckLoadedSlot(int32_t player);

struct ProfileReadTask {
  /* 0x00 */ OnlineTask base;
  /* 0x40 */ be<int32_t> player;
  /* 0x44 */ be<uint32_t> setting_id;
  /* 0x48 */ be<uint32_t> buffer_size;
  /* 0x4C */ be<uint32_t> buffer;

  static ProfileReadTask* Construct(ProfileReadTask* self, int32_t player);
  static uint32_t DeletingDestructor(ProfileReadTask* self, uint32_t flags);
  static uint8_t Step(ProfileReadTask* self);
  static void OnError(ProfileReadTask* self, int32_t code);
};
static_assert(sizeof(ProfileReadTask) == 80);

struct ProfileWriteTask {
  /* 0x00 */ OnlineTask base;
  /* 0x40 */ be<int32_t> player;
  /* 0x44 */ uint8_t pad_44[4];
  /* 0x48 */ vos::system::xam::ProfileSettingRecord setting;

  static ProfileWriteTask* Construct(ProfileWriteTask* self, int32_t player);
  static uint8_t Step(ProfileWriteTask* self);
  static void OnError(ProfileWriteTask* self, int32_t code);
};
static_assert(offsetof(ProfileWriteTask, setting) == 72);
static_assert(sizeof(ProfileWriteTask) == 112);

}  // namespace ozu
