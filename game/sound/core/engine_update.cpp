/*
 * Runs one engine update in fixed steps: a pre-update callback, then queued commands, voices and
 * the object tick under the engine lock, then active objects and a post-update callback after
 * leaving it. Each of these steps is timed into its own sample ring, which the performance report
 * later reads without taking a lock here. A global phase word follows the progress. The separate
 * service routine releases stopped objects under a different lock and refreshes the music idle
 * flag by an in-process message.
 */
#include <atomic>

#include "sound/common/diagnostics.h"
#include "sound/core/sound_engine.h"
#include "sound/core/sound_thread.h"
#include "sound/voices/voice_manager.h"
#include "sound/voices/xma_pool.h"
#include "vos/kernel/thread_control.h"
#include "vos/kernel/xmsg.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

VOS_GUEST_GLOBAL(be<uint32_t>, g_sound_update_phase);

namespace {

// The steps of one update, as g_sound_update_phase tells them.
enum UpdatePhase : uint32_t {
  // The values mark points, not whole steps. 1 is stored before the engine lock is entered, so it
  // also covers waiting for the lock. 5 and 6 are stored after the object tick and the post-update
  // callback have returned, so while objects tick the word still reads 4.
  kPhaseStart = 0,
  kPhaseCommands = 1,
  kPhaseCommandsDone = 2,
  kPhaseVoices = 3,
  kPhaseVoicesDone = 4,
  kPhaseObjectTick = 5,
  kPhasePostUpdate = 6,
};

constexpr uint32_t kMusicStatusRequest = 2;
constexpr uint32_t kGeneralFailure = 1627;
constexpr uint32_t kFacilityOfWin32 = 7;

void SetPhase(uint32_t phase) { AtomicStore(*g_sound_update_phase, phase); }

int64_t Counter() {
  be<int64_t> value;
  vos::kernel::QueryPerformanceCounterWrapper(&value);
  return value;
}

// The difference and the frequency are each narrowed to single precision before the division.
float Seconds(int64_t t0, int64_t t1, int64_t frequency) { return float(t1 - t0) / float(frequency); }

void AddTiming(SoundEngine* self, SoundTiming which, int64_t t0, int64_t frequency) {
  // The worker writes the records; the game's report reads them: whole words, as the console's.
  SoundTimingRecord::AddSample(&self->timing[uint32_t(which)], Seconds(t0, Counter(), frequency));
}

// The callbacks are set by the game's thread and called on the worker's: read whole, as they were written.
void CallCallback(vos::PPCContext& ctx, const be<uint32_t>& slot) {
  // The slot is loaded once, so the address tested is the address called even if another thread
  // changes the slot in between. An empty slot is skipped.
  if (uint32_t callback = vos::AtomicLoad(slot)) vos::CallGuest(ctx, callback, 0u);
}

}  // namespace

// The index names the newest sample, so it is advanced first and wraps from kTimingSamples - 1 to
// 0. The mean is summed afresh over the whole ring each time instead of being adjusted, so
// rounding errors do not pile up; slots not reached yet count with whatever they hold.
void SoundTimingRecord::AddSample(SoundTimingRecord* self, float seconds) {
  int32_t index = self->index + 1;
  if (index >= int32_t(kTimingSamples)) index = 0;
  // The sample before the index that names it, so a reader never takes a slot not yet written.
  vos::AtomicStore(self->samples[index], seconds);
  vos::AtomicStore(self->index, index);
  float sum = 0.0f;
  for (const auto& sample : self->samples) sum = sum + float(sample);
  vos::AtomicStore(self->mean, sum * kTimingAveragingFactor);
}

void SoundEngine::Update(vos::PPCContext& ctx, SoundEngine* self) {
  SetPhase(kPhaseStart);
  // A suspended engine does nothing further: no callback, no commands and no advance of
  // update_tick, and the phase word stays at 0. The acquire load keeps the reads below from moving
  // ahead of this test.
  if (__atomic_load_n(&self->update_suspended, __ATOMIC_ACQUIRE)) return;
  be<int64_t> frequency_word;
  vos::kernel::QueryPerformanceFrequencyWrapper(&frequency_word);
  int64_t frequency = frequency_word;
  int64_t t0 = Counter();
  CallCallback(ctx, self->pre_update_callback);
  AddTiming(self, SoundTiming::kPreUpdate, t0, frequency);

  // The clock starts before the lock is entered, so time spent waiting for another thread's hold
  // is counted as command time.
  t0 = Counter();
  SetPhase(kPhaseCommands);
  vos::kernel::RtlEnterCriticalSection(&self->lock);
  // Commands run before the voices and the object tick, so their effects are in place when those
  // steps run in this same update.
  SoundCommandQueue::ExecuteAll(ctx, &self->commands);
  SetPhase(kPhaseCommandsDone);
  AddTiming(self, SoundTiming::kCommands, t0, frequency);

  t0 = Counter();
  SetPhase(kPhaseVoices);
  VoiceManager::Update(ctx, &self->voice_manager);
  SetPhase(kPhaseVoicesDone);
  AddTiming(self, SoundTiming::kVoices, t0, frequency);

  t0 = Counter();
  SoundObjectManager::TickObjects(ctx, &self->object_manager, self->update_tick);
  SetPhase(kPhaseObjectTick);
  vos::kernel::RtlLeaveCriticalSection(&self->lock);
  AddTiming(self, SoundTiming::kObjectTick, t0, frequency);

  t0 = Counter();
  // The hold taken above has been given up by now, so this step and the callback after it cannot
  // rely on the engine lock to keep other threads out.
  SoundObjectManager::UpdateActiveObjects(ctx, &self->object_manager);
  AddTiming(self, SoundTiming::kActiveObjects, t0, frequency);

  t0 = Counter();
  CallCallback(ctx, self->post_update_callback);
  SetPhase(kPhasePostUpdate);
  AddTiming(self, SoundTiming::kPostUpdate, t0, frequency);

  // Runs after the last AddTiming, so no record includes it. The tick advances at the very end:
  // TickObjects saw the old value, and the next update that is not suspended passes one more.
  XmaVoicePool::DrainReleaseQueue(ctx);
  self->update_tick = self->update_tick + 1u;
}

void SoundEngineUpdateEntry(vos::PPCContext& ctx, SoundEngine* engine) { SoundEngine::Update(ctx, engine); }

void SoundEngine::InvokePostUpdateCallback(vos::PPCContext& ctx, SoundEngine* self) {
  CallCallback(ctx, self->post_update_callback);
}

// The snapshot is taken first, so anything it puts in the six timings is overwritten below. The
// report order is not the running order: voices come last here, though they run right after the
// commands.
void SoundEngine::GetPerformanceReport(vos::PPCContext& ctx, SoundEngine* self, SoundPerformanceReport* report,
                                       uint8_t mean) {
  SoundEngine::GetCounterSnapshot(ctx, vos::HostToGuest(report), mean);
  static constexpr SoundTiming kReported[6] = {SoundTiming::kPreUpdate,   SoundTiming::kCommands,
                                               SoundTiming::kObjectTick,  SoundTiming::kActiveObjects,
                                               SoundTiming::kPostUpdate,  SoundTiming::kVoices};
  for (uint32_t i = 0; i < 6; ++i) {
    const SoundTimingRecord& record = self->timing[uint32_t(kReported[i])];
    // With `mean` set the stored average is used, otherwise the newest sample. The unsigned modulo
    // keeps the subscript inside the ring for every index value, even a negative one.
    float value = mean ? vos::AtomicLoad(record.mean)
                       : vos::AtomicLoad(record.samples[uint32_t(vos::AtomicLoad(record.index)) % kTimingSamples]);
    report->timings[i] = value * kReportScale;
  }
}

// Holds only the object manager's release lock, not the engine lock that Update takes. The music
// query's result is dropped, since on failure music_idle simply keeps its last value.
void SoundEngine::Service(vos::PPCContext& ctx, SoundEngine* self) {
  vos::kernel::RtlEnterCriticalSection(&self->object_manager.release_lock);
  SoundObjectManager::ReleaseStoppedObjects(ctx, &self->object_manager);
  SoundObjectManager::ProcessReleaseQueue(ctx, &self->object_manager);
  MusicPlayerStatusQuery(ctx, &self->music_idle);
  vos::kernel::RtlLeaveCriticalSection(&self->object_manager.release_lock);
}

// Turns the call's status into a plain error code. 0 stays 0; 0x80070005 has facility 7 and gives
// 5; 0x80004005 has facility 0 and gives 1627. The request lies in a guest stack frame because the
// call takes a guest address.
uint32_t MusicPlayerStatusCall(vos::PPCContext& ctx, uint32_t request, uint32_t status_a, uint32_t status_b) {
  vos::GuestStackFrame frame(ctx, 12);
  auto* body = frame.host<be<uint32_t>>();
  body[0] = request;
  body[1] = status_a;
  body[2] = status_b;
  uint32_t status = vos::kernel::XMsgInProcessCall(vos::kernel::kXMsgMusicPlayerApp,
                                                   vos::kernel::kXMsgMusicPlayerStatus, frame.guest(), 12);
  if (status == 0) return 0;
  if (((status >> 16) & 0x1FFF) == kFacilityOfWin32) return status & 0xFFFF;
  return kGeneralFailure;
}

uint32_t MusicPlayerStatusQuery(vos::PPCContext& ctx, be<uint32_t>* word) {
  vos::GuestStackFrame frame(ctx, 8);
  auto* status = frame.host<be<uint32_t>>();
  // Both words start as nonzero, so a call that succeeds without writing them gives 0 rather than
  // 1. A failed call leaves *word untouched.
  status[0] = 0xFFFFFFFFu;
  status[1] = 0xFFFFFFFFu;
  uint32_t result = MusicPlayerStatusCall(ctx, kMusicStatusRequest, frame.guest(), frame.guest() + 4);
  if (result == 0) *word = (status[0] == 0u && status[1] == 0u) ? 1u : 0u;
  return result;
}

VOS_GUEST_FUNCTION(SoundTimingRecord::AddSample);
VOS_GUEST_FUNCTION(SoundEngine::Update);
VOS_GUEST_FUNCTION(SoundEngineUpdateEntry);
VOS_GUEST_FUNCTION(SoundEngine::InvokePostUpdateCallback);
VOS_GUEST_FUNCTION(SoundEngine::GetPerformanceReport);
VOS_GUEST_FUNCTION(SoundEngine::Service);
VOS_GUEST_FUNCTION(MusicPlayerStatusCall);
VOS_GUEST_FUNCTION(MusicPlayerStatusQuery);

}  // namespace ozu
