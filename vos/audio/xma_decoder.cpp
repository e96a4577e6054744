/*
 * Turns compressed guest input into PCM in a ring, keeping all state in a record at the head of
 * the caller's block; the block's guest address is the handle. Submitted buffers are laid end to
 * end as one stream, and `cursor` is the stream offset where decoding stands. XmaOutputFramesReady
 * drives the work, alternating between frame headers and subframes until input or ring space runs
 * out, the data proves bad or the step limit is hit. XmaConsumeOutput then hands out frames
 * already in the ring.
 */
#include "vos/audio/xma_decoder.h"

#include <algorithm>
#include <cstring>

#include "vos/audio/xma_codec.h"
#include "vos/memory/guest_memory.h"

namespace vos::audio {

namespace codec = xma_codec;

namespace {

constexpr uint32_t kRecordMagic = 0x58435458;  // "XCTX"
// Lies outside the real subframe numbers 0 to 3, so `subframe` alone tells Decode which step comes
// next.
constexpr uint32_t kAtFrameStart = 0xFFFFFFFF;
// Steps one output request may take; a loop that produces nothing (start = end) cannot hold the caller.
constexpr uint32_t kStepLimit = 4096;

struct InputBuffer {
  /* 0x0 */ be<uint32_t> address;
  /* 0x4 */ be<uint32_t> size;
  /* 0x8 */ be<uint32_t> base;  // stream offset of its first byte
  /* 0xC */ uint8_t valid;
  /* 0xD */ uint8_t pad[3];
};
static_assert(sizeof(InputBuffer) == 16);

struct ContextRecord {
  /* 0x00 */ be<uint32_t> magic;
  /* 0x04 */ uint8_t created;
  /* 0x05 */ uint8_t enabled;
  /* 0x06 */ uint8_t channels;
  /* 0x07 */ uint8_t faulted;
  /* 0x08 */ be<uint32_t> sample_rate;
  /* 0x0C */ be<uint32_t> ring_capacity;  // frames
  /* 0x10 */ be<uint32_t> ring_address;
  /* 0x14 */ be<uint32_t> ring_read;
  /* 0x18 */ be<uint32_t> ring_write;
  /* 0x1C */ be<uint32_t> ring_count;
  /* 0x20 */ InputBuffer inputs[2];
  /* 0x40 */ be<uint32_t> next_base;
  /* 0x44 */ be<uint32_t> cursor;
  /* 0x48 */ be<uint32_t> loop_start;
  /* 0x4C */ be<uint32_t> loop_end;
  /* 0x50 */ uint8_t end_subframe;
  /* 0x51 */ uint8_t skip_subframes;
  /* 0x52 */ uint8_t loop_count;
  /* 0x53 */ uint8_t resync;  // the next frame start comes from a packet header
  /* 0x54 */ be<uint32_t> frame_start;
  /* 0x58 */ be<uint32_t> subframe;  // next subframe of the frame, or kAtFrameStart
  /* 0x5C */ be<uint32_t> discard;   // subframes decoded and dropped
};
// The ring begins kXmaRecordBytes into the block, so a larger record would overlap the first
// samples.
static_assert(sizeof(ContextRecord) <= kXmaRecordBytes);

// Release clears both the magic and `created`, so a stale handle yields null here until the block
// is created again.
ContextRecord* Record(uint32_t handle) {
  if (!handle) return nullptr;
  auto* r = GuestToHost<ContextRecord>(handle);
  return r->magic == kRecordMagic && r->created ? r : nullptr;
}

// Mono takes 1152 * 2 = 2304 bytes, stereo 4608. The 1152 frames are nine whole subframes, which
// lets DecodeSubframe write each one without a wrap in the middle.
uint32_t RingBytes(uint32_t channels) { return (1024 + kXmaRingExtraFrames) * channels * 2; }

// The byte at stream offset `pos`, when an input buffer holds it.
const uint8_t* ByteAt(const ContextRecord* r, uint32_t pos) {
  for (const InputBuffer& in : r->inputs) {
    uint32_t base = in.base, size = in.size;
    // Comparing `pos - base` with the size avoids the overflow that `base + size` could have. With
    // base 2048, offset 2050 is byte 2 of the buffer.
    if (in.valid && pos >= base && pos - base < size) return GuestToHost<const uint8_t>(uint32_t(in.address) + (pos - base));
  }
  return nullptr;
}

bool Contains(const ContextRecord* r, uint32_t pos) { return ByteAt(r, pos) != nullptr; }

// Retires buffers that end at or before the cursor; one that starts beyond it stays. This is what
// frees a slot for the next submission.
void DropUsedInputs(ContextRecord* r) {
  uint32_t pos = r->cursor;
  for (InputBuffer& in : r->inputs)
    if (in.valid && pos >= uint32_t(in.base) && pos - uint32_t(in.base) >= uint32_t(in.size)) in.valid = 0;
}

// Frames already in the ring stay readable; only XmaProgramContext clears `faulted`.
void Fault(ContextRecord* r) {
  r->faulted = 1;
  for (InputBuffer& in : r->inputs) in.valid = 0;
}

// kStarved covers both missing input and a full ring: the same step is tried again on the next
// request.
enum class Step { kDone, kStarved, kFault };

// Reads `n` payload bytes from `pos` on, stepping over packet headers; `pos` moves only when all were there.
Step Gather(const ContextRecord* r, uint32_t& pos, uint8_t* out, uint32_t n) {
  uint32_t p = pos;
  for (uint32_t i = 0; i < n; ++i) {
    if (p % codec::kPacketBytes == 0) {
      const uint8_t* sync = ByteAt(r, p);
      if (!sync) return Step::kStarved;
      if (*sync != codec::kPacketSync) return Step::kFault;
      p += codec::kPacketHeaderBytes;
    }
    const uint8_t* b = ByteAt(r, p);
    if (!b) return Step::kStarved;
    out[i] = *b;
    ++p;
  }
  pos = p;
  return Step::kDone;
}

// Moves strictly forward: 100 gives 2048, and 2048 gives 4096.
uint32_t NextPacket(uint32_t pos) { return (pos / codec::kPacketBytes + 1) * codec::kPacketBytes; }

// At a frame start: loops, resynchronises on packet headers, skips padding and reads the frame header.
Step EnterFrame(ContextRecord* r) {
  uint32_t pos = r->cursor;
  // Tested before any read, because the loop end may be the end of the stream, with no byte there.
  // The jump needs the loop start still in a valid buffer; otherwise decoding runs straight on. An
  // `end_subframe` above 0 is handled in DecodeSubframe.
  if (r->loop_count && pos == uint32_t(r->loop_end) && r->end_subframe == 0 && Contains(r, r->loop_start)) {
    // A count of 1 allows one jump back and then reaches 0, which turns looping off.
    if (r->loop_count != 255) r->loop_count = uint8_t(r->loop_count - 1);
    r->cursor = uint32_t(r->loop_start);
    r->discard = uint32_t(r->discard) + r->skip_subframes;
    return Step::kDone;
  }
  if (r->resync) {
    if (pos % codec::kPacketBytes != 0) pos = NextPacket(pos);
    uint8_t header[4];
    for (uint32_t i = 0; i < 4; ++i) {
      const uint8_t* b = ByteAt(r, pos + i);
      if (!b) {
        r->cursor = pos;
        return Step::kStarved;
      }
      header[i] = *b;
    }
    if (header[0] != codec::kPacketSync) return Step::kFault;
    uint32_t first = uint32_t(header[2] << 8 | header[3]);
    if (first == codec::kNoFrameInPacket) {
      // `resync` stays set, so the next step looks at the following packet's header.
      r->cursor = pos + codec::kPacketBytes;
      return Step::kDone;
    }
    // The offset counts from the packet's own start, so anything below 4 would point into the
    // header. Packet 2048 with offset 4 puts the cursor at 2052.
    if (first < codec::kPacketHeaderBytes || first >= codec::kPacketBytes) return Step::kFault;
    r->cursor = pos + first;
    r->resync = 0;
    return Step::kDone;
  }
  uint8_t header[codec::kFrameHeaderBytes];
  Step s = Gather(r, pos, header, codec::kFrameHeaderBytes);
  if (s != Step::kDone) return s;
  if (header[0] == 0) {  // padding: the next frame starts in a later packet
    r->resync = 1;
    // Counts from the cursor, not from `pos`, which may already have crossed into the next packet:
    // from 2047 this gives 2048, while `pos` at 2053 would skip on to 4096.
    r->cursor = NextPacket(r->cursor);
    return Step::kDone;
  }
  // The channel match also keeps each frame to the layout the fixed two-channel buffers in
  // DecodeSubframe are sized for.
  if (header[0] != codec::kFrameSync || header[1] != r->channels) return Step::kFault;
  r->frame_start = r->cursor;
  r->cursor = pos;
  r->subframe = 0u;
  return Step::kDone;
}

Step DecodeSubframe(ContextRecord* r) {
  uint32_t channels = r->channels;
  uint32_t k = r->subframe;
  // With `end_subframe` 2, subframes 0 and 1 of the loop-end frame are decoded, then the rest is
  // left and the cursor goes back.
  if (r->loop_count && uint32_t(r->frame_start) == uint32_t(r->loop_end) && k == r->end_subframe && k != 0 &&
      Contains(r, r->loop_start)) {
    if (r->loop_count != 255) r->loop_count = uint8_t(r->loop_count - 1);
    r->cursor = uint32_t(r->loop_start);
    r->subframe = kAtFrameStart;
    r->discard = uint32_t(r->discard) + r->skip_subframes;
    return Step::kDone;
  }
  bool keep = r->discard == 0u;
  uint32_t capacity = r->ring_capacity;
  // Checked before anything is read or changed, so the subframe is simply decoded later, once
  // output was consumed. Discarded subframes need no room.
  if (keep && capacity - uint32_t(r->ring_count) < codec::kSubframeSamples) return Step::kStarved;
  uint8_t bytes[codec::kChannelSubframeBytes * 2];
  uint32_t pos = r->cursor;
  Step s = Gather(r, pos, bytes, codec::SubframeBytes(channels));
  if (s != Step::kDone) return s;
  int16_t samples[codec::kSubframeSamples * 2];
  for (uint32_t c = 0; c < channels; ++c)
    if (!codec::DecodeChannel(bytes + c * codec::kChannelSubframeBytes, samples + c, channels)) return Step::kFault;
  // Committed only after all channels decoded, so a starved step starts again from the same byte.
  r->cursor = pos;
  if (keep) {
    uint32_t write = r->ring_write;
    auto* out = GuestToHost<be<int16_t>>(uint32_t(r->ring_address) + write * channels * 2);
    for (uint32_t i = 0; i < codec::kSubframeSamples * channels; ++i) out[i] = samples[i];
    r->ring_write = (write + codec::kSubframeSamples) % capacity;
    r->ring_count = uint32_t(r->ring_count) + codec::kSubframeSamples;
  } else {
    r->discard = uint32_t(r->discard) - 1;
  }
  r->subframe = k + 1 == codec::kSubframesPerFrame ? kAtFrameStart : k + 1;
  return Step::kDone;
}

void Decode(ContextRecord* r) {
  for (uint32_t steps = 0; steps < kStepLimit && !r->faulted; ++steps) {
    Step s = uint32_t(r->subframe) == kAtFrameStart ? EnterFrame(r) : DecodeSubframe(r);
    if (s == Step::kFault) {
      Fault(r);
      return;
    }
    // Runs before the starved return too, so a caller sees the freed slots at once.
    DropUsedInputs(r);
    if (s == Step::kStarved) return;
  }
}

}  // namespace

// Returns 0 for unusable arguments, otherwise record plus ring: 2432 bytes for mono, 4736 for
// stereo.
uint32_t XmaGetContextBlockSize(uint32_t stream_count, uint32_t init) {
  if (stream_count != 1 || !init) return 0;
  return kXmaRecordBytes + RingBytes(GuestToHost<XmaStreamInit>(init)->channels);
}

uint32_t XmaCreateVoiceContexts(uint32_t stream_count, uint32_t init, uint32_t flags, uint32_t contexts,
                                uint32_t block, uint32_t block_size) {
  if (stream_count != 1 || !init || !contexts) return kXmaInvalidArgument;
  const XmaStreamInit* s = GuestToHost<XmaStreamInit>(init);
  if (s->channels != 1 && s->channels != 2) return kXmaInvalidArgument;
  if (!block || block_size < XmaGetContextBlockSize(1, init)) return kXmaOutOfMemory;
  auto* r = GuestToHost<ContextRecord>(block);
  // Only the record is cleared. The ring keeps its old bytes, which `ring_count` 0 keeps out of
  // reach.
  std::memset(r, 0, kXmaRecordBytes);
  r->magic = kRecordMagic;
  r->created = 1;
  r->channels = s->channels;
  r->sample_rate = s->sample_rate;
  r->ring_capacity = 1024 + kXmaRingExtraFrames;
  r->ring_address = block + kXmaRecordBytes;
  r->subframe = kAtFrameStart;
  r->resync = 1;
  *GuestToHost<be<uint32_t>>(contexts) = block;
  return 0;
}

uint32_t XmaReleaseVoiceContexts(uint32_t handle) {
  ContextRecord* r = Record(handle);
  if (!r) return kXmaInvalidArgument;
  r->magic = 0u;
  r->created = 0;
  return 0;
}

uint32_t XmaTestSetFlag18(uint32_t handle) { return Record(handle) ? 1 : 0; }

uint32_t XmaEnableContexts(uint32_t handle) {
  ContextRecord* r = Record(handle);
  if (!r) return kXmaInvalidArgument;
  r->enabled = 1;
  return 0;
}

// These three only check the handle and leave the record alone. For a live one, load answers 1,
// while write and store answer 0.
uint32_t XmaWriteContextsTimed(uint32_t handle) { return Record(handle) ? 0 : kXmaInvalidArgument; }
uint32_t XmaLoadContextRegisters(uint32_t handle) { return Record(handle) ? 1 : 0; }
uint32_t XmaStoreContextRegisters(uint32_t handle) { return Record(handle) ? 0 : kXmaInvalidArgument; }

uint32_t XmaSetLoopData(uint32_t handle, uint32_t, uint32_t loop_record) {
  ContextRecord* r = Record(handle);
  if (!r || !loop_record) return kXmaInvalidArgument;
  const XmaLoopRecord* loop = GuestToHost<XmaLoopRecord>(loop_record);
  r->loop_start = uint32_t(loop->loop_start);
  r->loop_end = uint32_t(loop->loop_end);
  // Values wrap into 0 to 3, so 4 acts as 0: the loop then turns at the frame's start.
  r->end_subframe = uint8_t(loop->end_subframe % codec::kSubframesPerFrame);
  r->skip_subframes = uint8_t(loop->skip_subframes % codec::kSubframesPerFrame);
  r->loop_count = loop->loop_count;
  return 0;
}

// Rewinds to stream offset 0 and empties input and ring, but keeps the loop settings.
uint32_t XmaProgramContext(uint32_t handle, uint32_t) {
  ContextRecord* r = Record(handle);
  if (!r) return kXmaInvalidArgument;
  for (InputBuffer& in : r->inputs) in.valid = 0;
  r->next_base = 0u;
  r->cursor = 0u;
  r->resync = 1;
  r->subframe = kAtFrameStart;
  r->discard = 0u;
  r->faulted = 0;
  r->ring_read = 0u;
  r->ring_write = 0u;
  r->ring_count = 0u;
  return 0;
}

uint32_t XmaSubmitInputBuffers(uint32_t handle, uint32_t, uint32_t data, uint32_t bytes) {
  ContextRecord* r = Record(handle);
  if (!r || !data) return kXmaInvalidArgument;
  // A stopped decoder takes input and drops it: it is used up at once.
  if (r->faulted) return 0;
  for (InputBuffer& in : r->inputs) {
    if (in.valid) continue;
    in.address = data;
    in.size = bytes;
    // Buffers of 4096 and then 2048 bytes get bases 0 and 4096, and the next one 6144. Only the
    // address is kept, so the caller's data must stay in place until the slot is free.
    in.base = r->next_base;
    // An empty buffer is accepted but leaves its slot free.
    in.valid = bytes != 0 ? 1 : 0;
    r->next_base = uint32_t(r->next_base) + bytes;
    return 0;
  }
  return kXmaBusy;
}

// `offset` must be where a frame begins, as clearing `resync` makes the next step read a frame
// header there. Subframe 2 drops the first 256 sample frames; the ring is left as it is.
uint32_t XmaSetContextAddressField(uint32_t handle, uint32_t, uint32_t offset, uint32_t subframe) {
  ContextRecord* r = Record(handle);
  if (!r) return kXmaInvalidArgument;
  r->cursor = offset;
  r->discard = subframe % codec::kSubframesPerFrame;
  r->resync = 0;
  r->subframe = kAtFrameStart;
  DropUsedInputs(r);
  return 0;
}

uint32_t XmaOutputFramesReady(uint32_t handle, uint32_t) {
  ContextRecord* r = Record(handle);
  if (!r) return 0;
  Decode(r);
  return r->ring_count;
}

uint32_t XmaConsumeOutput(uint32_t handle, uint32_t, uint32_t max_frames, uint32_t address_out) {
  ContextRecord* r = Record(handle);
  if (!r) return 0;
  uint32_t read = r->ring_read, capacity = r->ring_capacity;
  // Stops at the ring's end so the run is contiguous: with read 1024 and 384 frames ready, a
  // request for 512 gets 128, and the next call gets 256 from index 0.
  uint32_t n = std::min({uint32_t(r->ring_count), max_frames, capacity - read});
  if (address_out) *GuestToHost<be<uint32_t>>(address_out) = uint32_t(r->ring_address) + read * r->channels * 2u;
  r->ring_read = (read + n) % capacity;
  // The space counts as free from here on, so the caller must use the samples before the next
  // XmaOutputFramesReady may overwrite them.
  r->ring_count = uint32_t(r->ring_count) - n;
  return n;
}

uint32_t XmaContextHasFreeInput(uint32_t handle, uint32_t) {
  ContextRecord* r = Record(handle);
  return r && !(r->inputs[0].valid && r->inputs[1].valid) ? 1 : 0;
}

// A dead handle counts as empty here, yet as having no free input in XmaContextHasFreeInput.
uint32_t XmaContextInputsEmpty(uint32_t handle, uint32_t) {
  ContextRecord* r = Record(handle);
  return !r || (!r->inputs[0].valid && !r->inputs[1].valid) ? 1 : 0;
}

bool XmaContextFaulted(uint32_t handle) {
  ContextRecord* r = Record(handle);
  return r && r->faulted;
}

}  // namespace vos::audio
