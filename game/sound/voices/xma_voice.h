// A voice of the compressed sample kinds (8 and 9): it owns one decoder context set, feeds it from memory or
// from a streaming voice, copies the decoded 16-bit frames into a double buffer of two 1024-frame halves and
// renders 256-sample float blocks from the other half, resampled to its rate. Owners drive it through the sample
// players' table (SamplePlayerSlot): slot 2 (stop) is also what the voice calls at the end of a sound that does
// not loop.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sound/common/run_context.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;

// The sample's format as the bank describes it (a bank entry's hardware playback info).
struct XmaSourceDescriptor {
  /* 0x00 */ uint8_t channels;  // 1 or 2
  /* 0x01 */ uint8_t pad[3];
  /* 0x04 */ be<uint32_t> data_size;
  /* 0x08 */ be<uint32_t> sample_rate;
  /* 0x0C */ be<uint32_t> frame_count;  // 512-sample frames; also the seek table's length
  /* 0x10 */ be<uint32_t> data;
  /* 0x14 */ be<uint32_t> seek_table;  // a stream offset per frame, or 0
  /* 0x18 */ be<uint32_t> loop_start;
  /* 0x1C */ be<uint32_t> loop_end;
  /* 0x20 */ uint8_t looping;
  /* 0x21 */ uint8_t loop_subframes;  // high nibble: loop-end subframe; low: subframes skipped at the start
  /* 0x22 */ uint8_t pad2[2];
  /* 0x24 */ be<int32_t> stream_voice;  // -1: the data is in memory
};
static_assert(offsetof(XmaSourceDescriptor, sample_rate) == 8);
static_assert(offsetof(XmaSourceDescriptor, seek_table) == 20);
static_assert(offsetof(XmaSourceDescriptor, looping) == 32);
static_assert(offsetof(XmaSourceDescriptor, stream_voice) == 36);
static_assert(sizeof(XmaSourceDescriptor) == 40);

struct XmaVoice {
  /* 0x000 */ be<uint32_t> table;
  /* 0x004 */ be<uint32_t> owner;  // the players' kind word (8 or 9)
  /* 0x008 */ be<uint32_t> output_channels;
  /* 0x00C */ be<uint32_t> half_address[2];
  /* 0x014 */ be<int32_t> half_slot[2];
  /* 0x01C */ uint8_t read_half;
  /* 0x01D */ uint8_t fill_half;
  /* 0x01E */ uint8_t pad_1e[2];
  /* 0x020 */ be<uint32_t> fill_frames;
  /* 0x024 */ XmaSourceDescriptor source;
  /* 0x04C */ uint8_t pad_4c[4];
  /* 0x050 */ be<uint32_t> contexts;
  /* 0x054 */ uint8_t loop_flag;
  /* 0x055 */ uint8_t playing;
  /* 0x056 */ uint8_t pad_56[2];
  /* 0x058 */ be<uint32_t> word_58;
  /* 0x05C */ be<uint32_t> position;  // samples from the sound's start
  /* 0x060 */ be<uint32_t> frames_decoded;
  /* 0x064 */ be<float> position_fraction;
  /* 0x068 */ be<float> rate_start;
  /* 0x06C */ be<float> rate_target;
  /* 0x070 */ be<uint16_t> half_word_70;
  /* 0x072 */ uint8_t decoding;
  /* 0x073 */ uint8_t read_exhausted;
  /* 0x074 */ uint8_t programmed;
  /* 0x075 */ uint8_t pad_75[3];
  /* 0x078 */ be<uint32_t> end_code;
  /* 0x07C */ be<uint32_t> end_target;
  /* 0x080 */ uint8_t resample;
  /* 0x081 */ uint8_t pad_81[3];
  /* 0x084 */ be<uint32_t> blocks_per_half;
  /* 0x088 */ be<float> filter_b;
  /* 0x08C */ be<float> filter_a;
  /* 0x090 */ be<float> history;
  /* 0x094 */ be<uint32_t> half_frames;
  /* 0x098 */ be<float> history_1;
  /* 0x09C */ be<float> history_0;
  /* 0x0A0 */ be<float> spare_a0[4];
  /* 0x0B0 */ be<uint32_t> read_frames;
  /* 0x0B4 */ uint8_t pad_b4[28];
  /* 0x0D0 */ be<float> filter_b_vec[4];
  /* 0x0E0 */ be<float> filter_a_vec[4];
  /* 0x0F0 */ be<float> filter_state_x[4];  // the last four unfiltered inputs, oldest first
  /* 0x100 */ be<float> filter_state_y[4];  // the last four outputs
  /* 0x110 */ uint8_t pad_110[16];
  /* 0x120 */ be<uint32_t> name;         // for reports; 0: a default text
  /* 0x124 */ be<uint32_t> second_name;  // the owner's second name word
  /* 0x128 */ be<uint32_t> block;
  /* 0x12C */ be<uint32_t> block_size;

  static void Construct(vos::PPCContext& ctx, XmaVoice* self, uint32_t owner, uint8_t resample,
                        const XmaSourceDescriptor* descriptor);
  static void Destruct(vos::PPCContext& ctx, XmaVoice* self);
  static XmaVoice* DeletingDestructor(vos::PPCContext& ctx, XmaVoice* self, uint32_t flags);

  // Decoder side.
  static void StartDecoding(vos::PPCContext& ctx, XmaVoice* self);
  static void StopDecoding(vos::PPCContext& ctx, XmaVoice* self);
  static void ProgramDecoder(vos::PPCContext& ctx, XmaVoice* self);
  static uint32_t ServiceDecoder(vos::PPCContext& ctx, XmaVoice* self);

  // Render side.
  static void UpdateAntiAliasFilter(vos::PPCContext& ctx, XmaVoice* self, float rate, const BlockContext* context);
  static void AdvanceSilent(vos::PPCContext& ctx, XmaVoice* self, const BlockContext* context);

  // Control.
  static void Play(XmaVoice* self);
  static uint8_t IsPlaying(XmaVoice* self);
  static void Stop(vos::PPCContext& ctx, XmaVoice* self);
  static void Seek(vos::PPCContext& ctx, XmaVoice* self, uint32_t position);
  static void SetPitch(XmaVoice* self, float pitch);
  static void SetEndNotify(XmaVoice* self, uint32_t target, uint32_t code);
  static uint32_t AdvanceReadHalf(XmaVoice* self);
  static float GetProgress(XmaVoice* self);
  static uint32_t GetLengthSamples(XmaVoice* self);
};
static_assert(offsetof(XmaVoice, half_slot) == 20);
static_assert(offsetof(XmaVoice, read_half) == 28);
static_assert(offsetof(XmaVoice, fill_frames) == 32);
static_assert(offsetof(XmaVoice, source) == 36);
static_assert(offsetof(XmaVoice, contexts) == 80);
static_assert(offsetof(XmaVoice, loop_flag) == 84);
static_assert(offsetof(XmaVoice, position) == 92);
static_assert(offsetof(XmaVoice, rate_target) == 108);
static_assert(offsetof(XmaVoice, decoding) == 114);
static_assert(offsetof(XmaVoice, programmed) == 116);
static_assert(offsetof(XmaVoice, end_code) == 120);
static_assert(offsetof(XmaVoice, resample) == 128);
static_assert(offsetof(XmaVoice, blocks_per_half) == 132);
static_assert(offsetof(XmaVoice, history) == 144);
static_assert(offsetof(XmaVoice, history_0) == 156);
static_assert(offsetof(XmaVoice, read_frames) == 176);
static_assert(offsetof(XmaVoice, filter_b_vec) == 208);
static_assert(offsetof(XmaVoice, filter_state_y) == 256);
static_assert(offsetof(XmaVoice, name) == 288);
static_assert(offsetof(XmaVoice, second_name) == 292);
static_assert(offsetof(XmaVoice, block_size) == 300);
static_assert(sizeof(XmaVoice) == 304);

// One render block: 1 when written, 0 when nothing was (or, without a context set, the block was cleared).
uint32_t XmaVoiceRender(vos::PPCContext& ctx, XmaVoice* self, uint32_t out, const BlockContext* context);

extern vos::GuestVTable kXmaVoiceVTable;
// While set, one-channel resampling voices are low-pass filtered ahead of the resampler.
extern vos::GuestGlobal<uint8_t> g_xma_anti_alias;

// The title constants.
constexpr float kXmaFractionScale = 65536.0f;              // K_q1
constexpr float kXmaFractionStep = 1.0f / 65536.0f;        // K_q2
constexpr float kXmaInitialCutoff = 1.0f;                  // K_0
constexpr float kXmaRateMin = 1.0f / 256.0f;               // R_min
constexpr float kXmaRateMax = 4.0f;                        // R_max: 256 x R_max stays within the work buffers
constexpr uint32_t kXmaMaxStep = 1027;
constexpr uint32_t kXmaWorkFloats = 1044;                  // 1 + 1027, rounded up to whole filter groups
constexpr uint32_t kXmaPeriodCycles = 6;
static_assert(256.0f * kXmaRateMax <= float(kXmaMaxStep));

}  // namespace ozu
