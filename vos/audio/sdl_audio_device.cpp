#include "vos/audio/sdl_audio_device.h"

#include <SDL.h>

#include "vos/kernel/host_priority.h"
#include "vos/logging/log.h"

namespace vos::audio {

namespace {

// Runs on SDL's audio thread: no lock, no guest code, only the FIFO.
void PullCallback(void* user, Uint8* stream, int length) {
  // SDL's thread is the last step to the device: it gets the sound path's edge on its first call.
  thread_local bool edged = false;
  if (!edged) {
    edged = true;
    kernel::GiveAudioThreadRealtime();
  }
  auto* output = static_cast<AudioOutput*>(user);
  uint32_t frame_bytes = sizeof(float) * output->device_channels();
  output->Pull(reinterpret_cast<float*>(stream), uint32_t(length) / frame_bytes);
}

class SdlAudioDevice final : public AudioDevice {
 public:
  SdlAudioDevice(SDL_AudioDeviceID id, std::unique_ptr<AudioOutput> output) : id_(id), output_(std::move(output)) {}
  ~SdlAudioDevice() override {
    SDL_CloseAudioDevice(id_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  AudioOutput* output() override { return output_.get(); }
  void Start() { SDL_PauseAudioDevice(id_, 0); }

 private:
  SDL_AudioDeviceID id_;
  std::unique_ptr<AudioOutput> output_;
};

}  // namespace

std::unique_ptr<AudioDevice> OpenSdlAudioDevice() {
  auto log = logging::Category("audio");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log->warn("Audio: no audio driver ({}); the game runs silent", SDL_GetError());
    return nullptr;
  }
  // The output exists before the device, so the first callback already has somewhere to pull from; its channel
  // count is fixed once the device has answered, so the device is opened on a probe first.
  SDL_AudioSpec wanted{};
  wanted.freq = int(kSampleRate);
  wanted.format = AUDIO_F32SYS;
  wanted.channels = uint8_t(kBusChannels);
  wanted.samples = uint16_t(kDeviceBufferFrames);
  SDL_AudioSpec probe{};
  SDL_AudioDeviceID probe_id = SDL_OpenAudioDevice(nullptr, 0, &wanted, &probe, SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (probe_id == 0) {
    log->warn("Audio: no output device ({}); the game runs silent", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  SDL_CloseAudioDevice(probe_id);
  auto output = std::make_unique<AudioOutput>(probe.channels);
  wanted.channels = probe.channels;
  wanted.callback = &PullCallback;
  wanted.userdata = output.get();
  SDL_AudioSpec obtained{};
  SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (id == 0) {
    log->warn("Audio: the output device could not be opened ({}); the game runs silent", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  log->info("Audio: {} ({} channels, {} Hz, {} frames a buffer)", SDL_GetCurrentAudioDriver(),
            int(obtained.channels), obtained.freq, int(obtained.samples));
  auto device = std::make_unique<SdlAudioDevice>(id, std::move(output));
  device->Start();
  return device;
}

}  // namespace vos::audio
