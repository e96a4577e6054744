// The 16-bit PCM sample player (kind 3), mono and stereo: record, controls, end of data, activation and the
// anti-alias design, and block rendering and skipping. Data lies whole in memory or comes from a stream voice.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sound/objects/sample_kernels.h"
#include "sound/players/sample_player.h"

namespace ozu {

struct PcmPlayer {
  /* 0x00 */ SamplePlayer base;
  // The owner copies 24 bytes of the sample's format record over 0x0C .. 0x23.
  /* 0x0C */ uint8_t channels;  // in the data; a frame is 2 x channels bytes
  /* 0x0D */ uint8_t format_pad[3];
  /* 0x10 */ be<uint32_t> data_size;
  /* 0x14 */ be<uint32_t> source_rate;
  /* 0x18 */ be<uint32_t> data;
  /* 0x1C */ be<uint32_t> format_word;  // not read
  /* 0x20 */ be<int32_t> stream_voice;  // -1: the whole sound is in memory
  /* 0x24 */ uint8_t loop;
  /* 0x25 */ uint8_t resample;
  /* 0x26 */ uint8_t active;
  /* 0x27 */ uint8_t pad_27;
  /* 0x28 */ be<int32_t> position;  // next frame to play
  /* 0x2C */ be<float> rate_start;
  /* 0x30 */ be<float> rate_end;
  /* 0x34 */ be<float> rate_pending;
  /* 0x38 */ be<uint32_t> end_code;
  /* 0x3C */ be<uint32_t> end_payload;
  /* 0x40 */ be<float> filter_b;
  /* 0x44 */ be<float> filter_a;

  // L = data size / (2 x channels), 0 for channels 0.
  int32_t Length() const;

  static void Activate(PcmPlayer* self);
  static void Stop(vos::PPCContext& ctx, PcmPlayer* self);
  static uint8_t IsFinished(vos::PPCContext& ctx, PcmPlayer* self);
  static void SetEndNotify(PcmPlayer* self, uint32_t payload, uint32_t code);
  static float GetPosition(PcmPlayer* self);
  static void Rewind(PcmPlayer* self, int32_t frame);
  static void SetRate(PcmPlayer* self, float factor);
  static float ComputeRate(PcmPlayer* self, float factor);
  static uint32_t GetFrameCount(PcmPlayer* self);
  static void Seek(PcmPlayer* self, uint32_t frame);
  static uint8_t IsStreamReady(vos::PPCContext& ctx, PcmPlayer* self);
  static uint8_t IsActive(PcmPlayer* self);
  static uint32_t GetData(vos::PPCContext& ctx, PcmPlayer* self, uint32_t frames, uint32_t counter);
  static void OnEnd(vos::PPCContext& ctx, PcmPlayer* self, int32_t length);
  static void UpdateFilter(PcmPlayer* self, float ratio, BlockContext* context);
  static void Destruct(vos::PPCContext& ctx, PcmPlayer* self);
  static PcmPlayer* DeletingDestructor(vos::PPCContext& ctx, PcmPlayer* self, uint32_t flags);
};
static_assert(offsetof(PcmPlayer, channels) == 12);
static_assert(offsetof(PcmPlayer, data_size) == 16);
static_assert(offsetof(PcmPlayer, source_rate) == 20);
static_assert(offsetof(PcmPlayer, data) == 24);
static_assert(offsetof(PcmPlayer, stream_voice) == 32);
static_assert(offsetof(PcmPlayer, loop) == 36);
static_assert(offsetof(PcmPlayer, active) == 38);
static_assert(offsetof(PcmPlayer, position) == 40);
static_assert(offsetof(PcmPlayer, rate_start) == 44);
static_assert(offsetof(PcmPlayer, rate_pending) == 52);
static_assert(offsetof(PcmPlayer, end_code) == 56);
static_assert(offsetof(PcmPlayer, filter_b) == 64);
static_assert(offsetof(PcmPlayer, filter_a) == 68);
static_assert(sizeof(PcmPlayer) == 72);

struct PcmPlayerMono {
  /* 0x00 */ PcmPlayer pcm;
  /* 0x48 */ OnePoleState filter;  // {carry, x1, y1}
  /* 0x54 */ uint8_t pad[12];

  static PcmPlayerMono* Construct(PcmPlayerMono* self, uint8_t loop, uint8_t resample);
  static void Start(PcmPlayerMono* self);
  static uint8_t Process(vos::PPCContext& ctx, PcmPlayerMono* self, uint32_t out, uint32_t context);
  static void Skip(vos::PPCContext& ctx, PcmPlayerMono* self, uint32_t context);
};
static_assert(offsetof(PcmPlayerMono, filter) == 72);
static_assert(sizeof(PcmPlayerMono) == kPcmPlayerBytes);

struct PcmPlayerStereo {
  /* 0x00 */ PcmPlayer pcm;
  /* 0x48 */ OnePoleStereoState filter;  // {carry 0, carry 1, x1 0, x1 1, y1 0, y1 1}

  static PcmPlayerStereo* Construct(PcmPlayerStereo* self, uint8_t loop, uint8_t resample);
  static void Start(PcmPlayerStereo* self);
  static uint8_t Process(vos::PPCContext& ctx, PcmPlayerStereo* self, uint32_t out, uint32_t context);
  static void Skip(vos::PPCContext& ctx, PcmPlayerStereo* self, uint32_t context);
};
static_assert(offsetof(PcmPlayerStereo, filter) == 72);
static_assert(sizeof(PcmPlayerStereo) == kPcmPlayerBytes);

// Players alive, and players whose active flag is set.
extern vos::GuestGlobal<be<uint32_t>> g_pcm_player_count;
extern vos::GuestGlobal<be<uint32_t>> g_active_pcm_players;

extern vos::GuestVTable kPcmPlayerVTable;
extern vos::GuestVTable kPcmPlayerMonoVTable;
extern vos::GuestVTable kPcmPlayerStereoVTable;

}  // namespace ozu
