// Textures, vertex buffers, index buffers and surfaces the game makes, and the pool of 256 vertex buffers.
#include <gtest/gtest.h>
#include <signal.h>

#include <set>

#include "shaders/gpu_resources.h"
#include "shaders/graphics_device_handle.h"
#include "shaders/vertex_buffer_pool.h"
#include "support/gpu_fixture.h"
#include "vos/gpu/graphics_device.h"
#include "vos/memory/physical_memory.h"
#include "vos/memory/guest_layout.h"

namespace {

using namespace ozu;
using namespace vos::gpu;
using ozu::test::DeviceTest;

// Checks the game's creation functions for textures, buffers and surfaces on a recording device,
// and the ring of vertex buffers built on them. A resource has a header in the game heap and, for
// textures and vertex buffers, separate physical memory, so the failure cases exhaust one store
// and watch the byte count of the other for leaks. Set-up publishes the device in the global
// handle before a resource is made. The pool is filled by CreateVertexBufferPool, which must run
// before NextPooledVertexBuffer hands out its slots in turn.
class GpuResourceTest : public DeviceTest {
 protected:
  void SetUp() override {
    // The device has to exist before its address is stored in the global handle; calls such as
    // CreateIndexBuffer16 take no device argument, yet the recorded call carries this one.
    MakeDevice(false);
    *g_graphics_device = device;
  }
  // Takes all physical memory but `keep` bytes.
  void ExhaustPhysicalMemory(uint32_t keep) {
    // The amounts are unsigned, so keep must not exceed what is free or the subtraction wraps. The
    // remainder is taken as one block. A failed ASSERT here leaves only this helper, not the test
    // that called it.
    uint32_t total = vos::layout::kPhysicalLimit - vos::layout::kPhysicalBase;
    uint32_t in_use = uint32_t(PhysicalBytesInUse());
    ASSERT_NE(AllocatePhysical(total - in_use - keep, 0), 0u);
  }
};

TEST_F(GpuResourceTest, TextureHasOneLevelAndExactlyTheReportedMemory) {
  uint32_t t = CreateTexture2D(31, 31, 0x28000002, 0);
  ASSERT_NE(t, 0u);
  auto* header = vos::GuestToHost<GraphicsTexture>(t);
  EXPECT_EQ(header->width.get(), 31u);
  EXPECT_EQ(header->height.get(), 31u);
  EXPECT_EQ(header->levels.get(), 1u);
  EXPECT_EQ(header->format.get(), 0x28000002u);
  EXPECT_EQ(header->exponent_bias.get(), 0);
  uint32_t memory = header->base_address;
  EXPECT_GE(memory, vos::layout::kPhysicalBase);
  EXPECT_LT(memory, vos::layout::kPhysicalLimit);
  // The fourth argument reaches the header unchanged.
  uint32_t resolved = CreateTexture2D(64, 36, 0x1A20015A, 5);
  EXPECT_EQ(vos::GuestToHost<GraphicsTexture>(resolved)->exponent_bias.get(), 5);
  // The lock hands out that memory.
  auto* rect = machine.New<LockedRect>();
  // The rectangle lives in guest memory because the lock fills it in there. The pitch is checked
  // only as a lower bound, since rows may be padded.
  EXPECT_EQ(GraphicsTexture::LockRect(t, 0, rect, 0, 0), 0);
  EXPECT_EQ(rect->bits.get(), memory);
  EXPECT_GE(uint32_t(rect->pitch.get()), 31u);
}

TEST_F(GpuResourceTest, VertexBufferGetsExactlyItsSize) {
  // The difference in bytes in use shows that nothing is added for alignment or a header; the
  // pool's exhaustion test depends on that exact size.
  uint64_t before = PhysicalBytesInUse();
  uint32_t b = CreateVertexBuffer(131072);
  ASSERT_NE(b, 0u);
  auto* header = vos::GuestToHost<GraphicsVertexBuffer>(b);
  EXPECT_EQ(header->size.get(), 131072u);
  EXPECT_EQ(PhysicalBytesInUse() - before, 131072u);
  EXPECT_EQ(GraphicsVertexBuffer::Lock(b, 0, 0, 0), header->base_address.get());
}

TEST_F(GpuResourceTest, PhysicalFailureReturnsZeroAndFreesTheHeader) {
  // 64 KiB is too little for the 128 KiB buffer but leaves room for the 4096-byte one at the end.
  // The heap count is taken afterwards, so an equal count later means that no header was left
  // behind.
  ExhaustPhysicalMemory(64 * 1024);
  uint64_t heap_before = machine.heap().bytes_in_use();
  EXPECT_EQ(CreateVertexBuffer(131072), 0u);
  EXPECT_EQ(machine.heap().bytes_in_use(), heap_before);
  EXPECT_EQ(CreateTexture2D(512, 512, 0x18280186, 0), 0u);
  EXPECT_EQ(machine.heap().bytes_in_use(), heap_before);
  // What still fits is still made.
  EXPECT_NE(CreateVertexBuffer(4096), 0u);
}

TEST_F(GpuResourceTest, HeaderFailureReturnsZeroWithoutTakingMemory) {
  // Fill the game heap so the 32-byte header cannot be had.
  while (machine.heap().Alloc(1 << 20)) {
  }
  // Blocks of 1 MiB use up most of the heap quickly; the 16-byte ones then fill the gaps until not
  // even half a header fits.
  while (machine.heap().Alloc(16)) {
  }
  uint64_t physical_before = PhysicalBytesInUse();
  EXPECT_EQ(CreateVertexBuffer(131072), 0u);
  EXPECT_EQ(CreateTexture2D(4, 4, 0x18280186, 0), 0u);
  EXPECT_EQ(PhysicalBytesInUse(), physical_before);
}

TEST_F(GpuResourceTest, UnknownTextureFormatFailsCleanly) {
  // The heap count must come back to this value, whether the format is refused before or after a
  // header is taken.
  uint64_t heap_before = machine.heap().bytes_in_use();
  EXPECT_EQ(CreateTexture2D(4, 4, 0x12345678, 0), 0u);
  EXPECT_EQ(machine.heap().bytes_in_use(), heap_before);
}

TEST_F(GpuResourceTest, IndexBufferAndSurfaceForwardTheirArguments) {
  recorder->Clear();
  uint32_t ib = CreateIndexBuffer16(92928, 1);
  EXPECT_NE(ib, 0u);
  auto calls = recorder->CallsNamed("GraphicsDevice::CreateIndexBuffer");
  ASSERT_EQ(calls.size(), 1u);
  // The caller's size and its 1 arrive as the second and fourth arguments; the device and the two
  // zeros are supplied by the function.
  EXPECT_EQ(calls[0].args, (std::vector<uint64_t>{device, 92928, 0, 1, 0}));

  uint32_t a = CreateRenderTargetSurface(ctx, 320, 180, 0x1A2201BF, 0, 0);
  // The last argument is the surface's first tile, so a non-zero value here shows that it is
  // passed on and not fixed at 0.
  uint32_t b = CreateRenderTargetSurface(ctx, 80, 45, 0x1A2201BF, 0, 7);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  auto* sa = vos::GuestToHost<GraphicsSurface>(a);
  auto* sb = vos::GuestToHost<GraphicsSurface>(b);
  EXPECT_EQ(sa->width.get(), 320u);
  EXPECT_EQ(sa->first_tile.get(), 0u);
  EXPECT_EQ(sb->first_tile.get(), 7u);
  EXPECT_EQ(sb->format.get(), 0x1A2201BFu);
  // A surface the device refuses comes back as 0.
  recorder->refuse_surfaces = true;
  EXPECT_EQ(CreateRenderTargetSurface(ctx, 320, 180, 0x1A2201BF, 0, 0), 0u);
  EXPECT_EQ(CreateRenderTargetSurface(ctx, 0, 180, 0x1A2201BF, 0, 0), 0u);
}

TEST_F(GpuResourceTest, PoolHandsOutTheRingInOrder) {
  CreateVertexBufferPool();
  std::set<uint32_t> distinct;
  for (uint32_t k = 0; k < kVertexBufferPoolSize; ++k) {
    uint32_t b = (*g_vertex_buffer_pool)[k];
    ASSERT_NE(b, 0u) << k;
    EXPECT_EQ(vos::GuestToHost<GraphicsVertexBuffer>(b)->size.get(), 131072u);
    distinct.insert(b);
  }
  // A set drops duplicates, so 256 entries mean that no two slots share a buffer.
  EXPECT_EQ(distinct.size(), 256u);
  EXPECT_EQ(g_vertex_buffer_pool_next->get(), 0u);
  EXPECT_EQ(NextPooledVertexBuffer(), (*g_vertex_buffer_pool)[0].get());
  // The first take moved the index to 1, and these 254 bring it to 255, the last slot. The next
  // take must return that slot and wrap the index in the same call, or a later take would read
  // past the table.
  for (uint32_t take = 2; take <= 255; ++take) NextPooledVertexBuffer();
  EXPECT_EQ(g_vertex_buffer_pool_next->get(), 255u);
  EXPECT_EQ(NextPooledVertexBuffer(), (*g_vertex_buffer_pool)[255].get());  // the 256th take
  EXPECT_EQ(g_vertex_buffer_pool_next->get(), 0u);                          // never 256
  EXPECT_EQ(NextPooledVertexBuffer(), (*g_vertex_buffer_pool)[0].get());   // the 257th take
}

TEST_F(GpuResourceTest, PoolAsksForExactly256BuffersOf128KiB) {
  // Drops the calls made during set-up, so the headers counted below come from the pool alone.
  recorder->Clear();
  CreateVertexBufferPool();
  auto headers = recorder->CallsNamed("SetBufferHeader");
  ASSERT_EQ(headers.size(), 256u);
  for (const auto& h : headers) EXPECT_EQ(h.args[0], 131072u);
}

using GpuResourceDeathTest = GpuResourceTest;

// A pool buffer that cannot be made would later be locked and written through: start-up stops, saying why.
TEST_F(GpuResourceDeathTest, PoolStopsStartUpWhenABufferCannotBeMade) {
  // The threadsafe style runs the test again in a fresh process, so it must be chosen before the
  // death check below.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Exactly 100 buffers' worth of memory is left, so indices 0 to 99 succeed and index 100 is the
  // first to fail, as the message says. The memory is used up in the child process, so the
  // parent's is untouched.
  EXPECT_EXIT(
      {
        ExhaustPhysicalMemory(100 * 131072);
        CreateVertexBufferPool();
      },
      ::testing::KilledBySignal(SIGABRT), "Vertex buffer pool: buffer 100 of 131072 bytes cannot be created");
}

}  // namespace
