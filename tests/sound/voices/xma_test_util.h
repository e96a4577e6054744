// Compressed streams for the voice tests: encoded by the sound bank builder's encoder, placed in guest memory.
#pragma once

#include <cmath>
#include <cstring>
#include <vector>

#include "sound/voices/xma_pool.h"
#include "vos/audio/xma_decoder.h"
#include "vos/memory/guest_heap.h"
#include "vos/ppc/guest_call.h"
#include "xma_encoder.h"

namespace ozu::test {

inline uint32_t ContextBlockBytes(uint32_t channels) { return 128 + 1152 * channels * 2; }

// A created context set in a block of `pool` (its block into `block`).
inline uint32_t MakeContextSet(vos::PPCContext& ctx, XmaVoicePool* pool, uint8_t channels, uint32_t* block) {
  *block = XmaVoicePool::Alloc(ctx, pool, ContextBlockBytes(channels));
  vos::GuestStackFrame frame(ctx, 32);
  auto* init = frame.host<vos::audio::XmaStreamInit>();
  std::memset(init, 0, sizeof(*init));
  init->sample_rate = 48000u;
  init->ring_frames = 1024u;
  init->channels = channels;
  uint32_t out = frame.guest() + 16;
  vos::audio::XmaCreateVoiceContexts(1, frame.guest(), 2, out, *block, ContextBlockBytes(channels));
  return *vos::GuestToHost<vos::be<uint32_t>>(out);
}

// Interleaved samples that name their position: a slow ramp per channel, so any slip of a frame shows.
inline std::vector<int16_t> Signal(uint32_t frames, uint32_t channels, double hz = 187.0) {
  std::vector<int16_t> s;
  for (uint32_t f = 0; f < frames; ++f)
    for (uint32_t c = 0; c < channels; ++c)
      s.push_back(int16_t(std::lround(12000.0 * std::sin(6.283185307179586 * hz * (c + 1) * f / 48000.0))));
  return s;
}

inline uint32_t Place(const std::vector<uint8_t>& bytes) {
  uint32_t a = vos::GuestNew(uint32_t(bytes.size()) + 16);
  std::memcpy(vos::GuestToHost(a), bytes.data(), bytes.size());
  return a;
}
inline uint32_t PlaceWords(const std::vector<uint32_t>& words) {
  uint32_t a = vos::GuestNew(uint32_t(4 * words.size()) + 16);
  auto* w = vos::GuestToHost<vos::be<uint32_t>>(a);
  for (size_t i = 0; i < words.size(); ++i) w[i] = words[i];
  return a;
}

}  // namespace ozu::test
