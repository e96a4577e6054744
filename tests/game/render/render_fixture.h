// A guest machine with a graphics device (recording or real GL), the game's static initialisers run, the built-in
// programs and the frame renderer's targets made for a chosen screen.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw/video_mode.h"
#include "shaders/graphics_device_handle.h"
#include "shaders/shader_programs.h"
#include "support/gpu_fixture.h"
#include "vos/crt/startup.h"
#include "vos/gpu/graphics_device.h"

namespace ozu::test {

class RenderTest : public DeviceTest {
 protected:
  // Device, screen constants and tunables; `targets` also runs the renderer's start-up.
  void MakeRenderer(bool gl, float width, float height, bool high_definition, bool targets = true);

  // The shader program (0..25) whose pixel shader is `shader`, or -1.
  static int ProgramOfPixelShader(uint32_t shader);

  // One entry per draw, render-target change and resolve of the recorded calls, as text ("draw 21 blend
  // 00010001", "target <name>", "resolve <name>"), surfaces and textures named through `names`.
  std::vector<std::string> PassLog(const std::vector<std::pair<uint32_t, std::string>>& names) const;

 private:
  bool initialised_ = false;
};

}  // namespace ozu::test
