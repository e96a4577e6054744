/*
 * Defines the sound engine's process-wide tunables, locks and event, and the start-up code that
 * builds them. Each static initialiser prepares one object and then registers a routine to run at
 * exit. The XMA locks must be initialised before anything enters them.
 */
#include "sound/objects/engine_globals.h"

#include "foundation/shared_routines.h"
#include "vos/crt/startup.h"
#include "vos/kernel/critical_section.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

OZU_INT_VARIABLE("17.sound.xma_buffer_setting", g_xma_buffer_setting, "SoundXmaBufferBytes",
                 kXmaBufferSettingDefault);
OZU_FLAG_VARIABLE("17.sound.xma_trace_switch", g_xma_trace_switch, "SoundXmaTrace", false);
OZU_FLAG_VARIABLE("17.sound.stream_reads_enabled", g_stream_reads_enabled, "SoundStreamReads", true);
// With the default of 2.0, a frame whose samples stay within full scale is not cleared, as its RMS
// level is at most 1.0.
OZU_FLOAT_VARIABLE("17.sound.output_rms_limit", g_output_rms_limit, "SoundOutputRmsLimit",
                   kOutputRmsLimitDefault);
OZU_FLAG_VARIABLE("17.sound.vector_resample_switch", g_vector_resample_switch, "SoundVectorResample", true);
OZU_FLAG_VARIABLE("17.sound.vector_convert_switch", g_vector_convert_switch, "SoundVectorConvert", true);
OZU_FLAG_VARIABLE("17.sound.spare_switch", g_sound_spare_switch, "SoundSpareSwitch", false);

VOS_GUEST_GLOBAL(vos::kernel::CriticalSection, g_xma_pool_lock);
VOS_GUEST_GLOBAL(vos::kernel::CriticalSection, g_xma_output_slots_lock);
VOS_GUEST_GLOBAL(HandleSlot, g_sound_spare_event);

namespace {

// The locks are never deleted: their exit function is the shared empty one.
void InitXmaPoolLock() {
  vos::kernel::RtlInitializeCriticalSection(g_xma_pool_lock.get());
  vos::crt::Atexit(vos::GuestAddressOf<&EmptyFunction>());
}
void InitXmaOutputSlotsLock() {
  vos::kernel::RtlInitializeCriticalSection(g_xma_output_slots_lock.get());
  vos::crt::Atexit(vos::GuestAddressOf<&EmptyFunction>());
}
void CloseSoundSpareEvent() { EventClose(g_sound_spare_event.get()); }
void InitSoundSpareEvent() {
  // The event is created before its close routine is registered, so the exit list does not hold a
  // close for an event that was not yet made.
  EventCreate(g_sound_spare_event.get(), 1, 0);
  vos::crt::Atexit(vos::GuestAddressOf<&CloseSoundSpareEvent>());
}

}  // namespace

VOS_GUEST_FUNCTION(InitXmaPoolLock);
VOS_GUEST_FUNCTION(InitXmaOutputSlotsLock);
VOS_GUEST_FUNCTION(CloseSoundSpareEvent);
VOS_GUEST_FUNCTION(InitSoundSpareEvent);
// Each of these initialisers touches only its own object, so none depends on another having run.
VOS_STATIC_INITIALIZER("17.sound.xma_pool_lock", InitXmaPoolLock);
VOS_STATIC_INITIALIZER("17.sound.xma_output_slots_lock", InitXmaOutputSlotsLock);
VOS_STATIC_INITIALIZER("17.sound.spare_event", InitSoundSpareEvent);

}  // namespace ozu
