#include "sound/voices/xma_voice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sound/common/diagnostics.h"
#include "sound/common/guest_virtual.h"
#include "sound/common/sound_numeric.h"
#include "sound/core/block_kernels.h"
#include "sound/core/sound_output.h"
#include "sound/nodes/typed_node_common.h"
#include "sound/objects/engine_globals.h"
#include "sound/objects/sample_kernels.h"
#include "sound/players/sample_player.h"
#include "sound/players/sample_player_constants.h"
#include "sound/voices/block_pool.h"
#include "sound/voices/one_pole_block.h"
#include "sound/voices/voice_manager.h"
#include "sound/voices/xma_pool.h"
#include "vos/audio/xma_decoder.h"
#include "vos/memory/guest_heap.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using vos::GuestEntry;
namespace xma = vos::audio;

VOS_GUEST_GLOBAL(uint8_t, g_xma_anti_alias);
VOS_GUEST_TEXT(kXmaDefaultName, "compressed voice");

namespace {

void InitAntiAlias() { *g_xma_anti_alias = 1; }

constexpr int32_t kNoSlot = -1;
constexpr uint32_t kBlockFrames = 256;

uint32_t Guest(const void* p) { return vos::HostToGuest(p); }
uint32_t NameOf(const XmaVoice* self) { return self->name ? uint32_t(self->name) : kXmaDefaultName.guest(); }
bool Streamed(const XmaVoice* self) { return int32_t(self->source.stream_voice) != kNoVoiceId; }
uint32_t StreamId(const XmaVoice* self) { return uint32_t(int32_t(self->source.stream_voice)); }
uint32_t BufferSetting() { return uint32_t(int32_t(g_xma_buffer_setting->value)); }
uint32_t Channels(const XmaVoice* self) { return self->source.channels; }
uint32_t Length(const XmaVoice* self) { return uint32_t(self->source.frame_count) * 512u; }
bool HasSet(const XmaVoice* self) { return self->contexts && xma::XmaTestSetFlag18(self->contexts) == 1; }
bool PeriodEnds() { return uint32_t(*g_sound_pass_count) % kXmaPeriodCycles == kXmaPeriodCycles - 1; }

float BlockRate(const XmaVoice* self, const BlockContext* context) {
  float start = self->rate_start, target = self->rate_target;
  return Fma(target - start, float(context->position), start);
}
// trunc(256 r) through a saturating 64-bit conversion, low word kept; held to the work buffers.
uint32_t StepOf(float rate) {
  float x = 256.0f * rate;
  int64_t wide = std::isnan(x) ? INT64_MIN : x >= 9.2233720368547758e18f ? INT64_MAX
                                          : x <= -9.2233720368547758e18f ? INT64_MIN : int64_t(x);
  return uint32_t(uint64_t(wide));
}

void SplatFilter(XmaVoice* self) {
  for (uint32_t i = 0; i < 4; ++i) {
    self->filter_b_vec[i] = float(self->filter_b);
    self->filter_a_vec[i] = float(self->filter_a);
  }
}

void CallEndSlot(vos::PPCContext& ctx, XmaVoice* self) {
  CallVirtual(ctx, Guest(self), SamplePlayerSlot::Stop);
}

struct Work {
  uint32_t plane[2];  // guest addresses of the work buffers
};

void Convert(vos::PPCContext& ctx, const XmaVoice* self, uint32_t source, uint32_t frames, const Work& w,
             uint32_t element) {
  if (!frames) return;
  if (Channels(self) == 1) {
    DispatchSampleKernel3(ctx, 0, frames, source, w.plane[0] + 4 * element);
  } else {
    DispatchSampleKernel4(0, frames, source, w.plane[0] + 4 * element, w.plane[1] + 4 * element);
  }
}

void Zero(const XmaVoice* self, const Work& w, uint32_t element, uint32_t count) {
  for (uint32_t c = 0; c < Channels(self); ++c)
    std::memset(vos::GuestToHost(w.plane[c] + 4 * element), 0, 4 * count);
}

// Reads n frames of the read half into the work buffers from `element` on; false when the half was used up.
bool ReadFrames(vos::PPCContext& ctx, XmaVoice* self, const Work& w, uint32_t n, uint32_t element) {
  if (self->read_exhausted) return false;
  uint32_t channels = Channels(self);
  uint32_t read = self->read_frames, half = self->half_frames;
  uint32_t src = uint32_t(self->half_address[self->read_half]) + read * channels * 2;
  if (int32_t(read + n) < int32_t(half)) {
    Convert(ctx, self, src, n, w, element);
    self->read_frames = read + n;
    self->position = uint32_t(self->position) + n;
    return true;
  }
  uint32_t m = half - read, k = n - m;
  Convert(ctx, self, src, m, w, element);
  self->position = uint32_t(self->position) + n;
  self->read_frames = k;
  if (1 - self->read_half != self->fill_half) {
    self->read_half = uint8_t(1 - self->read_half);
    Convert(ctx, self, self->half_address[self->read_half], k, w, element + m);
  } else {
    self->read_exhausted = 1;
    Zero(self, w, element + m, k);
  }
  return true;
}

// The decoder stopped short of a whole half (a length that is not a multiple of 1024 frames): the frames it left
// in the filling half are the sound's last. Close that half with silence so the reader takes it before the end
// test. A stream that only starves for a while keeps its half open.
void CloseLastHalf(vos::PPCContext& ctx, XmaVoice* self) {
  uint32_t fill = self->fill_frames;
  if (self->decoding || !fill || self->fill_half == self->read_half || !HasSet(self)) return;
  if (xma::XmaOutputFramesReady(self->contexts, 0) != 0) return;
  if (Streamed(self) && !VoiceManager::IsVoiceDrained(ctx, EngineVoices(), StreamId(self))) return;
  uint32_t per_half = uint32_t(self->blocks_per_half) * 128u, channels = Channels(self);
  if (fill < per_half)
    std::memset(vos::GuestToHost(uint32_t(self->half_address[self->fill_half]) + fill * channels * 2), 0,
                (per_half - fill) * channels * 2);
  self->fill_frames = 0u;
  self->fill_half = uint8_t(1 - self->fill_half);
}

}  // namespace

VOS_GUEST_FUNCTION(InitAntiAlias);
VOS_STATIC_INITIALIZER("16.sound.xma_anti_alias", InitAntiAlias);

VOS_GUEST_FUNCTION(XmaVoice::DeletingDestructor);
VOS_GUEST_FUNCTION(XmaVoice::Play);
VOS_GUEST_FUNCTION(XmaVoice::Stop);
VOS_GUEST_FUNCTION(XmaVoice::IsPlaying);
VOS_GUEST_FUNCTION(XmaVoice::SetEndNotify);
VOS_GUEST_FUNCTION(XmaVoiceRender);
VOS_GUEST_FUNCTION(XmaVoice::AdvanceReadHalf);
VOS_GUEST_FUNCTION(XmaVoice::GetProgress);
VOS_GUEST_FUNCTION(XmaVoice::Seek);
VOS_GUEST_FUNCTION(XmaVoice::SetPitch);
VOS_GUEST_FUNCTION(XmaVoice::GetLengthSamples);
VOS_GUEST_FUNCTION(XmaVoice::AdvanceSilent);

// The sample players' slot order (SamplePlayerSlot).
VOS_GUEST_VTABLE(kXmaVoiceVTable, &GuestEntry<&XmaVoice::DeletingDestructor>, &GuestEntry<&XmaVoice::Play>,
                 &GuestEntry<&XmaVoice::Stop>, &GuestEntry<&XmaVoice::IsPlaying>, &GuestEntry<&XmaVoice::SetEndNotify>,
                 &GuestEntry<&XmaVoiceRender>, &GuestEntry<&XmaVoice::AdvanceReadHalf>,
                 &GuestEntry<&XmaVoice::GetProgress>, &GuestEntry<&XmaVoice::Seek>, &GuestEntry<&XmaVoice::SetPitch>,
                 &GuestEntry<&SamplePlayer::Unsupported>, &GuestEntry<&XmaVoice::GetLengthSamples>,
                 &GuestEntry<&XmaVoice::AdvanceSilent>, &GuestEntry<&SamplePlayer::Unsupported>,
                 &GuestEntry<&SamplePlayer::Unsupported>, &GuestEntry<&SamplePlayer::Unsupported>,
                 &GuestEntry<&SamplePlayer::Unsupported>, &GuestEntry<&SamplePlayer::Unsupported>,
                 &GuestEntry<&SamplePlayer::Unsupported>);

void XmaVoice::Construct(vos::PPCContext& ctx, XmaVoice* self, uint32_t owner, uint8_t resample,
                         const XmaSourceDescriptor* descriptor) {
  std::memset(self, 0, sizeof(XmaVoice));
  self->table = kXmaVoiceVTable.guest();
  self->source = *descriptor;
  self->output_channels = descriptor->channels;
  self->resample = resample;
  self->rate_start = 1.0f;
  self->rate_target = 1.0f;
  self->read_exhausted = 1;
  self->blocks_per_half = 8u;
  self->loop_flag = descriptor->looping;
  DesignAntiAliasFilter(kPlayerCutoffScale * kXmaInitialCutoff, &self->filter_b, &self->filter_a);
  SplatFilter(self);
  self->half_frames = uint32_t(self->blocks_per_half) * 128u;
  self->half_slot[0] = 0;
  self->half_slot[1] = 0;
  *g_xma_voice_count = uint32_t(*g_xma_voice_count) + 1;
  self->owner = owner;
  if (!Streamed(self) && !self->source.data) SoundFatalF(ctx, "XMA voice %s: no data", NameOf(self));
}

void XmaVoice::Destruct(vos::PPCContext& ctx, XmaVoice* self) {
  self->table = kXmaVoiceVTable.guest();
  if (self->block && *g_xma_voice_pool)
    XmaVoicePool::Free(ctx, vos::GuestToHost<XmaVoicePool>(*g_xma_voice_pool), self->block, self->block_size);
  self->block = 0u;
  *g_xma_voice_count = uint32_t(*g_xma_voice_count) - 1;
  self->table = kSamplePlayerVTable.guest();
}

XmaVoice* XmaVoice::DeletingDestructor(vos::PPCContext& ctx, XmaVoice* self, uint32_t flags) {
  Destruct(ctx, self);
  if (flags & 1) vos::GuestDelete(Guest(self));
  return self;
}

void XmaVoice::StopDecoding(vos::PPCContext& ctx, XmaVoice* self) {
  if (HasSet(self)) {
    XmaVoicePool::QueueRelease(ctx, self->contexts, self->block, self->block_size);
    self->block = 0u;
    self->block_size = 0u;
    self->contexts = 0u;
    if (XmaOutputSlots* slots = XmaOutputSlots::Get(ctx)) {
      XmaOutputSlots::Release(ctx, slots, uint32_t(int32_t(self->half_slot[0])));
      XmaOutputSlots::Release(ctx, slots, uint32_t(int32_t(self->half_slot[1])));
    }
    self->half_address[0] = 0u;
    self->half_address[1] = 0u;
    self->read_half = 0;
    self->fill_half = 0;
    self->half_slot[0] = kNoSlot;
    self->half_slot[1] = kNoSlot;
    self->fill_frames = 0u;
  }
  self->decoding = 0;
  self->frames_decoded = 0u;
  self->read_frames = 0u;
  self->programmed = 0;
  self->read_exhausted = 1;
}

void XmaVoice::StartDecoding(vos::PPCContext& ctx, XmaVoice* self) {
  StopDecoding(ctx, self);
  if (uint32_t(*g_xma_live_context_sets) >= kXmaMaxContextSets) {
    SoundWarningF(ctx, "XMA voice %s: %u context sets exist already", NameOf(self), kXmaMaxContextSets);
    return;
  }
  vos::GuestLocal<xma::XmaStreamInit> init(ctx);
  std::memset(init.get(), 0, sizeof(xma::XmaStreamInit));
  init->sample_rate = self->source.sample_rate;
  init->ring_frames = uint32_t(self->blocks_per_half) * 128u;
  init->channels = self->source.channels;
  init->decode_step = 8;
  uint32_t size = xma::XmaGetContextBlockSize(1, init.guest());
  XmaVoicePool* pool = *g_xma_voice_pool ? vos::GuestToHost<XmaVoicePool>(*g_xma_voice_pool) : nullptr;
  if (uint32_t(self->block_size) != size || !self->block) {
    if (self->block) SoundWarningF(ctx, "XMA voice %s: a context block is held already", NameOf(self));
    if (pool) self->block = XmaVoicePool::Alloc(ctx, pool, size);
    self->block_size = size;
  }
  uint32_t r = self->block ? xma::XmaCreateVoiceContexts(1, init.guest(), 2, Guest(&self->contexts), self->block,
                                                         self->block_size)
                           : xma::kXmaOutOfMemory;
  if (r != 0) {
    SoundWarningF(ctx, "XMA voice %s: no context set (0x%08x)", NameOf(self), r);
    if (r == xma::kXmaOutOfMemory) SoundWarningF(ctx, "XMA voice %s: out of memory", NameOf(self));
    if (pool && self->block) XmaVoicePool::Free(ctx, pool, self->block, self->block_size);
    self->block = 0u;
    self->block_size = 0u;
    self->contexts = 0u;
    return;
  }
  XmaOutputSlots* slots = XmaOutputSlots::Get(ctx);
  for (uint32_t h = 0; h < 2; ++h) {
    self->half_slot[h] = slots ? XmaOutputSlots::Acquire(slots, &self->half_address[h]) : kNoSlot;
    if (int32_t(self->half_slot[h]) == kNoSlot) self->half_address[h] = 0u;
  }
  *g_xma_live_context_sets = uint32_t(*g_xma_live_context_sets) + 1;
  // Without both halves the decoder would write to address 0: give everything back and stay without a set.
  if (!self->half_address[0] || !self->half_address[1]) {
    SoundWarningF(ctx, "XMA voice %s: no output slot is free", NameOf(self));
    StopDecoding(ctx, self);
    return;
  }
  if (Streamed(self)) {
    uint64_t buffered = VoiceManager::GetVoiceBufferedBytes(ctx, EngineVoices(), StreamId(self));
    SoundAssert(ctx, int64_t(buffered) >= 0 ? 1 : 0, 0);
    if (int64_t(buffered) < int64_t(int32_t(BufferSetting()))) return;
  }
  ProgramDecoder(ctx, self);
}

void XmaVoice::ProgramDecoder(vos::PPCContext& ctx, XmaVoice* self) {
  if (!self->contexts) SoundFatalF(ctx, "XMA voice %s: no context set to program", NameOf(self));
  if (!Streamed(self) && !self->source.data) SoundFatalF(ctx, "XMA voice %s: no data", NameOf(self));
  uint32_t contexts = self->contexts;
  if (!contexts) return;
  if (xma::XmaEnableContexts(contexts)) SoundTraceF(ctx, "XMA voice %s: enable failed", NameOf(self));
  if (xma::XmaWriteContextsTimed(contexts) != 0 && xma::XmaLoadContextRegisters(contexts) == 0)
    SoundFatalF(ctx, "XMA voice %s: the decoder cannot be read", NameOf(self));
  vos::GuestLocal<xma::XmaLoopRecord> loop(ctx);
  loop->loop_start = self->source.loop_start;
  loop->loop_end = self->source.loop_end;
  loop->end_subframe = uint8_t(self->source.loop_subframes >> 4);
  loop->skip_subframes = uint8_t(self->source.loop_subframes & 15);
  loop->loop_count = self->source.looping ? 255 : 0;
  if (xma::XmaSetLoopData(contexts, 0, loop.guest())) SoundTraceF(ctx, "XMA voice %s: loop data", NameOf(self));
  if (xma::XmaProgramContext(contexts, 0)) SoundTraceF(ctx, "XMA voice %s: program", NameOf(self));
  uint32_t address, size;
  if (!Streamed(self)) {
    address = self->source.data;
    size = self->source.data_size;
  } else {
    uint64_t buffered = VoiceManager::GetVoiceBufferedBytes(ctx, EngineVoices(), StreamId(self));
    SoundAssert(ctx, buffered >= BufferSetting() ? 1 : 0, 0);
    address = VoiceManager::FetchVoiceBlock(ctx, EngineVoices(), StreamId(self), BufferSetting());
    size = BufferSetting();
  }
  if (!address) {
    SoundFatalF(ctx, "XMA voice %s: no data for stream voice %d", NameOf(self), int32_t(self->source.stream_voice));
    return;
  }
  if (xma::XmaSubmitInputBuffers(contexts, 0, address, size)) SoundTraceF(ctx, "XMA voice %s: submit", NameOf(self));
  uint32_t position = self->position, seek = self->source.seek_table;
  uint32_t frames = self->source.frame_count;
  if (position && seek) {
    uint32_t f = position / 512, s = (position / 128) % 4;
    if (f < frames) {
      if (f == frames - 1) s = std::min<uint32_t>(s, self->source.loop_subframes >> 4);
      uint32_t entry = vos::GuestToHost<be<uint32_t>>(seek)[f];
      if (xma::XmaSetContextAddressField(contexts, 0, entry, s))
        SoundWarningF(ctx, "XMA voice %s: seek to %u failed", NameOf(self), position);
    } else {
      // A position past the seek table would read beyond it.
      SoundWarningF(ctx, "XMA voice %s: position %u is past the sound", NameOf(self), position);
    }
  }
  if (xma::XmaStoreContextRegisters(contexts)) SoundTraceF(ctx, "XMA voice %s: store", NameOf(self));
  self->decoding = 1;
  self->programmed = 1;
  std::memset(vos::GuestToHost(self->half_address[0]), 0, Channels(self) * 2048u);
  self->fill_half = 1;
}

uint32_t XmaVoice::ServiceDecoder(vos::PPCContext& ctx, XmaVoice* self) {
  VoiceManager* vm = EngineVoices();
  if (Streamed(self)) {
    uint32_t id = StreamId(self);
    if (!VoiceManager::IsVoiceStopPending(ctx, vm, id)) {
      if (!VoiceManager::HasVoiceBuffers(ctx, vm, id))
        SoundCheck(ctx, VoiceManager::AllocateVoiceBuffers(ctx, vm, id) != 0);
      if (!VoiceManager::IsVoicePlaying(ctx, vm, id) && !VoiceManager::IsVoiceStarting(ctx, vm, id))
        SoundCheck(ctx, VoiceManager::StartVoice(ctx, vm, id) != 0);
    }
  }
  if (self->read_half == self->fill_half) return 0;
  uint32_t ready = 0;
  uint32_t contexts = self->contexts;
  if (contexts && xma::XmaTestSetFlag18(contexts) == 1) {
    if (xma::XmaEnableContexts(contexts)) SoundFatalF(ctx, "XMA voice %s: enable failed", NameOf(self));
    uint32_t timed = xma::XmaWriteContextsTimed(contexts);
    if (timed && xma::XmaLoadContextRegisters(contexts) == 0)
      SoundFatalF(ctx, "XMA voice %s: the decoder cannot be read (%u)", NameOf(self), timed);
    ready = xma::XmaOutputFramesReady(contexts, 0);
    uint32_t channels = Channels(self);
    uint32_t per_half = uint32_t(self->blocks_per_half) * 128u;
    uint32_t fill = self->fill_frames;
    uint32_t destination = uint32_t(self->half_address[self->fill_half]) + fill * channels * 2;
    uint32_t space = per_half - fill;
    if (Streamed(self) && VoiceManager::GetVoiceBufferedBytes(ctx, vm, StreamId(self)) <= BufferSetting()) ready = 0;
    uint32_t n = std::min(ready, space);
    vos::GuestLocal<be<uint32_t>> source(ctx);
    while (n > 0) {
      uint32_t got = xma::XmaConsumeOutput(contexts, 0, n, source.guest());
      if (!got) break;
      std::memcpy(vos::GuestToHost(destination), vos::GuestToHost(uint32_t(*source)), got * channels * 2);
      n -= got;
      self->fill_frames = uint32_t(self->fill_frames) + got;
      self->frames_decoded = uint32_t(self->frames_decoded) + got;
      destination += got * channels * 2;
    }
    if (Streamed(self) && xma::XmaContextHasFreeInput(contexts, 0) == 1 &&
        VoiceManager::GetVoiceBufferedBytes(ctx, vm, StreamId(self)) >= BufferSetting()) {
      uint32_t address = VoiceManager::FetchVoiceBlock(ctx, vm, StreamId(self), BufferSetting());
      if (address && xma::XmaSubmitInputBuffers(contexts, 0, address, BufferSetting()))
        SoundTraceF(ctx, "XMA voice %s: submit", NameOf(self));
    }
    if (xma::XmaContextInputsEmpty(contexts, 0) == 1) self->decoding = 0;
    if (xma::XmaStoreContextRegisters(contexts)) SoundTraceF(ctx, "XMA voice %s: store", NameOf(self));
  }
  if (uint32_t(self->fill_frames) == uint32_t(self->blocks_per_half) * 128u) {
    self->fill_frames = 0u;
    self->fill_half = uint8_t(1 - self->fill_half);
  }
  return ready;
}

uint32_t XmaVoiceRender(vos::PPCContext& ctx, XmaVoice* self, uint32_t out, const BlockContext* context) {
  uint32_t channels = Channels(self);
  if (!self->contexts) XmaVoice::StartDecoding(ctx, self);
  if (!self->contexts) {
    ClearChannelBuffers(out, channels);
    return 0;
  }
  if (Streamed(self) && !self->decoding &&
      VoiceManager::GetVoiceBufferedBytes(ctx, EngineVoices(), StreamId(self)) > BufferSetting())
    XmaVoice::ProgramDecoder(ctx, self);
  XmaVoice::ServiceDecoder(ctx, self);
  CloseLastHalf(ctx, self);
  float rate = BlockRate(self, context);
  if (channels > 1) std::memset(vos::GuestToHost(out + 1024), 0, 1024);
  if (self->read_exhausted && self->programmed && HasSet(self)) {
    if (1 - self->read_half != self->fill_half) {
      self->read_half = uint8_t(1 - self->read_half);
      self->read_exhausted = 0;
    } else if (!self->decoding) {
      if (self->end_code) DispatchByTypeCode(ctx, self->end_code, self->end_target);
      if (!self->loop_flag) CallEndSlot(ctx, self);
      if (!Streamed(self)) return 0;
    }
  }
  int32_t q = SaturatingFloatToInt32(kXmaFractionScale * float(self->position_fraction));
  XmaVoice::UpdateAntiAliasFilter(ctx, self, rate, context);
  uint32_t result = 1;
  vos::GuestStackFrame frame(ctx, 2 * 4 * kXmaWorkFloats + 16);
  Work w{{(frame.guest() + 15) & ~15u, 0}};
  w.plane[1] = w.plane[0] + 4 * kXmaWorkFloats;
  be<float>* work0 = vos::GuestToHost<be<float>>(w.plane[0]);
  be<float>* work1 = vos::GuestToHost<be<float>>(w.plane[1]);
  // A step past the work buffers (a rate beyond the clamp) is held to their size.
  uint32_t step = std::min(StepOf(rate), kXmaMaxStep);
  if (self->resample && channels == 1) {
    work0[0] = float(self->history);
    if (!ReadFrames(ctx, self, w, step, 1)) {
      result = 0;
    } else {
      if (*g_xma_anti_alias) {
        // The block filter runs on to the end of its last group of 16 and overwrites the element past the run
        // unless the step is a multiple of 16: keep its input.
        float raw = work0[step];
        DecodeXmaVoiceBlock(w.plane[0], Guest(self->filter_state_x), Guest(self->filter_state_y), step,
                            Guest(self->filter_b_vec), Guest(self->filter_a_vec));
        // The element past the filtered run, from the newest input and output the filter left.
        float x = self->filter_state_x[3], y = self->filter_state_y[3];
        float ay = float(self->filter_a) * y;
        float sum = raw + x;
        work0[step] = Fma(sum, float(self->filter_b), ay);
      }
      DispatchSampleKernel1(0, 0, step, w.plane[0], out, rate);
      self->history = float(work0[step]);
    }
  } else if (self->resample && channels == 2) {
    work0[0] = float(self->history_0);
    work1[0] = float(self->history_1);
    if (!ReadFrames(ctx, self, w, step, 1)) {
      result = 0;
    } else {
      DispatchSampleKernel2(0, 0, step, w.plane[0], w.plane[1], out, out + 1024, rate);
      self->history_0 = float(work0[step]);
      self->history_1 = float(work1[step]);
    }
  } else if (channels == 1 || channels == 2) {
    if (!ReadFrames(ctx, self, w, kBlockFrames, 0)) {
      result = 0;
    } else {
      for (uint32_t c = 0; c < channels; ++c)
        std::memmove(vos::GuestToHost(out + 1024 * c), vos::GuestToHost(w.plane[c]), 1024);
    }
  }
  uint32_t length = Length(self);
  if (length) self->position = uint32_t(self->position) % length;
  self->position_fraction = kXmaFractionStep * float(q);
  if (PeriodEnds()) self->rate_start = float(self->rate_target);
  return result;
}

void XmaVoice::UpdateAntiAliasFilter(vos::PPCContext&, XmaVoice* self, float rate, const BlockContext* context) {
  if (!self->resample) return;
  if (float(self->rate_target) == float(self->rate_start) && context->block_index != 0) return;
  float c = rate > 0.5f ? 0.5f / rate : 1.0f;
  DesignAntiAliasFilter(kPlayerCutoffScale * c, &self->filter_b, &self->filter_a);
  SplatFilter(self);
}

void XmaVoice::AdvanceSilent(vos::PPCContext& ctx, XmaVoice* self, const BlockContext* context) {
  if (HasSet(self)) StopDecoding(ctx, self);
  float x = 256.0f * BlockRate(self, context);
  uint32_t n = StepOf(BlockRate(self, context));
  self->position = uint32_t(self->position) + n;
  float f = float(x - float(n)) + float(self->position_fraction);
  if (f >= 1.0f) {
    self->position = uint32_t(self->position) + 1;
    f -= 1.0f;
  }
  self->position_fraction = f;
  uint32_t length = Length(self);
  if (uint32_t(self->position) >= length) {
    if (self->end_code) DispatchByTypeCode(ctx, self->end_code, self->end_target);
    if (self->loop_flag) self->position = uint32_t(self->position) - length;
    else CallEndSlot(ctx, self);
  }
  if (PeriodEnds()) self->rate_start = float(self->rate_target);
}

void XmaVoice::Play(XmaVoice* self) { self->playing = 1; }
uint8_t XmaVoice::IsPlaying(XmaVoice* self) { return self->playing; }

void XmaVoice::Stop(vos::PPCContext& ctx, XmaVoice* self) {
  StopDecoding(ctx, self);
  if (Streamed(self)) VoiceManager::StopVoice(ctx, EngineVoices(), StreamId(self));
  self->playing = 0;
}

void XmaVoice::Seek(vos::PPCContext& ctx, XmaVoice* self, uint32_t position) {
  StopDecoding(ctx, self);
  self->position = position;
  self->position_fraction = 0.0f;
  self->rate_target = 1.0f;
}

void XmaVoice::SetPitch(XmaVoice* self, float pitch) {
  float x = float(float(uint32_t(self->source.sample_rate)) * kPlayerRateScale) * pitch;
  if (!(x - kXmaRateMin >= 0.0f)) x = kXmaRateMin;
  if (!(kXmaRateMax - x >= 0.0f)) x = kXmaRateMax;
  self->rate_target = x;
}

void XmaVoice::SetEndNotify(XmaVoice* self, uint32_t target, uint32_t code) {
  self->end_target = target;
  self->end_code = code;
}

uint32_t XmaVoice::AdvanceReadHalf(XmaVoice* self) {
  if (1 - self->read_half == self->fill_half) return 0;
  self->read_half = uint8_t(1 - self->read_half);
  return 1;
}

float XmaVoice::GetProgress(XmaVoice* self) {
  uint32_t channels = self->source.channels;
  if (!channels) return 0.0f;
  uint32_t d = uint32_t(self->source.data_size) / (2 * channels);
  return float(double(int64_t(uint32_t(self->frames_decoded)))) / float(double(int64_t(int32_t(d))));
}

uint32_t XmaVoice::GetLengthSamples(XmaVoice* self) { return Length(self); }

}  // namespace ozu
