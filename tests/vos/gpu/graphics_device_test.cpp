// The graphics device layer: handles and headers, guest data swapped at draw time, bad input, physical memory.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "support/gpu_fixture.h"
#include "support/png_image.h"
#include "vos/gpu/gpu_backend.h"
#include "vos/gpu/graphics_device.h"
#include "vos/memory/physical_memory.h"
#include "vos/memory/guest_layout.h"
#include "vos/ppc/function_registry.h"

namespace {

using namespace vos::gpu;
using ozu::test::DeviceTest;
using ozu::test::LogCapture;

class GraphicsDeviceTest : public DeviceTest {
 protected:
  // A vertex buffer made the way the game makes one: header from the heap, memory from physical memory.
  uint32_t VertexBuffer(uint32_t size) {
    uint32_t header = machine.heap().Alloc(sizeof(GraphicsVertexBuffer));
    SetBufferHeader(size, 0, 0, 0, vos::GuestToHost<GraphicsVertexBuffer>(header));
    OffsetResourceAddress(header, AllocatePhysical(size, 0));
    return header;
  }
  void WriteFloats(uint32_t at, const std::vector<float>& values) {
    for (size_t i = 0; i < values.size(); ++i) vos::StoreBE<float>(vos::GuestToHost(at + uint32_t(4 * i)), values[i]);
  }
};

TEST_F(GraphicsDeviceTest, DeviceHasABackBufferBoundAsTarget) {
  MakeDevice(false, 128, 72);
  auto* d = vos::GuestToHost<GraphicsDevice>(device);
  EXPECT_EQ(d->width.get(), 128u);
  EXPECT_EQ(d->height.get(), 72u);
  uint32_t target = GraphicsDevice::GetRenderTarget(device, 0);
  EXPECT_EQ(target, d->back_buffer.get());
  auto* surface = vos::GuestToHost<GraphicsSurface>(target);
  EXPECT_EQ(surface->width.get(), 128u);
  EXPECT_EQ(surface->head.reference_count.get(), 2u);  // the device's and the caller's
  EXPECT_EQ(GraphicsResource::Release(target), 1u);
}

TEST_F(GraphicsDeviceTest, CreationWithoutParametersFailsWithAStatus) {
  LogCapture log;
  SetBackendFactory([] { return std::make_unique<GpuBackend>(); });
  auto* out = machine.New<vos::be<uint32_t>>();
  *out = 0xFFFFFFFFu;
  EXPECT_LT(CreateGraphicsDevice(0, 1, 0, 0, nullptr, out), 0);
  EXPECT_EQ(out->get(), 0u);
  EXPECT_TRUE(log.Contains("8876086C"));
  // A backend that cannot be made (no GL context) fails too, and later calls on device 0 do nothing.
  SetBackendFactory([] { return std::unique_ptr<GpuBackend>(); });
  auto* parameters = machine.New<PresentParameters>();
  EXPECT_LT(CreateGraphicsDevice(0, 1, 0, 0, parameters, out), 0);
  EXPECT_EQ(out->get(), 0u);
  EXPECT_EQ(GraphicsDevice::CreateVertexShader(0, 0), 0u);
  GraphicsDevice::SetTexture(0, 0, 0, 0);
  GraphicsDevice::Present(0);
}

// Vertices stay big-endian in guest memory; a draw hands the drawn range to the backend in host order.
TEST_F(GraphicsDeviceTest, QuadDrawSwapsTheDrawnRange) {
  MakeDevice(false);
  uint32_t vb = VertexBuffer(4096);
  uint32_t data = GraphicsVertexBuffer::Lock(vb, 0, 0, 0);
  ASSERT_NE(data, 0u);
  std::vector<float> floats(8 * 8);
  for (size_t i = 0; i < floats.size(); ++i) floats[i] = float(i) + 0.5f;
  WriteFloats(data, floats);
  GraphicsVertexBuffer::Unlock(vb);
  GraphicsDevice::SetStreamSource(device, 0, vb, 0, 32, 1);
  GraphicsDevice::DrawVertices(device, kPrimitiveQuadList, 4, 4);
  auto draws = recorder->CallsNamed("GraphicsDevice::DrawVertices");
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].primitive, uint32_t(kPrimitiveQuadList));
  EXPECT_EQ(draws[0].vertex_count, 4u);
  ASSERT_EQ(draws[0].vertices.size(), 32u);
  for (size_t i = 0; i < 32; ++i) EXPECT_EQ(draws[0].vertices[i], floats[32 + i]);
}

TEST_F(GraphicsDeviceTest, DrawPastTheBufferEndIsClippedAndLogged) {
  MakeDevice(false);
  uint32_t vb = VertexBuffer(32 * 6);
  GraphicsDevice::SetStreamSource(device, 0, vb, 0, 32, 1);
  LogCapture log;
  GraphicsDevice::DrawVertices(device, kPrimitiveQuadList, 4, 8);
  EXPECT_TRUE(log.Contains("pass the end"));
  auto draws = recorder->CallsNamed("GraphicsDevice::DrawVertices");
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].vertex_count, 2u);
}

TEST_F(GraphicsDeviceTest, IndexedDrawUploadsOnlyTheVerticesItUses) {
  MakeDevice(false);
  uint32_t vb = VertexBuffer(100 * 16);
  uint32_t data = GraphicsVertexBuffer::Lock(vb, 0, 0, 0);
  std::vector<float> floats(100 * 4);
  for (size_t i = 0; i < floats.size(); ++i) floats[i] = float(i);
  WriteFloats(data, floats);
  uint32_t ib = GraphicsDevice::CreateIndexBuffer(device, 8 * 2, 0, kIndexFormat16, 0);
  ASSERT_NE(ib, 0u);
  uint32_t indices = GraphicsIndexBuffer::Lock(ib, 0, 0, 0);
  const uint16_t values[8] = {10, 11, 13, 12, 11, 14, 15, 13};
  for (int i = 0; i < 8; ++i) vos::StoreBE<uint16_t>(vos::GuestToHost(indices + 2 * uint32_t(i)), values[i]);
  GraphicsDevice::SetStreamSource(device, 0, vb, 0, 16, 1);
  GraphicsDevice::SetIndices(device, ib);
  GraphicsDevice::DrawIndexedVertices(device, kPrimitiveQuadList, 0, 0, 8);
  auto draws = recorder->CallsNamed("GraphicsDevice::DrawIndexedVertices");
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].vertex_count, 6u);         // vertices 10 to 15
  EXPECT_EQ(draws[0].vertices[0], 40.0f);       // vertex 10's first float
  // An index beyond the buffer skips the draw.
  vos::StoreBE<uint16_t>(vos::GuestToHost(indices), uint16_t(100));
  GraphicsDevice::DrawIndexedVertices(device, kPrimitiveQuadList, 0, 0, 8);
  EXPECT_EQ(recorder->CallsNamed("GraphicsDevice::DrawIndexedVertices").back().vertex_count, 0u);
}

// The staging copy keeps its size: a small draw after a big one, then the big one again with new data, each
// arrives whole (vertices of seven words, so no draw is a whole number of vector blocks).
TEST_F(GraphicsDeviceTest, StagingServesDrawsOfEverySizeInTurn) {
  MakeDevice(false);
  constexpr uint32_t kStride = 28, kMany = 1001;
  uint32_t vb = VertexBuffer(kMany * kStride);
  uint32_t data = GraphicsVertexBuffer::Lock(vb, 0, 0, 0);
  GraphicsDevice::SetStreamSource(device, 0, vb, 0, kStride, 1);
  for (auto [count, bias] : {std::pair{kMany, 0.0f}, {5u, 0.25f}, {kMany, 0.5f}}) {
    std::vector<float> floats(size_t(kMany) * 7);
    for (size_t i = 0; i < floats.size(); ++i) floats[i] = float(i) + bias;
    WriteFloats(data, floats);
    GraphicsDevice::DrawVertices(device, kPrimitivePointList, 0, count);
    RecordedCall draw = recorder->CallsNamed("GraphicsDevice::DrawVertices").back();
    ASSERT_EQ(draw.vertices.size(), size_t(count) * 7);
    for (size_t i = 0; i < draw.vertices.size(); ++i) ASSERT_EQ(draw.vertices[i], floats[i]) << count << " " << i;
  }
}

// A backend that draws nothing is handed no vertices; one that reads guest order is handed the guest memory.
TEST_F(GraphicsDeviceTest, BackendsGetVerticesInTheOrderTheyAskFor) {
  struct Seen {
    const uint8_t* vertices = nullptr;
    uint32_t count = 0;
  };
  struct Backend : GpuBackend {
    Backend(VertexOrder order, Seen* seen) : order(order), seen(seen) {}
    VertexOrder vertex_order() const override { return order; }
    void Draw(const RenderState&, const DrawBatch& batch) override { *seen = {batch.vertices, batch.vertex_count}; }
    VertexOrder order;
    Seen* seen;
  };
  for (VertexOrder order : {VertexOrder::kNone, VertexOrder::kGuest}) {
    Seen seen;
    vos::gpu::ResetGraphicsDevice();
    SetBackendFactory([&] { return std::make_unique<Backend>(order, &seen); });
    auto* parameters = machine.New<PresentParameters>();
    auto* out = machine.New<vos::be<uint32_t>>();
    ASSERT_EQ(CreateGraphicsDevice(0, 1, 0, 0, parameters, out), 0);
    uint32_t vb = VertexBuffer(64 * 16);
    GraphicsDevice::SetStreamSource(*out, 0, vb, 0, 16, 1);
    GraphicsDevice::DrawVertices(*out, kPrimitiveQuadList, 8, 4);
    EXPECT_EQ(seen.count, 4u);
    uint32_t first = vos::GuestToHost<GraphicsVertexBuffer>(vb)->base_address + 8 * 16;
    EXPECT_EQ(seen.vertices, order == VertexOrder::kNone ? nullptr : vos::GuestToHost(first));
  }
}

// Indices converted once serve later draws only while the guest's bytes and the base vertex stay the same.
TEST_F(GraphicsDeviceTest, IndexedDrawsFollowChangedIndicesAndBase) {
  MakeDevice(false);
  uint32_t vb = VertexBuffer(100 * 16);
  std::vector<float> floats(100 * 4);
  for (size_t i = 0; i < floats.size(); ++i) floats[i] = float(i);
  WriteFloats(GraphicsVertexBuffer::Lock(vb, 0, 0, 0), floats);
  uint32_t ib = GraphicsDevice::CreateIndexBuffer(device, 4 * 4, 0, kIndexFormat32, 0);
  uint32_t indices = GraphicsIndexBuffer::Lock(ib, 0, 0, 0);
  const uint32_t values[4] = {20, 21, 23, 22};
  for (int i = 0; i < 4; ++i) vos::StoreBE<uint32_t>(vos::GuestToHost(indices + 4 * uint32_t(i)), values[i]);
  GraphicsDevice::SetStreamSource(device, 0, vb, 0, 16, 1);
  GraphicsDevice::SetIndices(device, ib);
  struct Case {
    int32_t base;
    uint32_t rewrite_first;  // 0: leave the indices as they are
    float first_vertex_x;
    uint32_t vertex_count;
  };
  for (const Case& c : {Case{0, 0, 80.0f, 4}, Case{0, 0, 80.0f, 4}, Case{5, 0, 100.0f, 4}, Case{5, 30, 104.0f, 10},
                        Case{0, 30, 84.0f, 10}}) {
    if (c.rewrite_first) vos::StoreBE<uint32_t>(vos::GuestToHost(indices), c.rewrite_first);
    GraphicsDevice::DrawIndexedVertices(device, kPrimitiveQuadList, c.base, 0, 4);
    RecordedCall draw = recorder->CallsNamed("GraphicsDevice::DrawIndexedVertices").back();
    ASSERT_EQ(draw.vertex_count, c.vertex_count) << "base " << c.base;
    EXPECT_EQ(draw.vertices[0], c.first_vertex_x) << "base " << c.base;
  }
}

TEST_F(GraphicsDeviceTest, BeginVerticesRefusesWhatDoesNotFit) {
  MakeDevice(false);
  EXPECT_EQ(GraphicsDevice::BeginVertices(device, kPrimitiveQuadList, 0, 28), 0u);
  EXPECT_EQ(GraphicsDevice::BeginVertices(device, kPrimitiveQuadList, 1u << 20, 28), 0u);
  uint32_t at = GraphicsDevice::BeginVertices(device, kPrimitiveRectList, 3, 16);
  ASSERT_NE(at, 0u);
  WriteFloats(at, {0, 0, 0, 0, 8, 0, 1, 0, 8, 4, 1, 1});
  GraphicsDevice::EndVertices(device);
  auto ends = recorder->CallsNamed("GraphicsDevice::EndVertices");
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].primitive, uint32_t(kPrimitiveRectList));
  EXPECT_EQ(ends[0].vertices[9], 4.0f);
  // An EndVertices without a Begin draws nothing.
  GraphicsDevice::EndVertices(device);
  EXPECT_EQ(recorder->CallsNamed("GraphicsDevice::EndVertices").back().vertex_count, 0u);
}

// Handles that are not live resources are ignored (logged once), never dereferenced as something else.
TEST_F(GraphicsDeviceTest, BadHandlesAreIgnored) {
  MakeDevice(false);
  LogCapture log;
  uint32_t junk = machine.heap().AllocZeroed(64);
  vos::StoreBE<uint32_t>(vos::GuestToHost(junk), kResourceTexture);
  GraphicsDevice::SetTexture(device, 0, junk, 0x80000000u);
  GraphicsDevice::SetTexture(device, 1, 0x7FFFF000u, 0);  // not even mapped
  GraphicsDevice::SetStreamSource(device, 0, junk, 0, 32, 1);
  GraphicsDevice::DrawVertices(device, kPrimitiveQuadList, 0, 4);
  EXPECT_EQ(GraphicsVertexBuffer::Lock(junk, 0, 0, 0), 0u);
  EXPECT_LT(GraphicsTexture::LockRect(junk, 0, machine.New<LockedRect>(), 0, 0), 0);
  GraphicsDevice::SetTexture(device, 99, 0, 0);  // no such sampler
  EXPECT_TRUE(log.Contains("not a live resource"));
  EXPECT_EQ(recorder->CallsNamed("GraphicsDevice::DrawVertices")[0].vertex_count, 0u);
  // A call on a device that is not the one that exists.
  GraphicsDevice::Present(device + 16);
  EXPECT_TRUE(log.Contains("does not exist"));
}

TEST_F(GraphicsDeviceTest, LastReleaseDestroysTheObjectAndADeviceMadeHeader) {
  MakeDevice(false);
  uint32_t surface = GraphicsDevice::CreateRenderTarget(device, 16, 16, 0x1A2201BF, 0, nullptr);
  ASSERT_NE(surface, 0u);
  uint32_t id = vos::GuestToHost<GraphicsSurface>(surface)->head.host_id;
  uint64_t heap = machine.heap().bytes_in_use();
  EXPECT_EQ(GraphicsResource::AddRef(surface), 2u);
  EXPECT_EQ(GraphicsResource::Release(surface), 1u);
  EXPECT_TRUE(recorder->destroyed().empty());
  EXPECT_EQ(GraphicsResource::Release(surface), 0u);
  ASSERT_EQ(recorder->destroyed().size(), 1u);
  EXPECT_EQ(recorder->destroyed()[0], id);
  EXPECT_LT(machine.heap().bytes_in_use(), heap);
  // A header the game made stays the game's: the object goes, the memory does not.
  uint32_t vb = VertexBuffer(256);
  uint64_t heap_after = machine.heap().bytes_in_use();
  EXPECT_EQ(GraphicsResource::Release(vb), 0u);
  EXPECT_EQ(machine.heap().bytes_in_use(), heap_after);
  EXPECT_EQ(GraphicsVertexBuffer::Lock(vb, 0, 0, 0), 0u);  // no longer a live resource
}

TEST_F(GraphicsDeviceTest, SamplerAndRenderStateReachTheDraw) {
  MakeDevice(false);
  uint32_t header = machine.heap().Alloc(sizeof(GraphicsTexture));
  uint32_t bytes = SetTextureHeader(4, 4, 1, 0, 0x18280186, 0, 1, 0, 0, 0,
                                    vos::GuestToHost<GraphicsTexture>(header), 0, 0);
  ASSERT_GT(bytes, 0u);
  OffsetResourceAddress(header, AllocatePhysical(bytes, 0));
  GraphicsDevice::SetTexture(device, 2, header, 0x20000000u);
  GraphicsDevice::SetSamplerAddressU(device, 2, 6);
  GraphicsDevice::SetSamplerAddressV(device, 2, 2);
  GraphicsDevice::SetSamplerMinFilter(device, 2, 1);
  GraphicsDevice::SetBlendState(device, 0, 0x01000741);
  GraphicsDevice::SetViewportEnable(device, 0);
  std::vector<float> c = {1, 2, 3, 4, 5, 6, 7, 8};
  uint32_t data = machine.heap().Alloc(32);
  WriteFloats(data, c);
  GraphicsDevice::SetPixelShaderConstantF(device, 254, vos::GuestToHost<vos::be<float>>(data), 2);
  GraphicsDevice::SetPixelShaderConstantF(device, 255, vos::GuestToHost<vos::be<float>>(data), 2);  // clipped to 1
  GraphicsDevice::BeginVertices(device, kPrimitiveLineList, 2, 32);
  GraphicsDevice::EndVertices(device);
  const RenderState& s = recorder->last_draw_state();
  EXPECT_EQ(s.samplers[2].texture_id, vos::GuestToHost<GraphicsTexture>(header)->head.host_id.get());
  EXPECT_EQ(s.samplers[2].texture.width, 4u);
  EXPECT_EQ(s.samplers[2].address_u, 6u);
  EXPECT_EQ(s.samplers[2].address_v, 2u);
  EXPECT_EQ(s.samplers[2].min_filter, 1u);
  EXPECT_EQ(s.blend_word, 0x01000741u);
  EXPECT_FALSE(s.viewport_enable);
  EXPECT_EQ(s.pixel_constants[254][0], 1.0f);
  EXPECT_EQ(s.pixel_constants[255][3], 4.0f);
  // Unbinding.
  GraphicsDevice::SetTexture(device, 2, 0, 0x20000000u);
  GraphicsDevice::BeginVertices(device, kPrimitiveLineList, 2, 32);
  GraphicsDevice::EndVertices(device);
  EXPECT_EQ(recorder->last_draw_state().samplers[2].texture_id, 0u);
}

TEST_F(GraphicsDeviceTest, CallsGoThroughTheRegisterContract) {
  MakeDevice(false);
  // SetTexture(device, sampler, texture, mask) through its guest entry.
  uint32_t address = vos::FunctionRegistry::Get().Require("GraphicsDevice::SetTexture");
  vos::CallGuest(ctx, address, device, 3u, 0u, 0x10000000u);
  auto calls = recorder->CallsNamed("GraphicsDevice::SetTexture");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args, (std::vector<uint64_t>{device, 3, 0, 0x10000000}));
  // Clear's depth travels in f1 while the later integers keep their places.
  uint32_t clear = vos::FunctionRegistry::Get().Require("GraphicsDevice::Clear");
  vos::CallGuest(ctx, clear, device, 0u, 0u, 15u, 0xFF102030u, 0.5f, 7u, 0u);
  auto clears = recorder->CallsNamed("GraphicsDevice::Clear");
  ASSERT_EQ(clears.size(), 1u);
  EXPECT_EQ(clears[0].floats[0], 0.5f);
  EXPECT_EQ(clears[0].args[4], 0xFF102030u);
  EXPECT_EQ(clears[0].args[5], 7u);
}

// ---- Physical memory ------------------------------------------------------------------------------------------

TEST_F(GraphicsDeviceTest, PhysicalAllocationsLieInTheRangeAligned) {
  const uint64_t before = PhysicalBytesInUse();
  uint32_t a = AllocatePhysicalWrapper(100, 0xFFFFFFFF, 0, 0x20000404);
  EXPECT_EQ(PhysicalBytesInUse() - before, 0x1000u) << "whole pages: two resources never share one";
  uint32_t b = AllocatePhysicalWrapper(5000, 0xFFFFFFFF, 0x10000, 0x20000404);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  for (uint32_t p : {a, b}) {
    EXPECT_GE(p, vos::layout::kPhysicalBase);
    EXPECT_LT(p, vos::layout::kPhysicalLimit);
  }
  EXPECT_EQ(a % 0x1000, 0u);
  EXPECT_EQ(b % 0x10000, 0u);
  std::memset(vos::GuestToHost(b), 0xAB, 5000);  // writable
  // Backing the pages ahead of play keeps what they hold, from a start inside a page to past a page boundary.
  for (uint32_t i = 0; i < 5000; ++i) vos::GuestToHost<uint8_t>(b)[i] = uint8_t(i * 7 + 1);
  BackPhysicalPages(b + 100, 4500);
  BackPhysicalPages(0, 64);
  for (uint32_t i = 0; i < 5000; ++i) ASSERT_EQ(vos::GuestToHost<uint8_t>(b)[i], uint8_t(i * 7 + 1)) << i;
  // The game's start-up needs about 183 MB at once.
  uint32_t big = AllocatePhysical(190u << 20, 0);
  EXPECT_NE(big, 0u);
  EXPECT_EQ(AllocatePhysical(0x20000000, 0), 0u);  // more than the range
  EXPECT_EQ(AllocatePhysical(0, 0), 0u);
  EXPECT_EQ(AllocatePhysical(64, 3), 0u);  // alignment not a power of two
  const uint64_t with_big = PhysicalBytesInUse();
  FreePhysical(big);
  EXPECT_EQ(with_big - PhysicalBytesInUse(), uint64_t(190u << 20));
  EXPECT_NE(AllocatePhysical(400u << 20, 0), 0u) << "fits only where the freed block was";
  // The export through its register entry: (flags, size, protect, min, max, alignment).
  uint32_t entry = vos::FunctionRegistry::Get().Require("__imp__MmAllocatePhysicalMemoryEx");
  EXPECT_NE(vos::CallGuest<uint32_t>(ctx, entry, 0u, 8192u, 0x20000404u, 0u, 0xFFFFFFFFu, 0u), 0u);
}

// ---- Real GL ------------------------------------------------------------------------------------------------------

// Texels in guest byte order reach the GPU, the float target keeps colours above 1 through a resolve, and the
// front buffer reads back as bytes blue, green, red.
TEST_F(GraphicsDeviceTest, GlClearResolveAndFrontBuffer) {
  MakeDevice(true, 8, 4);
  uint32_t surface = GraphicsDevice::CreateRenderTarget(device, 8, 4, 0x1A2201BF, 0, nullptr);
  ASSERT_NE(surface, 0u);
  GraphicsDevice::SetRenderTarget(device, 0, surface);
  GraphicsDevice::Clear(device, 0, 0, 15, 0xFF336699u, 0.0f, 0, 0);
  std::vector<float> pixels;
  uint32_t w = 0, h = 0;
  uint32_t id = vos::GuestToHost<GraphicsSurface>(surface)->head.host_id;
  ASSERT_TRUE(ActiveBackend()->ReadSurface(id, &pixels, &w, &h));
  EXPECT_EQ(w, 8u);
  EXPECT_NEAR(pixels[0], 0x33 / 255.0f, 1e-3f);
  EXPECT_NEAR(pixels[1], 0x66 / 255.0f, 1e-3f);
  EXPECT_NEAR(pixels[2], 0x99 / 255.0f, 1e-3f);
  EXPECT_TRUE(ozu::test::WritePng(ozu::test::TestOutputPath("device_clear.png"), pixels, w, h));

  // Present the back buffer cleared to a known colour and read the front buffer.
  EXPECT_EQ(GraphicsDevice::GetFrontBuffer(device), 0u);  // nothing presented yet
  uint32_t back = vos::GuestToHost<GraphicsDevice>(device)->back_buffer;
  GraphicsDevice::SetRenderTarget(device, 0, back);
  GraphicsDevice::Clear(device, 0, 0, 15, 0xFF0080FFu, 0.0f, 0, 0);
  GraphicsDevice::Present(device);
  uint32_t front = GraphicsDevice::GetFrontBuffer(device);
  ASSERT_NE(front, 0u);
  auto* rect = machine.New<LockedRect>();
  ASSERT_EQ(GraphicsTexture::LockRect(front, 0, rect, 0, 0), 0);
  uint32_t dst = machine.heap().Alloc(8 * 4 * 4);
  UntileSurfaceRect(8, 4, 0, 6, 1, dst, 8 * 4, 0, rect->bits, 0);
  const uint8_t* texel = vos::GuestToHost(dst + 4 * (8 * 3 + 7));
  EXPECT_EQ(texel[0], 0xFF);  // blue
  EXPECT_EQ(texel[1], 0x80);  // green
  EXPECT_EQ(texel[2], 0x00);  // red
  GraphicsTexture::UnlockRect(front, 0);
  GraphicsResource::Release(front);
}

}  // namespace
