// Encoder of the game's 4-bit compressed sample format: per 64-frame block and channel it tries every predictor
// and step size against the decoder's own arithmetic and keeps the pair with the smallest error, so the decoder
// follows the encoder's reconstruction exactly.
#pragma once

#include <cstdint>
#include <vector>

namespace ozu::sound_banks {

// Interleaved 16-bit frames (1 or 2 channels) to the data of a kind 7 entry: the 8-byte little-endian header
// {first block offset 8, samples over all channels}, then the blocks (two per block for stereo, channel 0 first).
// The last block is padded with silence.
std::vector<uint8_t> EncodeAdpcm(const std::vector<int16_t>& interleaved, uint32_t channels);

// Decodes such data back to floats per channel (full scale 1.0), `frames` of each; for the round trip.
std::vector<std::vector<float>> DecodeAdpcm(const std::vector<uint8_t>& data, uint32_t channels);

}  // namespace ozu::sound_banks
