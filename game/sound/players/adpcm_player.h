// The compressed sample player (kind 7), mono and stereo: 64-frame blocks of 4-bit codes decoded into a buffer
// inside the object, then copied, or filtered and resampled, into the output. Data lies in memory or comes from a
// stream voice.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sound/objects/sample_kernels.h"
#include "sound/players/sample_player.h"

namespace ozu {

struct AdpcmPlayer {
  /* 0x000 */ SamplePlayer base;
  // The owner copies 20 bytes of the sample's format record over 0x0C .. 0x1F.
  /* 0x00C */ uint8_t frame_size;  // the data size divided by it is the length of the position queries
  /* 0x00D */ uint8_t format_pad[3];
  /* 0x010 */ be<uint32_t> data_size;
  /* 0x014 */ be<uint32_t> source_rate;
  /* 0x018 */ be<uint32_t> data;          // the 8-byte header, then the blocks
  /* 0x01C */ be<int32_t> stream_voice;   // -1: the whole sound is in memory
  /* 0x020 */ uint8_t loop;
  /* 0x021 */ uint8_t resample;
  /* 0x022 */ uint8_t active;
  /* 0x023 */ uint8_t hold;
  /* 0x024 */ be<int32_t> block_offset;  // bytes of the next block, from the first block
  /* 0x028 */ be<float> rate_start;
  /* 0x02C */ be<float> rate_end;
  /* 0x030 */ be<float> rate_pending;
  /* 0x034 */ be<uint32_t> end_code;
  /* 0x038 */ be<uint32_t> end_payload;
  /* 0x03C */ be<float> filter_b;
  /* 0x040 */ be<float> filter_a;
  /* 0x044 */ be<float> decoded[128];   // channel 0, then channel 1 (stereo)
  /* 0x244 */ be<int32_t> block_end;    // samples over all channels up to the decoded block's end; -1: ended
  /* 0x248 */ be<uint32_t> read_index;  // next frame of the decoded block
  /* 0x24C */ be<uint32_t> total_length;  // samples over all channels
  /* 0x250 */ be<uint32_t> first_block;
  /* 0x254 */ be<uint32_t> decoded_count;
  /* 0x258 */ be<float> history[6];  // per channel the newest and the older decoded sample
  /* 0x270 */ uint8_t stream_started;
  /* 0x271 */ uint8_t spare_flag;
  /* 0x272 */ uint8_t pad_272[2];

  // data size / frame size; 0 for frame size 0.
  int32_t Length() const;

  static void Activate(AdpcmPlayer* self);
  static void Rewind(AdpcmPlayer* self, int32_t start_frame);
  static float ComputeRate(AdpcmPlayer* self, float factor);
  static void SetRate(AdpcmPlayer* self, float factor);
  static float GetPosition(AdpcmPlayer* self);
  static void Seek(AdpcmPlayer* self, uint32_t position);
  static uint8_t IsFinished(vos::PPCContext& ctx, AdpcmPlayer* self);
  static uint8_t IsStreamReady(vos::PPCContext& ctx, AdpcmPlayer* self);
  static void SetEndNotify(AdpcmPlayer* self, uint32_t payload, uint32_t code);
  static void DropActiveCount(AdpcmPlayer* self);
  static uint8_t IsActive(AdpcmPlayer* self);
  static uint32_t GetFrameCount(AdpcmPlayer* self);
  static void UpdateFilter(AdpcmPlayer* self, float ratio, BlockContext* context);
  static void OnEnd(vos::PPCContext& ctx, AdpcmPlayer* self);
  static void Stop(vos::PPCContext& ctx, AdpcmPlayer* self);
  static uint32_t GetData(vos::PPCContext& ctx, AdpcmPlayer* self, uint32_t frames, uint32_t counter);
  static AdpcmPlayer* DeletingDestructor(vos::PPCContext& ctx, AdpcmPlayer* self, uint32_t flags);
};
static_assert(offsetof(AdpcmPlayer, frame_size) == 12);
static_assert(offsetof(AdpcmPlayer, data) == 24);
static_assert(offsetof(AdpcmPlayer, stream_voice) == 28);
static_assert(offsetof(AdpcmPlayer, block_offset) == 36);
static_assert(offsetof(AdpcmPlayer, filter_a) == 64);
static_assert(offsetof(AdpcmPlayer, decoded) == 68);
static_assert(offsetof(AdpcmPlayer, block_end) == 580);
static_assert(offsetof(AdpcmPlayer, decoded_count) == 596);
static_assert(offsetof(AdpcmPlayer, history) == 600);
static_assert(offsetof(AdpcmPlayer, stream_started) == 624);
static_assert(sizeof(AdpcmPlayer) == 628);

struct AdpcmPlayerMono {
  /* 0x000 */ AdpcmPlayer adpcm;
  /* 0x274 */ OnePoleState filter;  // {carry, x1, y1}
  /* 0x280 */ be<uint32_t> spare[2];
  /* 0x288 */ uint8_t pad[8];

  static AdpcmPlayerMono* Construct(AdpcmPlayerMono* self, uint8_t loop, uint8_t resample);
  static void Start(AdpcmPlayerMono* self, uint32_t context);
  static uint8_t Process(vos::PPCContext& ctx, AdpcmPlayerMono* self, uint32_t out, uint32_t context);
  static void Skip(vos::PPCContext& ctx, AdpcmPlayerMono* self, uint32_t context);
};
static_assert(offsetof(AdpcmPlayerMono, filter) == 628);
static_assert(sizeof(AdpcmPlayerMono) == kAdpcmPlayerMonoBytes);

struct AdpcmPlayerStereo {
  /* 0x000 */ AdpcmPlayer adpcm;
  /* 0x274 */ be<uint32_t> spare;
  /* 0x278 */ OnePoleStereoState filter;  // {carry 0, carry 1, x1 0, x1 1, y1 0, y1 1}
  /* 0x290 */ uint8_t pad[80];

  static AdpcmPlayerStereo* Construct(AdpcmPlayerStereo* self, uint8_t loop, uint8_t resample);
  static void Start(AdpcmPlayerStereo* self, uint32_t context);
  static uint8_t Process(vos::PPCContext& ctx, AdpcmPlayerStereo* self, uint32_t out, uint32_t context);
  static void Skip(vos::PPCContext& ctx, AdpcmPlayerStereo* self, uint32_t context);
};
static_assert(offsetof(AdpcmPlayerStereo, filter) == 632);
static_assert(sizeof(AdpcmPlayerStereo) == kAdpcmPlayerStereoBytes);

// Compressed players between activation and stop.
extern vos::GuestGlobal<be<uint32_t>> g_active_adpcm_players;

extern vos::GuestVTable kAdpcmPlayerMonoVTable;
extern vos::GuestVTable kAdpcmPlayerStereoVTable;

}  // namespace ozu
