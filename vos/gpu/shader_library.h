// The GLSL our device compiles for a compiled-shader container: containers carry a program id where console
// microcode would be, and the program that carries the containers registers the GLSL of each id here.
#pragma once

#include <cstdint>

namespace vos::gpu {

struct ShaderSource {
  uint32_t stage;    // 0 vertex, 1 pixel
  uint32_t program;  // the id in the container
  const char* name;  // for messages ("program 19 pixel: flat glow line")
  const char* glsl;  // body after the common prologue (see gl_backend.cpp): GLSL 3.30 core
};

void RegisterShaderSource(uint32_t stage, uint32_t program, const char* name, const char* glsl);
// Null when nothing was registered under that id.
const ShaderSource* FindShaderSource(uint32_t stage, uint32_t program);

struct ShaderSourceRegistrar {
  ShaderSourceRegistrar(uint32_t stage, uint32_t program, const char* name, const char* glsl) {
    RegisterShaderSource(stage, program, name, glsl);
  }
};

}  // namespace vos::gpu
