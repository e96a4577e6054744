// An audio output object on a guest machine with a kernel: made, optionally started with the audio library, and
// the library shut down (its render thread joined) after each test.
#pragma once

#include <gtest/gtest.h>

#include "tests/vos/kernel/kernel_fixture.h"
#include "sound/core/sound_memory.h"
#include "sound/core/sound_output.h"
#include "vos/audio/audio_library.h"

namespace ozu::test {

class OutputTest : public KernelTest {
 protected:
  void TearDown() override { vos::audio::ShutdownAudioLibrary(); }

  SoundOutput* MakeOutput() {
    auto* output = vos::GuestToHost<SoundOutput>(SoundOperatorNew(ctx, sizeof(SoundOutput)));
    SoundOutput::Construct(ctx, output, 16);
    return output;
  }
  SoundOutput* StartedOutput(uint32_t aux_count, uint32_t front_only = 1) {
    SoundOutput* output = MakeOutput();
    SoundOutput::StartAudio(ctx, output, 0, 0, 0, aux_count, front_only);
    return output;
  }
  vos::be<uint32_t>* Words(uint32_t count) {
    return vos::GuestToHost<vos::be<uint32_t>>(machine.heap().AllocZeroed(4 * count));
  }
  vos::be<float>* Floats(uint32_t address) { return vos::GuestToHost<vos::be<float>>(address); }
};

}  // namespace ozu::test
