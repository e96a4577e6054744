/*
 * Plays 16-bit PCM sounds into output blocks of 256 samples per channel, from memory or from a
 * stream voice. ProcessBlock works out the rate, fetches that many source frames, filters and
 * resamples them if asked, then moves `position` and runs the end test. SkipBlock makes the same
 * moves without output and keeps the carries right for the next played block. `position` counts
 * source frames and may pass the length for a moment, until OnEnd wraps or clamps it. A new rate
 * waits in rate_pending until an interval ends. Construction and Destruct must pair up, as they
 * keep a global count.
 */
#include "sound/players/pcm_player.h"

#include <algorithm>
#include <cstring>

#include "sound/common/diagnostics.h"
#include "sound/common/guest_virtual.h"
#include "sound/common/sound_kinds.h"
#include "sound/common/sound_numeric.h"
#include "sound/nodes/typed_node_common.h"
#include "sound/players/sample_player_constants.h"
#include "sound/voices/voice_manager.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using vos::GuestEntry;

// Players that exist: raised by ConstructCommon, lowered by Destruct.
VOS_GUEST_GLOBAL(be<uint32_t>, g_pcm_player_count);
// Players between Activate and Stop; each player's active flag keeps it from being counted twice.
VOS_GUEST_GLOBAL(be<uint32_t>, g_active_pcm_players);
VOS_GUEST_TEXT(kPcmStreamAllocateFailed, "PCM player: the stream voice's buffers could not be allocated");
VOS_GUEST_TEXT(kPcmStreamStartFailed, "PCM player: the stream voice could not be started");

namespace {

// The unsigned form of a stream_voice of -1, which marks a sound that lies in memory.
constexpr uint32_t kNoStreamVoice = 0xFFFFFFFF;

be<float>* Floats(uint32_t address) { return vos::GuestToHost<be<float>>(address); }
BlockContext* Context(uint32_t context) { return vos::GuestToHost<BlockContext>(context); }
uint32_t Guest(const void* p) { return vos::HostToGuest(p); }

// Signed, so that an interval of 0 blocks gives -1 and matches no index.
bool LastBlockOfInterval(const BlockContext* ctx) {
  return int32_t(uint16_t(ctx->block_index)) == int32_t(uint16_t(ctx->blocks_per_interval)) - 1;
}
// The reached rate becomes the new start and the pending one the new goal, so a rate change is
// spread over an interval and never heard as a jump.
void AdvanceRateRamp(PcmPlayer* self, const BlockContext* ctx) {
  if (!LastBlockOfInterval(ctx)) return;
  self->rate_start = float(self->rate_end);
  self->rate_end = float(self->rate_pending);
}

// single(256 x ratio + 0.5) truncated; a NaN or negative count fetches nothing and the scratch bounds the rest.
uint32_t FetchCount(float ratio) {
  // A ratio of 1.5 gives 384 frames, and 1.003 gives 257 (256.768 + 0.5, truncated).
  int32_t n = SaturatingFloatToInt32(Fma(256.0f, ratio, 0.5f));
  return uint32_t(std::clamp<int32_t>(n, 0, int32_t(kPlayerMaxFetch)));
}

bool Streamed(const PcmPlayer* self) { return uint32_t(int32_t(self->stream_voice)) != kNoStreamVoice; }

// All-zero bytes are 0.0f in either byte order, so memset serves for big-endian floats.
void Zero(uint32_t address, uint32_t floats) {
  if (floats) std::memset(vos::GuestToHost(address), 0, 4 * size_t(floats));
}

// Converts `count` contiguous frames at `source` into one plane (mono) or two (stereo output). A mono sound in a
// stereo player sounds in both channels.
void ConvertFrames(vos::PPCContext& ctx, PcmPlayer* self, uint32_t source, uint32_t count, uint32_t plane0,
                   uint32_t plane1) {
  // With no frames wanted the source address may be meaningless, so nothing is done with it.
  if (!count) return;
  uint32_t owner = Guest(self);
  if (!plane1) {
    DispatchSampleKernel3(ctx, owner, count, source, plane0);
  } else if (self->channels >= 2) {
    DispatchSampleKernel4(owner, count, source, plane0, plane1);
  } else {
    DispatchSampleKernel3(ctx, owner, count, source, plane0);
    // The first plane is already converted and in guest byte order, so a byte copy is enough for
    // the second.
    std::memcpy(vos::GuestToHost(plane1), vos::GuestToHost(plane0), 4 * size_t(count));
  }
}

// Frames first .. first + count - 1 of data in memory into the planes: a looping sound wraps as often as it must,
// frames before its start or past the end of a sound that does not loop are silence. Nothing outside the data is
// read.
void GatherFrames(vos::PPCContext& ctx, PcmPlayer* self, int64_t first, uint32_t count, uint32_t plane0,
                  uint32_t plane1) {
  // Frame numbers are 64-bit so that a position near the 32-bit limit plus the count cannot
  // overflow.
  int64_t length = self->Length();
  uint32_t frame_bytes = 2u * self->channels;
  uint32_t i = 0;
  while (i < count) {
    int64_t f = first + i;
    // Only frames at or past the end wrap. A negative frame stays silent even in a looping sound,
    // as a lead-in before its start.
    if (self->loop && length > 0 && f >= length) f %= length;
    if (f < 0 || f >= length) {
      // Before the start the silence lasts just until frame 0: from frame -10, ten frames are
      // zeroed and the next run begins at 0. Past the end of a sound that does not loop, all that
      // is left is zeroed. A length of 0 lands here too, so the loop always moves on.
      uint32_t run = f < 0 ? uint32_t(std::min<int64_t>(count - i, -f)) : count - i;
      Zero(plane0 + 4 * i, run);
      if (plane1) Zero(plane1 + 4 * i, run);
      i += run;
      continue;
    }
    // One run never crosses the end of the data. A looping sound of 100 frames asked for 256 from
    // frame 90 is built from runs of 10, 100, 100 and 46.
    uint32_t run = uint32_t(std::min<int64_t>(count - i, length - f));
    ConvertFrames(ctx, self, uint32_t(self->data) + uint32_t(f) * frame_bytes, run, plane0 + 4 * i,
                  plane1 ? plane1 + 4 * i : 0);
    i += run;
  }
}

// The frames of one block: from the stream's address, or gathered from memory at the position.
void FetchFrames(vos::PPCContext& ctx, PcmPlayer* self, uint32_t address, uint32_t count, uint32_t plane0,
                 uint32_t plane1) {
  // A stream hands out its frames in one piece at the address. For memory the address is not used:
  // the position decides, because a loop may need several pieces.
  if (Streamed(self)) ConvertFrames(ctx, self, address, count, plane0, plane1);
  else GatherFrames(ctx, self, int32_t(self->position), count, plane0, plane1);
}

// Gives the address of the next frames and adds them to the counter. For memory that is the start
// of the data, and the counter grows whatever lies there.
uint32_t GetDataHost(vos::PPCContext& ctx, PcmPlayer* self, uint32_t frames, be<uint32_t>* counter) {
  if (!Streamed(self)) {
    if (counter) *counter = uint32_t(*counter) + frames;
    return self->data;
  }
  VoiceManager* vm = EngineVoiceManager();
  uint32_t id = uint32_t(int32_t(self->stream_voice));
  // A voice about to stop is not started again. Otherwise it needs buffers before it can start,
  // and one that is playing or starting is left alone. The calls inside SoundAssert do the actual
  // work, so they must stay even if the checks go.
  if (!VoiceManager::IsVoiceStopPending(ctx, vm, id)) {
    if (!VoiceManager::HasVoiceBuffers(ctx, vm, id))
      SoundAssert(ctx, VoiceManager::AllocateVoiceBuffers(ctx, vm, id) != 0, kPcmStreamAllocateFailed.guest());
    if (!VoiceManager::IsVoicePlaying(ctx, vm, id) && !VoiceManager::IsVoiceStarting(ctx, vm, id))
      SoundAssert(ctx, VoiceManager::StartVoice(ctx, vm, id) != 0, kPcmStreamStartFailed.guest());
  }
  // The size is in bytes, 2 for each sample: 256 stereo frames ask for 1024.
  uint32_t address = VoiceManager::FetchVoiceBlock(ctx, vm, id, frames * self->channels * 2u);
  // Counting only what was delivered keeps the position still while a stream has nothing to give.
  if (address && counter) *counter = uint32_t(*counter) + frames;
  return address;
}

// The end test after a block: a looping sound passes its end once per length it went past.
void EndTest(vos::PPCContext& ctx, PcmPlayer* self, int32_t length) {
  // Each OnEnd of a looping sound takes one length off. With a length of 100 and a position of 90
  // + 256 = 346 it runs three times and leaves 46, the frame after the last one GatherFrames read.
  // The loop flag is read again each time, since a notification may clear it, and the length test
  // prevents an endless loop for an empty sound.
  if (int32_t(self->position) >= length) {
    do {
      PcmPlayer::OnEnd(ctx, self, length);
    } while (self->loop && length > 0 && int32_t(self->position) >= length);
  } else if (Streamed(self) &&
             VoiceManager::IsVoiceDrained(ctx, EngineVoiceManager(), uint32_t(int32_t(self->stream_voice)))) {
    PcmPlayer::OnEnd(ctx, self, length);
  }
}

// One block for either class; `stereo` picks the second plane and the stereo differences.
uint8_t ProcessBlock(vos::PPCContext& ctx, PcmPlayer* self, be<float>* carries, OnePoleState* mono_filter,
                     OnePoleStereoState* stereo_filter, uint32_t out, uint32_t context) {
  bool stereo = stereo_filter != nullptr;
  BlockContext* c = Context(context);
  uint32_t out1 = stereo ? out + kChannelBlockBytes : 0;
  // Cleared first, so that each early way out leaves silence.
  Zero(out, kBlockSamples * (stereo ? 2 : 1));
  float p = RampedRate(self->rate_start, self->rate_end, c->position_step);
  int32_t length = self->Length();
  PcmPlayer::UpdateFilter(self, p, c);
  uint8_t result = 0;
  // A negative position counts as playing, which gives a sound its silent lead-in. Past the end
  // the result stays 0, but the rate ramp still steps.
  if (int32_t(self->position) < length) {
    uint32_t n = self->resample ? FetchCount(p) : kBlockSamples;
    // Starts at 0 and comes back as the number of frames to add to the position.
    vos::GuestLocal<be<uint32_t>> counter(ctx);
    *counter = 0u;
    // Asked for before the scratch is taken, as the block may end right here. Mono also wants the
    // stream voice active, while stereo goes by the address alone.
    uint32_t address = GetDataHost(ctx, self, n, counter.get());
    // A stream that is not ready or delivers nothing leaves a silent block; nothing advances.
    if (Streamed(self) && (!address || (!stereo && !PcmPlayer::IsStreamReady(ctx, self)))) return 1;
    // Two planes, each with element 0 kept for the carry, so fetched frames go in from element 1.
    vos::GuestStackFrame scratch(ctx, 2 * 4 * kPlayerScratchFloats);
    uint32_t t0 = scratch.guest();
    uint32_t t1 = t0 + 4 * kPlayerScratchFloats;
    // Stereo without resampling has no carry and no delay: frames go straight to the two output
    // planes.
    if (!self->resample && stereo) {
      FetchFrames(ctx, self, address, kBlockSamples, out, out1);
    } else if (!self->resample) {
      // One frame of latency through the carry.
      Floats(t0)[0] = float(carries[0]);
      // The output is the carry followed by the first 255 new frames. The 256th stays behind in
      // the carry and opens the next block, so the frames join up without a gap.
      FetchFrames(ctx, self, address, kBlockSamples, t0 + 4, 0);
      std::memcpy(vos::GuestToHost(out), vos::GuestToHost(t0), kChannelBlockBytes);
      carries[0] = float(Floats(t0)[kBlockSamples]);
    } else {
      Floats(t0)[0] = float(carries[0]);
      if (stereo) Floats(t1)[0] = float(carries[1]);
      FetchFrames(ctx, self, address, n, t0 + 4, stereo ? t1 + 4 : 0);
      uint32_t owner = Guest(self);
      // The filter must run before the resampler, because content too high for the new rate cannot
      // be removed once frames have been picked.
      if (stereo) {
        FilterOnePoleStereo(owner, n, stereo_filter, t0, t1, self->filter_b, self->filter_a);
        DispatchSampleKernel2(owner, 0, n, t0, t1, out, out1, p);
      } else {
        FilterOnePoleInPlace(owner, n, mono_filter, t0, self->filter_b, self->filter_a);
        DispatchSampleKernel1(owner, 0, n, t0, out, p);
      }
    }
    // The position moves by source frames, not output samples: at a ratio of 1.5 a block takes
    // 384. It may pass the end here, which EndTest then settles.
    self->position = int32_t(self->position) + int32_t(uint32_t(*counter));
    EndTest(ctx, self, length);
    // The block in which the sound ends still holds samples, so it counts as played; the next call
    // returns 0.
    result = 1;
  }
  AdvanceRateRamp(self, c);
  return result;
}

// Moves the sound on as a played block would, end test included. Since nothing runs through the
// filter, the carries are set here from the source itself.
void SkipBlock(vos::PPCContext& ctx, PcmPlayer* self, be<float>* carries, bool stereo, uint32_t context) {
  BlockContext* c = Context(context);
  float p = RampedRate(self->rate_start, self->rate_end, c->position_step);
  int32_t length = self->Length();
  PcmPlayer::UpdateFilter(self, p, c);
  if (int32_t(self->position) < length) {
    uint32_t n = FetchCount(p);
    vos::GuestLocal<be<uint32_t>> counter(ctx);
    *counter = 0u;
    uint32_t address = GetDataHost(ctx, self, n, counter.get());
    // A stream that delivers nothing: no advance, no end test, carries kept.
    if (!(Streamed(self) && !address)) {
      self->position = int32_t(self->position) + int32_t(uint32_t(*counter));
      EndTest(ctx, self, length);
      // The carry is the last frame consumed.
      int64_t j = Streamed(self) ? int64_t(n) : int64_t(int32_t(self->position));
      // A loop that ended exactly on its last frame has wrapped to position 0, so the frame
      // consumed last is the final one, not one before the start.
      if (!Streamed(self) && j == 0) j = length;
      uint32_t frame_bytes = 2u * self->channels;
      // Rules out a count of 0 for a stream and a position outside the data for memory. The
      // carries then keep their values.
      bool inside = Streamed(self) ? j >= 1 : (j >= 1 && j <= length);
      if (inside) {
        uint32_t base = Streamed(self) ? address : uint32_t(self->data);
        const auto* s = vos::GuestToHost<be<int16_t>>(base + uint32_t(j - 1) * frame_bytes);
        carries[0] = float(int16_t(s[0])) * kPcm16Scale;
        // A mono source feeds both carries from its single sample, just as ConvertFrames fills
        // both planes from it.
        if (stereo) carries[1] = float(int16_t(s[self->channels >= 2 ? 1 : 0])) * kPcm16Scale;
      }
    }
  }
  // Runs even if a stream delivered nothing, so the ramp keeps time with the intervals.
  AdvanceRateRamp(self, c);
}

}  // namespace

int32_t PcmPlayer::Length() const {
  // Two bytes for each channel's sample, and 0 without channels, which is caught before the
  // division.
  uint32_t frame_bytes = 2u * channels;
  // A sound in memory without data has nothing to play, whatever its size says.
  bool none = !data && uint32_t(int32_t(stream_voice)) == kNoStreamVoice;
  // An incomplete last frame is dropped: 4098 bytes of stereo make 1024 frames. A stream is
  // measured by its data_size even while it has no address.
  return frame_bytes && !none ? int32_t(uint32_t(data_size) / frame_bytes) : 0;
}

// Prepares the filter for the default cutoff and counts the player once, however often it is
// called. Rates and position are left as they are.
void PcmPlayer::Activate(PcmPlayer* self) {
  DesignAntiAliasFilter(kPlayerCutoffScale * kDefaultCutoffFraction, &self->filter_b, &self->filter_a);
  if (!self->active) {
    self->active = 1;
    *g_active_pcm_players = *g_active_pcm_players + 1;
  }
}

// A second Stop asks the voice to stop again but does not lower the count again.
void PcmPlayer::Stop(vos::PPCContext& ctx, PcmPlayer* self) {
  if (Streamed(self)) VoiceManager::StopVoice(ctx, EngineVoiceManager(), uint32_t(int32_t(self->stream_voice)));
  if (self->active) {
    self->active = 0;
    *g_active_pcm_players = *g_active_pcm_players - 1;
  }
}

// A stream is finished when its voice has drained, whatever the position says.
uint8_t PcmPlayer::IsFinished(vos::PPCContext& ctx, PcmPlayer* self) {
  if (Streamed(self))
    return uint8_t(VoiceManager::IsVoiceDrained(ctx, EngineVoiceManager(), uint32_t(int32_t(self->stream_voice))));
  return int32_t(self->position) >= self->Length() ? 1 : 0;
}

// A code of 0 turns the notification off.
void PcmPlayer::SetEndNotify(PcmPlayer* self, uint32_t payload, uint32_t code) {
  self->end_payload = payload;
  self->end_code = code;
}

float PcmPlayer::GetPosition(PcmPlayer* self) {
  // A sound of no frames (no channels, or no data) is at its start, not at 0 / 0.
  const int32_t length = self->Length();
  if (length <= 0) return 0.0f;
  return float(int32_t(self->position)) / float(length);
}

// The frame is taken without a range test. From -100 a sound in memory plays 100 source frames of
// silence first; from its length on it counts as finished. The rate ramp is cut short at its goal.
void PcmPlayer::Rewind(PcmPlayer* self, int32_t frame) {
  self->position = frame;
  self->rate_start = float(self->rate_end);
}

float PcmPlayer::ComputeRate(PcmPlayer* self, float factor) { return ClampedRateRatio(self->source_rate, factor); }

// Takes effect when AdvanceRateRamp next picks up the pending rate, not at once.
void PcmPlayer::SetRate(PcmPlayer* self, float factor) { self->rate_pending = ComputeRate(self, factor); }

uint32_t PcmPlayer::GetFrameCount(PcmPlayer* self) { return uint32_t(self->Length()); }

// Unlike Rewind, this ignores a frame outside the sound and leaves the rate ramp alone.
void PcmPlayer::Seek(PcmPlayer* self, uint32_t frame) {
  if (frame < uint32_t(self->Length())) self->position = int32_t(frame);
}

// A sound in memory needs no voice and is ready at any time.
uint8_t PcmPlayer::IsStreamReady(vos::PPCContext& ctx, PcmPlayer* self) {
  if (!Streamed(self)) return 1;
  return uint8_t(VoiceManager::IsVoiceActive(ctx, EngineVoiceManager(), uint32_t(int32_t(self->stream_voice))));
}

uint8_t PcmPlayer::IsActive(PcmPlayer* self) { return self->active; }

// A counter address of 0 means that the caller wants no count.
uint32_t PcmPlayer::GetData(vos::PPCContext& ctx, PcmPlayer* self, uint32_t frames, uint32_t counter) {
  return GetDataHost(ctx, self, frames, counter ? vos::GuestToHost<be<uint32_t>>(counter) : nullptr);
}

// The notification runs while the position is still past the end, and the loop flag is read after
// it. Subtracting the length instead of going to 0 keeps the overshoot, so a loop stays in time.
// Without a loop the position rests exactly at the length, which ProcessBlock and IsFinished take
// as the end.
void PcmPlayer::OnEnd(vos::PPCContext& ctx, PcmPlayer* self, int32_t length) {
  if (self->end_code) DispatchByTypeCode(ctx, self->end_code, self->end_payload);
  if (self->loop) {
    self->position = int32_t(self->position) - length;
  } else {
    self->position = length;
    CallVirtual(ctx, Guest(self), SamplePlayerSlot::Stop);
  }
}

// A moving rate needs new coefficients for each block; a steady one gets them once per interval,
// at block 0. Without resampling the filter is never run.
void PcmPlayer::UpdateFilter(PcmPlayer* self, float ratio, BlockContext* context) {
  if (!self->resample) return;
  if (float(self->rate_start) == float(self->rate_end) && context->block_index != 0) return;
  DesignAntiAliasFilter(kPlayerCutoffScale * CutoffFraction(ratio), &self->filter_b, &self->filter_a);
}

// The table goes back to the shared one first, whose start, process and skip are Unsupported, so
// the half-destroyed object no longer acts as mono or stereo. The voice is released while
// stream_voice can still be read.
void PcmPlayer::Destruct(vos::PPCContext& ctx, PcmPlayer* self) {
  self->base.table = kPcmPlayerVTable.guest();
  if (Streamed(self)) VoiceManager::ReleaseVoice(ctx, EngineVoiceManager(), uint32_t(int32_t(self->stream_voice)));
  *g_pcm_player_count = *g_pcm_player_count - 1;
  SamplePlayer::Destruct(&self->base);
}

PcmPlayer* PcmPlayer::DeletingDestructor(vos::PPCContext& ctx, PcmPlayer* self, uint32_t flags) {
  Destruct(ctx, self);
  SamplePlayer::DeletingDestructor(ctx, &self->base, flags);
  return self;
}

namespace {
// Sets what both layouts share and counts the new player. The fields that describe the sound
// (channels, data, data_size, source_rate, stream_voice) are not set here, and Length() depends on
// them.
void ConstructCommon(PcmPlayer* self, uint8_t loop, uint8_t resample, uint32_t channels, uint32_t table) {
  self->base.table = table;
  self->base.kind = uint32_t(SampleKind::kPcm16);
  self->base.output_channels = channels;
  self->loop = loop;
  self->resample = resample;
  self->active = 0;
  self->rate_start = 1.0f;
  self->rate_end = 1.0f;
  self->rate_pending = 1.0f;
  self->filter_b = 0.0f;
  self->filter_a = 0.0f;
  self->position = 0;
  self->end_code = 0u;
  self->end_payload = 0u;
  *g_pcm_player_count = *g_pcm_player_count + 1;
}
}  // namespace

PcmPlayerMono* PcmPlayerMono::Construct(PcmPlayerMono* self, uint8_t loop, uint8_t resample) {
  ConstructCommon(&self->pcm, loop, resample, 1, kPcmPlayerMonoVTable.guest());
  self->filter = {0.0f, 0.0f, 0.0f};
  return self;
}

// Clears the filter so that no carry of an earlier sound is heard. The position is kept, so a
// Rewind or Seek before the start decides where it begins.
void PcmPlayerMono::Start(PcmPlayerMono* self) {
  self->filter = {0.0f, 0.0f, 0.0f};
  PcmPlayer::Activate(&self->pcm);
}

uint8_t PcmPlayerMono::Process(vos::PPCContext& ctx, PcmPlayerMono* self, uint32_t out, uint32_t context) {
  return ProcessBlock(ctx, &self->pcm, &self->filter.lookahead_out, &self->filter, nullptr, out, context);
}

// The carry goes along, so that a Process after skipped blocks continues from the last frame
// skipped.
void PcmPlayerMono::Skip(vos::PPCContext& ctx, PcmPlayerMono* self, uint32_t context) {
  SkipBlock(ctx, &self->pcm, &self->filter.lookahead_out, false, context);
}

PcmPlayerStereo* PcmPlayerStereo::Construct(PcmPlayerStereo* self, uint8_t loop, uint8_t resample) {
  ConstructCommon(&self->pcm, loop, resample, 2, kPcmPlayerStereoVTable.guest());
  self->filter = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  return self;
}

void PcmPlayerStereo::Start(PcmPlayerStereo* self) {
  self->filter = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  PcmPlayer::Activate(&self->pcm);
}

// Channel 1's carry is read as the element after lookahead_out_a, so the two must stay neighbours.
uint8_t PcmPlayerStereo::Process(vos::PPCContext& ctx, PcmPlayerStereo* self, uint32_t out, uint32_t context) {
  return ProcessBlock(ctx, &self->pcm, &self->filter.lookahead_out_a, nullptr, &self->filter, out, context);
}

void PcmPlayerStereo::Skip(vos::PPCContext& ctx, PcmPlayerStereo* self, uint32_t context) {
  SkipBlock(ctx, &self->pcm, &self->filter.lookahead_out_a, true, context);
}

// The player functions used as entries in the tables below are all listed here; keep the two in
// step when a slot changes.
VOS_GUEST_FUNCTION(PcmPlayer::Activate);
VOS_GUEST_FUNCTION(PcmPlayer::Stop);
VOS_GUEST_FUNCTION(PcmPlayer::IsFinished);
VOS_GUEST_FUNCTION(PcmPlayer::SetEndNotify);
VOS_GUEST_FUNCTION(PcmPlayer::GetPosition);
VOS_GUEST_FUNCTION(PcmPlayer::Rewind);
VOS_GUEST_FUNCTION(PcmPlayer::ComputeRate);
VOS_GUEST_FUNCTION(PcmPlayer::SetRate);
VOS_GUEST_FUNCTION(PcmPlayer::GetFrameCount);
VOS_GUEST_FUNCTION(PcmPlayer::Seek);
VOS_GUEST_FUNCTION(PcmPlayer::IsStreamReady);
VOS_GUEST_FUNCTION(PcmPlayer::IsActive);
VOS_GUEST_FUNCTION(PcmPlayer::GetData);
VOS_GUEST_FUNCTION(PcmPlayer::OnEnd);
VOS_GUEST_FUNCTION(PcmPlayer::UpdateFilter);
VOS_GUEST_FUNCTION(PcmPlayer::DeletingDestructor);
VOS_GUEST_FUNCTION(PcmPlayerMono::Construct);
VOS_GUEST_FUNCTION(PcmPlayerMono::Start);
VOS_GUEST_FUNCTION(PcmPlayerMono::Process);
VOS_GUEST_FUNCTION(PcmPlayerMono::Skip);
VOS_GUEST_FUNCTION(PcmPlayerStereo::Construct);
VOS_GUEST_FUNCTION(PcmPlayerStereo::Start);
VOS_GUEST_FUNCTION(PcmPlayerStereo::Process);
VOS_GUEST_FUNCTION(PcmPlayerStereo::Skip);

// Entry order is slot order, and callers pick functions by slot, so entries must not be moved.
// Only start, process and skip vary between the tables.
#define OZU_PCM_PLAYER_TABLE(name, start, process, skip)                                                          \
  VOS_GUEST_VTABLE(name, &GuestEntry<&PcmPlayer::DeletingDestructor>, start, &GuestEntry<&PcmPlayer::Stop>,      \
                   &GuestEntry<&PcmPlayer::IsActive>, &GuestEntry<&PcmPlayer::SetEndNotify>, process,             \
                   &GuestEntry<&SamplePlayer::Unsupported>, &GuestEntry<&PcmPlayer::GetPosition>,                 \
                   &GuestEntry<&PcmPlayer::Rewind>, &GuestEntry<&PcmPlayer::SetRate>,                             \
                   &GuestEntry<&SamplePlayer::Unsupported>, &GuestEntry<&PcmPlayer::GetFrameCount>, skip,         \
                   &GuestEntry<&PcmPlayer::IsFinished>, &GuestEntry<&PcmPlayer::Seek>,                            \
                   &GuestEntry<&PcmPlayer::IsStreamReady>, &GuestEntry<&PcmPlayer::ComputeRate>,                  \
                   &GuestEntry<&SamplePlayer::Unsupported>, &GuestEntry<&PcmPlayer::GetData>)

// The table an object carries during Destruct: shared functions work, but it cannot start, process
// or skip.
OZU_PCM_PLAYER_TABLE(kPcmPlayerVTable, &GuestEntry<&SamplePlayer::Unsupported>,
                     &GuestEntry<&SamplePlayer::Unsupported>, &GuestEntry<&SamplePlayer::Unsupported>);
OZU_PCM_PLAYER_TABLE(kPcmPlayerMonoVTable, &GuestEntry<&PcmPlayerMono::Start>, &GuestEntry<&PcmPlayerMono::Process>,
                     &GuestEntry<&PcmPlayerMono::Skip>);
OZU_PCM_PLAYER_TABLE(kPcmPlayerStereoVTable, &GuestEntry<&PcmPlayerStereo::Start>,
                     &GuestEntry<&PcmPlayerStereo::Process>, &GuestEntry<&PcmPlayerStereo::Skip>);

}  // namespace ozu
