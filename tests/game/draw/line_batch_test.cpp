// The batches over the recording device: buffers taken in order, closed and drawn one draw per filled buffer, the
// buffer-switch thresholds, immediate flushes, and the guards of the limits the game never reaches.
#include <gtest/gtest.h>

#include "support/guest_fixture.h"
#include "draw_fixture.h"
#include "vos/gpu/graphics_device.h"

namespace {

using namespace ozu;
using ozu::test::DrawTest;
using ozu::test::LogCapture;

struct Draw {
  uint64_t buffer, stride, count;
  bool operator==(const Draw&) const = default;
};

class LineBatchTest : public DrawTest {
 protected:
  // The draws issued so far, each with the buffer and stride bound just before it.
  std::vector<Draw> Draws() const {
    std::vector<Draw> out;
    uint64_t buffer = 0, stride = 0;
    for (const auto& call : recorder->calls()) {
      if (call.name == "GraphicsDevice::SetStreamSource") {
        EXPECT_EQ(call.args[1], 0u);  // stream 0
        EXPECT_EQ(call.args[3], 0u);  // offset 0
        buffer = call.args[2], stride = call.args[4];
      } else if (call.name == "GraphicsDevice::DrawVertices") {
        EXPECT_EQ(call.args[1], uint64_t(vos::gpu::kPrimitiveQuadList));
        EXPECT_EQ(call.args[2], 0u);  // first vertex
        out.push_back({buffer, stride, call.args[3]});
      }
    }
    return out;
  }
  // Takes n vertices k times, writing each vertex's number into its first float.
  static void Fill(LineBatch* batch, int calls, int32_t n, bool sprite = false) {
    for (int c = 0; c < calls; ++c) {
      uint32_t at = sprite ? SpriteBatch::Alloc(batch, n) : LineBatch::Alloc(batch, n);
      for (int32_t i = 0; i < n; ++i)
        vos::StoreBE<float>(vos::GuestToHost(at + uint32_t(i) * (sprite ? 28u : 32u)), float(c * n + i));
    }
  }
  static uint32_t Buffer(const LineBatch* batch, int entry) { return batch->entries[entry].vertex_buffer; }
};

TEST_F(LineBatchTest, AFrameDrawsOneDrawPerFilledBufferInTheOrderTaken) {
  // The world pass: open 8, 1 and 2; fill; close; then the layers are drawn in their own order.
  for (int k : {8, 1, 2}) LineBatch::BeginImmediate(Batch(k));
  Fill(Batch(1), 1025, 4);  // 4100 vertices: a full buffer and 4 in the next
  Fill(Batch(2), 2, 8);
  Fill(Batch(8), 1, 4, true);
  for (int k : {2, 1, 8}) LineBatch::Close(Batch(k));
  EXPECT_EQ(Batch(1)->entry_count, 2);
  EXPECT_EQ(Batch(1)->entries[0].vertex_count, 4096);
  EXPECT_EQ(Batch(1)->entries[1].vertex_count, 4);
  // Buffers come from the ring in the order they were taken: 8, 1, 2, then 1's second.
  EXPECT_EQ(Buffer(Batch(8), 0), (*g_vertex_buffer_pool)[0]);
  EXPECT_EQ(Buffer(Batch(1), 0), (*g_vertex_buffer_pool)[1]);
  EXPECT_EQ(Buffer(Batch(2), 0), (*g_vertex_buffer_pool)[2]);
  EXPECT_EQ(Buffer(Batch(1), 1), (*g_vertex_buffer_pool)[3]);
  LineBatch::BeginImmediate(Batch(5));  // opened, never written: drawn as nothing
  LineBatch::Close(Batch(5));

  recorder->Clear();
  LineBatch::Draw(Batch(1));
  LineBatch::Draw(Batch(2));
  SpriteBatch::Draw(Batch(8));
  LineBatch::Draw(Batch(5));
  std::vector<Draw> expected = {{Buffer(Batch(1), 0), 32, 4096},
                                {Buffer(Batch(1), 1), 32, 4},
                                {Buffer(Batch(2), 0), 32, 16},
                                {Buffer(Batch(8), 0), 28, 4}};
  EXPECT_EQ(Draws(), expected);
  // The vertices reach the device as written, the second buffer starting with vertex 4096.
  auto draws = recorder->CallsNamed("GraphicsDevice::DrawVertices");
  ASSERT_EQ(draws.size(), 4u);
  EXPECT_EQ(draws[0].vertices[8 * 4095], 4095.0f);
  EXPECT_EQ(draws[1].vertices[0], 4096.0f);
  EXPECT_EQ(draws[3].vertices[7], 1.0f);  // the second sprite vertex, 28 bytes on

  // Drawing neither unlocks nor empties: a closed batch may be drawn again.
  recorder->Clear();
  LineBatch::Draw(Batch(2));
  EXPECT_EQ(Draws().size(), 1u);
  // After frame begin nothing is drawn until a batch is opened and filled again.
  EmptyLineBatches();
  recorder->Clear();
  for (int k = 0; k < kLineBatchCount; ++k) LineBatch::Draw(Batch(k));
  EXPECT_TRUE(Draws().empty());
}

// The switch happens only when used + n passes the capacity; the closed entry keeps what was used, and the
// request starts the fresh buffer (never split across two).
TEST_F(LineBatchTest, BufferSwitchThresholds) {
  struct Case {
    bool sprite;
    int32_t used, n;
    bool switches;
  };
  const Case cases[] = {
      {false, 4092, 4, false}, {false, 4096, 4, true}, {false, 4090, 8, true}, {false, 4088, 8, false},
      {false, 0, 4096, false}, {true, 4680, 1, false}, {true, 4680, 2, true},  {true, 4677, 4, false},
      {true, 4678, 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.sprite ? "sprite" : "line") << " used " << c.used << " n " << c.n);
    EmptyLineBatches();
    LineBatch* batch = Batch(c.sprite ? 8 : 1);
    LineBatch::BeginImmediate(batch);
    uint32_t base = batch->write_base;
    uint32_t stride = c.sprite ? 28 : 32;
    batch->used = c.used;
    uint32_t at = c.sprite ? SpriteBatch::Alloc(batch, c.n) : LineBatch::Alloc(batch, c.n);
    if (c.switches) {
      EXPECT_EQ(batch->entry_count, 2);
      EXPECT_EQ(batch->entries[0].vertex_count, c.used);
      EXPECT_NE(batch->write_base, base);
      EXPECT_EQ(at, batch->write_base.get());
      EXPECT_EQ(batch->used, c.n);
    } else {
      EXPECT_EQ(batch->entry_count, 1);
      EXPECT_EQ(at, base + uint32_t(c.used) * stride);
      EXPECT_EQ(batch->used, c.used + c.n);
    }
  }
}

TEST_F(LineBatchTest, FlushDrawsOnlyTheOpenBufferAndNothingWhenEmpty) {
  LineBatch* batch = Batch(0);
  LineBatch::BeginImmediate(batch);
  LineBatch::Flush(batch);
  EXPECT_EQ(recorder->Count("GraphicsVertexBuffer::Unlock"), 1u);
  EXPECT_TRUE(Draws().empty());
  EXPECT_EQ(batch->entry_count, 1);

  // 1025 immediate lines: the 1025th draws the first 1024 at once; the final flush draws the last one.
  EmptyLineBatches();
  LineBatch::BeginImmediate(batch);
  recorder->Clear();
  ColourRecord* white = Colour(1, 1, 1, 1);
  for (int i = 0; i < 1024; ++i) DrawImmediateLine(0, float(i), 10, float(i), white, 1, 0);
  EXPECT_TRUE(Draws().empty());
  DrawImmediateLine(0, 0, 10, 0, white, 1, 0);
  LineBatch::Flush(batch);
  std::vector<Draw> expected = {{Buffer(batch, 0), 32, 4096}, {Buffer(batch, 1), 32, 4}};
  EXPECT_EQ(Draws(), expected);
  EXPECT_EQ(batch->entry_count, 2);  // counters left as they are
  EXPECT_EQ(batch->used, 4);

  // The sprite twin draws with stride 28.
  EmptyLineBatches();
  recorder->Clear();
  LineBatch::BeginImmediate(Batch(15));
  SpriteBatch::AllocImmediate(Batch(15), 4);
  SpriteBatch::Flush(Batch(15));
  EXPECT_EQ(Draws(), (std::vector<Draw>{{Buffer(Batch(15), 0), 28, 4}}));
}

TEST_F(LineBatchTest, AllocationOrFlushWithNoOpenBufferOpensOne) {
  LineBatch* batch = Batch(3);
  uint32_t at = LineBatch::Alloc(batch, 4);
  EXPECT_EQ(batch->entry_count, 1);
  EXPECT_NE(at, 0u);
  EXPECT_EQ(at, batch->write_base.get());
  EXPECT_EQ(batch->used, 4);

  LineBatch* immediate = Batch(0);
  LineBatch::Flush(immediate);
  EXPECT_EQ(immediate->entry_count, 1);
  EXPECT_EQ(immediate->entries[0].vertex_count, 0);
  EXPECT_TRUE(Draws().empty());
}

// Past 256 entries (or 256 buffers in a frame) room is refused: the vertices go to a discard area that is never
// drawn, the records are not overrun, the first refusal of a frame is logged and the frame goes on.
TEST_F(LineBatchTest, AFullBatchRefusesRoomAndLogsOncePerFrame) {
  LogCapture log;
  LineBatch* batch = Batch(1);
  LineBatch::BeginImmediate(batch);
  for (int i = 1; i < 256; ++i) LineBatch::Alloc(batch, 4096);  // the 256th entry fills
  LineBatch::Alloc(batch, 4096);
  ASSERT_EQ(batch->entry_count, 256);
  uint32_t open_base = batch->write_base;
  uint32_t refused = LineBatch::Alloc(batch, 8);
  uint32_t refused_again = LineBatch::Alloc(batch, 4);
  EXPECT_EQ(refused, refused_again);
  EXPECT_EQ(batch->entry_count, 256);
  EXPECT_EQ(batch->write_base, open_base);
  EXPECT_EQ(batch->used, 4096);
  // The refused room lies outside every pooled buffer and outside the batch record.
  for (uint32_t buffer : *g_vertex_buffer_pool) {
    uint32_t data = vos::GuestToHost<vos::gpu::GraphicsVertexBuffer>(buffer)->base_address;
    EXPECT_TRUE(refused + 8 * 32 <= data || refused >= data + kPooledVertexBufferBytes);
  }
  EXPECT_TRUE(refused + 8 * 32 <= g_line_batches[1]->guest() || refused >= g_line_batches[1]->guest() + 2060);
  vos::StoreBE<float>(vos::GuestToHost(refused), 1.0f);  // writable
  size_t warnings = 0;
  for (const auto& line : log.lines()) warnings += line.find("Line batch 1") != std::string::npos;
  EXPECT_EQ(warnings, 1u);

  // The ring's 256 buffers were all taken this frame: another batch is refused too, without a second warning.
  EXPECT_EQ(LineBatch::Alloc(Batch(2), 4), refused);
  EXPECT_EQ(Batch(2)->entry_count, 0);
  // A request larger than a buffer is refused; the next frame starts afresh and logs again.
  EmptyLineBatches();
  EXPECT_EQ(LineBatch::Alloc(Batch(2), 4097), refused);
  EXPECT_EQ(SpriteBatch::Alloc(Batch(8), 0), refused);
  EXPECT_NE(LineBatch::Alloc(Batch(2), 4), refused);
  warnings = 0;
  for (const auto& line : log.lines()) warnings += line.find("Line batch") != std::string::npos;
  EXPECT_EQ(warnings, 2u);
  EXPECT_TRUE(log.Contains("Line batch 2: 4097 vertices dropped (the request does not fit one buffer)"));

  // Two batches take the ring's 256 buffers between them; a third, with none open yet, is refused by its size.
  EmptyLineBatches();
  for (int i = 0; i < 200; ++i) LineBatch::Alloc(Batch(1), 4096);
  for (int i = 0; i < 56; ++i) LineBatch::Alloc(Batch(2), 4096);
  EXPECT_EQ(LineBatch::Alloc(Batch(3), 6), refused);
  EXPECT_TRUE(log.Contains("Line batch 3: 6 vertices dropped (all 256 pooled buffers were taken this frame)"))
      << testing::PrintToString(log.lines());
}

}  // namespace
