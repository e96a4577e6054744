// A backend that keeps every graphics call with its arguments, and the vertices of every draw, for tests. It
// creates every object unless told to refuse one kind.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "vos/gpu/gpu_backend.h"

namespace vos::gpu {

struct RecordedCall {
  std::string name;
  std::vector<uint64_t> args;
  std::vector<float> floats;
  std::vector<float> vertices;  // draws: the vertices in host order, as floats
  uint32_t primitive = 0;
  uint32_t vertex_count = 0;
};

class RecordingBackend : public GpuBackend {
 public:
  const char* name() const override { return "recording"; }
  VertexOrder vertex_order() const override { return VertexOrder::kHost; }

  void OnCall(const char* call, std::initializer_list<uint64_t> args, std::initializer_list<float> floats) override;
  bool CreateShader(uint32_t id, ShaderStage stage, uint32_t program) override;
  bool CreateDeclaration(uint32_t id, const std::vector<VertexAttribute>& attributes) override;
  // Recorded as "Link" {vertex shader id, pixel shader id, stride}.
  bool LinkProgram(uint32_t vertex_shader_id, uint32_t pixel_shader_id, const std::vector<VertexAttribute>& attributes,
                   uint32_t stride) override;
  bool CreateSurface(uint32_t id, uint32_t width, uint32_t height, uint32_t format) override;
  void Draw(const RenderState& state, const DrawBatch& batch) override;
  void DestroyObject(uint32_t id) override;

  const std::vector<RecordedCall>& calls() const { return calls_; }
  void Clear() { calls_.clear(); }
  // Calls of that name, in order.
  std::vector<RecordedCall> CallsNamed(std::string_view name) const;
  size_t Count(std::string_view name) const;
  const std::vector<uint32_t>& destroyed() const { return destroyed_; }
  // The last draw's render state (program, samplers, blend, constants).
  const RenderState& last_draw_state() const { return last_state_; }

  // Refusals, to drive the failure paths of callers.
  bool refuse_vertex_shaders = false;
  bool refuse_pixel_shaders = false;
  bool refuse_declarations = false;
  bool refuse_surfaces = false;

 private:
  std::vector<RecordedCall> calls_;
  std::mutex calls_lock_;  // buffer locks arrive from the effect workers at once
  std::vector<uint32_t> destroyed_;
  RenderState last_state_;
};

}  // namespace vos::gpu
