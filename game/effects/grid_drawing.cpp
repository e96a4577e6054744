// The grid's two draw passes: the line quads the workers wrote (one draw of this frame's buffer, drawn while the
// eased line level is above its threshold) and the arena border (two textured quads per edge segment, written
// straight into the command stream).
#include <algorithm>
#include <cmath>

#include "effects/arena_bounds.h"
#include "effects/background_grid.h"
#include "render/blend.h"
#include "render/camera.h"
#include "shaders/graphics_device_handle.h"
#include "shaders/shader_programs.h"
#include "vos/gpu/graphics_device.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using vos::gpu::GraphicsDevice;

namespace {

constexpr uint32_t kSamplerDirty = 0x80000000;
constexpr uint32_t kGridLineVertexCount = uint32_t(kGridLineQuads) * 4;

// Sampler 0's u and v address modes, u first.
void AddressModes(uint32_t device, uint32_t mode) {
  GraphicsDevice::SetSamplerAddressU(device, 0, mode);
  GraphicsDevice::SetSamplerAddressV(device, 0, mode);
}

// A texture coordinate from the distance into the arena along one axis: 0 at or beyond the near side, at most 1.
float Coordinate(float into, float span) {
  // Written as a negated test so that a not-a-number distance also gives 0.
  if (!(into > 0.0f)) return 0.0f;
  return std::min(into / span, 1.0f);
}

}  // namespace

// Eases the line level towards 1 in play and towards 0 otherwise, by a fixed share of the
// remaining gap per call. With a rate of 0.1 it climbs 0, 0.1, 0.19 and falls 1, 0.9, 0.81. The
// level is stored before the threshold test, so it keeps moving while nothing is drawn.
void BackgroundGrid::DrawPass(uint8_t in_play, uint32_t texture) {
  float level = *g_grid_line_width;
  level = in_play ? std::fmaf(1.0f - level, kGridLineEaseRate, level) : std::fmaf(-level, kGridLineEaseRate, level);
  *g_grid_line_width = level;
  if (!(level > kGridLineDrawThreshold)) return;
  if (*g_grid_line_vertex_buffers == 0u) return;  // not created yet: nothing was written to draw
  uint32_t device = GraphicsDeviceHandle();
  SetCameraTransform();
  SetBlendAdditive();
  GraphicsDevice::SetTexture(device, 0, texture, kSamplerDirty);
  AddressModes(device, vos::gpu::kAddressClamp);
  SelectShaderProgram(BuiltinProgram(kProgramGridLines));
  uint32_t buffer = (**g_grid_line_vertex_buffers)[size_t(int32_t(*g_grid_frame_index))];
  GraphicsDevice::SetStreamSource(device, 0, buffer, 0, kGridVertexBytes, 1);
  // The vertex count is fixed, so the whole buffer is drawn and each of its quads must hold valid
  // vertices.
  GraphicsDevice::DrawVertices(device, vos::gpu::kPrimitiveQuadList, 0, kGridLineVertexCount);
  // Clamping is only for this draw; wrap mode and an empty texture slot are put back for what
  // follows.
  AddressModes(device, vos::gpu::kAddressWrap);
  GraphicsDevice::SetTexture(device, 0, 0, kSamplerDirty);
}

void BackgroundGrid::DrawSecondPass(uint32_t texture) {
  uint32_t device = GraphicsDeviceHandle();
  SetCameraTransform();
  SetBlendAdditive();
  SelectShaderProgram(BuiltinProgram(kProgramGridBorder));
  AddressModes(device, vos::gpu::kAddressClamp);
  GraphicsDevice::SetTexture(device, 0, texture, kSamplerDirty);
  int32_t count = *g_grid_edge_segment_count;
  // Two quads of 4 vertices per segment: 10 segments reserve 80 vertices, and the loop must write
  // exactly that many. An address of 0 skips the writing and EndVertices, but the sampler state is
  // still restored.
  uint32_t at = GraphicsDevice::BeginVertices(device, vos::gpu::kPrimitiveQuadList, uint32_t(count) * 8,
                                              kGridVertexBytes);
  if (at != 0) {
    auto* p = vos::GuestToHost<GridQuadVertex>(at);
    float e = *g_arena_extent, b = *g_arena_bounds;
    for (int32_t i = 0; i < count; ++i) {
      const GridEdgeSegment& s = (*g_grid_edge_segments)[size_t(i)];
      WriteSegmentQuad(p, s.start, s.end, kBorderHalfWidth, 0.5f, kBorderTextureInset, 0.0f);
      p += 4;
      float v = g_grid_edge_tunable->value;
      float ratio = e / b, grow = v - 1.0f;
      // Scales y so that the outer border lies equally far out on both axes. With e = 200, b = 100
      // and v = 1.1, sy is 1 + 2 * 0.1 = 1.2, and the corner (200, 100) moves to (220, 120), 20
      // each way.
      float sy = std::fmaf(ratio, grow, 1.0f);
      be<float> a2[2] = {float(s.start[0]) * v, float(s.start[1]) * sy};
      be<float> b2[2] = {float(s.end[0]) * v, float(s.end[1]) * sy};
      WriteSegmentQuad(p, a2, b2, kBorderHalfWidth, 0.5f, kBorderTextureInset, 0.0f);
      p += 4;
    }
    GraphicsDevice::EndVertices(device);
  }
  GraphicsDevice::SetTexture(device, 0, 0, kSamplerDirty);
  AddressModes(device, vos::gpu::kAddressWrap);
}

// Writes 4 vertices around the segment, widened by across to both sides and lengthened by along at
// both ends. Positions and texture points are worked out separately from the same end points.
void BackgroundGrid::WriteSegmentQuad(GridQuadVertex* vertices, const be<float>* start, const be<float>* end,
                                      float across, float along, float texture_across, float texture_along) {
  float e = *g_arena_extent, b = *g_arena_bounds;
  float z = g_grid_depth->value;
  float ax = start[0], ay = start[1], bx = end[0], by = end[1];
  float dx = bx - ax, dy = by - ay;
  // The epsilon keeps a segment of no length from dividing by zero; its direction and normal
  // become 0 and the quad shrinks to a point.
  float w = float(1.0 / std::sqrt(double(dx) * double(dx) + double(dy) * double(dy) + kSegmentEpsilon));
  float tx = dx * w, ty = dy * w;
  // The normal is the direction turned a quarter left: (1, 0) gives (0, 1). Swapping start and end
  // therefore swaps the side that gets kBorderEdgeFactor.
  float nx = -ty, ny = tx;
  // p + s1 t + s2 n, fused per component.
  auto at = [&](float px, float py, float s1, float s2, float* ox, float* oy) {
    *ox = std::fmaf(s2, nx, std::fmaf(s1, tx, px));
    *oy = std::fmaf(s2, ny, std::fmaf(s1, ty, py));
  };
  struct Corner {
    float px, py, s_along, s_across, q_along, q_across, edge;
  };
  // The corners go round the outline, as a quad list needs. The texture offset across has the
  // opposite sign to the position offset, so each corner samples from the other side of the line.
  const Corner corners[4] = {
      {ax, ay, -along, across, -texture_along, -texture_across, kBorderEdgeFactor},
      {ax, ay, -along, -across, -texture_along, texture_across, 1.0f},
      {bx, by, along, -across, texture_along, texture_across, 1.0f},
      {bx, by, along, across, texture_along, -texture_across, kBorderEdgeFactor},
  };
  for (int i = 0; i < 4; ++i) {
    const Corner& c = corners[i];
    float x, y, qx, qy;
    at(c.px, c.py, c.s_along, c.s_across, &x, &y);
    at(c.px, c.py, c.q_along, c.q_across, &qx, &qy);
    GridQuadVertex& v = vertices[i];
    v.x = x;
    v.y = y;
    v.z = z;
    // The texture is laid over the arena, not along the segment: qx = -e gives u = 0, and qy = b
    // gives v = 0, so v grows as y falls.
    v.u = Coordinate(e + qx, kGridLatticeScale * e);
    v.v = Coordinate(b - qy, kGridLatticeScale * b);
    v.intensity = 1.0f;
    v.edge = c.edge;
  }
}

VOS_GUEST_FUNCTION(BackgroundGrid::DrawPass);
VOS_GUEST_FUNCTION(BackgroundGrid::DrawSecondPass);
VOS_GUEST_FUNCTION(BackgroundGrid::WriteSegmentQuad);

}  // namespace ozu
