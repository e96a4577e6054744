// The host audio device: SDL audio at 48 kHz in float samples, its callback pulling from the FIFO.
#pragma once

#include <memory>

#include "vos/audio/audio_fifo.h"

namespace vos::audio {

// Opens the default device (six channels asked, whatever the device has taken), a buffer of 512 frames. Null
// when no device can be opened: the game then runs silent, which is logged, not an error.
std::unique_ptr<AudioDevice> OpenSdlAudioDevice();

}  // namespace vos::audio
