// The process-wide objects of the sound engine's middle layers: tunables that switch or bound the voice and
// output code, the two locks of the XMA voice code, and two objects nothing uses. Static initialisers build them
// before `main`; the tunables leave the registry (and the event is closed) at exit.
#pragma once

#include "foundation/registered_variable.h"
#include "foundation/sync_wrappers.h"
#include "vos/kernel/critical_section.h"
#include "vos/memory/guest_global.h"

namespace ozu {

// The voice buffering compared with a voice's buffered stream data (bytes).
extern vos::GuestGlobal<IntRangeVariable> g_xma_buffer_setting;
// While set, the XMA voice code hands a buffer-level trace to the empty debug print.
extern vos::GuestGlobal<FlagVariable> g_xma_trace_switch;
extern vos::GuestGlobal<vos::kernel::CriticalSection> g_xma_pool_lock;
extern vos::GuestGlobal<vos::kernel::CriticalSection> g_xma_output_slots_lock;
// While clear, queued stream reads stay queued.
extern vos::GuestGlobal<FlagVariable> g_stream_reads_enabled;
// A rendered output frame whose RMS level is above this (full scale 1.0) is cleared to silence.
extern vos::GuestGlobal<FloatRangeVariable> g_output_rms_limit;
// 1: the sample kernels' vector variants; 0: the scalar ones.
extern vos::GuestGlobal<FlagVariable> g_vector_resample_switch;
extern vos::GuestGlobal<FlagVariable> g_vector_convert_switch;
// Built and torn down like the others; nothing reads them.
extern vos::GuestGlobal<FlagVariable> g_sound_spare_switch;
extern vos::GuestGlobal<HandleSlot> g_sound_spare_event;

constexpr int32_t kXmaBufferSettingDefault = 2048;
constexpr float kOutputRmsLimitDefault = 2.0f;

}  // namespace ozu
