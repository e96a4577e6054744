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

void MixDownFrame(const float* bus, float* device, uint32_t channels) {
  constexpr float kSide = 0.70710677f;
  const float fl = bus[0], fr = bus[1], c = bus[2], lfe = bus[3], sl = bus[4], sr = bus[5];
  if (channels >= 6) {
    std::memcpy(device, bus, sizeof(float) * 6);
    for (uint32_t k = 6; k < channels; ++k) device[k] = 0.0f;
  } else if (channels >= 4) {
    device[0] = fl + kSide * c + 0.5f * lfe;
    device[1] = fr + kSide * c + 0.5f * lfe;
    device[2] = sl;
    device[3] = sr;
    if (channels == 5) device[4] = 0.0f;
  } else {
    float left = fl + kSide * c + kSide * sl + 0.5f * lfe;
    float right = fr + kSide * c + kSide * sr + 0.5f * lfe;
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
  if (short_request && warm_) underruns_.fetch_add(1, std::memory_order_relaxed);
  frames_pulled_.fetch_add(frames, std::memory_order_relaxed);
}

}  // namespace vos::audio
