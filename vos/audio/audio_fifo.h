// The hand-over between the audio library's render thread and the device's callback: a single-producer,
// single-consumer ring of six-channel float frames that takes no lock, plus the device-side pull that mixes the
// frames down to the device's channel count and counts underruns.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace vos::audio {

constexpr uint32_t kSampleRate = 48000;
constexpr uint32_t kQuantumFrames = 256;
constexpr uint32_t kBusChannels = 6;
// The device asks for at most this many frames at a time.
constexpr uint32_t kDeviceBufferFrames = 512;
// The render thread keeps at least this many frames queued ahead of the device (128 ms): on a busy machine even a
// real-time thread is now and then held off for a hundred milliseconds, and 85 ms did not ride that out. Each
// underrun deepens the queue by a step, up to the most; each minute played without one takes a step back.
constexpr uint32_t kFifoTargetFrames = 6144;
constexpr uint32_t kFifoTargetStepFrames = 2048;
constexpr uint32_t kFifoMostTargetFrames = 14336;
constexpr uint32_t kFifoCalmFrames = 60 * 48000;
constexpr uint32_t kFifoCapacityFrames = 16384;
// While the title's sound source is late, the render thread lets the queue run down to this (43 ms, four device
// requests) before it renders a late frame.
constexpr uint32_t kLateFrameFloorFrames = 2048;

class AudioFifo {
 public:
  AudioFifo();
  // Frames ready to read / room to write; each side calls only its own functions.
  uint32_t Available() const;
  uint32_t Room() const;
  // Producer: copies min(count, Room()) interleaved six-channel frames; returns the frames written.
  uint32_t Write(const float* frames, uint32_t count);
  // Consumer: copies min(count, Available()) frames; returns the frames read.
  uint32_t Read(float* frames, uint32_t count);

 private:
  std::unique_ptr<float[]> samples_;
  std::atomic<uint64_t> write_{0};
  std::atomic<uint64_t> read_{0};
};

// The device's end: what the device callback calls. It takes no lock and touches no guest memory.
class AudioOutput {
 public:
  explicit AudioOutput(uint32_t device_channels);
  uint32_t device_channels() const { return device_channels_; }
  AudioFifo& fifo() { return fifo_; }
  // Fills `frames` frames of `device_channels` interleaved floats. Frames the FIFO lacks are silence; once the
  // FIFO has filled a whole request (the warm-up), each short request counts one underrun and deepens the target.
  void Pull(float* out, uint32_t frames);
  uint64_t underruns() const { return underruns_.load(std::memory_order_relaxed); }
  // How many frames the render thread keeps queued: kFifoTargetFrames, deeper after underruns.
  uint32_t target_frames() const { return target_frames_.load(std::memory_order_relaxed); }
  uint64_t frames_pulled() const { return frames_pulled_.load(std::memory_order_relaxed); }
  // What the device played: the pulled frames with any sample louder than the 16-bit step (silence inserted for an
  // underrun never counts), and the loudest sample of the six-channel bus.
  uint64_t frames_sounding() const { return frames_sounding_.load(std::memory_order_relaxed); }
  float peak() const { return peak_.load(std::memory_order_relaxed); }

 private:
  void Measure(const float* bus, uint32_t frames);

  uint32_t device_channels_;
  AudioFifo fifo_;
  bool warm_ = false;  // consumer-side only
  uint64_t calm_frames_ = 0;  // consumer-side only: pulled since the last underrun or step back
  std::atomic<uint32_t> target_frames_{kFifoTargetFrames};  // written by the consumer only
  std::atomic<uint64_t> underruns_{0};
  std::atomic<uint64_t> frames_pulled_{0};
  std::atomic<uint64_t> frames_sounding_{0};
  std::atomic<float> peak_{0.0f};  // written by the consumer only
};

// The six bus channels (front left, front right, centre, low-frequency, surround left, surround right) folded to a
// device with `channels` channels: 6 or more copy (the rest silent), 4 quad, 2 stereo, 1 mono. A folded channel
// keeps within full scale (a soft knee above 0.8); the low-frequency channel is left out of every fold.
void MixDownFrame(const float* bus, float* device, uint32_t channels);

// The device the runtime plays through; it owns the output its callback pulls from.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  virtual AudioOutput* output() = 0;
};

}  // namespace vos::audio
