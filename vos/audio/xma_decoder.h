// The console audio library's compressed-voice decoder operations, done in software over our own format
// (xma_codec.h). A context set lives in the caller's block: a 128-byte record, then an output ring of
// (1024 + 128) frames of interleaved 16-bit samples. Decoding happens on demand, when the output is asked for,
// so a caller sees the same frames whatever the timing. Two input buffers are decoded in submission order; a
// damaged stream stops the decoder (its inputs count as used up) without any access outside its buffers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vos/base/byte_order.h"

namespace vos::audio {

struct XmaStreamInit {
  /* 0x0 */ be<uint32_t> sample_rate;
  /* 0x4 */ be<uint32_t> ring_frames;  // the output ring's main part (1024)
  /* 0x8 */ uint8_t channels;
  /* 0x9 */ uint8_t decode_step;
};
static_assert(offsetof(XmaStreamInit, channels) == 8);

struct XmaLoopRecord {
  /* 0x0 */ be<uint32_t> loop_start;  // stream offset of the frame the loop goes back to
  /* 0x4 */ be<uint32_t> loop_end;    // stream offset of the frame (or the end) where it goes back
  /* 0x8 */ uint8_t end_subframe;     // ... once this many of its subframes were decoded
  /* 0x9 */ uint8_t skip_subframes;   // subframes dropped at the loop start
  /* 0xA */ uint8_t loop_count;       // 255: for ever
  /* 0xB */ uint8_t pad;
};
static_assert(sizeof(XmaLoopRecord) == 12);

constexpr uint32_t kXmaOutOfMemory = 0x8007000E;
constexpr uint32_t kXmaInvalidArgument = 0x80070057;
constexpr uint32_t kXmaBusy = 0x800700AA;
constexpr uint32_t kXmaRecordBytes = 128;
constexpr uint32_t kXmaRingExtraFrames = 128;

uint32_t XmaGetContextBlockSize(uint32_t stream_count, uint32_t init);
// flags 2: the set lives in `block`; its release leaves the block to the caller. The handle goes to `contexts`.
uint32_t XmaCreateVoiceContexts(uint32_t stream_count, uint32_t init, uint32_t flags, uint32_t contexts,
                                uint32_t block, uint32_t block_size);
uint32_t XmaReleaseVoiceContexts(uint32_t handle);
uint32_t XmaTestSetFlag18(uint32_t handle);
uint32_t XmaEnableContexts(uint32_t handle);
uint32_t XmaWriteContextsTimed(uint32_t handle);
uint32_t XmaLoadContextRegisters(uint32_t handle);
uint32_t XmaSetLoopData(uint32_t handle, uint32_t context, uint32_t loop_record);
uint32_t XmaProgramContext(uint32_t handle, uint32_t context);
uint32_t XmaSubmitInputBuffers(uint32_t handle, uint32_t context, uint32_t data, uint32_t bytes);
uint32_t XmaSetContextAddressField(uint32_t handle, uint32_t context, uint32_t offset, uint32_t subframe);
uint32_t XmaStoreContextRegisters(uint32_t handle);
uint32_t XmaOutputFramesReady(uint32_t handle, uint32_t context);
uint32_t XmaConsumeOutput(uint32_t handle, uint32_t context, uint32_t max_frames, uint32_t address_out);
uint32_t XmaContextHasFreeInput(uint32_t handle, uint32_t context);
uint32_t XmaContextInputsEmpty(uint32_t handle, uint32_t context);
// True once the set met a damaged stream.
bool XmaContextFaulted(uint32_t handle);

}  // namespace vos::audio
