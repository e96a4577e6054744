/*
 * Codes 16-bit samples as one-byte steps and packs them into fixed-size packets. EncodeCompressed
 * pads the input to whole frames, lets Trial code each channel of a subframe at every shift, and
 * passes the best result byte by byte to PacketWriter, which slips in packet headers as it goes.
 * DecodeCompressed walks the same layout back through the seek offsets, so the order and count of
 * bytes in the two functions must change together.
 */
#include "xma_encoder.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "vos/audio/xma_codec.h"

namespace ozu::sound_banks {

namespace codec = vos::audio::xma_codec;

namespace {

// Each packet opens with a sync byte, a zero and the big-endian offset of the first frame that
// starts in it. 0xFFFF stands there until FrameStart replaces it. Frames may straddle packets, so
// Put checks for a packet boundary before each byte.
class PacketWriter {
 public:
  std::vector<uint8_t> out;
  void Put(uint8_t b) {
    Open();
    out.push_back(b);
  }
  // Where the next byte goes, with its packet opened; marks the packet's first frame when asked.
  uint32_t FrameStart() {
    // Opening first makes the returned offset point at the frame's sync byte and not at a packet
    // header.
    Open();
    size_t packet = out.size() / codec::kPacketBytes * codec::kPacketBytes;
    if (out[packet + 2] == 0xFF && out[packet + 3] == 0xFF) {
      uint32_t offset = uint32_t(out.size() - packet);
      out[packet + 2] = uint8_t(offset >> 8);
      out[packet + 3] = uint8_t(offset);
    }
    return uint32_t(out.size());
  }
  void Finish() {
    while (out.size() % codec::kPacketBytes) out.push_back(0);
  }

 private:
  void Open() {
    if (out.size() % codec::kPacketBytes) return;
    out.push_back(codec::kPacketSync);
    out.push_back(0);
    out.push_back(0xFF);
    out.push_back(0xFF);
  }
};

// Steps of one channel's subframe at `shift`, their squared error, and the reconstruction.
double Trial(const int16_t* x, uint32_t stride, uint32_t shift, int8_t* steps) {
  // The first sample is stored whole ahead of the steps, so step 0 always comes out as 0.
  int32_t prev = x[0];
  double error = 0;
  for (uint32_t i = 0; i < codec::kSubframeSamples; ++i) {
    int32_t target = x[i * stride];
    double q = std::round(double(target - prev) / double(1 << shift));
    int32_t d = int32_t(std::clamp(q, -128.0, 127.0));
    // Following the reconstruction, not the input, keeps rounding errors from adding up. At shift
    // 4 a difference of 100 gives 6.25, so step 6 moves prev by 96 and the next step starts from
    // the 4 left over.
    prev = codec::Clamp16(prev + d * (1 << shift));
    steps[i] = int8_t(d);
    double e = double(target - prev);
    error += e * e;
  }
  return error;
}

}  // namespace

CompressedStream EncodeCompressed(const std::vector<int16_t>& interleaved, uint32_t channels) {
  if (channels != 1 && channels != 2) throw std::invalid_argument("compressed streams have 1 or 2 channels");
  uint32_t frames_in = uint32_t(interleaved.size() / channels);
  CompressedStream s;
  // Rounds up, so 513 samples a channel take 2 frames; empty input still gives one silent frame,
  // which seek.front() below relies on.
  s.frame_count = std::max<uint32_t>(1, (frames_in + codec::kFrameSamples - 1) / codec::kFrameSamples);
  std::vector<int16_t> x(size_t(s.frame_count) * codec::kFrameSamples * channels, 0);
  std::copy(interleaved.begin(), interleaved.begin() + size_t(frames_in) * channels, x.begin());
  PacketWriter w;
  for (uint32_t f = 0; f < s.frame_count; ++f) {
    s.seek.push_back(w.FrameStart());
    w.Put(codec::kFrameSync);
    w.Put(uint8_t(channels));
    for (uint32_t sub = 0; sub < codec::kSubframesPerFrame; ++sub) {
      size_t first = (size_t(f) * codec::kFrameSamples + sub * codec::kSubframeSamples) * channels;
      for (uint32_t c = 0; c < channels; ++c) {
        const int16_t* in = x.data() + first + c;
        int8_t best[codec::kSubframeSamples], trial[codec::kSubframeSamples];
        double best_error = -1;
        uint32_t best_shift = 0;
        for (uint32_t shift = 0; shift <= codec::kMaxShift; ++shift) {
          double e = Trial(in, channels, shift, trial);
          // A negative error means nothing was tried yet. On a tie the smaller shift stays.
          if (best_error < 0 || e < best_error) {
            best_error = e;
            best_shift = shift;
            std::copy(trial, trial + codec::kSubframeSamples, best);
          }
        }
        w.Put(uint8_t(best_shift));
        w.Put(uint8_t(uint16_t(in[0]) >> 8));
        w.Put(uint8_t(in[0]));
        for (int8_t d : best) w.Put(uint8_t(d));
      }
    }
  }
  // Taken before Finish, so the loop ends at the last frame's byte and leaves out the zero
  // padding.
  s.loop_start = s.seek.front();
  s.loop_end = uint32_t(w.out.size());
  w.Finish();
  s.data = std::move(w.out);
  return s;
}

std::vector<int16_t> DecodeCompressed(const CompressedStream& stream, uint32_t channels) {
  std::vector<int16_t> out;
  // Steps over the header whenever the position reaches a packet boundary, mirroring Open; at()
  // throws if the data ends early.
  auto payload = [&](uint32_t& pos) {
    if (pos % codec::kPacketBytes == 0) pos += codec::kPacketHeaderBytes;
    return stream.data.at(pos++);
  };
  for (uint32_t f = 0; f < stream.frame_count; ++f) {
    uint32_t pos = stream.seek[f];
    // Skips the sync byte and the channel count; the caller's count is used instead.
    payload(pos);
    payload(pos);
    for (uint32_t sub = 0; sub < codec::kSubframesPerFrame; ++sub) {
      std::vector<int16_t> samples(codec::kSubframeSamples * channels);
      for (uint32_t c = 0; c < channels; ++c) {
        uint8_t bytes[codec::kChannelSubframeBytes];
        for (uint8_t& b : bytes) b = payload(pos);
        codec::DecodeChannel(bytes, samples.data() + c, channels);
      }
      out.insert(out.end(), samples.begin(), samples.end());
    }
  }
  return out;
}

}  // namespace ozu::sound_banks
