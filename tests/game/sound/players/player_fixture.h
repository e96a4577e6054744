// A guest machine with a block context, an object arena and a block pool, and helpers that place sample players
// over 16-bit or compressed data the way their owners do.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "sound/common/run_context.h"
#include "sound/players/adpcm_player.h"
#include "sound/players/pcm_player.h"
#include "tests/game/sound/sound_hook_recorder.h"
#include "support/guest_fixture.h"

namespace ozu::test {

void RouteEndMessages(GuestMachine& machine, uint8_t code, uint32_t payload);
std::vector<std::pair<int64_t, int64_t>> RoutedEndMessages();
void ResetEndRoute();

class PlayerTest : public GuestTest {
 protected:
  static constexpr uint32_t kArenaBytes = 64 * 1024;
  static constexpr uint32_t kPoolBlocks = 16;

  PlayerTest() {
    ResetEndRoute();
    InstallSoundRecorders();
    context = Zeroed(sizeof(BlockContext));
    arena = Zeroed(kArenaBytes);
    pool = Zeroed(kPoolBlocks * kChannelBlockBytes);
    Interval(1, 0);
    Ctx()->frame_stamp = 1u;
    Ctx()->object_arena = arena;
    Ctx()->block_pool = pool;
  }

  uint32_t Zeroed(uint32_t bytes) {
    uint32_t a = machine.heap().Alloc(bytes, 128);
    std::memset(vos::LiveGuestToHost(a), 0, bytes);
    return a;
  }

  BlockContext* Ctx() { return vos::GuestToHost<BlockContext>(context); }
  // Block `index` of an interval of `blocks`: the engine's filling.
  void Interval(uint16_t blocks, uint16_t index) {
    Ctx()->blocks_per_interval = blocks;
    Ctx()->block_index = index;
    Ctx()->position = float(index) / float(blocks);
    Ctx()->position_step = 1.0f / float(blocks);
  }
  void NextFrame() { Ctx()->frame_stamp = uint32_t(Ctx()->frame_stamp) + 1u; }

  uint32_t Block(uint32_t index) const { return pool + index * kChannelBlockBytes; }
  static float At(uint32_t block, uint32_t i) { return vos::GuestToHost<be<float>>(block)[i]; }
  static void Fill(uint32_t block, uint32_t floats, float value) {
    auto* f = vos::GuestToHost<be<float>>(block);
    for (uint32_t i = 0; i < floats; ++i) f[i] = value;
  }

  uint32_t Bytes(const std::vector<uint8_t>& bytes) {
    uint32_t a = Zeroed(uint32_t(bytes.size()) + 16);
    std::memcpy(vos::GuestToHost(a), bytes.data(), bytes.size());
    return a;
  }
  uint32_t Samples(const std::vector<int16_t>& samples) {
    uint32_t a = Zeroed(uint32_t(2 * samples.size()) + 16);
    auto* s = vos::GuestToHost<be<int16_t>>(a);
    for (size_t i = 0; i < samples.size(); ++i) s[i] = samples[i];
    return a;
  }
  // Frame i of a ramp that names its frame: sample = i + 1 (channel 1: -(i + 1)).
  static std::vector<int16_t> Ramp(uint32_t frames, uint32_t channels) {
    std::vector<int16_t> s;
    for (uint32_t i = 0; i < frames; ++i)
      for (uint32_t c = 0; c < channels; ++c) s.push_back(int16_t(c ? -int32_t(i + 1) : int32_t(i + 1)));
    return s;
  }
  static float Sample(int32_t v) { return float(v) * (1.0f / 32768.0f); }

  // Players in the arena, filled as the owner fills them.
  template <typename P>
  P* PcmPlayerAt(uint32_t offset, uint32_t data, uint32_t frames, uint8_t channels, uint8_t loop, uint8_t resample,
                 uint32_t rate = 48000, int32_t voice = -1) {
    P* p = vos::GuestToHost<P>(arena + offset);
    P::Construct(p, loop, resample);
    p->pcm.channels = channels;
    p->pcm.data_size = frames * 2u * channels;
    p->pcm.source_rate = rate;
    p->pcm.data = data;
    p->pcm.stream_voice = voice;
    return p;
  }
  template <typename P>
  P* AdpcmPlayerAt(uint32_t offset, uint32_t data, uint32_t bytes, uint8_t channels, uint8_t loop, uint8_t resample,
                   uint32_t rate = 48000, int32_t voice = -1) {
    P* p = vos::GuestToHost<P>(arena + offset);
    P::Construct(p, loop, resample);
    p->adpcm.frame_size = channels;
    p->adpcm.data_size = bytes;
    p->adpcm.source_rate = rate;
    p->adpcm.data = data;
    p->adpcm.stream_voice = voice;
    return p;
  }

  static uint32_t Guest(const void* p) { return vos::HostToGuest(p); }
  // Tells the player to end with (payload, code) and builds the one typed node of that code that such a message
  // reaches: the engine's current instance, its definition with the node and the node's state at `payload`, and
  // a sibling that records every notification the node passes on.
  void NotifyEndsTo(uint32_t player, uint32_t payload, uint8_t code) {
    player_call::SetEndNotify(ctx, player, payload, code);
    RouteEndMessages(machine, code, payload);
  }
  // The messages that reached the routed node, as (code, payload).
  static std::vector<std::pair<int64_t, int64_t>> EndMessages() { return RoutedEndMessages(); }

  uint32_t context = 0;
  uint32_t arena = 0;
  uint32_t pool = 0;
};

}  // namespace ozu::test
