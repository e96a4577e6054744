/*
 * Nothing is drawn here: calls are appended to one list in order of arrival, and each draw adds
 * its vertices to the newest entry, so a call must be recorded before its draw. Create methods
 * just answer from the refusal flags, which are read afresh each time.
 */
#include "vos/gpu/recording_backend.h"

#include <cstring>

namespace vos::gpu {

void RecordingBackend::OnCall(const char* call, std::initializer_list<uint64_t> args,
                              std::initializer_list<float> floats) {
  std::lock_guard guard(calls_lock_);
  calls_.push_back(RecordedCall{call, args, floats, {}, 0, 0});
}

bool RecordingBackend::CreateShader(uint32_t id, ShaderStage stage, uint32_t program) {
  return stage == ShaderStage::kVertex ? !refuse_vertex_shaders : !refuse_pixel_shaders;
}

bool RecordingBackend::CreateDeclaration(uint32_t id, const std::vector<VertexAttribute>& attributes) {
  return !refuse_declarations;
}

bool RecordingBackend::LinkProgram(uint32_t vertex_shader_id, uint32_t pixel_shader_id,
                                   const std::vector<VertexAttribute>& attributes, uint32_t stride) {
  // Links share the list with the console calls, so their relative order can be checked.
  calls_.push_back(RecordedCall{"Link", {vertex_shader_id, pixel_shader_id, stride}, {}, {}, 0, 0});
  return true;
}

bool RecordingBackend::CreateSurface(uint32_t id, uint32_t width, uint32_t height, uint32_t format) {
  return !refuse_surfaces;
}

void RecordingBackend::Draw(const RenderState& state, const DrawBatch& batch) {
  // Kept even when no call has been recorded and the vertices are dropped.
  last_state_ = state;
  if (calls_.empty()) return;
  // The draw belongs to the console call just recorded (DrawVertices, DrawIndexedVertices or EndVertices).
  RecordedCall& call = calls_.back();
  call.primitive = batch.primitive;
  call.vertex_count = batch.vertex_count;
  // Sized in floats: 3 vertices of 20 bytes give 15. Widening to size_t first keeps the product
  // from wrapping at 32 bits.
  call.vertices.resize(size_t(batch.vertex_count) * batch.stride / 4);
  std::memcpy(call.vertices.data(), batch.vertices, call.vertices.size() * 4);
}

void RecordingBackend::DestroyObject(uint32_t id) { destroyed_.push_back(id); }

std::vector<RecordedCall> RecordingBackend::CallsNamed(std::string_view name) const {
  std::vector<RecordedCall> out;
  for (const RecordedCall& c : calls_)
    if (c.name == name) out.push_back(c);
  return out;
}

size_t RecordingBackend::Count(std::string_view name) const {
  size_t n = 0;
  for (const RecordedCall& c : calls_) n += c.name == name;
  return n;
}

}  // namespace vos::gpu
