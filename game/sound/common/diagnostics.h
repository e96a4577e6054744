// The sound engine's reports: assertion, warning, trace and fatal. None of them stops anything; the caller goes
// on. Warnings go to the warning hook, traces and failed assertions to the trace hook, and without a hook to the
// debug output; a fatal report always goes to the debug output and then to a debug break.
#pragma once

#include <cstdint>

#include "vos/crt/printf.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

// Every formatted report fits this buffer, suffix and zero included; a longer text is cut.
constexpr uint32_t kSoundMessageBufferSize = 1024;

// Guest entries. `condition` counts by its low byte; `text` is a guest text or 0. The formatted forms take their
// values in the registers after the format.
void SoundAssert(vos::PPCContext& ctx, uint32_t condition, uint32_t text);
void SoundWarning(vos::PPCContext& ctx, const char* format);
void SoundTrace(vos::PPCContext& ctx, const char* format);
void SoundFatal(vos::PPCContext& ctx, const char* format);

// Host forms: the format is a host text, the values come from `args` (texts as guest addresses).
void SoundWarningV(vos::PPCContext& ctx, const char* format, vos::crt::FormatArgs& args);
void SoundTraceV(vos::PPCContext& ctx, const char* format, vos::crt::FormatArgs& args);
void SoundFatalV(vos::PPCContext& ctx, const char* format, vos::crt::FormatArgs& args);

template <typename... A>
void SoundWarningF(vos::PPCContext& ctx, const char* format, A... values) {
  vos::crt::ValueArgs args{values...};
  SoundWarningV(ctx, format, args);
}
template <typename... A>
void SoundTraceF(vos::PPCContext& ctx, const char* format, A... values) {
  vos::crt::ValueArgs args{values...};
  SoundTraceV(ctx, format, args);
}
template <typename... A>
void SoundFatalF(vos::PPCContext& ctx, const char* format, A... values) {
  vos::crt::ValueArgs args{values...};
  SoundFatalV(ctx, format, args);
}
// Something the player will not hear, or data found damaged: a bank left out, a damaged part skipped. It goes to
// the warning hook like a warning; without a hook it is a warning in the log's audio category (not a debug line), so
// whoever reads the log sees it. The text names the file and what the player misses.
void SoundLossV(vos::PPCContext& ctx, const char* format, vos::crt::FormatArgs& args);
template <typename... A>
void SoundLossF(vos::PPCContext& ctx, const char* format, A... values) {
  vos::crt::ValueArgs args{values...};
  SoundLossV(ctx, format, args);
}

// An assertion without text, from host code.
inline void SoundCheck(vos::PPCContext& ctx, bool condition) { SoundAssert(ctx, condition ? 1 : 0, 0); }

}  // namespace ozu
