// A guest machine with the sound engine's globals built and the recorders installed.
#pragma once

#include <cstring>

#include "tests/game/sound/sound_hook_recorder.h"
#include "support/guest_fixture.h"
#include "vos/crt/startup.h"

namespace ozu::test {

class VoiceTest : public GuestTest {
 protected:
  VoiceTest() {
    vos::crt::RunStaticInitializers(ctx);
    InstallSoundRecorders();
  }
  // A zeroed heap block at the alignment.
  uint32_t Zeroed(uint32_t bytes, uint32_t alignment = 16) {
    uint32_t a = machine.heap().Alloc(bytes, alignment);
    std::memset(vos::GuestToHost(a), 0, bytes);
    return a;
  }
};

}  // namespace ozu::test
