// What the graphics device hands to a host backend: decoded state and host-order vertex data. The base class is
// the backend of a run without a GPU (resources exist, nothing is drawn); the OpenGL backend draws, the recording
// backend keeps every device call for tests.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "vos/gpu/graphics_device.h"

namespace vos::gpu {

class WindowSurface;

enum class ShaderStage : uint32_t { kVertex = 0, kPixel = 1 };

// One vertex element as the backend needs it: `components` floats at `offset`.
struct VertexAttribute {
  uint32_t usage = 0;
  uint32_t usage_index = 0;
  uint32_t offset = 0;
  uint32_t components = 0;
};

struct TextureInfo {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t format = 0;
  int32_t exponent_bias = 0;
};

struct SamplerState {
  uint32_t texture_id = 0;  // 0: no texture
  TextureInfo texture;
  uint32_t min_filter = kFilterPoint;
  uint32_t mag_filter = kFilterPoint;
  uint32_t address_u = kAddressWrap;
  uint32_t address_v = kAddressWrap;
  uint32_t border_color = 0;
};

constexpr uint32_t kConstantRegisters = 256;

// Everything a draw depends on besides its vertices.
struct RenderState {
  uint32_t vertex_shader_id = 0;
  uint32_t pixel_shader_id = 0;
  uint32_t declaration_id = 0;
  std::vector<VertexAttribute> attributes;  // of the current declaration
  SamplerState samplers[kSamplerCount];
  uint32_t blend_word = 0x00010001;  // opaque
  bool viewport_enable = true;
  bool high_precision_blend = false;
  bool point_sprite_enable = false;
  uint32_t pixel_center_mode = 0;
  float line_width = 1.0f;
  float point_size = 1.0f;
  uint32_t target_width = 0;  // of the bound render target
  uint32_t target_height = 0;
  float vertex_constants[kConstantRegisters][4] = {};
  float pixel_constants[kConstantRegisters][4] = {};
};

// The byte order a backend takes vertex data in. A backend that draws nothing is handed no vertices at all; one
// that takes guest order is handed the guest memory where the vertices lie (no copy).
enum class VertexOrder : uint32_t { kNone, kHost, kGuest };

// Vertices of one draw in the backend's byte order (every element is made of 32-bit floats; null for kNone), and
// for an indexed draw the indices relative to the first vertex given.
struct DrawBatch {
  uint32_t primitive = 0;
  uint32_t stride = 0;
  uint32_t vertex_count = 0;
  const uint8_t* vertices = nullptr;
  const uint32_t* indices = nullptr;  // null: draw the vertices in order
  uint32_t index_count = 0;
  // The same non-zero number as an earlier draw's: the same indices (a backend may keep what it made of them).
  uint64_t index_generation = 0;
};

class GpuBackend {
 public:
  virtual ~GpuBackend() = default;
  virtual const char* name() const { return "none"; }
  virtual VertexOrder vertex_order() const { return VertexOrder::kNone; }

  // Every console call, with its arguments, before the device acts on it.
  virtual void OnCall(const char* call, std::initializer_list<uint64_t> args, std::initializer_list<float> floats) {}

  // Objects; ids are the device's, unique for the run. A false result fails the console call.
  virtual bool CreateShader(uint32_t id, ShaderStage stage, uint32_t program) { return true; }
  virtual bool CreateDeclaration(uint32_t id, const std::vector<VertexAttribute>& attributes) { return true; }
  virtual bool LinkProgram(uint32_t vertex_shader_id, uint32_t pixel_shader_id,
                           const std::vector<VertexAttribute>& attributes, uint32_t stride) {
    return true;
  }
  virtual bool CreateTexture(uint32_t id, const TextureInfo& info) { return true; }
  // `data` is the level in guest memory (guest byte order), rows `pitch` bytes apart.
  virtual void UploadTexture(uint32_t id, const TextureInfo& info, const uint8_t* data, uint32_t pitch) {}
  virtual bool CreateSurface(uint32_t id, uint32_t width, uint32_t height, uint32_t format) { return true; }
  virtual void DestroyObject(uint32_t id) {}

  virtual void SetRenderTarget(uint32_t surface_id) {}
  virtual void Clear(uint32_t colour) {}
  virtual void Resolve(uint32_t texture_id, const TextureInfo& info) {}
  virtual void Draw(const RenderState& state, const DrawBatch& batch) {}
  // Shows the back buffer and keeps a copy of it as the front buffer.
  virtual void Present(uint32_t back_buffer_id) {}
  // The last presented picture as rows of bytes blue, green, red, unused (row 0 the top); false without one.
  virtual bool ReadFrontBuffer(uint8_t* destination, uint32_t width, uint32_t height, uint32_t pitch) { return false; }
  // The pixels of a surface as four floats per pixel, row 0 the top (for tests and tools); false without a GPU.
  virtual bool ReadSurface(uint32_t surface_id, std::vector<float>* rgba, uint32_t* width, uint32_t* height) {
    return false;
  }
  virtual void Flush() {}
};

// How the next CreateGraphicsDevice gets its backend. The default makes the OpenGL backend on the context of the
// installed graphics system (none installed, or a system without a GPU: the base backend, nothing drawn).
using BackendFactory = std::function<std::unique_ptr<GpuBackend>()>;
void SetBackendFactory(BackendFactory factory);
void InstallGraphicsSystem(WindowSurface* system);
WindowSurface* InstalledGraphicsSystem();

// The backend of the device that exists (null before CreateGraphicsDevice).
GpuBackend* ActiveBackend();
// Forgets the device (a fresh guest machine in tests, or shutdown); host objects are destroyed with the backend.
void ResetGraphicsDevice();

}  // namespace vos::gpu
