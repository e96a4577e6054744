/*
 * Streams a sound file through a ring of segments and hands it out in staging blocks. Init and
 * AllocateBuffers prepare a voice, and Start queues the pre-fill; from then on OnReadComplete
 * advances the stream position and queues the next read, until the ring is full or the data ends.
 * FetchBlock copies from the ring at its own offset and restarts the reads when it moves into
 * another segment. Stop and release requests are flags that make reads cease and fetches go
 * silent; Stop itself resets the positions and returns the buffers.
 */
#include "sound/voices/voice.h"

#include <algorithm>
#include <cstring>

#include "sound/common/diagnostics.h"
#include "sound/core/sound_memory.h"
#include "sound/voices/voice_manager.h"
#include "sound/voices/voice_pool.h"
#include "vos/memory/guest_memory.h"

namespace ozu {

namespace {

uint16_t* RawFlags(Voice* self) { return reinterpret_cast<uint16_t*>(&self->flags); }
// The flags are stored big-endian and changed by atomic operations on the raw halfword, so the
// mask is swapped instead of the value: bit 0x0001 becomes 0x0100.
uint16_t Swap(uint16_t v) { return uint16_t((v >> 8) | (v << 8)); }

VoiceManager* ManagerOf(const Voice* self) {
  return self->manager ? vos::GuestToHost<VoiceManager>(self->manager) : nullptr;
}
// Never answers 0, so the modulus in TakeStaging is defined. AllocateBuffers and FreeBuffers both
// walk the staging array by this count, so the manager's setting must not change while a voice
// holds buffers.
uint32_t StagingCount(const Voice* self) {
  VoiceManager* m = ManagerOf(self);
  int32_t n = m ? int32_t(m->staging_blocks_per_voice) : 2;
  return n > 0 ? uint32_t(n) : 1u;
}
be<uint32_t>* StagingArray(const Voice* self) { return vos::GuestToHost<be<uint32_t>>(self->staging); }
VoicePool* Pool() { return *g_voice_pool ? vos::GuestToHost<VoicePool>(*g_voice_pool) : nullptr; }

uint32_t SegmentSize(const Voice* self) { return self->d.segment_size; }
uint32_t SegmentCount(const Voice* self) { return self->d.segment_count; }
// The product fits 32 bits and is not 0 as long as Init accepted the descriptor; the same check
// keeps DataLength above 0. The modulus operations below depend on both.
uint32_t RingSize(const Voice* self) { return SegmentSize(self) * SegmentCount(self); }
uint32_t DataLength(const Voice* self) { return uint32_t(self->d.data_end) - uint32_t(self->d.data_start); }

// Logs through the manager when there is one.
template <typename... A>
void Verbose(vos::PPCContext& ctx, const Voice* self, const char* format, A... values) {
  if (const VoiceManager* m = ManagerOf(self)) VoiceManager::LogVerbose(ctx, m, format, values...);
}
template <typename... A>
void Info(vos::PPCContext& ctx, const Voice* self, const char* format, A... values) {
  if (const VoiceManager* m = ManagerOf(self)) VoiceManager::LogInfo(ctx, m, format, values...);
}
template <typename... A>
void Warning(vos::PPCContext& ctx, const Voice* self, const char* format, A... values) {
  if (const VoiceManager* m = ManagerOf(self)) VoiceManager::LogWarning(ctx, m, format, values...);
}

// Hands the blocks out in turn: with two, the indices run 0, 1, 0, so a fetched block survives one
// more fetch before it is written again.
uint32_t TakeStaging(Voice* self) {
  uint32_t index = self->next_staging;
  uint32_t count = StagingCount(self);
  if (index >= count) index = 0;
  uint32_t block = StagingArray(self)[index];
  self->next_staging = (index + 1) % count;
  return block;
}

}  // namespace

uint16_t Voice::Flags(const Voice* self) {
  return Swap(__atomic_load_n(reinterpret_cast<const uint16_t*>(&self->flags), __ATOMIC_ACQUIRE));
}
void Voice::SetFlags(Voice* self, uint16_t bits) { __atomic_fetch_or(RawFlags(self), Swap(bits), __ATOMIC_ACQ_REL); }
void Voice::ClearFlags(Voice* self, uint16_t bits) {
  __atomic_fetch_and(RawFlags(self), uint16_t(~Swap(bits)), __ATOMIC_ACQ_REL);
}

void Voice::Construct(Voice* self) {
  std::memset(self, 0, sizeof(Voice));
  self->d.reserved_word = 128u;
  self->d.stream_slot = -1;
  self->flags = kVoiceIdle;
  self->id = kNoVoiceId;
}

uint32_t Voice::Init(vos::PPCContext& ctx, Voice* self, const VoiceDescriptor* descriptor) {
  self->d = *descriptor;
  SoundAssert(ctx, uint32_t(self->d.segment_count) >= uint32_t(self->d.prefill_segments) ? 1 : 0, 0);
  // Multiplied in 64 bits, since 65,536 segments of 65,537 bytes would come to just 65,536 in 32
  // bits and pass as a small ring.
  uint64_t ring = uint64_t(uint32_t(self->d.segment_size)) * uint32_t(self->d.segment_count);
  if (ring == 0 || ring > 0xFFFFFFFFull || uint32_t(self->d.data_end) <= uint32_t(self->d.data_start)) {
    SoundWarningF(ctx, "voice: refused a stream of %u segments of %u bytes over file bytes %u..%u",
                  uint32_t(self->d.segment_count), uint32_t(self->d.segment_size), uint32_t(self->d.data_start),
                  uint32_t(self->d.data_end));
    return 0;
  }
  return 1;
}

void Voice::Destruct(vos::PPCContext& ctx, Voice* self) {
  FreeBuffers(ctx, self);
  self->ring = 0u;
}

uint32_t Voice::AllocateBuffers(vos::PPCContext& ctx, Voice* self) {
  uint16_t flags = Flags(self);
  bool clean = !self->ring && !self->staging;
  SoundAssert(ctx, clean && !(flags & (kVoiceStopRequested | kVoiceReleaseRequested)) ? 1 : 0, 0);
  // Taking new buffers over held ones would lose the held ones.
  if (!clean) return 0;
  uint32_t count = StagingCount(self);
  uint32_t array = SoundAlloc(ctx, 4 * count, 128, 0);
  self->staging = array;
  if (!array) return 0;
  be<uint32_t>* blocks = StagingArray(self);
  // Zeroed before a pool request can fail, so the clean-up below can tell the blocks it got from
  // those it did not.
  for (uint32_t i = 0; i < count; ++i) blocks[i] = 0u;
  VoicePool* pool = Pool();
  bool ok = pool != nullptr;
  if (ok) {
    self->ring = VoicePool::AllocBlock(ctx, pool, RingSize(self));
    ok = self->ring != 0u;
  }
  for (uint32_t i = 0; ok && i < count; ++i) {
    blocks[i] = VoicePool::AllocBlock(ctx, pool, self->d.block_size);
    ok = blocks[i] != 0u;
  }
  if (ok) {
    Info(ctx, self, "voice %d: buffers ring 0x%08x staging 0x%08x", int32_t(self->id), uint32_t(self->ring), array);
    SetFlags(self, kVoiceBuffersAllocated);
    return 1;
  }
  SoundAssert(ctx, 0, 0);
  if (pool) {
    if (self->ring) VoicePool::FreeBlock(ctx, pool, self->ring, RingSize(self));
    for (uint32_t i = 0; i < count; ++i)
      if (blocks[i]) VoicePool::FreeBlock(ctx, pool, blocks[i], self->d.block_size);
  }
  self->ring = 0u;
  for (uint32_t i = 0; i < count; ++i) blocks[i] = 0u;
  SoundFree(ctx, array, 0);
  self->staging = 0u;
  return 0;
}

void Voice::FreeBuffers(vos::PPCContext& ctx, Voice* self) {
  if (!self->ring && !self->staging) return;
  Verbose(ctx, self, "voice %d: freeing ring 0x%08x staging 0x%08x", int32_t(self->id), uint32_t(self->ring),
          uint32_t(self->staging));
  VoicePool* pool = Pool();
  if (self->ring) {
    // The pool is given the ring size worked out afresh, so the descriptor's segment fields must
    // be the same as when the ring was allocated.
    if (pool) VoicePool::FreeBlock(ctx, pool, self->ring, RingSize(self));
    self->ring = 0u;
  }
  if (self->staging) {
    be<uint32_t>* blocks = StagingArray(self);
    for (uint32_t i = 0, n = StagingCount(self); i < n; ++i) {
      if (blocks[i] && pool) VoicePool::FreeBlock(ctx, pool, blocks[i], self->d.block_size);
      blocks[i] = 0u;
    }
    SoundFree(ctx, self->staging, 0);
    self->staging = 0u;
  }
  ClearFlags(self, kVoiceBuffersAllocated);
  SetFlags(self, kVoiceIdle);
  Info(ctx, self, "voice %d: buffers freed", int32_t(self->id));
}

uint32_t Voice::Start(vos::PPCContext& ctx, Voice* self) {
  uint16_t flags = Flags(self);
  SoundAssert(ctx, self->manager && int32_t(self->id) != kNoVoiceId ? 1 : 0, 0);
  SoundAssert(ctx, !(flags & (kVoiceStopRequested | kVoiceReleaseRequested)) && self->ring && self->staging ? 1 : 0,
              0);
  if (!self->manager) return 0;
  // Queues the pre-fill as one read. The starting flag then keeps FetchBlock silent until
  // OnReadComplete swaps it for the playing flag.
  IssueRead(ctx, self, int32_t(uint32_t(self->d.prefill_segments)));
  ClearFlags(self, kVoiceStopped | kVoiceDrained | kVoiceEndOfData | kVoiceStarting);
  SetFlags(self, kVoiceStarting);
  Info(ctx, self, "voice %d: started", int32_t(self->id));
  return 1;
}

uint32_t Voice::RequestStop(vos::PPCContext& ctx, Voice* self) {
  SoundAssert(ctx, self->manager && int32_t(self->id) != kNoVoiceId ? 1 : 0, 0);
  if (!self->manager) return 0;
  // Takes effect through the other methods: IssueRead queues nothing more, OnReadComplete drops
  // its result and FetchBlock gives silence. The buffers stay until they are freed by Stop or
  // Destruct.
  SetFlags(self, kVoiceStopRequested);
  Info(ctx, self, "voice %d: stop requested", int32_t(self->id));
  return 1;
}

uint32_t Voice::MarkForRelease(vos::PPCContext& ctx, Voice* self) {
  SoundAssert(ctx, self->manager && int32_t(self->id) != kNoVoiceId ? 1 : 0, 0);
  if (!self->manager) return 0;
  SetFlags(self, kVoiceReleaseRequested);
  Info(ctx, self, "voice %d: release requested", int32_t(self->id));
  return 1;
}

uint32_t Voice::Stop(vos::PPCContext& ctx, Voice* self) {
  Verbose(ctx, self, "voice %d: stopping", int32_t(self->id));
  // A read still under way would write into a ring that FreeBuffers has given back to the pool, so
  // the caller must wait for it.
  SoundAssert(ctx, self->read_pending == 0 ? 1 : 0, 0);
  self->read_offset = 0u;
  self->read_segment = 0u;
  self->write_segment = 0u;
  self->stream_segment = 0u;
  self->stream_position = 0u;
  self->consumed_bytes = 0u;
  self->last_request_size = 0u;
  self->next_staging = 0u;
  self->start_position = 0u;
  self->read_pending = 0;
  if (self->ring || self->staging) FreeBuffers(ctx, self);
  ClearFlags(self, kVoicePlaying | kVoiceStopRequested);
  SetFlags(self, kVoiceStopped | kVoiceIdle);
  Info(ctx, self, "voice %d: stopped", int32_t(self->id));
  return 1;
}

// Stop sets both positions back to 0, so a position has to be set after it and before Start.
uint32_t Voice::SetPosition(Voice* self, uint32_t position) {
  self->start_position = position;
  self->stream_position = uint64_t(position);
  return 1;
}

uint64_t Voice::GetPosition(const Voice* self) { return self->stream_position; }

void Voice::IssueRead(vos::PPCContext& ctx, Voice* self, int32_t segments) {
  if (Flags(self) & (kVoiceStopRequested | kVoiceReleaseRequested)) return;
  SoundAssert(ctx, self->staging && self->ring ? 1 : 0, 0);
  VoiceManager* manager = ManagerOf(self);
  if (!self->ring || !manager) return;
  // One unwrapped 64-bit position gives both places: modulo the ring size it is the ring offset,
  // modulo the data length the offset into the data. Take segments of 4,096, a ring of 16,384 and
  // data from 100 to 10,100: at position 8,192 the ring offset is 8,192 and the file offset 8,292.
  uint64_t p = self->stream_position;
  uint32_t s = SegmentSize(self), r = RingSize(self), d = DataLength(self);
  uint32_t o = uint32_t(p % r);
  uint32_t within = uint32_t(p % s);
  // Asks for the rest of a part-filled segment, so reads come back to segment boundaries. In the
  // same example the read at 8,192 is cut to the 1,808 bytes left in the file; in a loop the next,
  // at 10,000, starts at file byte 100 and asks for 4,096 - 1,808 = 2,288, ending at 12,288.
  uint32_t wanted = uint32_t(segments) * s - within;
  uint32_t file = uint32_t(self->d.data_start) + uint32_t(p % d);
  uint32_t length = std::min(wanted, uint32_t(self->d.data_end) - file);
  // A pre-fill from a position inside the ring, or of more segments than the ring has, would pass its end.
  length = std::min(length, r - o);
  StreamReadRequest request{};
  int32_t slot = self->d.stream_slot;
  request.file = slot >= 0 && uint32_t(slot) < kStreamSlots ? uint32_t(manager->streams[slot]) : 0u;
  request.size = length;
  request.offset = file;
  request.destination = uint32_t(self->ring) + o;
  request.loop = self->d.loop;
  request.voice_id = self->id;
  self->last_request_size = length;
  Verbose(ctx, self, "voice %d: read %u bytes at %u", int32_t(self->id), length, file);
  if (VoiceManager::QueueReadRequest(ctx, manager, &request)) {
    self->read_pending = 1;
    self->write_segment = uint32_t(((p + length) % r) / s);
  } else {
    // A refused request leaves nothing pending, so FetchBlock may queue a read again at its next
    // segment change.
    self->read_pending = 0;
  }
}

void Voice::OnReadComplete(vos::PPCContext& ctx, Voice* self, uint32_t bytes) {
  Verbose(ctx, self, "voice %d: read of %u bytes done", int32_t(self->id), bytes);
  uint16_t flags = Flags(self);
  if (flags & (kVoiceStopRequested | kVoiceReleaseRequested)) {
    self->read_pending = 0;
    return;
  }
  uint32_t s = SegmentSize(self), r = RingSize(self), n = SegmentCount(self), d = DataLength(self);
  uint64_t p = uint64_t(self->stream_position) + bytes;
  self->stream_position = p;
  self->stream_segment = uint32_t((p % r) / s);
  if (flags & kVoiceStarting) {
    ClearFlags(self, kVoiceStarting);
    SetFlags(self, kVoicePlaying);
  }
  ClearFlags(self, kVoiceIdle);
  // At a multiple of the data length a pass through the data is complete: a looping voice reads
  // on, another ends here. A read cut off elsewhere is only flagged, and the next one continues
  // from the bytes that arrived.
  if (p % d == 0) {
    if (!self->d.loop) {
      SetFlags(self, kVoiceEndOfData);
      self->read_pending = 0;
      return;
    }
  } else if (bytes < uint32_t(self->last_request_size)) {
    SetFlags(self, kVoiceShortRead);
  }
  Verbose(ctx, self, "voice %d: ring write %u of %u, read %u", int32_t(self->id), uint32_t(self->write_segment), n,
          uint32_t(self->read_segment));
  // One segment is left unfilled here, because FetchBlock takes equal read and stream segments to
  // mean that it has caught up. With four segments, write 3 and read 0 count as full; FetchBlock
  // resumes the reads.
  if ((uint32_t(self->write_segment) + 1) % n == uint32_t(self->read_segment)) {
    Verbose(ctx, self, "voice %d: ring full", int32_t(self->id));
    self->read_pending = 0;
    return;
  }
  IssueRead(ctx, self, 1);
}

uint32_t Voice::FetchBlock(vos::PPCContext& ctx, Voice* self, uint32_t bytes) {
  uint16_t flags = Flags(self);
  if (!(flags & kVoiceBuffersAllocated)) return 0;
  bool fits = bytes <= uint32_t(self->d.block_size);
  SoundAssert(ctx, fits && self->staging && self->ring ? 1 : 0, 0);
  // A larger request would write past the staging block.
  if (!fits || !self->staging || !self->ring) return 0;
  uint32_t s = SegmentSize(self), r = RingSize(self);
  uint64_t p = self->stream_position;
  bool silence = false;
  uint32_t valid = s;
  if (flags & (kVoiceStopRequested | kVoiceStarting | kVoiceReleaseRequested)) {
    silence = true;
  } else if (self->read_segment == self->stream_segment) {
    uint32_t within = uint32_t(p % s);
    if (within == 0) {
      if (flags & kVoiceEndOfData) {
        SetFlags(self, kVoiceDrained);
      } else {
        Verbose(ctx, self, "voice %d: caught up at segment %u", int32_t(self->id), uint32_t(self->read_segment));
        Verbose(ctx, self, "voice %d: write segment %u", int32_t(self->id), uint32_t(self->write_segment));
      }
      silence = true;
    } else {
      // A part-filled segment after the end of the data is the sound's tail, not an underrun.
      if (!(flags & kVoiceEndOfData)) {
        SetFlags(self, kVoiceUnderrun);
        Warning(ctx, self, "voice %d: underrun, %u bytes of %u", int32_t(self->id), within, bytes);
      }
      valid = within;
    }
  }
  uint32_t block = TakeStaging(self);
  uint8_t* out = vos::GuestToHost<uint8_t>(block);
  if (silence) {
    std::memset(out, 0, bytes);
    SetFlags(self, kVoiceIdle);
    return block;
  }
  ClearFlags(self, kVoiceIdle);
  uint32_t offset = self->read_offset;
  const uint8_t* ring = vos::GuestToHost<const uint8_t>(self->ring);
  // At offset 14,336 in a ring of 16,384, a 4,096-byte fetch copies 2,048 bytes up to the end and
  // the other 2,048 from the front.
  uint32_t first = std::min(bytes, r - offset);
  std::memcpy(out, ring + offset, first);
  if (first < bytes) std::memcpy(out + first, ring, bytes - first);
  if (valid < bytes) std::memset(out + valid, 0, bytes - valid);
  self->consumed_bytes = uint64_t(self->consumed_bytes) + bytes;
  offset = uint32_t((uint64_t(offset) + bytes) % r);
  self->read_offset = offset;
  uint32_t segment = offset / s;
  // Leaving a segment makes room in a ring that had filled up, and with no read pending no
  // completion would come to queue the next one.
  if (segment != uint32_t(self->read_segment) && !self->read_pending &&
      !(Flags(self) & (kVoiceDrained | kVoiceEndOfData))) {
    Verbose(ctx, self, "voice %d: consumer entered segment %u", int32_t(self->id), segment);
    IssueRead(ctx, self, 1);
  }
  self->read_segment = segment;
  return block;
}

}  // namespace ozu
