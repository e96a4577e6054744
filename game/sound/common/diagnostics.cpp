#include "sound/common/diagnostics.h"

#include <cstring>
#include <string_view>

#include "sound/common/sound_hooks.h"
#include "vos/kernel/system_library.h"
#include "vos/logging/log.h"
#include "vos/ppc/guest_call.h"
#include "vos/ppc/ppc_ops.h"

namespace ozu {

VOS_GUEST_GLOBAL(SoundHooks, g_sound_hooks);
VOS_GUEST_GLOBAL(SoundFileHooks, g_sound_file_hooks);

namespace {

// Ends every formatted report; the debug output shows a report as one line.
constexpr char kSuffix[] = "\n";
// The console's debug-break trap.
constexpr uint16_t kDebugBreakTrap = 22;

struct Message {
  char text[kSoundMessageBufferSize];
};

void Format(Message& m, const char* format, vos::crt::FormatArgs& args) {
  vos::crt::FormatToBuffer(m.text, kSoundMessageBufferSize - (sizeof(kSuffix) - 1), format, args);
  std::strcat(m.text, kSuffix);
}

// Hands the text to the hook (in guest memory, for the length of the call) or to the debug output.
void Deliver(vos::PPCContext& ctx, uint32_t hook, const Message& m) {
  if (!hook) {
    vos::kernel::OutputDebugStringWrapper(m.text);
    return;
  }
  vos::GuestStackFrame frame(ctx, kSoundMessageBufferSize);
  std::memcpy(frame.host(), m.text, std::strlen(m.text) + 1);
  vos::CallGuest(ctx, hook, frame.guest());
}

}  // namespace

void SoundAssert(vos::PPCContext& ctx, uint32_t condition, uint32_t text) {
  if (condition & 0xFF) return;
  uint32_t hook = g_sound_hooks->trace;
  if (hook) {
    vos::CallGuest(ctx, hook, text);
    return;
  }
  if (!text) return;
  vos::kernel::OutputDebugStringWrapper(vos::GuestToHost<const char>(text));
  vos::kernel::OutputDebugStringWrapper(kSuffix);
}

void SoundWarningV(vos::PPCContext& ctx, const char* format, vos::crt::FormatArgs& args) {
  Message m;
  Format(m, format, args);
  Deliver(ctx, g_sound_hooks->warning, m);
}

void SoundLossV(vos::PPCContext& ctx, const char* format, vos::crt::FormatArgs& args) {
  Message m;
  Format(m, format, args);
  if (uint32_t hook = g_sound_hooks->warning) {
    Deliver(ctx, hook, m);
    return;
  }
  std::string_view text(m.text);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  vos::logging::Category("audio")->warn("{}", text);
}

void SoundTraceV(vos::PPCContext& ctx, const char* format, vos::crt::FormatArgs& args) {
  Message m;
  Format(m, format, args);
  Deliver(ctx, g_sound_hooks->trace, m);
}

void SoundFatalV(vos::PPCContext& ctx, const char* format, vos::crt::FormatArgs& args) {
  Message m;
  Format(m, format, args);
  vos::kernel::OutputDebugStringWrapper(m.text);
  // The break's warning names what it guards: the report, without its line end.
  std::string_view about(m.text);
  while (!about.empty() && (about.back() == '\n' || about.back() == '\r')) about.remove_suffix(1);
  vos::ppc_trap(ctx, vos::g_guest_base, kDebugBreakTrap, about);
}

// The register forms read their values relative to the caller's stack pointer, so they format before any guest
// frame is pushed.
void SoundWarning(vos::PPCContext& ctx, const char* format) {
  vos::crt::RegisterArgs args(ctx, 1);
  SoundWarningV(ctx, format, args);
}
void SoundTrace(vos::PPCContext& ctx, const char* format) {
  vos::crt::RegisterArgs args(ctx, 1);
  SoundTraceV(ctx, format, args);
}
void SoundFatal(vos::PPCContext& ctx, const char* format) {
  vos::crt::RegisterArgs args(ctx, 1);
  SoundFatalV(ctx, format, args);
}

VOS_GUEST_FUNCTION(SoundAssert);
VOS_GUEST_FUNCTION(SoundWarning);
VOS_GUEST_FUNCTION(SoundTrace);
VOS_GUEST_FUNCTION(SoundFatal);

}  // namespace ozu
