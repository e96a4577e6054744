#include "vos/audio/audio_fifo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vos::audio {

AudioFifo::AudioFifo() : samples_(new float[size_t(kFifoCapacityFrames) * kBusChannels]()) {}

uint32_t AudioFifo::Available() const {
  return uint32_t(write_.load(std::memory_order_acquire) - read_.load(std::memory_order_relaxed));
}
uint32_t AudioFifo::Room() const {
  return kFifoCapacityFrames -
         uint32_t(write_.load(std::memory_order_relaxed) - read_.load(std::memory_order_acquire));
}

uint32_t AudioFifo::Write(const float* frames, uint32_t count) {
  uint64_t w = write_.load(std::memory_order_relaxed);
  count = std::min(count, Room());
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t slot = uint32_t((w + i) % kFifoCapacityFrames);
    std::memcpy(&samples_[size_t(slot) * kBusChannels], frames + size_t(i) * kBusChannels, sizeof(float) * kBusChannels);
  }
  write_.store(w + count, std::memory_order_release);
  return count;
}

uint32_t AudioFifo::Read(float* frames, uint32_t count) {
  uint64_t r = read_.load(std::memory_order_relaxed);
  count = std::min(count, Available());
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t slot = uint32_t((r + i) % kFifoCapacityFrames);
    std::memcpy(frames + size_t(i) * kBusChannels, &samples_[size_t(slot) * kBusChannels], sizeof(float) * kBusChannels);
  }
  read_.store(r + count, std::memory_order_release);
  return count;
}

namespace {

// A folded channel sums up to three speakers, so it can pass full scale where no speaker did. Below the knee a
// sample passes unchanged; above it the curve bends smoothly towards full scale and never reaches it. It works
// sample by sample with no memory, so it cannot pump.
constexpr float kFoldKnee = 0.8f;
float FoldCeiling(float x) {
  float m = std::fabs(x);
  if (!(m > kFoldKnee)) return x;  // a NaN passes as it is
  float over = (m - kFoldKnee) / (1.0f - kFoldKnee);
  float y = kFoldKnee + (1.0f - kFoldKnee) * over / (1.0f + over);
  return std::copysign(y, x);
}

}  // namespace

void MixDownFrame(const float* bus, float* device, uint32_t channels) {
  // The usual fold of a 5.1 picture: the centre and each surround at -3 dB into their sides, and the whole at -3 dB
  // so that a sound keeps its loudness wherever the 5.1 picture put it. The low-frequency channel only repeats the
  // bass the other channels already carry, so the fold leaves it out.
  constexpr float kSide = 0.70710677f;
  constexpr float kFold = 0.70710677f;
  const float fl = bus[0], fr = bus[1], c = bus[2], sl = bus[4], sr = bus[5];
  if (channels >= 6) {
    std::memcpy(device, bus, sizeof(float) * 6);
    for (uint32_t k = 6; k < channels; ++k) device[k] = 0.0f;
  } else if (channels >= 4) {
    device[0] = FoldCeiling(kFold * (fl + kSide * c));
    device[1] = FoldCeiling(kFold * (fr + kSide * c));
    device[2] = kFold * sl;
    device[3] = kFold * sr;
    if (channels == 5) device[4] = 0.0f;
  } else {
    float left = FoldCeiling(kFold * (fl + kSide * c + kSide * sl));
    float right = FoldCeiling(kFold * (fr + kSide * c + kSide * sr));
    if (channels == 2) {
      device[0] = left;
      device[1] = right;
    } else if (channels == 3) {
      device[0] = left;
      device[1] = right;
      device[2] = 0.0f;
    } else if (channels == 1) {
      device[0] = 0.5f * (left + right);
    }
  }
}

AudioOutput::AudioOutput(uint32_t device_channels) : device_channels_(std::max(1u, device_channels)) {}

void AudioOutput::Measure(const float* bus, uint32_t frames) {
  constexpr float kAudible = 1.0f / 32768.0f;
  float peak = peak_.load(std::memory_order_relaxed);
  uint64_t sounding = 0;
  for (uint32_t i = 0; i < frames; ++i) {
    float loudest = 0.0f;
    for (uint32_t c = 0; c < kBusChannels; ++c) loudest = std::max(loudest, std::fabs(bus[size_t(i) * kBusChannels + c]));
    if (loudest > kAudible) ++sounding;
    if (loudest > peak) peak = loudest;  // a NaN never raises it
  }
  peak_.store(peak, std::memory_order_relaxed);
  frames_sounding_.fetch_add(sounding, std::memory_order_relaxed);
}

void AudioOutput::Pull(float* out, uint32_t frames) {
  float bus[kDeviceBufferFrames * kBusChannels];
  uint32_t done = 0;
  bool short_request = fifo_.Available() < frames;
  if (!short_request) warm_ = true;
  while (done < frames) {
    uint32_t want = std::min(frames - done, kDeviceBufferFrames);
    uint32_t got = fifo_.Read(bus, want);
    for (uint32_t i = 0; i < got; ++i) MixDownFrame(&bus[size_t(i) * kBusChannels], out + size_t(done + i) * device_channels_, device_channels_);
    Measure(bus, got);
    if (got < want) {
      std::memset(out + size_t(done + got) * device_channels_, 0, sizeof(float) * (want - got) * device_channels_);
    }
    done += want;
    if (got < want) {
      std::memset(out + size_t(done) * device_channels_, 0, sizeof(float) * (frames - done) * device_channels_);
      break;
    }
  }
  uint32_t target = target_frames_.load(std::memory_order_relaxed);
  if (short_request && warm_) {
    underruns_.fetch_add(1, std::memory_order_relaxed);
    target = std::min(target + kFifoTargetStepFrames, kFifoMostTargetFrames);
    calm_frames_ = 0;
  } else if ((calm_frames_ += frames) >= kFifoCalmFrames) {
    target = std::max(target - std::min(target, kFifoTargetStepFrames), kFifoTargetFrames);
    calm_frames_ = 0;
  }
  target_frames_.store(target, std::memory_order_relaxed);
  frames_pulled_.fetch_add(frames, std::memory_order_relaxed);
}

}  // namespace vos::audio
