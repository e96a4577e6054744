// Compressed streams for the voice tests: encoded by the sound bank builder's encoder, placed in guest memory.
#pragma once

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sound/voices/xma_pool.h"
#include "vos/audio/xma_decoder.h"
#include "vos/memory/guest_heap.h"
#include "vos/ppc/guest_call.h"
#include "bank_writer.h"
#include "sound/streams/sound_bank.h"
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

// An authored bank source of the tests' own (tests/game/sound/data/banks), read as the bank builder reads it.
inline sound_banks::BankSource AuthoredBank(const std::string& file) {
  std::ifstream in(std::string(OZU_SOUND_FIXTURES) + "/banks/" + file);
  std::stringstream text;
  text << in.rdbuf();
  return sound_banks::ReadBankSource(text.str(), file);
}

// A compressed entry's samples as the encoder reconstructs them: decoded from its own data, frame count (+28) and
// seek table (the format block's extension).
inline std::vector<int16_t> DecodeEntry(const sound_banks::EntrySource& entry, uint32_t channels) {
  sound_banks::CompressedStream stream;
  stream.data = entry.data;
  stream.frame_count = vos::LoadBE<uint32_t>(entry.payload.data() + 28);
  for (size_t at = kPlainHardwarePayload; at < entry.payload.size(); at += 4)
    stream.seek.push_back(vos::LoadBE<uint32_t>(entry.payload.data() + at));
  return sound_banks::DecodeCompressed(stream, channels);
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
