// A guest machine with a graphics device on the recording backend or on real GL (an offscreen Mesa context).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/gl_context.h"
#include "support/guest_fixture.h"
#include "vos/gpu/gpu_backend.h"
#include "vos/gpu/recording_backend.h"

namespace ozu::test {

// For benchmarks: a device (width x height back buffer) on the backend that draws nothing, its handle in `out`.
void MakeSilentDevice(GuestMachine& machine, vos::be<uint32_t>* out, uint32_t width = 256, uint32_t height = 144);

class DeviceTest : public GuestTest {
 protected:
  // Makes the device (width x height back buffer) on the recording backend, or on GL when `gl` is set.
  void MakeDevice(bool gl, uint32_t width = 64, uint32_t height = 32);
  void TearDown() override;

  // The process-wide offscreen context (made on first use); null with the reason in `error`.
  static GlContext* SharedGlContext(std::string* error);

  vos::gpu::RecordingBackend* recorder = nullptr;
  uint32_t device = 0;
  // The window a GL device made after this is set presents to (none by default).
  vos::gpu::WindowSurface* window_surface = nullptr;
};

}  // namespace ozu::test
