/*
 * Takes the sound engine through its life: creation, calls through its table, start, updates and
 * destruction. Most tests run updates on their own thread; one lets two guest threads share the
 * command ring. Guest callbacks cannot use the test's locals, so they report through the atomics
 * below, which a test resets before use. Creation clears the trace and warning hooks, so recorders
 * have to be installed again after it, and TearDown stops the output's worker before the audio
 * library shuts down.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>

#include "tests/vos/kernel/kernel_fixture.h"
#include "sound/common/guest_virtual.h"
#include "sound/common/sound_hooks.h"
#include "sound/core/sound_engine.h"
#include "sound/core/sound_thread.h"
#include "tests/game/sound/sound_hook_recorder.h"
#include "tests/game/sound/voice_support.h"
#include "sound/voices/voice_pool.h"
#include "sound/voices/xma_pool.h"
#include "vos/audio/audio_library.h"
#include "vos/kernel/kernel_objects.h"
#include "vos/kernel/system_library.h"

namespace {

using namespace ozu;
using vos::be;

// Callbacks: what they were handed and whether the engine lock was held while they ran.
std::atomic<uint32_t> g_pre_calls{0}, g_post_calls{0};
// Starts at a value no test expects, so a callback that did not run is told apart from one that
// was handed 0.
std::atomic<uint32_t> g_callback_argument{0xFFFFFFFF};
// The callbacks only ever set this to true, so a single call under the lock is remembered until
// the test resets it.
std::atomic<bool> g_callback_saw_lock{false};

// Compares the owner with the calling thread, so a lock held by another thread gives false. It
// reads the engine through the global pointer and therefore needs a created engine.
bool EngineLockHeldHere() {
  auto* engine = vos::GuestToHost<SoundEngine>(*g_sound_engine);
  return engine->lock.owning_thread == vos::kernel::CurrentThreadKey();
}
void TestPreUpdate(uint32_t argument) {
  ++g_pre_calls;
  g_callback_argument = argument;
  if (EngineLockHeldHere()) g_callback_saw_lock = true;
}
void TestPostUpdate(uint32_t argument) {
  ++g_post_calls;
  g_callback_argument = argument;
  if (EngineLockHeldHere()) g_callback_saw_lock = true;
}

// The hammer's trace hook: every unknown command arrives here during command execution. Sizes cycle through
// 0, 4, .., 60 bytes in posting order, so a command out of order breaks the cycle.
constexpr uint32_t kEngineHammerCommands = 3000;
// Has to be an opcode the queue does not know, because the report of an unknown command is what
// makes each command visible to the trace hook.
constexpr uint32_t kHammerOpcode = 50;
std::atomic<uint32_t> g_hammer_seen{0};
std::atomic<uint32_t> g_hammer_disorder{0};
std::atomic<uint32_t> g_hammer_unlocked{0};
// Sequence 15 gives 60 bytes, 16 gives 0 and 17 gives 4.
uint32_t HammerSize(uint32_t seq) { return (seq % 16) * 4; }

// Reads the opcode and size back out of the report, so the format here must match the queue's
// wording. Any other report counts as disorder and does not advance the sequence.
void TestHammerTrace(uint32_t text) {
  unsigned opcode = 0, size = 0;
  if (std::sscanf(vos::GuestToHost<const char>(text), "Sound command ring: unknown command %u (%u bytes)", &opcode,
                  &size) != 2 ||
      opcode != kHammerOpcode) {
    ++g_hammer_disorder;
    return;
  }
  // The load here and the store at the end are not one atomic step. That is enough because a
  // single consumer thread runs the updates that call this hook; the atomic is for the threads
  // that read the count.
  uint32_t seq = g_hammer_seen.load();
  if (size != HammerSize(seq)) ++g_hammer_disorder;
  if (!EngineLockHeldHere()) ++g_hammer_unlocked;
  g_hammer_seen = seq + 1;
}

// The 64-byte frame covers the largest payload of 60 bytes. Its contents are left unset, since
// only the size is checked. Push returns 0 when the ring has no room, and the same command is then
// tried again, which keeps the order.
void TestEngineProducer(vos::PPCContext& ctx, SoundEngine* engine) {
  vos::GuestStackFrame frame(ctx, 64);
  for (uint32_t seq = 0; seq < kEngineHammerCommands; ++seq) {
    while (!SoundCommandQueue::Push(ctx, &engine->commands, kHammerOpcode, frame.guest(), HammerSize(seq)))
      vos::kernel::SleepWrapper(0);
  }
}

// Stops by the number of commands seen, not by an empty ring: the ring can run empty while the
// producer still has commands to post.
void TestEngineConsumer(vos::PPCContext& ctx, SoundEngine* engine) {
  while (g_hammer_seen.load() < kEngineHammerCommands) {
    SoundEngine::Update(ctx, engine);
    vos::kernel::SleepWrapper(0);
  }
}

}  // namespace

VOS_GUEST_FUNCTION(TestPreUpdate);
VOS_GUEST_FUNCTION(TestPostUpdate);
VOS_GUEST_FUNCTION(TestHammerTrace);
VOS_GUEST_FUNCTION(TestEngineProducer);
VOS_GUEST_FUNCTION(TestEngineConsumer);

namespace {

namespace k = vos::kernel;
using ozu::test::g_test_traces;

class SoundEngineTest : public ozu::test::KernelTest {
 protected:
  // Only the parameters are made here. Each test creates the engine itself, so it can change them
  // first, as the small-ring and out-of-memory tests do.
  void SetUp() override {
    ozu::test::InstallSoundRecorders();
    params_ = machine.New<SoundEngineParams>();
    params_->ring_bytes = kGameRingBytes;
    params_->aux_stream_count = 1u;
    params_->scratch_bytes = kGameScratchBytes;
    params_->flag = 1;
  }
  void TearDown() override {
    StopOutput();
    vos::audio::ShutdownAudioLibrary();
  }
  // The output's worker runs until the engine-wide stop byte; wait for it before memory goes.
  void StopOutput() {
    // The stop byte must be set before the wait below, which has no timeout and would otherwise
    // hang on a running worker. The release store makes it visible to that thread. Without an
    // output, as after a destroy, there is no thread to wait for.
    __atomic_store_n(g_sound_stop.get(), uint8_t(1), __ATOMIC_RELEASE);
    if (uint32_t output = *g_sound_output) {
      uint32_t handle = vos::GuestToHost<SoundOutput>(output)->thread.handle;
      if (handle) k::WaitForObjectWrapper(handle, k::kWaitInfinite, 0);
    }
    ozu::test::WaitForStreamReader();
  }
  // Returns null when creation fails. Tests that look at the hooks as creation leaves them call
  // SoundEngineCreate directly instead.
  SoundEngine* Create() {
    SoundEngine* engine = SoundEngineCreate(ctx, params_);
    // Construction clears the trace and warning hooks: put the recorders back.
    ozu::test::InstallSoundRecorders();
    return engine;
  }
  uint32_t Guest(SoundEngine* engine) { return vos::HostToGuest(engine); }

  SoundEngineParams* params_ = nullptr;
};

TEST_F(SoundEngineTest, CreateBuildsRingScratchAndLayout) {
  SoundEngine* engine = SoundEngineCreate(ctx, params_);
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(*g_sound_engine, Guest(engine));
  EXPECT_EQ(engine->table, kSoundEngineVTable.guest());
  // The capacity counts 4-byte words, so 131072 words are a ring of 524288 bytes.
  EXPECT_EQ(engine->commands.capacity, 131072u);
  EXPECT_NE(engine->commands.buffer, 0u);
  EXPECT_EQ(engine->commands.spin, kSpinFree);
  uint32_t scratch = *g_render_scratch;
  ASSERT_NE(scratch, 0u);
  EXPECT_EQ(scratch % 128, 0u);
  // The word just below the aligned scratch holds the address of the heap block around it. The
  // heap is asked about that address, because the aligned one need not be the start of a block.
  EXPECT_GE(machine.heap().SizeOf(*vos::GuestToHost<be<uint32_t>>(scratch - 4)), kGameScratchBytes);
  EXPECT_EQ(engine->object_manager.render_block_size, kGameScratchBytes);
  EXPECT_EQ(engine->output, 0u);
  EXPECT_EQ(engine->output_start_word, 1u);
  EXPECT_EQ(engine->option_byte, 1);
  EXPECT_EQ(engine->speaker_count, 5);
  EXPECT_EQ(float(engine->layout_gain), 1.0f);
  EXPECT_EQ(engine->layout_mode, 1);
  EXPECT_EQ(engine->layout_changed, 0);
  EXPECT_EQ(float(engine->speaker_positions[2]), 0.0f);
  // The default layout is symmetric about the centre.
  EXPECT_GT(float(engine->speaker_weights[0]), 0.0f);
  EXPECT_EQ(float(engine->speaker_weights[0]), float(engine->speaker_weights[4]));
  EXPECT_EQ(float(engine->speaker_weights[1]), float(engine->speaker_weights[3]));
  EXPECT_EQ(engine->loaded_data.owns_data, 1);
}

TEST_F(SoundEngineTest, ASecondCreateKeepsTheEngineButTakesTheNewMemoryHooks) {
  g_sound_hooks->warning = 0x1111u;
  g_sound_hooks->trace = 0x2222u;
  SoundEngine* engine = SoundEngineCreate(ctx, params_);
  EXPECT_EQ(g_sound_hooks->warning, 0u);  // hooks set before creation are dropped
  EXPECT_EQ(g_sound_hooks->trace, 0u);
  EXPECT_EQ(g_sound_hooks->alloc, 0u);
  auto* other = machine.New<SoundEngineParams>();
  *other = *params_;
  // Plain marker numbers, different for each hook so that swapped fields would show. They are not
  // functions and must not be called.
  other->alloc_hook = 0x10u;
  other->free_hook = 0x20u;
  other->physical_alloc_hook = 0x30u;
  other->physical_free_hook = 0x40u;
  EXPECT_EQ(SoundEngineCreate(ctx, other), engine);
  EXPECT_EQ(g_sound_hooks->alloc, 0x10u);
  EXPECT_EQ(g_sound_hooks->free, 0x20u);
  EXPECT_EQ(g_sound_hooks->physical_alloc, 0x30u);
  EXPECT_EQ(g_sound_hooks->physical_free, 0x40u);
  // The markers have to go before teardown, so that no later allocation or release calls through
  // them.
  g_sound_hooks->alloc = 0u;
  g_sound_hooks->free = 0u;
  g_sound_hooks->physical_alloc = 0u;
  g_sound_hooks->physical_free = 0u;
}

// The setters, reached through the engine's table by slot.
TEST_F(SoundEngineTest, TableSlotsReachTheirOperations) {
  SoundEngine* engine = Create();
  uint32_t e = Guest(engine);
  struct Case {
    SoundEngineSlot slot;
    const be<uint32_t>* word;
  };
  const Case cases[] = {
      {SoundEngineSlot::kSetReservedHookA, &g_sound_hooks->reserved_a},
      {SoundEngineSlot::kSetReservedHookB, &g_sound_hooks->reserved_b},
      {SoundEngineSlot::kSetFileOpenHook, &g_sound_file_hooks->open},
      {SoundEngineSlot::kSetFileReadHook, &g_sound_file_hooks->read},
      {SoundEngineSlot::kSetFileSeekHook, &g_sound_file_hooks->seek},
      {SoundEngineSlot::kSetFileWriteHook, &g_sound_file_hooks->write},
      {SoundEngineSlot::kSetFileCloseHook, &g_sound_file_hooks->close},
      {SoundEngineSlot::kSetFileSizeHook, &g_sound_file_hooks->size},
      {SoundEngineSlot::kSetFileBeginAccessHook, &g_sound_file_hooks->begin_access},
      {SoundEngineSlot::kSetFileEndAccessHook, &g_sound_file_hooks->end_access},
      {SoundEngineSlot::kSetPostUpdateCallback, &engine->post_update_callback},
      {SoundEngineSlot::kSetCallbackContext, &engine->callback_context},
  };
  // Each slot gets its own value, 0x82000100, then 0x82000104 and so on, so a word still holding
  // an earlier slot's value cannot pass.
  uint32_t value = 0x82000100;
  for (const Case& c : cases) {
    SCOPED_TRACE(uint32_t(c.slot));
    CallVirtual(ctx, e, c.slot, value);
    EXPECT_EQ(*c.word, value);
    value += 4;
  }
  CallVirtual(ctx, e, SoundEngineSlot::kSetMemoryHooks, 0u, 0u);
  // Both getters return addresses inside the engine object, at byte offsets 24 and 4, so moving
  // the members in front of them breaks these checks.
  EXPECT_EQ(CallVirtual<uint32_t>(ctx, e, SoundEngineSlot::kGetObjectManager), e + 24);
  EXPECT_EQ(CallVirtual<uint32_t>(ctx, e, SoundEngineSlot::kGetArrayMember), e + 4);
  CallVirtual(ctx, e, SoundEngineSlot::kSetUpdateSuspended, 1u);
  EXPECT_EQ(CallVirtual<uint32_t>(ctx, e, SoundEngineSlot::kIsUpdateSuspended), 1u);
  CallVirtual(ctx, e, SoundEngineSlot::kSetOptionByte, 0u);
  EXPECT_EQ(engine->option_byte, 0);
  // The unused slot can still be called: it returns 0 and leaves one trace, which is the count the
  // next check expects.
  EXPECT_EQ(CallVirtual<uint32_t>(ctx, e, SoundEngineSlot::kUnused43), 0u);
  EXPECT_EQ(g_test_traces.count, 1u);
  // A zero output handle is reported (no text) and not used.
  CallVirtual(ctx, e, SoundEngineSlot::kConnectToOutput, 0x1000u, 0u);
  EXPECT_EQ(g_test_traces.count, 2u);
  EXPECT_EQ(g_test_traces.Texts()[1], "");
  // Output operations before the start read and change nothing.
  EXPECT_EQ(CallVirtual<uint32_t>(ctx, e, SoundEngineSlot::kGetOutputValue), 0u);
  CallVirtual(ctx, e, SoundEngineSlot::kSetOutputFlag);
  CallVirtual(ctx, e, SoundEngineSlot::kSignalOutput);
}

TEST_F(SoundEngineTest, StartTwiceMakesOneOutputAndOneXmaTable) {
  SoundEngine* engine = Create();
  uint32_t e = Guest(engine);
  EXPECT_EQ(CallVirtual<uint32_t>(ctx, e, SoundEngineSlot::kStart), 1u);
  uint32_t output = engine->output;
  ASSERT_NE(output, 0u);
  EXPECT_EQ(*g_sound_output, output);
  auto* out = vos::GuestToHost<SoundOutput>(output);
  EXPECT_EQ(out->started, 1);
  EXPECT_NE(out->thread.handle, 0u);
  EXPECT_EQ(out->thread.stack_kib, 64u);
  EXPECT_EQ(out->engine, e);
  EXPECT_EQ(out->update_entry, vos::GuestAddressOf<&SoundEngineUpdateEntry>());
  uint32_t table = *g_xma_context_table;
  ASSERT_NE(table, 0u);
  EXPECT_EQ(*g_xma_context_count, 320u);
  auto* words = vos::GuestToHost<be<uint32_t>>(table);
  // 960 words are three for each of the 320 contexts.
  for (uint32_t i = 0; i < 960; ++i) ASSERT_EQ(words[i], 0u);

  // A second start also reports success, but it must keep the first output and table; replacing
  // them would pull memory away from the running worker.
  EXPECT_EQ(CallVirtual<uint32_t>(ctx, e, SoundEngineSlot::kStart), 1u);
  EXPECT_EQ(engine->output, output);
  EXPECT_EQ(*g_xma_context_table, table);

  out->underrun_count = 5u;
  EXPECT_EQ(CallVirtual<uint32_t>(ctx, e, SoundEngineSlot::kGetOutputValue), 5u);
  CallVirtual(ctx, e, SoundEngineSlot::kSetOutputFlag);
  EXPECT_EQ(out->output_flag, 1);
  CallVirtual(ctx, e, SoundEngineSlot::kClearOutputFlag);
  EXPECT_EQ(out->output_flag, 0);
}

// Destroying gives back everything; a new create and start build afresh.
TEST_F(SoundEngineTest, DestroyReleasesEverythingAndAllowsAFreshEngine) {
  // The voice pools are process-wide and live as long as the program.
  VoicePool::CreateInstance(ctx);
  // Both pools are made before the baseline is taken. If the engine made them later, their memory
  // would outlive the destroy and look like a leak.
  XmaVoicePool::CreateVoicePool(ctx);
  uint64_t baseline = machine.heap().bytes_in_use();
  SoundEngine* engine = Create();
  SoundEngine::Start(ctx, engine);
  // The worker and the render thread run; the destroy itself stops and joins them before the rings go.
  uint32_t worker = vos::GuestToHost<SoundOutput>(engine->output)->thread.handle;
  // The handle was read before the destroy because the output that holds it goes away. The later
  // wait uses a timeout of 0, so it succeeds only if the worker has already ended.
  ASSERT_NE(worker, 0u);
  SoundEngineDestroy(ctx);
  EXPECT_EQ(k::WaitForObjectWrapper(worker, 0, 0), k::kWaitObject0);
  EXPECT_EQ(*g_sound_engine, 0u);
  EXPECT_EQ(*g_sound_output, 0u);
  EXPECT_EQ(*g_render_scratch, 0u);
  EXPECT_EQ(machine.heap().bytes_in_use(), baseline);
  SoundEngineDestroy(ctx);  // nothing left: nothing happens

  SoundEngine* again = Create();
  ASSERT_NE(again, nullptr);
  SoundEngine::Start(ctx, again);
  EXPECT_NE(again->output, 0u);
  EXPECT_NE(*g_xma_context_table, 0u);
  EXPECT_NE(*g_render_scratch, 0u);
}

// Once the worker runs, a connection to the output is made on it: posted to the command ring, not made by the
// caller while the worker pulls the node.
TEST_F(SoundEngineTest, AfterTheStartAConnectionIsPostedToTheWorker) {
  SoundEngine* engine = Create();
  SoundEngine::SetUpdateSuspended(engine, 1);  // the worker leaves the ring alone
  SoundEngine::Start(ctx, engine);
  // Suspending before the start matters: a worker that ran even one normal update could empty the
  // ring before these words are read.
  uint32_t before = vos::AtomicLoad(engine->commands.write);
  SoundEngine::ConnectToOutput(ctx, engine, 0x1000u, 0x2000u);
  // A 12-byte payload takes five words: opcode, size and three words of payload.
  ASSERT_EQ(vos::AtomicLoad(engine->commands.write), before + SoundCommandWords(12));
  const auto* words = vos::GuestToHost<be<uint32_t>>(engine->commands.buffer) + before;
  EXPECT_EQ(uint32_t(words[0]), uint32_t(SoundOpcode::kConnectOutput));
  EXPECT_EQ(uint32_t(words[1]), 12u);
  // The payload reverses the call's last two arguments, 0x2000 before 0x1000, and ends with the
  // output's bus object.
  EXPECT_EQ(uint32_t(words[2]), 0x2000u);
  EXPECT_EQ(uint32_t(words[3]), 0x1000u);
  EXPECT_EQ(uint32_t(words[4]), uint32_t(vos::GuestToHost<SoundOutput>(engine->output)->bus_object[0]));
}

TEST_F(SoundEngineTest, UpdateRunsItsStepsAndTimesThem) {
  SoundEngine* engine = Create();
  engine->pre_update_callback = vos::GuestAddressOf<&TestPreUpdate>();
  engine->post_update_callback = vos::GuestAddressOf<&TestPostUpdate>();
  // These counters belong to the process, not to the test, so values from an earlier test have to
  // be cleared.
  g_pre_calls = g_post_calls = 0;
  g_callback_argument = 0xFFFFFFFF;
  g_callback_saw_lock = false;
  uint32_t payload = machine.heap().AllocZeroed(8);
  // Opcode 9 is unknown to the queue, so its execution leaves exactly one trace to count.
  SoundCommandQueue::Push(ctx, &engine->commands, 9, payload, 8);
  SoundEngine::Update(ctx, engine);
  EXPECT_EQ(engine->update_tick, 1u);
  EXPECT_EQ(*g_sound_update_phase, 6u);
  EXPECT_EQ(engine->commands.read, engine->commands.write);
  EXPECT_EQ(g_test_traces.count, 1u);  // the unknown command
  EXPECT_EQ(g_pre_calls, 1u);
  EXPECT_EQ(g_post_calls, 1u);
  EXPECT_EQ(g_callback_argument, 0u);
  EXPECT_FALSE(g_callback_saw_lock);
  EXPECT_EQ(engine->lock.owning_thread, 0u);
  // The index names the slot written last and moves before the write, so the first sample lands in
  // slot 1. Record 2 gets no sample from an update and stays at 0.
  for (uint32_t r = 0; r < kTimingRecords; ++r) EXPECT_EQ(engine->timing[r].index, r == 2 ? 0 : 1) << r;
  // Thirteen updates in all: the slot order is 1, 2, .., 11, 0, 1.
  for (int i = 0; i < 12; ++i) SoundEngine::Update(ctx, engine);
  EXPECT_EQ(engine->update_tick, 13u);
  EXPECT_EQ(engine->timing[1].index, 1);
  EXPECT_EQ(g_post_calls, 13u);
}

TEST_F(SoundEngineTest, ASuspendedUpdateDoesNothing) {
  SoundEngine* engine = Create();
  SoundEngine::SetUpdateSuspended(engine, 1);
  *g_sound_update_phase = 5u;
  uint32_t payload = machine.heap().AllocZeroed(4);
  SoundCommandQueue::Push(ctx, &engine->commands, 1, payload, 4);
  SoundEngine::Update(ctx, engine);
  // The phase was set to 5 beforehand, so the 0 shows that even a suspended update resets it,
  // while the tick, the ring and the timings stay as they were.
  EXPECT_EQ(*g_sound_update_phase, 0u);
  EXPECT_EQ(engine->update_tick, 0u);
  EXPECT_NE(engine->commands.read, engine->commands.write);
  EXPECT_EQ(engine->timing[0].index, 0);
}

TEST_F(SoundEngineTest, TimingRecordsKeepTwelveSamplesAndTheirMean) {
  auto* record = machine.New<SoundTimingRecord>();
  // Samples 1 to 11 go to slots 1 to 11, sample 12 wraps to slot 0, and sample 13 replaces sample
  // 1 in slot 1. The twelve left add up to 90, which gives the mean of 7.5.
  for (int i = 1; i <= 13; ++i) SoundTimingRecord::AddSample(record, float(i));
  EXPECT_EQ(record->index, 1);
  EXPECT_EQ(float(record->samples[1]), 13.0f);
  EXPECT_EQ(float(record->samples[0]), 12.0f);
  EXPECT_EQ(float(record->samples[2]), 2.0f);
  EXPECT_EQ(float(record->mean), 7.5f);  // (2 + .. + 13) / 12
}

TEST_F(SoundEngineTest, PerformanceReportGivesRecordsZeroOneAndThreeToSix) {
  SoundEngine* engine = Create();
  for (uint32_t r = 0; r < kTimingRecords; ++r) {
    // Index 3 makes slot 3 the latest sample. Latest and mean get different divisors, so a report
    // that mixed them up would fail, and powers of two keep the inputs exact as floats.
    engine->timing[r].index = 3;
    engine->timing[r].samples[3] = float(r + 1) / 1024.0f;
    engine->timing[r].mean = float(r + 1) / 64.0f;
  }
  auto* report = machine.New<SoundPerformanceReport>();
  CallVirtual(ctx, Guest(engine), SoundEngineSlot::kGetPerformanceReport, vos::HostToGuest(report), 0u);
  // Record r holds r + 1, so the absent 3 belongs to record 2, which the report leaves out. A last
  // argument of 0 asks for the latest samples and 1 for the means, both scaled by 1000.
  const float latest[6] = {1, 2, 4, 5, 6, 7};
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(float(report->timings[i]), latest[i] / 1024.0f * 1000.0f) << i;
  SoundEngine::GetPerformanceReport(ctx, engine, report, 1);
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(float(report->timings[i]), latest[i] / 64.0f * 1000.0f) << i;
}

TEST_F(SoundEngineTest, SpeakerWeightsFollowTheLayout) {
  SoundEngine* engine = Create();
  uint32_t e = Guest(engine);
  auto weights = [&] {
    std::vector<float> w;
    for (int i = 0; i < 5; ++i) w.push_back(engine->speaker_weights[i]);
    return w;
  };
  // Mode, layout value, leftmost, rightmost, inner left, inner right.
  CallVirtual(ctx, e, SoundEngineSlot::kSetSpeakerLayout, 2u, 1.0, -1.0, 1.0, -0.5, 0.5);
  EXPECT_EQ(engine->layout_changed, 1);
  // The positions -1, -0.5, 0, 0.5 and 1 lie 0.5 apart, and half of each neighbouring gap counts
  // towards a speaker. An outer one gets 0.5 x 0.5 = 0.25, an inner one 0.25 + 0.25 = 0.5, and the
  // weight is the square root.
  std::vector<float> even = {std::sqrt(0.25f), std::sqrt(0.5f), std::sqrt(0.5f), std::sqrt(0.5f), std::sqrt(0.25f)};
  EXPECT_EQ(weights(), even);

  CallVirtual(ctx, e, SoundEngineSlot::kSetSpeakerLayout, 2u, 1.0, -1.0, 1.0, -0.5, 0.5);
  // The flag describes the latest call only: repeating the same layout clears it.
  EXPECT_EQ(engine->layout_changed, 0);

  // Mode 5 touches neither gain nor mode, but the positions still count.
  CallVirtual(ctx, e, SoundEngineSlot::kSetSpeakerLayout, 5u, 1.0, -0.625, 1.0, -0.5, 0.5);
  EXPECT_EQ(engine->layout_changed, 1);
  EXPECT_EQ(float(engine->speaker_positions[0]), -0.625f);
  EXPECT_EQ(float(engine->layout_gain), 1.0f);
  EXPECT_EQ(engine->layout_mode, 1);
  // The terms add up to 0.1875 + 0.0625 = 0.25, and the weight is its square root. The 0.125 is
  // the gap from -0.625 to -0.5, the 0.375 what remains from -0.625 to -1.
  EXPECT_EQ(float(engine->speaker_weights[0]), 0.5f);  // 0.5 x 0.375 + 0.5 x 0.125

  // Modes 0 and 1 share the reduced gain.
  CallVirtual(ctx, e, SoundEngineSlot::kSetSpeakerLayout, 0u, 1.0, -0.625, 1.0, -0.5, 0.5);
  EXPECT_EQ(engine->layout_changed, 1);
  EXPECT_EQ(float(engine->layout_gain), kLayoutGainModes01);
  EXPECT_EQ(engine->layout_mode, 0);
  CallVirtual(ctx, e, SoundEngineSlot::kSetSpeakerLayout, 1u, 1.0, -0.625, 1.0, -0.5, 0.5);
  // Going from mode 0 to 1 with the same gain and positions is not reported as a change, so the
  // flag does not follow the mode number.
  EXPECT_EQ(engine->layout_changed, 0);

  // Values are compared in double precision: one a float cannot hold is a change every time.
  CallVirtual(ctx, e, SoundEngineSlot::kSetSpeakerLayout, 1u, 1.0, -0.625, 1.0, -0.5, 0.1);
  CallVirtual(ctx, e, SoundEngineSlot::kSetSpeakerLayout, 1u, 1.0, -0.625, 1.0, -0.5, 0.1);
  // The float nearest to 0.1 is not equal to the double 0.1, so the second, identical call still
  // differs from what was stored. Values such as -0.625 and 0.5 are exact in both types and
  // compare equal.
  EXPECT_EQ(engine->layout_changed, 1);

  // A NaN is a change every time.
  for (int i = 0; i < 2; ++i) {
    CallVirtual(ctx, e, SoundEngineSlot::kSetSpeakerLayout, 1u, std::nan(""), -0.625, 1.0, -0.5, 0.5);
    // NaN is unequal even to itself, so the stored value cannot match the new one.
    EXPECT_EQ(engine->layout_changed, 1);
  }

  // Out-of-order positions give a negative stretch, and a weight of 0.
  CallVirtual(ctx, e, SoundEngineSlot::kSetSpeakerLayout, 2u, 1.0, -1.0, 1.0, 0.9, -0.9);
  // The positions run -1, 0.9, 0, -0.9, 1, so both gaps beside the centre are -0.9 and their half
  // sum is negative. A square root of that would be NaN, hence the weight of 0.
  EXPECT_EQ(float(engine->speaker_weights[2]), 0.0f);
}

TEST_F(SoundEngineTest, ServiceRecordsTheIdleMusicPlayer) {
  SoundEngine* engine = Create();
  EXPECT_EQ(engine->music_idle, 0u);
  CallVirtual(ctx, Guest(engine), SoundEngineSlot::kService);
  EXPECT_EQ(engine->music_idle, 1u);
  // An owner of 0 shows that the service call left the release lock free.
  EXPECT_EQ(engine->object_manager.release_lock.owning_thread, 0u);
}

// A guest producer posts through a small ring while a guest consumer runs updates: every command is executed
// once, in order, under the engine lock.
TEST_F(SoundEngineTest, ProducerAndUpdatingConsumerShareTheRing) {
  // 256 bytes are 64 words, while the longest command takes 2 + 15 = 17, so the ring wraps often
  // and can fill up while the producer posts.
  params_->ring_bytes = 256;
  SoundEngine* engine = Create();
  // Set after Create, which puts the recorders into these hooks. Drops are expected here, so the
  // warnings go to a hook that counts them.
  g_sound_hooks->trace = vos::GuestAddressOf<&TestHammerTrace>();
  g_sound_hooks->warning = ozu::test::CountingHook();
  g_hammer_seen = 0;
  g_hammer_disorder = 0;
  g_hammer_unlocked = 0;
  uint32_t producer = k::CreateThreadWrapper(0, 0, vos::GuestAddressOf<&TestEngineProducer>(), Guest(engine), 0, nullptr);
  uint32_t consumer = k::CreateThreadWrapper(0, 0, vos::GuestAddressOf<&TestEngineConsumer>(), Guest(engine), 0, nullptr);
  // The order of the waits does not matter: the consumer ends by itself once it has seen all 3000
  // commands.
  ASSERT_EQ(k::WaitForObjectWrapper(producer, k::kWaitInfinite, 0), k::kWaitObject0);
  ASSERT_EQ(k::WaitForObjectWrapper(consumer, k::kWaitInfinite, 0), k::kWaitObject0);
  EXPECT_EQ(g_hammer_seen, kEngineHammerCommands);
  EXPECT_EQ(g_hammer_disorder, 0u);
  EXPECT_EQ(g_hammer_unlocked, 0u);
  EXPECT_EQ(engine->commands.read, engine->commands.write);
  EXPECT_GE(engine->update_tick, 1u);
}


// Without its render block or its command ring the first update would write through guest page 0: the engine is
// not made, the log says so, and a later create with memory makes one.
TEST_F(SoundEngineTest, AnEngineWithoutItsRenderBlockOrItsCommandRingIsNotMade) {
  struct Case {
    const char* what;
    uint32_t ring_bytes, scratch_bytes;
  };
  // 0x10000000 bytes are 256 MiB, a request the test expects to fail. Each case makes one block
  // that large and keeps the other at its normal size, so both allocation failures are covered.
  for (const Case& c : {Case{"render block", kGameRingBytes, 0x10000000u},
                        Case{"command ring", 0x10000000u, kGameScratchBytes}}) {
    SCOPED_TRACE(c.what);
    ozu::test::LogCapture log;
    params_->ring_bytes = c.ring_bytes;
    params_->scratch_bytes = c.scratch_bytes;
    EXPECT_EQ(Create(), nullptr);
    // A failed creation must leave both globals at 0, so that the next create builds an engine
    // instead of finding a half-made one.
    EXPECT_EQ(*g_sound_engine, 0u);
    EXPECT_EQ(*g_render_scratch, 0u);
    EXPECT_TRUE(log.Contains("Sound engine: no memory for the engine, its")) << c.what;
  }
  params_->ring_bytes = kGameRingBytes;
  params_->scratch_bytes = kGameScratchBytes;
  SoundEngine* engine = Create();
  ASSERT_NE(engine, nullptr);
  EXPECT_NE(engine->commands.buffer, 0u);
  EXPECT_EQ(engine->object_manager.render_block_size, kGameScratchBytes);
}

}  // namespace
