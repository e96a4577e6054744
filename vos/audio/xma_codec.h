// Our compressed sample format, decoded in software behind the console's hardware-decoder operations
// (xma_decoder.h) and written by the sound bank builder. The stream is a run of 2048-byte packets; each starts
// with a 4-byte header {sync, 0, offset of the first frame that begins in it (0xFFFF: none)}. Frames run on
// across packet payloads. A frame is 512 sample frames in four subframes of 128: a 2-byte header {sync,
// channels}, then per subframe and channel {shift, 16-bit start value, 128 signed 8-bit steps}; a sample is the
// previous one plus (step << shift), held to 16 bits. All fields are big-endian; offsets count stream bytes.
#pragma once

#include <algorithm>
#include <cstdint>

namespace vos::audio::xma_codec {

constexpr uint32_t kPacketBytes = 2048;
constexpr uint32_t kPacketHeaderBytes = 4;
constexpr uint8_t kPacketSync = 0x5A;
constexpr uint16_t kNoFrameInPacket = 0xFFFF;
constexpr uint8_t kFrameSync = 0xF5;
constexpr uint32_t kFrameHeaderBytes = 2;
constexpr uint32_t kSubframeSamples = 128;
constexpr uint32_t kSubframesPerFrame = 4;
constexpr uint32_t kFrameSamples = kSubframeSamples * kSubframesPerFrame;
constexpr uint32_t kChannelSubframeBytes = 1 + 2 + kSubframeSamples;
constexpr uint32_t kMaxShift = 15;

constexpr uint32_t SubframeBytes(uint32_t channels) { return kChannelSubframeBytes * channels; }
constexpr uint32_t FrameBytes(uint32_t channels) {
  return kFrameHeaderBytes + kSubframesPerFrame * SubframeBytes(channels);
}

inline int16_t Clamp16(int32_t v) { return int16_t(std::clamp(v, -32768, 32767)); }

// One channel's part of a subframe: `in` holds kChannelSubframeBytes; samples go to out[0], out[stride], ...
// False when the shift is out of range (a damaged stream).
inline bool DecodeChannel(const uint8_t* in, int16_t* out, uint32_t stride) {
  uint32_t shift = in[0];
  if (shift > kMaxShift) return false;
  int32_t value = int16_t(uint16_t((in[1] << 8) | in[2]));
  for (uint32_t i = 0; i < kSubframeSamples; ++i) {
    value = Clamp16(value + int32_t(int8_t(in[3 + i])) * (1 << shift));
    out[i * stride] = int16_t(value);
  }
  return true;
}

}  // namespace vos::audio::xma_codec
