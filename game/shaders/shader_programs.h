// The 26 built-in shader programs: their records, creation at graphics start-up, selection and release at exit.
#pragma once

#include <array>
#include <cstdint>

#include "shaders/graphics_device_handle.h"
#include "vos/base/byte_order.h"
#include "vos/gpu/graphics_device.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;

constexpr int kBuiltinProgramCount = 26;

// One program: a vertex declaration, a vertex shader and a pixel shader (device handles, 0 = not created).
struct ShaderProgram {
  /* 0x00 */ be<uint32_t> vertex_declaration;
  /* 0x04 */ be<uint32_t> vertex_shader;
  /* 0x08 */ be<uint32_t> pixel_shader;

  // Releases the handles that are set (the record's exit-time destructor); the handles are left as they are.
  static void Destroy(ShaderProgram* self);
};
static_assert(offsetof(ShaderProgram, vertex_declaration) == 0);
static_assert(offsetof(ShaderProgram, vertex_shader) == 4);
static_assert(offsetof(ShaderProgram, pixel_shader) == 8);
static_assert(sizeof(ShaderProgram) == 12);

using ShaderProgramTable = std::array<ShaderProgram, kBuiltinProgramCount>;
static_assert(sizeof(ShaderProgramTable) == 312);

extern vos::GuestGlobal<ShaderProgramTable> g_shader_programs;

// The record of program k (0..25).
inline ShaderProgram* BuiltinProgram(int k) { return &(*g_shader_programs)[size_t(k)]; }

// Fills an empty record from an element array and two compiled containers; 1 when created and linked, else 0.
uint32_t CreateShaderProgram(vos::PPCContext& ctx, ShaderProgram* record, const vos::gpu::VertexElement* elements,
                             uint32_t vertex_shader_blob, uint32_t pixel_shader_blob, uint32_t stride);
// Makes a program current on the device: declaration, vertex shader, pixel shader, no checks.
void SelectShaderProgram(const ShaderProgram* record);
// Creates programs 0 to 25 from the built-in catalogue.
void BuildBuiltinShaders(vos::PPCContext& ctx);

}  // namespace ozu
