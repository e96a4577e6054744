/*
 * Starts sound threads on the emulated guest kernel and checks their record, the slots they run,
 * and the helpers for atomics, padding, spin words and deletion. A test thread is an ordinary
 * sound thread record whose table is swapped for recording functions, so the guest thread itself
 * writes the evidence behind the record. The host reads that evidence after waiting on the handle,
 * or while the thread is still suspended. The delete test works in a similar way through two
 * globals that the called slot fills.
 */
#include <gtest/gtest.h>

#include <thread>

#include "tests/vos/kernel/kernel_fixture.h"
#include "sound/core/sound_thread.h"
#include "vos/kernel/system_library.h"
#include "vos/kernel/thread_control.h"
#include "vos/kernel/xthread.h"

namespace {

// A derived thread record: slots 1 to 3 write what they saw into the words behind the base record.
struct RecordingThread {
  // Has to stay first: Start is given the address of base, and the slots take that same address as
  // a RecordingThread.
  ozu::SoundThread base;
  vos::be<uint32_t> calls[3];   // slot numbers in call order
  vos::be<uint32_t> call_count;
  vos::be<uint32_t> argument;   // seen by slot 2
  vos::be<uint32_t> stack_bytes;  // seen by slot 1
};

// Stores the slot number at the next free place and counts the call. A fourth call would store
// nothing but still raise call_count to 4, so an extra run shows up in the count.
void Note(RecordingThread* self, uint32_t slot) {
  uint32_t n = self->call_count;
  if (n < 3) self->calls[n] = slot;
  self->call_count = n + 1;
}
void TestThreadBegin(vos::PPCContext& ctx, RecordingThread* self) {
  Note(self, 1);
  // r13 holds the guest address of the running thread's block, so this must run on the new thread
  // to see that thread's stack.
  auto* block = vos::GuestToHost<vos::kernel::ThreadBlock>(ctx.r13.u32);
  // The base is the upper end of the stack, so base minus limit is its size in bytes.
  self->stack_bytes = uint32_t(block->stack_base) - uint32_t(block->stack_limit);
}
void TestThreadRun(RecordingThread* self, uint32_t argument) {
  Note(self, 2);
  self->argument = argument;
}
uint32_t TestThreadEnd(RecordingThread* self) {
  Note(self, 3);
  return 77;
}

// A lock object with its spin word at byte 8, and a counter that only the holder changes.
struct SpinFixture {
  vos::be<uint32_t> pad[2];
  vos::be<uint32_t> spin;
  vos::be<uint32_t> counter;
};
constexpr uint32_t kSpinRounds = 20000;
void TestSpinWorker(vos::PPCContext& ctx, SpinFixture* f) {
  // The lock calls get the address of the whole object, not of spin; they work on the word at byte
  // 8.
  uint32_t lock = vos::HostToGuest(f);
  for (uint32_t i = 0; i < kSpinRounds; ++i) {
    ozu::SpinLockAcquire(ctx, lock);
    // A separate load and store: without the lock both threads could read 100 and both write 101,
    // losing one increment.
    f->counter = f->counter + 1u;
    ozu::SpinLockRelease(lock);
  }
}

// Both globals keep the last call's values, so a test has to reset them before it calls.
uint32_t g_deleted_object = 0;
uint32_t g_deleted_flags = 0;
void TestDeleteSlot(uint32_t object, uint32_t flags) {
  g_deleted_object = object;
  g_deleted_flags = flags;
}

}  // namespace

VOS_GUEST_FUNCTION(TestThreadBegin);
VOS_GUEST_FUNCTION(TestThreadRun);
VOS_GUEST_FUNCTION(TestThreadEnd);
VOS_GUEST_FUNCTION(TestSpinWorker);
VOS_GUEST_FUNCTION(TestDeleteSlot);
// The position in this list is the slot number: 0 is the destructor, 1 to 3 are the functions that
// pass those same numbers to Note.
VOS_GUEST_VTABLE(kRecordingThreadVTable, &vos::GuestEntry<&ozu::SoundThread::DeletingDestructor>,
                 &vos::GuestEntry<&TestThreadBegin>, &vos::GuestEntry<&TestThreadRun>,
                 &vos::GuestEntry<&TestThreadEnd>);
VOS_GUEST_VTABLE(kTestDeleteVTable, &vos::GuestEntry<&TestDeleteSlot>);

namespace {

using namespace ozu;
using ozu::test::KernelTest;
namespace k = vos::kernel;

class SoundThreadTest : public KernelTest {
 protected:
  // The table is replaced after construction because the constructor writes the plain sound thread
  // table; the other way round the recording slots would be lost.
  RecordingThread* MakeThread(uint32_t stack_kib, int32_t priority, uint32_t processor) {
    auto* t = machine.New<RecordingThread>();
    SoundThread::ConstructFull(&t->base, stack_kib, priority, processor);
    t->base.table = kRecordingThreadVTable.guest();
    return t;
  }
  // The wait has no time limit, so the thread must be running or resumed. A failed ASSERT leaves
  // this helper, not the test that called it.
  void Join(RecordingThread* t) { ASSERT_EQ(k::WaitForObjectWrapper(t->base.handle, k::kWaitInfinite, 0), k::kWaitObject0); }
};

TEST_F(SoundThreadTest, ConstructorsFillTheRecord) {
  auto* t = machine.New<SoundThread>();
  SoundThread::ConstructFull(t, 64, 2, 5);
  EXPECT_EQ(t->table, kSoundThreadVTable.guest());
  EXPECT_EQ(t->stack_kib, 64u);
  EXPECT_EQ(t->priority, 2);
  EXPECT_EQ(t->processor, 5u);
  EXPECT_EQ(t->handle, 0u);
  // Building over the used record shows that this constructor sets the priority back to 0 rather
  // than leaving the earlier 2.
  SoundThread::ConstructWithStack(t, 16);
  EXPECT_EQ(t->stack_kib, 16u);
  EXPECT_EQ(t->priority, 0);
  EXPECT_EQ(SoundThread::Suspend(t), 0xFFFFFFFFu);  // no thread yet
  EXPECT_EQ(SoundThread::Resume(t), 0xFFFFFFFFu);
  EXPECT_EQ(SoundThread::SetPriority(t, 3), 0u);
  EXPECT_EQ(SoundThread::SetProcessor(t, 3), 0u);
}

// The new thread runs slots 1, 2 (with the start argument) and 3 on a stack of the recorded size; a second start
// changes nothing.
TEST_F(SoundThreadTest, StartRunsTheSlotsOnceAndRefusesASecondStart) {
  RecordingThread* t = MakeThread(16, 2, 5);
  ASSERT_EQ(SoundThread::Start(ctx, &t->base, 7), 1u);
  uint32_t handle = t->base.handle;
  EXPECT_NE(handle, 0u);
  // The refused call must not store its 9: the record keeps argument 7 and the first handle.
  EXPECT_EQ(SoundThread::Start(ctx, &t->base, 9), 0u);
  EXPECT_EQ(t->base.start_argument, 7u);
  EXPECT_EQ(t->base.handle, handle);
  Join(t);
  EXPECT_EQ(t->call_count, 3u);
  EXPECT_EQ(t->calls[0], 1u);
  EXPECT_EQ(t->calls[1], 2u);
  EXPECT_EQ(t->calls[2], 3u);
  EXPECT_EQ(t->argument, 7u);
  // 16 KiB is 16 x 1024 = 16384 bytes.
  EXPECT_EQ(t->stack_bytes, 16384u);
  // The handle still answers after the thread has ended, since waiting on it does not close it.
  EXPECT_EQ(k::GetThreadPriorityWrapper(handle), 2);
}

TEST_F(SoundThreadTest, ProcessorAndPriorityAreRecordedOnlyWhenApplied) {
  RecordingThread* t = MakeThread(16, 0, 1);
  ASSERT_EQ(SoundThread::Start(ctx, &t->base, 0), 1u);
  // Processor 6 is refused and the record keeps 1; processor 3 is accepted and stored.
  EXPECT_EQ(SoundThread::SetProcessor(&t->base, 6), 0u);
  EXPECT_EQ(t->base.processor, 1u);
  EXPECT_EQ(SoundThread::SetProcessor(&t->base, 3), 1u);
  EXPECT_EQ(t->base.processor, 3u);
  EXPECT_EQ(SoundThread::SetPriority(&t->base, 16), 0u);
  EXPECT_EQ(SoundThread::SetPriority(&t->base, -15), 1u);
  EXPECT_EQ(t->base.priority, -15);
  Join(t);
}

// A thread that cannot be bound is left suspended with its handle: it runs only when resumed.
TEST_F(SoundThreadTest, AnUnboundThreadStaysSuspended) {
  RecordingThread* t = MakeThread(16, 0, 7);
  // A result of 0 does not mean that no thread exists: the handle is set, and the later Resume
  // needs it.
  EXPECT_EQ(SoundThread::Start(ctx, &t->base, 5), 0u);
  ASSERT_NE(t->base.handle, 0u);
  EXPECT_EQ(SoundThread::Start(ctx, &t->base, 6), 0u);
  EXPECT_EQ(t->call_count, 0u);
  EXPECT_EQ(SoundThread::Resume(&t->base), 1u);  // the previous suspend count
  Join(t);
  // 5 and not 6, so the second Start left the stored argument alone.
  EXPECT_EQ(t->argument, 5u);
}

TEST_F(SoundThreadTest, AtomicsWrapAndReturnTheNewValue) {
  auto* word = machine.New<vos::be<uint32_t>>();
  uint32_t address = vos::HostToGuest(word);
  struct Case {
    uint32_t start;
    bool increment;
    uint32_t result;
  };
  const Case cases[] = {{0, true, 1}, {0, false, 0xFFFFFFFF}, {0xFFFFFFFF, true, 0}, {5, false, 4}};
  for (const Case& c : cases) {
    *word = c.start;
    uint32_t r = c.increment ? AtomicIncrement(ctx, 1234, address) : AtomicDecrement(ctx, 1234, address);
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(uint32_t(*word), c.result);
  }
}

TEST_F(SoundThreadTest, PaddingToMultiple) {
  test::LogCapture log;
  struct Case {
    uint32_t alignment, value, padding;
  };
  // The padding leads up to the next multiple: 33 with alignment 16 needs 48 - 33 = 15, and 32
  // needs none. Alignment 0 gives 0 and logs a trap.
  const Case cases[] = {{16, 32, 0}, {16, 33, 15}, {1, 12345, 0}, {128, 1, 127}, {0, 5, 0}};
  for (const Case& c : cases) EXPECT_EQ(PaddingToMultiple(ctx, c.alignment, c.value), c.padding);
  EXPECT_TRUE(log.Contains("tw/td trap hit (type 0)"));  // the zero alignment hit the divide guard
}

// Two guest threads take the spin word 20000 times each around a plain counter: no increment is lost.
TEST_F(SoundThreadTest, SpinWordSerialisesItsHolders) {
  auto* f = machine.New<SpinFixture>();
  // The word must be free before either thread is created, as both begin by taking it.
  f->spin = kSpinFree;
  uint32_t entry = vos::GuestAddressOf<&TestSpinWorker>();
  uint32_t a = k::CreateThreadWrapper(0, 0, entry, vos::HostToGuest(f), 0, nullptr);
  uint32_t b = k::CreateThreadWrapper(0, 0, entry, vos::HostToGuest(f), 0, nullptr);
  ASSERT_EQ(k::WaitForObjectWrapper(a, k::kWaitInfinite, 0), k::kWaitObject0);
  ASSERT_EQ(k::WaitForObjectWrapper(b, k::kWaitInfinite, 0), k::kWaitObject0);
  EXPECT_EQ(f->counter, 2 * kSpinRounds);
  EXPECT_EQ(f->spin, kSpinFree);
}

TEST_F(SoundThreadTest, DeleteSoundObjectCallsSlotZeroWithFlagOne) {
  g_deleted_object = g_deleted_flags = 0;
  DeleteSoundObject(ctx, 0);
  EXPECT_EQ(g_deleted_object, 0u);
  // One word is enough of an object here, because the test slot reads nothing from it and the call
  // needs just the table address.
  auto* object = machine.New<vos::be<uint32_t>>();
  *object = kTestDeleteVTable.guest();
  DeleteSoundObject(ctx, vos::HostToGuest(object));
  EXPECT_EQ(g_deleted_object, vos::HostToGuest(object));
  EXPECT_EQ(g_deleted_flags, 1u);
}

}  // namespace
