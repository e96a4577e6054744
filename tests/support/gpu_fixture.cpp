#include "support/gpu_fixture.h"

#include "vos/gpu/gl_backend.h"
#include "vos/gpu/graphics_device.h"

namespace ozu::test {

GlContext* DeviceTest::SharedGlContext(std::string* error) {
  static std::string failure;
  static std::unique_ptr<GlContext> context = GlContext::Create(&failure);
  *error = failure;
  return context.get();
}

void DeviceTest::MakeDevice(bool gl, uint32_t width, uint32_t height) {
  vos::gpu::ResetGraphicsDevice();
  if (gl) {
    std::string error;
    ASSERT_NE(SharedGlContext(&error), nullptr) << "offscreen GL context: " << error;
    vos::gpu::SetBackendFactory([window = window_surface] { return vos::gpu::CreateGlBackend(window); });
  } else {
    vos::gpu::SetBackendFactory([this] {
      auto backend = std::make_unique<vos::gpu::RecordingBackend>();
      recorder = backend.get();
      return std::unique_ptr<vos::gpu::GpuBackend>(std::move(backend));
    });
  }
  auto* parameters = machine.New<vos::gpu::PresentParameters>();
  parameters->back_buffer_width = width;
  parameters->back_buffer_height = height;
  parameters->back_buffer_format = 0x28280136u;
  parameters->presentation_interval = 1u;
  auto* out = machine.New<vos::be<uint32_t>>();
  ASSERT_EQ(vos::gpu::CreateGraphicsDevice(0, 1, 0, 0, parameters, out), 0);
  device = *out;
  ASSERT_NE(device, 0u);
}

void MakeSilentDevice(GuestMachine& machine, vos::be<uint32_t>* out, uint32_t width, uint32_t height) {
  vos::gpu::ResetGraphicsDevice();
  vos::gpu::SetBackendFactory([] { return std::make_unique<vos::gpu::GpuBackend>(); });
  auto* parameters = machine.New<vos::gpu::PresentParameters>();
  parameters->back_buffer_width = width;
  parameters->back_buffer_height = height;
  vos::gpu::CreateGraphicsDevice(0, 1, 0, 0, parameters, out);
}

void DeviceTest::TearDown() {
  vos::gpu::ResetGraphicsDevice();
  vos::gpu::SetBackendFactory(nullptr);
}

}  // namespace ozu::test
