/*
 * Gives the sound engine guest functions to call and keeps what they receive. Both recording hooks
 * pass through one routine that appends to a record under that record's lock, while the third only
 * raises an atomic count, taking no lock and storing no text.
 */
#include "tests/game/sound/sound_hook_recorder.h"

#include "sound/common/sound_hooks.h"
#include "vos/ppc/guest_call.h"

namespace ozu::test {

SoundHookRecord g_test_warnings;
SoundHookRecord g_test_traces;
std::atomic<uint32_t> g_counting_hook_calls{0};

}  // namespace ozu::test

namespace {

void Keep(ozu::test::SoundHookRecord& record, uint32_t text) {
  std::lock_guard guard(record.lock);
  // The text is copied into a string of its own, so the record stays valid if the caller reuses
  // its buffer.
  record.texts.emplace_back(text ? vos::GuestToHost<const char>(text) : "");
  ++record.count;
}
void TestRecordSoundWarning(uint32_t text) { Keep(ozu::test::g_test_warnings, text); }
void TestRecordSoundTrace(uint32_t text) { Keep(ozu::test::g_test_traces, text); }
void TestCountSoundReport(uint32_t text) { ++ozu::test::g_counting_hook_calls; }

}  // namespace

VOS_GUEST_FUNCTION(TestRecordSoundWarning);
VOS_GUEST_FUNCTION(TestRecordSoundTrace);
VOS_GUEST_FUNCTION(TestCountSoundReport);

namespace ozu::test {

uint32_t WarningRecorder() { return vos::GuestAddressOf<&TestRecordSoundWarning>(); }
uint32_t TraceRecorder() { return vos::GuestAddressOf<&TestRecordSoundTrace>(); }
uint32_t CountingHook() { return vos::GuestAddressOf<&TestCountSoundReport>(); }

void InstallSoundRecorders() {
  // Only the two records are emptied; g_counting_hook_calls keeps its total from earlier use.
  g_test_warnings.Clear();
  g_test_traces.Clear();
  g_sound_hooks->warning = WarningRecorder();
  g_sound_hooks->trace = TraceRecorder();
}

}  // namespace ozu::test
