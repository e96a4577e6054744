#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "sound/objects/engine_globals.h"
#include "tests/game/sound/voice_support.h"
#include "sound/voices/voice_pool.h"
#include "tests/game/sound/voices/voice_fixture.h"

namespace ozu::test {
namespace {

class VoiceManagerTest : public VoiceTest {
 protected:
  VoiceManagerTest() {
    InstallStreamFileHooks();
    vm = MakeEngineVoices(ctx);
  }
  // File bytes that name their offset.
  static std::vector<uint8_t> FileBytes(uint32_t size) {
    std::vector<uint8_t> b(size);
    for (uint32_t i = 0; i < size; ++i) b[i] = uint8_t(i * 7 + (i >> 8));
    return b;
  }
  int32_t Open(const std::string& name, uint32_t size) {
    g_stream_files[name] = FileBytes(size);
    return VoiceManager::OpenStream(ctx, vm, machine.String(name));
  }
  uint32_t Create(uint32_t block, uint32_t segment, uint32_t prefill, uint32_t count, uint32_t start, uint32_t end,
                  bool loop, int32_t slot) {
    vos::GuestLocal<VoiceDescriptor> d(ctx);
    *d = VoiceDescriptor{};
    d->block_size = block;
    d->segment_size = segment;
    d->prefill_segments = prefill;
    d->segment_count = count;
    d->data_start = start;
    d->data_end = end;
    d->loop = loop;
    d->stream_slot = slot;
    return VoiceManager::CreateVoice(ctx, vm, d.get());
  }
  Voice* V(uint32_t id) { return VoiceManager::VoiceAt(vm, id); }
  uint16_t Flags(uint32_t id) { return Voice::Flags(V(id)); }
  // One update, one read by the worker, one update that collects it.
  void Pump() {
    VoiceManager::Update(ctx, vm);
    StreamReadThread::RunOnce(ctx, &vm->read_thread);
    VoiceManager::Update(ctx, vm);
  }
  std::vector<uint8_t> Fetch(uint32_t id, uint32_t bytes) {
    uint32_t block = VoiceManager::FetchVoiceBlock(ctx, vm, id, bytes);
    if (!block) return {};
    const uint8_t* p = vos::GuestToHost<uint8_t>(block);
    return std::vector<uint8_t>(p, p + bytes);
  }
  VoiceManager* vm = nullptr;
};

TEST_F(VoiceManagerTest, IdsAreLowestFreeSlotsAndAFullTableRefuses) {
  EXPECT_EQ(Create(2048, 4096, 2, 4, 0, 100, false, -1), 0u);
  EXPECT_EQ(Create(2048, 4096, 2, 4, 0, 100, false, -1), 1u);
  EXPECT_EQ(Create(2048, 4096, 2, 4, 0, 100, false, -1), 2u);
  VoiceManager::DestroyVoice(ctx, vm, 0);
  EXPECT_EQ(Create(2048, 4096, 2, 4, 0, 100, false, -1), 0u);
  // A new voice: idle only, no position, registered under its id.
  EXPECT_EQ(Flags(0), kVoiceIdle);
  EXPECT_EQ(VoiceManager::GetVoicePosition(ctx, vm, 0), 0u);
  EXPECT_EQ(int32_t(V(0)->id), 0);
  EXPECT_EQ(uint32_t(V(0)->manager), vos::HostToGuest(vm));
  // Descriptors whose positions cannot be taken modulo their sizes are refused and leave the slot free.
  EXPECT_EQ(int32_t(Create(2048, 0, 2, 4, 0, 100, false, -1)), -1);
  EXPECT_EQ(int32_t(Create(2048, 4096, 2, 0, 0, 100, false, -1)), -1);
  EXPECT_EQ(int32_t(Create(2048, 4096, 2, 4, 100, 100, false, -1)), -1);
  EXPECT_EQ(uint32_t(vm->voices[3]), 0u);
  // Fewer segments than the pre-fill: reported, created all the same.
  g_test_traces.Clear();
  EXPECT_EQ(Create(2048, 4096, 5, 4, 0, 100, false, -1), 3u);
  EXPECT_EQ(g_test_traces.count.load(), 1u);

  for (uint32_t i = 4; i < kVoiceSlots; ++i) vm->voices[i] = vm->voices[0];
  LogCapture log;
  EXPECT_EQ(int32_t(Create(2048, 4096, 2, 4, 0, 100, false, -1)), -1);
  EXPECT_TRUE(log.Contains("no voice slot below 6144"));
  for (uint32_t i = 4; i < kVoiceSlots; ++i) vm->voices[i] = 0u;
}

TEST_F(VoiceManagerTest, AccessorsOnFreeSlotsAnswerZeroQuietly) {
  g_test_traces.Clear();
  for (uint32_t id : {5u, kVoiceSlots, 0xFFFFFFFFu}) {
    EXPECT_EQ(VoiceManager::StopVoice(ctx, vm, id), 0u);
    EXPECT_EQ(VoiceManager::StartVoice(ctx, vm, id), 0u);
    EXPECT_EQ(VoiceManager::AllocateVoiceBuffers(ctx, vm, id), 0u);
    EXPECT_EQ(VoiceManager::FetchVoiceBlock(ctx, vm, id, 16), 0u);
    EXPECT_EQ(VoiceManager::IsVoiceActive(ctx, vm, id) | VoiceManager::IsVoicePlaying(ctx, vm, id) |
                  VoiceManager::IsVoiceDrained(ctx, vm, id) | VoiceManager::HasVoiceBuffers(ctx, vm, id) |
                  VoiceManager::IsVoiceStopPending(ctx, vm, id) | VoiceManager::IsVoiceReleasePending(ctx, vm, id),
              0u);
    EXPECT_EQ(VoiceManager::ReleaseVoice(ctx, vm, id), 0u);
  }
  EXPECT_EQ(g_test_traces.count.load(), 0u);
  EXPECT_EQ(g_test_warnings.count.load(), 0u);
}

TEST_F(VoiceManagerTest, AStreamPlaysThroughTheRingAndLoops) {
  constexpr uint32_t kStart = 300, kLength = 10000, kSegment = 2048;
  int32_t slot = Open("music.osb", kStart + kLength + 500);
  ASSERT_EQ(slot, 0);
  uint32_t id = Create(1024, kSegment, 2, 4, kStart, kStart + kLength, true, slot);
  EXPECT_EQ(VoiceManager::AllocateVoiceBuffers(ctx, vm, id), 1u);
  EXPECT_EQ(VoiceManager::StartVoice(ctx, vm, id), 1u);
  EXPECT_EQ(Flags(id) & (kVoiceStarting | kVoiceBuffersAllocated), kVoiceStarting | kVoiceBuffersAllocated);
  EXPECT_EQ(V(id)->read_pending, 1);
  // Silence while starting.
  std::vector<uint8_t> silent = Fetch(id, 1024);
  EXPECT_EQ(std::accumulate(silent.begin(), silent.end(), 0), 0);
  EXPECT_TRUE(Flags(id) & kVoiceIdle);
  for (int i = 0; i < 4; ++i) Pump();
  EXPECT_TRUE(Flags(id) & kVoicePlaying);
  EXPECT_FALSE(Flags(id) & kVoiceStarting);
  // Three segments read ahead, one short of the consumer.
  EXPECT_EQ(uint64_t(V(id)->stream_position), 3u * kSegment);
  EXPECT_EQ(V(id)->read_pending, 0);
  EXPECT_EQ(VoiceManager::GetVoiceBufferedBytes(ctx, vm, id), 3u * kSegment);

  // The consumer gets the file's bytes, in order, across the ring's wrap and the loop back to the data start.
  const std::vector<uint8_t>& file = g_stream_files["music.osb"];
  uint64_t consumed = 0;
  for (int block = 0; block < 40; ++block) {
    std::vector<uint8_t> got = Fetch(id, 1024);
    ASSERT_EQ(got.size(), 1024u);
    for (uint32_t i = 0; i < 1024; ++i)
      ASSERT_EQ(got[i], file[kStart + (consumed + i) % kLength]) << "block " << block << " byte " << i;
    consumed += 1024;
    Pump();
  }
  EXPECT_FALSE(Flags(id) & (kVoiceUnderrun | kVoiceEndOfData | kVoiceShortRead));

  // Stop and release: buffers back to the pool, the slot free.
  VoicePool* pool = vos::GuestToHost<VoicePool>(*g_voice_pool);
  while (V(id)->read_pending) Pump();
  VoiceManager::StopVoice(ctx, vm, id);
  VoiceManager::ReleaseVoice(ctx, vm, id);
  VoiceManager::Update(ctx, vm);
  EXPECT_EQ(uint32_t(vm->voices[id]), 0u);
  EXPECT_EQ(uint32_t(pool->class_count), 2u);  // the ring's size and the staging blocks' size
  EXPECT_EQ(VoiceManager::CloseStream(ctx, vm, slot), 1u);
  EXPECT_EQ(VoiceManager::CloseStream(ctx, vm, slot), 0u);
}

TEST_F(VoiceManagerTest, ReadsAreClampedAtTheDataEndAndTheRingEnd) {
  constexpr uint32_t kS = 32768, kD = 100000, kStart = 64;
  int32_t slot = Open("long", kStart + kD);
  for (bool loop : {false, true}) {
    SCOPED_TRACE(loop);
    uint32_t id = Create(2048, kS, 2, 4, kStart, kStart + kD, loop, slot);
    VoiceManager::AllocateVoiceBuffers(ctx, vm, id);
    Voice* v = V(id);
    // p = 100: one segment asks for the rest of segment 0.
    v->stream_position = 100u;
    Voice::IssueRead(ctx, v, 1);
    StreamReadRequest& r = vm->read_requests[vm->request_write_index - 1];
    EXPECT_EQ(uint32_t(r.size), kS - 100);
    EXPECT_EQ(uint32_t(r.offset), kStart + 100);
    EXPECT_EQ(uint32_t(r.destination), uint32_t(v->ring) + 100);
    // p = 98304: clamped at the data end.
    v->stream_position = 98304u;
    v->read_segment = 1u;
    Voice::IssueRead(ctx, v, 1);
    StreamReadRequest& last = vm->read_requests[vm->request_write_index - 1];
    EXPECT_EQ(uint32_t(last.size), 1696u);
    Voice::SetFlags(v, kVoicePlaying);
    Voice::OnReadComplete(ctx, v, 1696);
    if (!loop) {
      EXPECT_TRUE(Flags(id) & kVoiceEndOfData);
      EXPECT_EQ(v->read_pending, 0);
    } else {
      StreamReadRequest& again = vm->read_requests[vm->request_write_index - 1];
      EXPECT_EQ(uint32_t(again.size), 31072u);
      EXPECT_EQ(uint32_t(again.offset), kStart);
      EXPECT_EQ(uint32_t(again.destination), uint32_t(v->ring) + 100000u);
      EXPECT_EQ(v->read_pending, 1);
    }
    // A pre-fill of more segments than the ring has stops at the ring's end.
    v->stream_position = 4ull * 4 * kS + 3 * kS + 10;  // ring offset 3 S + 10, far from the data end
    Voice::IssueRead(ctx, v, 3);
    EXPECT_EQ(uint32_t(vm->read_requests[vm->request_write_index - 1].size), kS - 10);
    vm->request_read_index = vm->request_write_index;
  }
}

TEST_F(VoiceManagerTest, FetchingHandsOutStagingBlocksInTurnAndPadsUnderruns) {
  std::vector<uint8_t> data(1300);
  std::iota(data.begin(), data.end(), 1);
  uint32_t id = ReadyVoice(ctx, vm, data, kVoicePlaying, 512, 8, 1024);
  // Segment 0 is whole; the consumer then catches up inside segment 2 (276 bytes there).
  uint32_t first = VoiceManager::FetchVoiceBlock(ctx, vm, id, 512);
  uint32_t second = VoiceManager::FetchVoiceBlock(ctx, vm, id, 512);
  EXPECT_NE(first, second);
  g_test_warnings.Clear();
  uint32_t third = VoiceManager::FetchVoiceBlock(ctx, vm, id, 512);
  EXPECT_EQ(third, first);
  const uint8_t* b = vos::GuestToHost<uint8_t>(third);
  EXPECT_EQ(b[0], uint8_t(1024 + 1));
  EXPECT_EQ(b[275], uint8_t(1299 + 1));
  EXPECT_EQ(b[276], 0);
  EXPECT_EQ(b[511], 0);
  EXPECT_TRUE(Flags(id) & kVoiceUnderrun);
  EXPECT_EQ(g_test_warnings.count.load(), 1u);
  // Larger than a staging block: refused rather than written past it.
  EXPECT_EQ(VoiceManager::FetchVoiceBlock(ctx, vm, id, 1025), 0u);
  // A fetch that wraps the ring's end copies its tail, then its start.
  Voice* v = V(id);
  v->read_offset = 4096u - 256;
  v->read_segment = 7u;
  v->stream_segment = 3u;
  std::memset(vos::GuestToHost(v->ring), 0x11, 4096);
  std::memset(vos::GuestToHost(uint32_t(v->ring) + 4096 - 256), 0x22, 256);
  const uint8_t* w = vos::GuestToHost<uint8_t>(VoiceManager::FetchVoiceBlock(ctx, vm, id, 512));
  EXPECT_EQ(w[255], 0x22);
  EXPECT_EQ(w[256], 0x11);
  // Without buffers: 0, nothing changes.
  uint32_t bare = BareVoice(ctx, vm, kVoicePlaying);
  uint16_t before = Flags(bare);
  EXPECT_EQ(VoiceManager::FetchVoiceBlock(ctx, vm, bare, 16), 0u);
  EXPECT_EQ(Flags(bare), before);
  Voice::FreeBuffers(ctx, V(bare));
  EXPECT_EQ(Flags(bare), before);
}

TEST_F(VoiceManagerTest, TheRequestRingAndTheWorkerHandOver) {
  StreamReadRequest request{};
  request.size = 4u;
  for (int i = 0; i < 31; ++i) ASSERT_EQ(VoiceManager::QueueReadRequest(ctx, vm, &request), 1u);
  g_test_traces.Clear();
  EXPECT_EQ(VoiceManager::QueueReadRequest(ctx, vm, &request), 0u);
  EXPECT_EQ(g_test_traces.count.load(), 1u);
  EXPECT_EQ(int32_t(vm->request_write_index), 31);
  VoiceManager::Update(ctx, vm);  // hands one out
  EXPECT_EQ(vm->request_in_flight, 1);
  EXPECT_EQ(VoiceManager::QueueReadRequest(ctx, vm, &request), 1u);
  // Posting while a request waits or runs is refused and changes nothing.
  StreamReadRequest other{};
  other.size = 99u;
  EXPECT_EQ(StreamReadThread::Post(ctx, &vm->read_thread, &other), 0u);
  EXPECT_EQ(uint32_t(vm->read_thread.posted_request.size), 4u);
  // The next request waits while one is in flight.
  VoiceManager::Update(ctx, vm);
  EXPECT_EQ(int32_t(vm->request_read_index), 1);
  // A finished read not yet collected keeps the worker from starting another.
  vm->read_thread.done = 1;
  EXPECT_EQ(StreamReadThread::RunOnce(ctx, &vm->read_thread), 0u);
  EXPECT_EQ(int32_t(vm->read_thread.pending), 1);
  vm->read_thread.done = 0;
  // A request without a file fails; the failure is reported.
  g_test_traces.Clear();
  EXPECT_EQ(StreamReadThread::RunOnce(ctx, &vm->read_thread), 1u);
  EXPECT_EQ(vm->read_thread.read_ok, 0);
  VoiceManager::Update(ctx, vm);
  EXPECT_EQ(vm->request_in_flight, 1);  // collected, and the next one handed out in the same update
  EXPECT_EQ(g_test_traces.count.load(), 1u);
  // While reads are switched off requests stay queued.
  g_stream_reads_enabled->value = 0;
  StreamReadThread::RunOnce(ctx, &vm->read_thread);
  VoiceManager::Update(ctx, vm);
  EXPECT_EQ(vm->request_in_flight, 0);
  int32_t read = vm->request_read_index;
  VoiceManager::Update(ctx, vm);
  EXPECT_EQ(int32_t(vm->request_read_index), read);
  g_stream_reads_enabled->value = 1;
}

TEST_F(VoiceManagerTest, ReleaseWaitsForAPendingReadAndFailedReadsLeaveTheVoiceStoppable) {
  int32_t slot = Open("s", 8192);
  uint32_t id = Create(1024, 1024, 2, 4, 0, 8192, false, slot);
  VoiceManager::AllocateVoiceBuffers(ctx, vm, id);
  VoiceManager::StartVoice(ctx, vm, id);
  VoiceManager::Update(ctx, vm);  // the pre-fill goes to the worker
  VoiceManager::ReleaseVoice(ctx, vm, id);
  EXPECT_TRUE(VoiceManager::IsVoiceReleasePending(ctx, vm, id));
  // A stream with a read in flight cannot be closed.
  EXPECT_EQ(VoiceManager::CloseStream(ctx, vm, slot), 0u);
  VoiceManager::Update(ctx, vm);
  VoiceManager::Update(ctx, vm);
  ASSERT_NE(V(id), nullptr);  // survives while its read is out
  StreamReadThread::RunOnce(ctx, &vm->read_thread);
  VoiceManager::Update(ctx, vm);  // collects: the completion only clears read_pending, then the voice goes
  EXPECT_EQ(V(id), nullptr);

  // Stop and release in one update; a read past the file's end fails and still lets it go.
  id = Create(1024, 1024, 2, 4, 9000, 10000, false, slot);
  VoiceManager::AllocateVoiceBuffers(ctx, vm, id);
  VoiceManager::StartVoice(ctx, vm, id);
  g_test_traces.Clear();
  Pump();
  EXPECT_EQ(g_test_traces.count.load(), 1u);
  EXPECT_EQ(V(id)->read_pending, 0);
  EXPECT_TRUE(Flags(id) & kVoiceShortRead);
  VoiceManager::StopVoice(ctx, vm, id);
  VoiceManager::ReleaseVoice(ctx, vm, id);
  VoiceManager::Update(ctx, vm);
  EXPECT_EQ(V(id), nullptr);
  EXPECT_EQ(VoiceManager::CloseStream(ctx, vm, slot), 1u);
}

TEST_F(VoiceManagerTest, VoiceStatesFollowStartStopAndPosition) {
  uint32_t id = Create(1024, 1024, 2, 4, 0, 4096, false, -1);
  VoiceManager::SetVoicePosition(ctx, vm, id, 1000);
  EXPECT_EQ(VoiceManager::GetVoicePosition(ctx, vm, id), 1000u);
  EXPECT_EQ(VoiceManager::GetVoiceStartPosition(ctx, vm, id), 1000u);
  VoiceManager::AllocateVoiceBuffers(ctx, vm, id);
  Voice::SetFlags(V(id), kVoicePlaying);
  VoiceManager::StartVoice(ctx, vm, id);  // the stream slot is empty: the read names no file
  EXPECT_EQ(Flags(id) & (kVoicePlaying | kVoiceStarting), kVoicePlaying | kVoiceStarting);
  vm->request_read_index = vm->request_write_index;
  V(id)->read_pending = 0;
  VoiceManager::StopVoice(ctx, vm, id);
  VoiceManager::Update(ctx, vm);
  uint16_t f = Flags(id);
  EXPECT_EQ(f & (kVoiceStopped | kVoiceIdle | kVoiceStarting), kVoiceStopped | kVoiceIdle | kVoiceStarting);
  EXPECT_EQ(f & (kVoicePlaying | kVoiceStopRequested | kVoiceBuffersAllocated), 0);
  EXPECT_EQ(VoiceManager::GetVoicePosition(ctx, vm, id), 0u);
}

TEST_F(VoiceManagerTest, StreamSlotsAreLimitedAndCloseOnlyWhatIsOpen) {
  for (int i = 0; i < 16; ++i) EXPECT_EQ(Open("f", 10), i);
  g_test_traces.Clear();
  EXPECT_EQ(Open("f", 10), -1);
  EXPECT_EQ(g_test_traces.count.load(), 1u);
  EXPECT_EQ(VoiceManager::CloseStream(ctx, vm, 3), 1u);
  EXPECT_EQ(VoiceManager::OpenStream(ctx, vm, machine.String("missing")), -1);
  EXPECT_EQ(Open("f", 10), 3);
  EXPECT_EQ(VoiceManager::CloseStream(ctx, vm, 20), 0u);
  // The whole-file read.
  uint32_t buffer = vos::GuestNew(10);
  EXPECT_EQ(VoiceManager::ReadStream(ctx, vm, 0, 10, buffer), 1u);
  EXPECT_EQ(*vos::GuestToHost<uint8_t>(buffer + 1), FileBytes(10)[1]);
  EXPECT_EQ(VoiceManager::ReadStream(ctx, vm, 0, 11, buffer), 0u);
}

}  // namespace
}  // namespace ozu::test
