/*
 * Prepares the game's globals for a device and turns recorded device calls into values a test can
 * compare. MakeRenderer must run first, since program lookups search the table it fills. PassLog
 * replays the calls in order, carrying blend and program forward to each draw.
 */
#include "tests/game/render/render_fixture.h"

#include <fmt/format.h>

#include <cstring>

#include "render/render_targets.h"

namespace ozu::test {

void RenderTest::MakeRenderer(bool gl, float width, float height, bool high_definition, bool targets) {
  MakeDevice(gl, uint32_t(width), uint32_t(height));
  *g_graphics_device = device;
  // Runs once per fixture object, so a test can call MakeRenderer again for another screen without
  // repeating the initialisers.
  if (!initialised_) vos::crt::RunStaticInitializers(ctx);
  initialised_ = true;
  ScreenConstants& screen = g_frame_rate_and_screen->screen;
  screen.high_definition = high_definition ? 1 : 0;
  screen.width = width;
  screen.height = height;
  std::memset(g_shader_programs.get(), 0, sizeof(ShaderProgramTable));  // records of an earlier device
  BuildBuiltinShaders(ctx);
  if (targets) InitFrameRenderer(ctx);
}

int RenderTest::ProgramOfPixelShader(uint32_t shader) {
  for (int k = 0; k < kBuiltinProgramCount; ++k)
    if (BuiltinProgram(k)->pixel_shader == shader) return k;
  return -1;
}

std::vector<std::string> RenderTest::PassLog(const std::vector<std::pair<uint32_t, std::string>>& names) const {
  auto name = [&](uint64_t handle) {
    for (const auto& [h, n] : names)
      if (h == handle) return n;
    // A handle without a name is logged as eight hex digits, so 0x1A becomes "0000001A".
    return fmt::format("{:08X}", handle);
  };
  std::vector<std::string> log;
  // Draws recorded before any state call are logged with this blend and program -1.
  uint64_t blend = 0x00010001;
  int program = -1;
  for (const vos::gpu::RecordedCall& call : recorder->calls()) {
    if (call.name == "GraphicsDevice::SetBlendState") blend = call.args[2];
    if (call.name == "GraphicsDevice::SetPixelShader") program = ProgramOfPixelShader(uint32_t(call.args[1]));
    if (call.name == "GraphicsDevice::SetRenderTarget") log.push_back("target " + name(call.args[2]));
    if (call.name == "GraphicsDevice::Resolve") log.push_back("resolve " + name(call.args[3]));
    if (call.vertex_count > 0) log.push_back(fmt::format("draw {} blend {:08X}", program, blend));
  }
  return log;
}

}  // namespace ozu::test
