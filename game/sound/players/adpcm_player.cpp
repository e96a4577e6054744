/*
 * Plays compressed sounds into output blocks of 256 samples per channel, from memory or from a
 * stream voice. Process and Skip of both channel layouts share two helpers, which walk the sound
 * with Advance: it takes a new 64-frame block whenever read_index reaches decoded_count. Advance
 * also finds the end, calls OnEnd, and either restarts the sample count for a loop or marks the
 * player ended with a block_end of -1. Start must come before Process, since it reads the data
 * header through Activate and clears the filter state. A new rate waits in rate_pending until the
 * current interval is over.
 */
#include "sound/players/adpcm_player.h"

#include <algorithm>
#include <cstring>

#include "sound/common/diagnostics.h"
#include "sound/common/guest_virtual.h"
#include "sound/common/sound_kinds.h"
#include "sound/common/sound_numeric.h"
#include "sound/nodes/typed_node_common.h"
#include "sound/players/adpcm_codec.h"
#include "sound/players/sample_player_constants.h"
#include "sound/voices/voice_manager.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using vos::GuestEntry;

// Raised by Activate on the change from inactive to active, lowered by Stop on the change back and
// by DropActiveCount without a test.
VOS_GUEST_GLOBAL(be<uint32_t>, g_active_adpcm_players);
VOS_GUEST_TEXT(kAdpcmStreamAllocateFailed, "compressed player: the stream voice's buffers could not be allocated");
VOS_GUEST_TEXT(kAdpcmStreamStartFailed, "compressed player: the stream voice could not be started");

namespace {

// The unsigned form of a stream_voice of -1.
constexpr uint32_t kNoStreamVoice = 0xFFFFFFFF;
constexpr uint32_t kStreamFirstBlock = kAdpcmHeaderBytes;

be<float>* Floats(uint32_t address) { return vos::GuestToHost<be<float>>(address); }
BlockContext* Context(uint32_t context) { return vos::GuestToHost<BlockContext>(context); }
uint32_t Guest(const void* p) { return vos::HostToGuest(p); }
bool Streamed(const AdpcmPlayer* self) { return uint32_t(int32_t(self->stream_voice)) != kNoStreamVoice; }
uint32_t VoiceId(const AdpcmPlayer* self) { return uint32_t(int32_t(self->stream_voice)); }

// The data header is little-endian while the object's fields are big-endian, so the word is put
// together byte by byte. This also needs no alignment: 08 00 00 00 reads as 8.
uint32_t ReadLittle32(uint32_t address) {
  const uint8_t* p = vos::GuestToHost<uint8_t>(address);
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// All-zero bytes are 0.0f in either byte order, so a plain memset serves for big-endian floats. A
// count of 0 returns before the address is translated.
void Zero(uint32_t address, uint32_t floats) {
  if (floats) std::memset(vos::GuestToHost(address), 0, 4 * size_t(floats));
}

// The comparison is signed so that an interval of 0 blocks gives -1, which no index equals,
// instead of wrapping to a large number.
bool LastBlockOfInterval(const BlockContext* ctx) {
  return int32_t(uint16_t(ctx->block_index)) == int32_t(uint16_t(ctx->blocks_per_interval)) - 1;
}

// Decodes one channel's block at `address` into decoded[half * 64 ..], with that channel's history. A block that
// lies outside the data decodes as silence, so a damaged header never reads outside it, and a player without
// data (its bank's load failed, or a stream that delivers none to this address) never reads at all.
void DecodeChannel(AdpcmPlayer* self, uint32_t address, uint32_t half) {
  // Zero-filled so that a rejected block still has a header and codes to decode.
  uint8_t block[kAdpcmBlockBytes] = {};
  uint32_t data = self->data;
  // The order matters: address >= data must hold before the subtraction, and the sum is 64-bit so
  // it cannot wrap. With a data_size of 74 (8 header bytes and two blocks of 33), the block at
  // offset 41 ends at 74 and passes; one at offset 74 would end at 107 and is silent.
  bool inside = data != 0 && address >= data &&
                uint64_t(address - data) + kAdpcmBlockBytes <= uint64_t(uint32_t(self->data_size));
  if (inside) std::memcpy(block, vos::GuestToHost(address), kAdpcmBlockBytes);
  // Each channel owns two neighbouring entries, newest first: 0 and 1 for channel 0, 2 and 3 for
  // channel 1. The codec works on host floats, so they are copied out here and written back after
  // the block.
  AdpcmHistory h{self->history[2 * half], self->history[2 * half + 1]};
  float out[kAdpcmBlockFrames];
  DecodeAdpcmBlock(block, out, h);
  for (uint32_t i = 0; i < kAdpcmBlockFrames; ++i) self->decoded[kAdpcmBlockFrames * half + i] = out[i];
  self->history[2 * half] = h.s1;
  self->history[2 * half + 1] = h.s2;
}

// Source frames needed for one output block at this rate. With rounding a ratio of 1.003 gives 257
// (256.768 + 0.5, truncated), without it 256. The clamp keeps a negative or huge ratio within what
// the scratch planes are meant to hold.
uint32_t FetchCount(float ratio, bool rounding) {
  float f = rounding ? Fma(256.0f, ratio, 0.5f) : 256.0f * ratio;
  int32_t n = SaturatingFloatToInt32(f);
  return uint32_t(std::clamp<int32_t>(n, 0, int32_t(kPlayerMaxFetch)));
}

// The decoded count after the block that holds the end; never more frames than the block has, never fewer than 0.
uint32_t CutCount(AdpcmPlayer* self, bool stereo) {
  // block_end and total_length count samples over both channels, so the overshoot of a stereo
  // sound is halved to get frames. Mono with 100 samples: the second block ends at 128, 28 too
  // far, leaving 64 - 28 = 36 frames. Stereo with 200 samples: the block ends at 256, 56 too far,
  // which is 28 frames and leaves 36 as well.
  int64_t count = self->decoded_count;
  int64_t over = int64_t(int32_t(self->block_end)) - int64_t(uint32_t(self->total_length));
  count = stereo ? count - (over >> 1) : count - over;
  return uint32_t(std::clamp<int64_t>(count, 0, kAdpcmBlockFrames));
}

// A sound without a single sample cannot loop: each pass would yield nothing.
bool Loops(const AdpcmPlayer* self) { return self->loop && uint32_t(self->total_length) != 0; }

// Covers just the channels in use, two entries for each.
void ClearHistory(AdpcmPlayer* self, bool stereo) {
  for (uint32_t i = 0; i < (stereo ? 4u : 2u); ++i) self->history[i] = 0.0f;
}

// Walks `count` frames of the sound, decoding blocks when `decode` is set and copying frames to the destinations
// when they are given. Returns `playing`.
uint8_t Advance(vos::PPCContext& ctx, AdpcmPlayer* self, bool stereo, bool decode, uint32_t count, uint32_t dest0,
                uint32_t dest1, uint32_t* produced_out, uint32_t* offset_io) {
  // A stereo block is the 33 bytes of channel 0 followed directly by the 33 bytes of channel 1, so
  // offset, byte step and sample step all double while the frame count stays 64.
  uint32_t block_bytes = stereo ? 2 * kAdpcmBlockBytes : kAdpcmBlockBytes;
  uint32_t block_samples = stereo ? 2 * kAdpcmBlockFrames : kAdpcmBlockFrames;
  uint32_t offset = *offset_io;
  uint32_t produced = 0;
  uint8_t playing = 1;
  if (count) {
    do {
      // Equality means the decoded block is used up. Construction, Activate and Rewind set both
      // fields to 64 to get the same effect, so the first pass takes a block at once.
      if (uint32_t(self->read_index) == uint32_t(self->decoded_count)) {
        if (decode) {
          uint32_t block = uint32_t(self->data) + offset;
          DecodeChannel(self, block, 0);
          if (stereo) DecodeChannel(self, block + kAdpcmBlockBytes, 1);
        }
        // The bookkeeping runs with or without decoding, so a skipped stretch moves the offset and
        // the end test just as a played one does.
        offset += block_bytes;
        self->read_index = 0u;
        self->block_end = int32_t(self->block_end) + int32_t(block_samples);
        self->decoded_count = kAdpcmBlockFrames;
      }
      // The min keeps the unsigned subtraction at 0 when the read index lies past the count.
      uint32_t avail = uint32_t(self->decoded_count) - std::min<uint32_t>(self->read_index, self->decoded_count);
      // Tested as soon as the last block is entered, so the end is told before that block's
      // remaining frames are copied. Both sides are widened because block_end is signed and
      // total_length is not.
      if (int64_t(int32_t(self->block_end)) >= int64_t(uint32_t(self->total_length))) {
        self->decoded_count = CutCount(self, stereo);
        avail = uint32_t(self->decoded_count) - std::min<uint32_t>(self->read_index, self->decoded_count);
        // In memory the next block comes from the start of the data again; a stream keeps moving
        // forward. The frames left of the cut block still play first: a looping mono sound of 100
        // samples gives 36 frames of its second block, then frame 0.
        if (!Streamed(self)) offset = self->first_block;
        // Setting block_end back to 0 also keeps the already shortened block from being cut a
        // second time on the next pass.
        if (Loops(self)) {
          // Every pass of a looping sound is told, as every player kind does.
          self->block_end = 0;
          AdpcmPlayer::OnEnd(ctx, self);
        } else {
          playing = 0;
          // The order can be seen by whatever the end notification runs. In stereo it finds
          // block_end at -1 and may change it; in mono it finds the old value, and -1 is written
          // afterwards whatever it did.
          if (stereo) {
            self->block_end = -1;
            AdpcmPlayer::OnEnd(ctx, self);
          } else {
            AdpcmPlayer::OnEnd(ctx, self);
            self->block_end = -1;
          }
          self->spare_flag = 0;
        }
        // The current block is already decoded, so this only affects the next one: a new pass
        // predicts from silence, as the first pass did.
        if (decode) ClearHistory(self, stereo);
      }
      // A read index left past a shortened block (a changed length) takes the next block instead of spinning.
      if (avail == 0 && playing) self->read_index = uint32_t(self->decoded_count);
      // Takes what the block still has or what the caller still wants, whichever is less, so a
      // partly read block carries over to the next call through read_index.
      uint32_t n = std::min(avail, count - produced);
      if (dest0) {
        uint32_t r = self->read_index;
        for (uint32_t i = 0; i < n; ++i) {
          Floats(dest0)[produced + i] = float(self->decoded[r + i]);
          // Channel 1 lies 64 entries after channel 0 in the same buffer.
          if (dest1) Floats(dest1)[produced + i] = float(self->decoded[kAdpcmBlockFrames + r + i]);
        }
      }
      self->read_index = uint32_t(self->read_index) + n;
      produced += n;
      // An ended sound leaves produced below count, and the caller fills the rest with silence.
      if (!playing) break;
    } while (produced < count);
  }
  *produced_out = produced;
  *offset_io = offset;
  return playing;
}

// One output block for either layout. One of the two filter pointers is given, and which one
// decides mono or stereo. `carries` points at the carry at the front of that filter state, with
// channel 1's carry right after it in stereo. Returns 0 once the sound has ended.
uint8_t ProcessBlock(vos::PPCContext& ctx, AdpcmPlayer* self, be<float>* carries, OnePoleState* mono_filter,
                     OnePoleStereoState* stereo_filter, uint32_t out, uint32_t context) {
  bool stereo = stereo_filter != nullptr;
  BlockContext* c = Context(context);
  float ratio = RampedRate(self->rate_start, self->rate_end, c->position_step);
  AdpcmPlayer::UpdateFilter(self, ratio, c);
  // An ended player returns before anything is written to `out`. The filter update has run by
  // then, but the rate ramp does not step.
  if (int32_t(self->block_end) < 0) return 0;
  // Without resampling the source frames are the output frames: a block is 256 of them whatever the ratio.
  uint32_t count = self->resample ? FetchCount(ratio, true) : kBlockSamples;
  uint32_t out1 = out + kChannelBlockBytes;
  // A stream voice that is not active gives a silent block and reports the player as still
  // playing. Offset, sample count and rates stay where they are, so the sound begins whole once
  // the voice is active.
  if (Streamed(self) && !VoiceManager::IsVoiceActive(ctx, EngineVoiceManager(), VoiceId(self))) {
    Zero(out, kBlockSamples * (stereo ? 2 : 1));
    return 1;
  }
  // Streamed stereo reads from the first block at `data` in every call, whatever offset the last
  // call stored.
  if (stereo && Streamed(self)) self->block_offset = 0;
  // Only resampling needs the two scratch planes. Otherwise frames are decoded straight into the
  // output and the small frame goes unused.
  vos::GuestStackFrame scratch(ctx, self->resample ? 2 * 4 * kPlayerScratchFloats : 16);
  uint32_t t0 = scratch.guest();
  uint32_t t1 = t0 + 4 * kPlayerScratchFloats;
  // Resampled frames start at element 1, because element 0 holds the carry from the filter state.
  uint32_t dest0 = self->resample ? t0 + 4 : out;
  uint32_t dest1 = stereo ? (self->resample ? t1 + 4 : out1) : 0;
  if (self->resample) {
    Floats(t0)[0] = float(carries[0]);
    if (stereo) Floats(t1)[0] = float(carries[1]);
  }
  uint32_t offset = uint32_t(self->first_block) + uint32_t(int32_t(self->block_offset));
  uint32_t produced = 0;
  uint8_t playing = Advance(ctx, self, stereo, true, count, dest0, dest1, &produced, &offset);
  // If the sound ended inside the block, the frames after its end would otherwise hold whatever
  // was in that memory before.
  Zero(dest0 + 4 * produced, count - produced);
  if (dest1) Zero(dest1 + 4 * produced, count - produced);
  // Kept relative to first_block, so a loop or an end of a sound in memory stores 0 here.
  self->block_offset = int32_t(offset - uint32_t(self->first_block));
  if (self->resample) {
    // The resampler reads one element past the count when the count is 0.
    Floats(t0)[count + 1] = 0.0f;
    if (stereo) Floats(t1)[count + 1] = 0.0f;
    uint32_t owner = Guest(self);
    // The filter has to run before the resampler: content too high for the new rate must go before
    // frames are picked, since it cannot be told apart afterwards.
    if (stereo) {
      FilterOnePoleStereo(owner, count, stereo_filter, t0, t1, self->filter_b, self->filter_a);
      DispatchSampleKernel2(owner, 0, count, t0, t1, out, out1, ratio);
    } else {
      FilterOnePoleInPlace(owner, count, mono_filter, t0, self->filter_b, self->filter_a);
      DispatchSampleKernel1(owner, 0, count, t0, out, ratio);
    }
  }
  // At the end of an interval the reached rate becomes the new start and the pending rate the new
  // goal. A rate set in mid-interval therefore never makes the pitch jump.
  if (LastBlockOfInterval(c)) {
    self->rate_start = float(self->rate_end);
    self->rate_end = float(self->rate_pending);
  }
  return playing;
}

// Moves the sound on by about one block without output. Advance gets no destinations and does not
// decode, so the decoded buffer and the histories keep their values, but the end is still found
// and told.
void SkipBlock(vos::PPCContext& ctx, AdpcmPlayer* self, bool stereo, uint32_t context) {
  BlockContext* c = Context(context);
  float ratio = RampedRate(self->rate_start, self->rate_end, c->position_step);
  AdpcmPlayer::UpdateFilter(self, ratio, c);
  if (int32_t(self->block_end) < 0) return;
  if (stereo && Streamed(self) && !VoiceManager::IsVoiceActive(ctx, EngineVoiceManager(), VoiceId(self))) return;
  // Mono rounds the count and stereo truncates it: at a ratio of 1.003 that is 257 frames against
  // 256.
  uint32_t count = FetchCount(ratio, !stereo);
  uint32_t offset = uint32_t(self->first_block) + uint32_t(int32_t(self->block_offset));
  uint32_t produced = 0;
  Advance(ctx, self, stereo, false, count, 0, 0, &produced, &offset);
  self->block_offset = int32_t(offset - uint32_t(self->first_block));
}

// Sets up what both layouts share. The format fields (frame_size, data_size, source_rate, data,
// stream_voice) are not touched; the owner supplies them, and Start must not run before that. An
// end_code of 0 means no notification, so end_payload needs no value yet.
void ConstructCommon(AdpcmPlayer* self, uint8_t loop, uint8_t resample, uint32_t channels, uint32_t table) {
  self->base.table = table;
  self->base.kind = uint32_t(SampleKind::kAdpcm);
  self->base.output_channels = channels;
  self->loop = loop;
  self->resample = resample;
  self->active = 0;
  self->block_offset = 0;
  self->rate_start = 1.0f;
  self->rate_end = 1.0f;
  self->rate_pending = 1.0f;
  self->end_code = 0u;
  self->filter_b = 0.0f;
  self->filter_a = 0.0f;
  self->block_end = 0;
  // Read index equal to count marks the buffer as empty.
  self->read_index = kAdpcmBlockFrames;
  self->decoded_count = kAdpcmBlockFrames;
  self->total_length = 0u;
  self->first_block = kAdpcmHeaderBytes;
  self->stream_started = 0;
  self->spare_flag = 0;
}

}  // namespace

int32_t AdpcmPlayer::Length() const {
  return frame_size ? int32_t(uint32_t(data_size) / frame_size) : 0;
}

// Makes the player active and reads the header. Calling it on an active player does not count it
// twice. rate_pending is left alone, so a rate set before the start comes in after the first
// interval.
void AdpcmPlayer::Activate(AdpcmPlayer* self) {
  DesignAntiAliasFilter(kPlayerCutoffScale * kDefaultCutoffFraction, &self->filter_b, &self->filter_a);
  if (!self->active) *g_active_adpcm_players = *g_active_adpcm_players + 1;
  self->active = 1;
  self->hold = 0;
  self->read_index = kAdpcmBlockFrames;
  self->decoded_count = kAdpcmBlockFrames;
  float ratio = ClampedRateRatio(self->source_rate, 1.0f);
  self->rate_start = ratio;
  self->rate_end = ratio;
  // Data in memory too short for its header (or none) has no samples.
  uint32_t data = self->data;
  // The first header word is the offset of the first block from `data`, the second the number of
  // samples over all channels. A stream without data yet keeps its old values, and GetData fills
  // in the length later.
  if (data && uint32_t(self->data_size) >= kAdpcmHeaderBytes) {
    self->first_block = ReadLittle32(data);
    self->total_length = ReadLittle32(data + 4);
  } else if (!Streamed(self)) {
    self->first_block = kAdpcmHeaderBytes;
    self->total_length = 0u;
  }
}

// Goes to the start whatever frame is asked for. Setting block_end to 0 also lifts the ended mark,
// and the histories must be cleared because the first block predicts from silence. The ramp is cut
// short at its goal.
void AdpcmPlayer::Rewind(AdpcmPlayer* self, int32_t) {
  self->rate_start = float(self->rate_end);
  self->block_offset = 0;
  self->hold = 0;
  self->block_end = 0;
  self->read_index = kAdpcmBlockFrames;
  self->decoded_count = kAdpcmBlockFrames;
  for (auto& h : self->history) h = 0.0f;
}

float AdpcmPlayer::ComputeRate(AdpcmPlayer* self, float factor) { return ClampedRateRatio(self->source_rate, factor); }

// Only the pending rate changes; ProcessBlock takes it over at the end of an interval.
void AdpcmPlayer::SetRate(AdpcmPlayer* self, float factor) { self->rate_pending = ComputeRate(self, factor); }

// block_offset already counts the block being played, so the position moves in block steps, not
// frame by frame.
float AdpcmPlayer::GetPosition(AdpcmPlayer* self) {
  // A sound of no frames (no frame size, or less data than one frame) is at its start, not at 0 / 0.
  const int32_t length = self->Length();
  if (length <= 0) return 0.0f;
  return float(int32_t(self->block_offset)) / float(length);
}

// A position at or past Length() is ignored. Only the offset moves, so frames left in the decoded
// buffer are still played first.
void AdpcmPlayer::Seek(AdpcmPlayer* self, uint32_t position) {
  if (position < uint32_t(self->Length())) self->block_offset = int32_t(position);
}

// A streamed sound asks its voice. One in memory compares its offset with Length(), so a sound of
// length 0 is finished at once.
uint8_t AdpcmPlayer::IsFinished(vos::PPCContext& ctx, AdpcmPlayer* self) {
  if (Streamed(self)) return uint8_t(VoiceManager::IsVoiceDrained(ctx, EngineVoiceManager(), VoiceId(self)));
  return int32_t(self->block_offset) >= self->Length() ? 1 : 0;
}

uint8_t AdpcmPlayer::IsStreamReady(vos::PPCContext& ctx, AdpcmPlayer* self) {
  if (!Streamed(self)) return 1;
  return uint8_t(VoiceManager::IsVoiceActive(ctx, EngineVoiceManager(), VoiceId(self)));
}

void AdpcmPlayer::SetEndNotify(AdpcmPlayer* self, uint32_t payload, uint32_t code) {
  self->end_payload = payload;
  self->end_code = code;
}

// Changes the global count alone; the player's own active flag stays as it is.
void AdpcmPlayer::DropActiveCount(AdpcmPlayer*) { *g_active_adpcm_players = *g_active_adpcm_players - 1; }

uint8_t AdpcmPlayer::IsActive(AdpcmPlayer* self) { return self->active; }

uint32_t AdpcmPlayer::GetFrameCount(AdpcmPlayer* self) {
  if (uint32_t(self->base.output_channels) == 2) return uint32_t(self->data_size) >> 1;
  return uint32_t(self->Length());
}

// The coefficients depend on the ratio, so they are redesigned for each block while the rate is
// moving, and once per interval, at block 0, while it is steady.
void AdpcmPlayer::UpdateFilter(AdpcmPlayer* self, float ratio, BlockContext* context) {
  if (!self->resample) return;
  if (float(self->rate_start) == float(self->rate_end) && context->block_index != 0) return;
  DesignAntiAliasFilter(kPlayerCutoffScale * CutoffFraction(ratio), &self->filter_b, &self->filter_a);
}

// The notification goes first, and the loop flag is read after it, so a handler that changes the
// flag decides whether the player stops. Stop is reached through the object's own table.
void AdpcmPlayer::OnEnd(vos::PPCContext& ctx, AdpcmPlayer* self) {
  if (self->end_code) DispatchByTypeCode(ctx, self->end_code, self->end_payload);
  // A loop of no samples ends as a sound that does not loop: otherwise it would stay active for ever.
  if (!Loops(self)) CallVirtual(ctx, Guest(self), SamplePlayerSlot::Stop);
}

void AdpcmPlayer::Stop(vos::PPCContext& ctx, AdpcmPlayer* self) {
  if (Streamed(self)) VoiceManager::StopVoice(ctx, EngineVoiceManager(), VoiceId(self));
  // The flag keeps a second Stop from lowering the count again.
  if (self->active) *g_active_adpcm_players = *g_active_adpcm_players - 1;
  self->active = 0;
}

// For a sound in memory this adds to the counter, if there is one, and returns the data. For a
// stream it first gets the voice running and then asks for a block; the counter is not touched.
uint32_t AdpcmPlayer::GetData(vos::PPCContext& ctx, AdpcmPlayer* self, uint32_t frames, uint32_t counter) {
  if (!Streamed(self)) {
    if (counter) {
      auto* c = vos::GuestToHost<be<uint32_t>>(counter);
      *c = uint32_t(*c) + frames;
    }
    return self->data;
  }
  VoiceManager* vm = EngineVoiceManager();
  uint32_t id = VoiceId(self);
  // A voice about to stop is not started again. Otherwise buffers come before the start, and a
  // voice that is playing or starting is left alone. The calls inside SoundAssert do the actual
  // work, so they must stay even if the checks go.
  if (!VoiceManager::IsVoiceStopPending(ctx, vm, id)) {
    if (!VoiceManager::HasVoiceBuffers(ctx, vm, id))
      SoundAssert(ctx, VoiceManager::AllocateVoiceBuffers(ctx, vm, id) != 0, kAdpcmStreamAllocateFailed.guest());
    if (!VoiceManager::IsVoicePlaying(ctx, vm, id) && !VoiceManager::IsVoiceStarting(ctx, vm, id))
      SoundAssert(ctx, VoiceManager::StartVoice(ctx, vm, id) != 0, kAdpcmStreamStartFailed.guest());
  }
  uint32_t p = VoiceManager::FetchVoiceBlock(ctx, vm, id, 4u * self->frame_size * frames);
  // No data yet: nothing to read a header from, and no block address to hand out.
  if (!p) return 0;
  // The first block from an active voice resets the decoder as Rewind does, so nothing from an
  // earlier sound leaks into the prediction. stream_started keeps later blocks from resetting it
  // again.
  if (!self->stream_started && VoiceManager::IsVoiceActive(ctx, vm, id)) {
    self->stream_started = 1;
    // Activate may already have found the length; the stream's header is used only while it is
    // still 0.
    if (uint32_t(self->total_length) == 0) self->total_length = ReadLittle32(p + 4);
    for (auto& h : self->history) h = 0.0f;
    self->block_offset = 0;
    self->hold = 0;
    self->block_end = 0;
    self->read_index = kAdpcmBlockFrames;
    self->decoded_count = kAdpcmBlockFrames;
  }
  self->first_block = kStreamFirstBlock;
  return p + kStreamFirstBlock;
}

AdpcmPlayer* AdpcmPlayer::DeletingDestructor(vos::PPCContext& ctx, AdpcmPlayer* self, uint32_t flags) {
  SamplePlayer::DeletingDestructor(ctx, &self->base, flags);
  return self;
}

AdpcmPlayerMono* AdpcmPlayerMono::Construct(AdpcmPlayerMono* self, uint8_t loop, uint8_t resample) {
  ConstructCommon(&self->adpcm, loop, resample, 1, kAdpcmPlayerMonoVTable.guest());
  self->filter = {0.0f, 0.0f, 0.0f};
  self->spare[0] = 0u;
  self->spare[1] = 0u;
  return self;
}

// Clears the filter first so that no carry of an earlier sound is heard. The block_end of 0 lets a
// player that had ended run again. block_offset is kept, so a Seek before the start holds.
void AdpcmPlayerMono::Start(AdpcmPlayerMono* self, uint32_t) {
  self->filter = {0.0f, 0.0f, 0.0f};
  AdpcmPlayer::Activate(&self->adpcm);
  self->adpcm.read_index = kAdpcmBlockFrames;
  self->adpcm.block_end = 0;
  self->adpcm.decoded_count = kAdpcmBlockFrames;
}

// The null stereo filter selects the mono path.
uint8_t AdpcmPlayerMono::Process(vos::PPCContext& ctx, AdpcmPlayerMono* self, uint32_t out, uint32_t context) {
  return ProcessBlock(ctx, &self->adpcm, &self->filter.lookahead_out, &self->filter, nullptr, out, context);
}

void AdpcmPlayerMono::Skip(vos::PPCContext& ctx, AdpcmPlayerMono* self, uint32_t context) {
  SkipBlock(ctx, &self->adpcm, false, context);
}

AdpcmPlayerStereo* AdpcmPlayerStereo::Construct(AdpcmPlayerStereo* self, uint8_t loop, uint8_t resample) {
  ConstructCommon(&self->adpcm, loop, resample, 2, kAdpcmPlayerStereoVTable.guest());
  self->spare = 0u;
  self->filter = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  return self;
}

void AdpcmPlayerStereo::Start(AdpcmPlayerStereo* self, uint32_t) {
  self->filter = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  AdpcmPlayer::Activate(&self->adpcm);
  self->adpcm.read_index = kAdpcmBlockFrames;
  self->adpcm.block_end = 0;
  self->adpcm.decoded_count = kAdpcmBlockFrames;
}

// ProcessBlock reaches channel 1's carry as the element after lookahead_out_a, so the two carries
// must stay neighbours in the filter state.
uint8_t AdpcmPlayerStereo::Process(vos::PPCContext& ctx, AdpcmPlayerStereo* self, uint32_t out, uint32_t context) {
  return ProcessBlock(ctx, &self->adpcm, &self->filter.lookahead_out_a, nullptr, &self->filter, out, context);
}

void AdpcmPlayerStereo::Skip(vos::PPCContext& ctx, AdpcmPlayerStereo* self, uint32_t context) {
  SkipBlock(ctx, &self->adpcm, true, context);
}

// The player functions used as entries in the tables below are all listed here; keep the two in
// step when a slot changes.
VOS_GUEST_FUNCTION(AdpcmPlayer::Activate);
VOS_GUEST_FUNCTION(AdpcmPlayer::Rewind);
VOS_GUEST_FUNCTION(AdpcmPlayer::ComputeRate);
VOS_GUEST_FUNCTION(AdpcmPlayer::SetRate);
VOS_GUEST_FUNCTION(AdpcmPlayer::GetPosition);
VOS_GUEST_FUNCTION(AdpcmPlayer::Seek);
VOS_GUEST_FUNCTION(AdpcmPlayer::IsFinished);
VOS_GUEST_FUNCTION(AdpcmPlayer::IsStreamReady);
VOS_GUEST_FUNCTION(AdpcmPlayer::SetEndNotify);
VOS_GUEST_FUNCTION(AdpcmPlayer::DropActiveCount);
VOS_GUEST_FUNCTION(AdpcmPlayer::IsActive);
VOS_GUEST_FUNCTION(AdpcmPlayer::GetFrameCount);
VOS_GUEST_FUNCTION(AdpcmPlayer::UpdateFilter);
VOS_GUEST_FUNCTION(AdpcmPlayer::OnEnd);
VOS_GUEST_FUNCTION(AdpcmPlayer::Stop);
VOS_GUEST_FUNCTION(AdpcmPlayer::GetData);
VOS_GUEST_FUNCTION(AdpcmPlayer::DeletingDestructor);
VOS_GUEST_FUNCTION(AdpcmPlayerMono::Construct);
VOS_GUEST_FUNCTION(AdpcmPlayerMono::Start);
VOS_GUEST_FUNCTION(AdpcmPlayerMono::Process);
VOS_GUEST_FUNCTION(AdpcmPlayerMono::Skip);
VOS_GUEST_FUNCTION(AdpcmPlayerStereo::Construct);
VOS_GUEST_FUNCTION(AdpcmPlayerStereo::Start);
VOS_GUEST_FUNCTION(AdpcmPlayerStereo::Process);
VOS_GUEST_FUNCTION(AdpcmPlayerStereo::Skip);

// Entry order is slot order, and callers such as OnEnd pick a function by slot, so entries must
// not be moved. The two layouts differ only in start, process and skip.
#define OZU_ADPCM_PLAYER_TABLE(name, start, process, skip)                                                        \
  VOS_GUEST_VTABLE(name, &GuestEntry<&AdpcmPlayer::DeletingDestructor>, start, &GuestEntry<&AdpcmPlayer::Stop>,  \
                   &GuestEntry<&AdpcmPlayer::IsActive>, &GuestEntry<&AdpcmPlayer::SetEndNotify>, process,         \
                   &GuestEntry<&SamplePlayer::Unsupported>, &GuestEntry<&AdpcmPlayer::GetPosition>,               \
                   &GuestEntry<&AdpcmPlayer::Rewind>, &GuestEntry<&AdpcmPlayer::SetRate>,                         \
                   &GuestEntry<&SamplePlayer::Unsupported>, &GuestEntry<&AdpcmPlayer::GetFrameCount>, skip,       \
                   &GuestEntry<&AdpcmPlayer::IsFinished>, &GuestEntry<&AdpcmPlayer::Seek>,                        \
                   &GuestEntry<&AdpcmPlayer::IsStreamReady>, &GuestEntry<&AdpcmPlayer::ComputeRate>,              \
                   &GuestEntry<&AdpcmPlayer::DropActiveCount>, &GuestEntry<&AdpcmPlayer::GetData>)

OZU_ADPCM_PLAYER_TABLE(kAdpcmPlayerMonoVTable, &GuestEntry<&AdpcmPlayerMono::Start>,
                       &GuestEntry<&AdpcmPlayerMono::Process>, &GuestEntry<&AdpcmPlayerMono::Skip>);
OZU_ADPCM_PLAYER_TABLE(kAdpcmPlayerStereoVTable, &GuestEntry<&AdpcmPlayerStereo::Start>,
                       &GuestEntry<&AdpcmPlayerStereo::Process>, &GuestEntry<&AdpcmPlayerStereo::Skip>);

}  // namespace ozu
