// Encoder of the compressed stream format the hardware-decoded sample kinds (8 and 9) use (vos/audio/xma_codec.h):
// per 128-sample subframe and channel every shift is tried against the decoder's own arithmetic and the one with
// the smallest error kept, so the decoder follows the encoder's reconstruction exactly.
#pragma once

#include <cstdint>
#include <vector>

namespace ozu::sound_banks {

struct CompressedStream {
  std::vector<uint8_t> data;   // whole 2048-byte packets
  std::vector<uint32_t> seek;  // stream offset of each 512-sample frame
  uint32_t frame_count = 0;
  uint32_t loop_start = 0;  // the first frame
  uint32_t loop_end = 0;    // just past the last frame
};

// Interleaved 16-bit frames (1 or 2 channels); the last frame is padded with silence.
CompressedStream EncodeCompressed(const std::vector<int16_t>& interleaved, uint32_t channels);

// The decoder's arithmetic on a whole stream, frame by frame (no loop): interleaved samples, for the round trip.
std::vector<int16_t> DecodeCompressed(const CompressedStream& stream, uint32_t channels);

}  // namespace ozu::sound_banks
