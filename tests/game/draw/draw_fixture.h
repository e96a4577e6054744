// A device on the recording backend with the pooled buffers made and every batch emptied, the drawing tunables
// at known values, and helpers that read back what the emitters wrote.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "draw/frame.h"
#include "effects/background_grid.h"
#include "draw/glow_lines.h"
#include "draw/line_batch.h"
#include "shaders/graphics_device_handle.h"
#include "shaders/vertex_buffer_pool.h"
#include "support/gpu_fixture.h"

namespace ozu::test {

using Vertex = std::array<float, 8>;  // x, y, z, w, r, g, b, a (sprites: x, y, u, v, r, g, b, 0)

class DrawTest : public DeviceTest {
 protected:
  void SetUp() override { MakeMachine(false); }

  void MakeMachine(bool gl, uint32_t width = 64, uint32_t height = 32) {
    MakeDevice(gl, width, height);
    *g_graphics_device = device;
    CreateVertexBufferPool();
    EmptyLineBatches();
    g_glow_line_width->value = 1.0f;
    g_glow_line_width_layer_b->value = 1.0f;
    g_line_width_2d->value = 1.0f;
    g_overlay_offset_x->value = 0.0f;
    g_overlay_offset_y->value = 0.0f;
    g_overlay_depth->value = 0.0f;
    g_render_settings->line_width_scale = 1.0f;
    if (recorder) recorder->Clear();
  }

  static LineBatch* Batch(int k) { return LineBatchNumber(k); }

  // Opens every batch, as the frame renderer does before its passes.
  static void OpenAll() {
    for (int k = 0; k < kLineBatchCount; ++k) LineBatch::BeginImmediate(Batch(k));
  }

  // The vertices handed out so far from the open buffer of batch k (line or sprite layout).
  static std::vector<Vertex> Written(int k, bool sprite = false) {
    const LineBatch* batch = Batch(k);
    std::vector<Vertex> out;
    uint32_t stride = sprite ? kSpriteVertexStride : kGlowVertexStride;
    for (int32_t i = 0; i < batch->used; ++i) {
      Vertex v{};
      const auto* f = vos::GuestToHost<vos::be<float>>(batch->write_base + uint32_t(i) * stride);
      for (uint32_t j = 0; j < stride / 4; ++j) v[j] = f[j];
      out.push_back(v);
    }
    return out;
  }

  // A guest float record (a point or a colour).
  vos::be<float>* Floats(std::initializer_list<float> values) {
    auto* p = vos::GuestToHost<vos::be<float>>(machine.heap().AllocZeroed(16));
    int i = 0;
    for (float v : values) p[i++] = v;
    return p;
  }
  ColourRecord* Colour(float r, float g, float b, float a) {
    return reinterpret_cast<ColourRecord*>(Floats({r, g, b, a}));
  }
};

}  // namespace ozu::test
