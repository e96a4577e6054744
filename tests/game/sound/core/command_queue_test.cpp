#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <utility>

#include "support/wait_for.h"
#include "tests/vos/kernel/kernel_fixture.h"
#include "sound/common/sound_hooks.h"
#include "sound/core/command_queue.h"
#include "sound/core/sound_thread.h"
#include "support/guest_fixture.h"
#include "tests/game/sound/sound_hook_recorder.h"
#include "vos/kernel/system_library.h"

namespace {

using namespace ozu;
using ozu::test::g_test_traces;
using ozu::test::g_test_warnings;
using vos::be;

constexpr uint32_t kPoison = 0xAAAAAAAA;

// Two producers post {producer, sink, sequence} as set-float commands into a small ring, retrying what it drops.
struct Hammer {
  SoundCommandQueue queue;
  be<uint32_t> producer_id;  // handed out atomically
  be<uint32_t> rounds;
  be<uint32_t> sink;  // where the commands store their value
};
constexpr uint32_t kHammerRounds = 4000;

void TestRingProducer(vos::PPCContext& ctx, Hammer* h) {
  uint32_t id = AtomicIncrement(ctx, 0, vos::HostToGuest(&h->producer_id));
  vos::GuestStackFrame frame(ctx, 12);
  auto* payload = frame.host<be<uint32_t>>();
  for (uint32_t seq = 0; seq < h->rounds; ++seq) {
    payload[0] = id;
    payload[1] = vos::HostToGuest(&h->sink);
    payload[2] = seq;
    while (!SoundCommandQueue::Push(ctx, &h->queue, 1, frame.guest(), 12)) vos::kernel::SleepWrapper(0);
  }
}

}  // namespace

VOS_GUEST_FUNCTION(TestRingProducer);

namespace {

namespace k = vos::kernel;

class CommandQueueTest : public ozu::test::KernelTest {
 protected:
  void SetUp() override { ozu::test::InstallSoundRecorders(); }

  SoundCommandQueue* MakeQueue(uint32_t capacity_words) {
    auto* q = machine.New<SoundCommandQueue>();
    SoundCommandQueue::Construct(q);
    SoundCommandQueue::Init(ctx, q, capacity_words * 4);
    for (uint32_t i = 0; i < capacity_words; ++i) Word(q, i) = kPoison;
    return q;
  }
  static be<uint32_t>& Word(SoundCommandQueue* q, uint32_t i) { return vos::GuestToHost<be<uint32_t>>(q->buffer)[i]; }
  // Pushes `size` bytes of 0x01, 0x02, ... with the opcode.
  uint32_t Push(SoundCommandQueue* q, uint32_t opcode, uint32_t size) {
    vos::GuestStackFrame frame(ctx, size + 4);
    for (uint32_t i = 0; i < size; ++i) frame.host()[i] = uint8_t(i + 1);
    return SoundCommandQueue::Push(ctx, q, opcode, frame.guest(), size);
  }
};

TEST_F(CommandQueueTest, ConstructionAndInit) {
  auto* q = machine.New<SoundCommandQueue>();
  SoundCommandQueue::Construct(q);
  EXPECT_EQ(q->spin, kSpinFree);
  EXPECT_EQ(q->buffer, 0u);
  SoundCommandQueue::Init(ctx, q, 1001);
  EXPECT_EQ(q->capacity, 250u);
  EXPECT_NE(q->buffer, 0u);
  EXPECT_EQ(SoundCommandQueue::ExecuteNext(ctx, q), 0u);  // empty
}

// Where a command goes, given the positions: the table of wrap and drop cases.
// Posting must never stop on a page's first touch: Init leaves every page of the game's ring in memory.
TEST_F(CommandQueueTest, InitWritesTheWholeRing) {
  constexpr uint32_t kGameRing = 0x80000;
  auto* q = machine.New<SoundCommandQueue>();
  SoundCommandQueue::Construct(q);
  SoundCommandQueue::Init(ctx, q, kGameRing);
  ASSERT_NE(q->buffer, 0u);
  EXPECT_EQ(ozu::test::PagesNotInMemory(q->buffer, kGameRing), 0u);
  EXPECT_EQ(Word(q, 0), 0u);
  EXPECT_EQ(Word(q, kGameRing / 4 - 1), 0u);
}

TEST_F(CommandQueueTest, PlacementWrapsAndDrops) {
  struct Case {
    uint32_t capacity, read, write, payload;
    bool accepted;
    uint32_t write_after;
    int32_t mark;  // word that receives the continue-at-0 mark, -1 for none
  };
  const Case cases[] = {
      {16, 0, 0, 56, true, 16, -1},       // 16 words fill an empty ring
      {16, 0, 0, 60, false, 0, 0},        // 17 words never fit
      {105, 10, 100, 32, false, 100, 100},  // 10 words: not before the end, and not below read 10
      {105, 10, 100, 28, true, 9, 100},     // 9 words go to 0
      {105, 50, 40, 32, false, 40, -1},     // 10 words would touch the read position
      {105, 50, 40, 28, true, 49, -1},
      {105, 0, 100, 12, true, 105, -1},   // exactly to the end
      {105, 3, 105, 0, true, 2, -1},      // write at the end: continue at 0 without a mark
      {105, 2, 105, 0, false, 105, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "capacity " << c.capacity << " read " << c.read << " write " << c.write
                                    << " payload " << c.payload);
    SoundCommandQueue* q = MakeQueue(c.capacity);
    q->read = c.read;
    q->write = c.write;
    EXPECT_EQ(Push(q, 3, c.payload), c.accepted ? 1u : 0u);
    EXPECT_EQ(q->write, c.write_after);
    if (c.mark >= 0) {
      EXPECT_EQ(Word(q, uint32_t(c.mark)), 0u);
    }
    if (!c.accepted && c.mark < 0) {  // nothing written at all
      EXPECT_EQ(Word(q, c.write % c.capacity), kPoison);
    }
    if (c.accepted) {
      uint32_t at = c.write_after - SoundCommandWords(c.payload);
      EXPECT_EQ(Word(q, at), 3u);
      EXPECT_EQ(Word(q, at + 1), c.payload);
      if (c.payload) {
        EXPECT_EQ(uint32_t(Word(q, at + 2)), 0x01020304u);
      }
    }
    EXPECT_EQ(q->spin, kSpinFree);
  }
}

// The consumer follows the marks: a 0 word and the end of the buffer both mean "continue at 0"; a 5-byte payload
// takes two words.
TEST_F(CommandQueueTest, ConsumerContinuesAtZeroAndSkipsWholeWords) {
  SoundCommandQueue* q = MakeQueue(16);
  ASSERT_EQ(Push(q, 21, 5), 1u);
  EXPECT_EQ(q->write, 4u);
  EXPECT_EQ(SoundCommandQueue::ExecuteNext(ctx, q), 1u);
  EXPECT_EQ(q->read, 4u);

  q->read = 12;
  q->write = 12;
  ASSERT_EQ(Push(q, 22, 16), 1u);  // 6 words: the mark at 12, the command at 0
  EXPECT_EQ(q->write, 6u);
  EXPECT_EQ(SoundCommandQueue::ExecuteNext(ctx, q), 1u);
  EXPECT_EQ(q->read, 6u);

  q->read = 16;
  q->write = 16;
  ASSERT_EQ(Push(q, 23, 8), 1u);
  EXPECT_EQ(SoundCommandQueue::ExecuteNext(ctx, q), 1u);
  EXPECT_EQ(q->read, 4u);
  EXPECT_EQ(SoundCommandQueue::ExecuteNext(ctx, q), 0u);

  auto texts = g_test_traces.Texts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_NE(texts[0].find("unknown command 21 (5 bytes)"), std::string::npos);
  EXPECT_NE(texts[1].find("unknown command 22 (16 bytes)"), std::string::npos);
  EXPECT_NE(texts[2].find("unknown command 23 (8 bytes)"), std::string::npos);
}

TEST_F(CommandQueueTest, UnknownOpcodeIsTracedAndSkipped) {
  SoundCommandQueue* q = MakeQueue(64);
  ASSERT_EQ(Push(q, 7, 4), 1u);
  auto* sink = machine.New<be<uint32_t>>();
  {
    vos::GuestStackFrame frame(ctx, 12);
    auto* payload = frame.host<be<uint32_t>>();
    payload[0] = 0u;
    payload[1] = vos::HostToGuest(sink);
    payload[2] = 0x3F800000u;
    ASSERT_EQ(SoundCommandQueue::Push(ctx, q, 1, frame.guest(), 12), 1u);
  }
  EXPECT_EQ(SoundCommandQueue::ExecuteNext(ctx, q), 1u);
  EXPECT_EQ(q->read, 3u);
  ASSERT_EQ(g_test_traces.count, 1u);
  EXPECT_NE(g_test_traces.Texts()[0].find("unknown command 7"), std::string::npos);
  EXPECT_EQ(SoundCommandQueue::ExecuteNext(ctx, q), 1u);  // the set-float command runs without a report
  EXPECT_EQ(uint32_t(*sink), 0x3F800000u);
  EXPECT_EQ(q->read, q->write);
  EXPECT_EQ(g_test_traces.count, 1u);
}

// 250 drops in a row: warnings at the 1st, 101st and 201st.
TEST_F(CommandQueueTest, OverflowWarnsAtTheFirstDropAndEveryHundredth) {
  SoundCommandQueue* q = MakeQueue(8);
  ASSERT_EQ(Push(q, 1, 24), 1u);  // full
  std::vector<uint32_t> warned_at;
  for (uint32_t drop = 1; drop <= 250; ++drop) {
    uint32_t before = g_test_warnings.count;
    EXPECT_EQ(Push(q, 1, 0), 0u);
    if (g_test_warnings.count != before) warned_at.push_back(drop);
  }
  EXPECT_EQ(warned_at, (std::vector<uint32_t>{1, 101, 201}));
  EXPECT_EQ(q->overflow_countdown, 50u);
  EXPECT_EQ(q->write, 8u);
  EXPECT_NE(g_test_warnings.Texts()[0].find("full"), std::string::npos);
}

// With no hook of the game's, a drop is a warning of the audio category in a player's words: what was dropped, and
// that only the sound suffers. Never a line of the guest's debug output.
TEST_F(CommandQueueTest, ADropWithoutAHookIsAnAudioWarningSayingWhatWasDropped) {
  const uint32_t warning_hook = g_sound_hooks->warning;
  g_sound_hooks->warning = 0u;
  const std::pair<uint32_t, const char*> cases[] = {
      {1, "a sound setting's new value"},       {2, "a sound setting's new value"},
      {3, "a sound that was to play"},          {4, "a sound's start, stop or change"},
      {5, "a sound's link to the output"},      {9, "a sound command"}};
  for (const auto& [opcode, what] : cases) {
    SCOPED_TRACE(opcode);
    SoundCommandQueue* q = MakeQueue(8);
    ASSERT_EQ(Push(q, 1, 24), 1u);  // full
    ozu::test::LogCapture log;
    EXPECT_EQ(Push(q, opcode, 12), 0u);
    EXPECT_TRUE(log.Contains("[audio] [warning] Sound falls behind: " + std::string(what) + " is dropped (command " +
                             std::to_string(opcode) + ", 12 bytes; one drop in 100 is said), for the sound engine's "
                             "command queue is full; only the sound may be off for a moment, and nothing else is "
                             "lost"))
        << testing::PrintToString(log.lines());
    EXPECT_FALSE(log.Contains("[debug]")) << testing::PrintToString(log.lines());
  }
  g_sound_hooks->warning = warning_hook;
}

TEST_F(CommandQueueTest, HighWaterKeepsTheLongestCommand) {
  SoundCommandQueue* q = MakeQueue(64);
  Push(q, 1, 4);
  Push(q, 1, 40);
  Push(q, 1, 8);
  EXPECT_EQ(*g_sound_command_high_water, 12u);
  Push(q, 1, 400);  // dropped, still counted
  EXPECT_EQ(*g_sound_command_high_water, 102u);
}

TEST_F(CommandQueueTest, MissingBufferIsAsserted) {
  auto* q = machine.New<SoundCommandQueue>();
  SoundCommandQueue::Construct(q);
  EXPECT_EQ(SoundCommandQueue::ExecuteNext(ctx, q), 0u);
  EXPECT_EQ(Push(q, 1, 4), 0u);
  EXPECT_GE(g_test_traces.count, 2u);  // failed assertions go to the trace hook (null text)
  EXPECT_EQ(g_test_traces.Texts()[0], "");
}

// Two guest producers and this thread as the consumer: every command arrives once, in each producer's order,
// through a ring small enough to wrap and drop all the time.
TEST_F(CommandQueueTest, ProducersAndConsumerKeepOrder) {
  g_sound_hooks->warning = ozu::test::CountingHook();
  auto* h = machine.New<Hammer>();
  SoundCommandQueue::Construct(&h->queue);
  SoundCommandQueue::Init(ctx, &h->queue, 64 * 4);
  h->rounds = kHammerRounds;
  uint32_t entry = vos::GuestAddressOf<&TestRingProducer>();
  uint32_t a = k::CreateThreadWrapper(0, 0, entry, vos::HostToGuest(h), 0, nullptr);
  uint32_t b = k::CreateThreadWrapper(0, 0, entry, vos::HostToGuest(h), 0, nullptr);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  uint32_t next[3] = {0, 0, 0};
  uint32_t consumed = 0;
  SoundCommandQueue* q = &h->queue;
  const ozu::test::CannotCome producers = ozu::test::GuestThreadsEnded({a, b}, "both producers have ended");
  while (consumed < 2 * kHammerRounds) {
    ASSERT_TRUE(ozu::test::WaitFor([q] { return AtomicLoad(q->read) != AtomicLoad(q->write); },
                                   "command " + std::to_string(consumed + 1) + " in the ring", producers));
    uint32_t r = AtomicLoad(q->read);
    uint32_t p = (r == q->capacity || Word(q, r) == 0u) ? 0 : r;
    ASSERT_EQ(Word(q, p), 1u);
    ASSERT_EQ(Word(q, p + 1), 12u);
    uint32_t id = Word(q, p + 2);
    ASSERT_TRUE(id == 1 || id == 2);
    ASSERT_EQ(uint32_t(Word(q, p + 4)), next[id]);
    ++next[id];
    ASSERT_EQ(SoundCommandQueue::ExecuteNext(ctx, q), 1u);
    ++consumed;
  }
  ASSERT_EQ(k::WaitForObjectWrapper(a, k::kWaitInfinite, 0), k::kWaitObject0);
  ASSERT_EQ(k::WaitForObjectWrapper(b, k::kWaitInfinite, 0), k::kWaitObject0);
  EXPECT_EQ(next[1], kHammerRounds);
  EXPECT_EQ(next[2], kHammerRounds);
  EXPECT_EQ(q->read, q->write);
  EXPECT_EQ(q->spin, kSpinFree);
}

}  // namespace
