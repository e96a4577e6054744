// A streaming voice: a ring of fixed-size segments filled from a stream file by background reads and handed out
// block by block. Only the voice manager creates and destroys voices; everybody else goes through its ids.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vos/base/byte_order.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;

struct VoiceManager;

// What a streamed sound is made from (the engine core's: 4 segments, 2 pre-filled, 2048-byte staging blocks).
struct VoiceDescriptor {
  /* 0x00 */ be<uint32_t> block_size;  // each staging block; the most one fetch may ask for
  /* 0x04 */ be<uint32_t> segment_size;
  /* 0x08 */ be<uint32_t> prefill_segments;
  /* 0x0C */ be<uint32_t> segment_count;
  /* 0x10 */ be<uint32_t> data_start;  // file offsets of the streamed data, end exclusive
  /* 0x14 */ be<uint32_t> data_end;
  /* 0x18 */ be<uint32_t> reserved_word;  // carried, never read
  /* 0x1C */ uint8_t reserved_byte;       // carried, never read
  /* 0x1D */ uint8_t loop;                // after data_end the stream goes on at data_start
  /* 0x1E */ uint8_t pad[2];
  /* 0x20 */ be<int32_t> stream_slot;
};
static_assert(offsetof(VoiceDescriptor, segment_size) == 4);
static_assert(offsetof(VoiceDescriptor, segment_count) == 12);
static_assert(offsetof(VoiceDescriptor, data_start) == 16);
static_assert(offsetof(VoiceDescriptor, data_end) == 20);
static_assert(offsetof(VoiceDescriptor, reserved_word) == 24);
static_assert(offsetof(VoiceDescriptor, loop) == 29);
static_assert(offsetof(VoiceDescriptor, stream_slot) == 32);
static_assert(sizeof(VoiceDescriptor) == 36);
// The engine core's name for it.
using VoiceCreateParams = VoiceDescriptor;

// Bits of Voice::flags.
enum VoiceFlag : uint16_t {
  kVoicePlaying = 0x0001,
  kVoiceStarting = 0x0002,
  kVoiceEndOfData = 0x0004,
  kVoiceDrained = 0x0008,
  kVoiceUnderrun = 0x0010,    // sticky
  kVoiceShortRead = 0x0020,   // sticky
  kVoiceStopRequested = 0x0040,
  kVoiceStopped = 0x0080,
  kVoiceReleaseRequested = 0x0100,
  kVoiceBuffersAllocated = 0x0200,
  kVoiceIdle = 0x4000,
};

constexpr uint32_t kVoiceRecordBytes = 120;

struct Voice {
  /* 0x00 */ VoiceDescriptor d;
  /* 0x24 */ be<uint32_t> reserved_24;
  /* 0x28 */ be<uint32_t> read_offset;  // the consumer's byte in the ring
  /* 0x2C */ be<uint32_t> read_segment;
  /* 0x30 */ be<uint32_t> write_segment;   // where the last issued read ends
  /* 0x34 */ be<uint32_t> stream_segment;  // where the stream stood after the last completed read
  /* 0x38 */ be<uint16_t> flags;
  /* 0x3A */ uint8_t pad_3a[2];
  /* 0x3C */ be<uint32_t> ring;
  /* 0x40 */ be<uint32_t> manager;
  /* 0x44 */ be<int32_t> id;  // -1 until the manager registers it
  /* 0x48 */ be<uint32_t> staging;  // array of staging block addresses
  /* 0x4C */ uint8_t pad_4c[4];
  /* 0x50 */ be<uint64_t> stream_position;  // bytes delivered into the ring
  /* 0x58 */ be<uint64_t> consumed_bytes;   // bytes handed out
  /* 0x60 */ be<uint32_t> last_request_size;
  /* 0x64 */ be<uint32_t> next_staging;
  /* 0x68 */ uint8_t read_pending;
  /* 0x69 */ uint8_t reserved_69;
  /* 0x6A */ uint8_t pad_6a[2];
  /* 0x6C */ be<uint32_t> start_position;
  /* 0x70 */ uint8_t reserved_70;
  /* 0x71 */ uint8_t pad_71[7];

  static void Construct(Voice* self);
  // Copies the descriptor; refuses (0) one whose segment size, segment count or data length is 0, or whose ring
  // would not fit 32 bits, since every position is taken modulo them.
  static uint32_t Init(vos::PPCContext& ctx, Voice* self, const VoiceDescriptor* descriptor);
  static void Destruct(vos::PPCContext& ctx, Voice* self);
  static uint32_t AllocateBuffers(vos::PPCContext& ctx, Voice* self);
  static void FreeBuffers(vos::PPCContext& ctx, Voice* self);
  static uint32_t Start(vos::PPCContext& ctx, Voice* self);
  static uint32_t RequestStop(vos::PPCContext& ctx, Voice* self);
  static uint32_t MarkForRelease(vos::PPCContext& ctx, Voice* self);
  static uint32_t Stop(vos::PPCContext& ctx, Voice* self);
  static uint32_t SetPosition(Voice* self, uint32_t position);
  static uint64_t GetPosition(const Voice* self);

  // Streaming.
  static void IssueRead(vos::PPCContext& ctx, Voice* self, int32_t segments);
  static void OnReadComplete(vos::PPCContext& ctx, Voice* self, uint32_t bytes);
  static uint32_t FetchBlock(vos::PPCContext& ctx, Voice* self, uint32_t bytes);

  // Flag word changes are atomic: the game thread marks a voice while the update thread works on it.
  static uint16_t Flags(const Voice* self);
  static void SetFlags(Voice* self, uint16_t bits);
  static void ClearFlags(Voice* self, uint16_t bits);
};
static_assert(offsetof(Voice, reserved_24) == 36);
static_assert(offsetof(Voice, read_offset) == 40);
static_assert(offsetof(Voice, stream_segment) == 52);
static_assert(offsetof(Voice, flags) == 56);
static_assert(offsetof(Voice, ring) == 60);
static_assert(offsetof(Voice, manager) == 64);
static_assert(offsetof(Voice, id) == 68);
static_assert(offsetof(Voice, staging) == 72);
static_assert(offsetof(Voice, stream_position) == 80);
static_assert(offsetof(Voice, consumed_bytes) == 88);
static_assert(offsetof(Voice, last_request_size) == 96);
static_assert(offsetof(Voice, next_staging) == 100);
static_assert(offsetof(Voice, read_pending) == 104);
static_assert(offsetof(Voice, start_position) == 108);
static_assert(offsetof(Voice, reserved_70) == 112);
static_assert(sizeof(Voice) == kVoiceRecordBytes);

}  // namespace ozu
