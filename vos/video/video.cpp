#include "vos/video/video.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

#include "vos/cvar/runtime_flags.h"
#include "vos/kernel/async_requests.h"
#include "vos/kernel/title_last_saves.h"
#include "vos/logging/log.h"
#include "vos/profile/console_users.h"
#include "vos/logging/state_hash.h"
#include "vos/ppc/guest_call.h"

VOS_DEFINE_bool(throttle, true, "Video",
                "Present at the title's refresh rate (60 Hz); false presents as fast as possible (benchmarks)");
VOS_FOR_SCRIPTS(throttle);

namespace vos::video {
namespace {

using Clock = std::chrono::steady_clock;

std::mutex g_lock;
std::optional<VideoMode> g_mode_override;
Clock::time_point g_last_swap{};
bool g_have_last_swap = false;
std::atomic<uint64_t> g_swaps{0};
std::function<void(Clock::time_point)> g_sleep_until;
std::function<Clock::time_point()> g_clock;

// What the close reports: frames presented, those past their deadline by more than a quarter period, and the
// longest time between two presents.
uint64_t g_late = 0;
Clock::duration g_longest{};
Clock::time_point g_last_present{};
bool g_have_last_present = false;

Clock::time_point Now() { return g_clock ? g_clock() : Clock::now(); }

// Under g_lock: notes a present made at `now`.
void NotePresent(Clock::time_point now) {
  if (g_have_last_present) g_longest = std::max(g_longest, now - g_last_present);
  g_last_present = now;
  g_have_last_present = true;
}

VideoMode OurMode() {
  VideoMode mode{};
  mode.display_width = 1280u;
  mode.display_height = 720u;
  mode.is_interlaced = 0u;
  mode.is_widescreen = 1u;
  mode.is_hi_def = 1u;
  mode.refresh_rate = 60.0f;
  mode.video_standard = kStandardNtscM;
  return mode;
}

double RefreshRate() {
  std::lock_guard guard(g_lock);
  float rate = g_mode_override ? float(g_mode_override->refresh_rate) : 60.0f;
  return rate >= 1.0f && rate <= 1000.0f ? double(rate) : 60.0;
}

}  // namespace

void XGetVideoMode(VideoMode* mode) {
  if (!mode) return;
  std::lock_guard guard(g_lock);
  *mode = g_mode_override ? *g_mode_override : OurMode();
}

void SetVideoModeForTesting(const VideoMode* mode) {
  std::lock_guard guard(g_lock);
  if (mode)
    g_mode_override = *mode;
  else
    g_mode_override.reset();
}

uint32_t VerticalBlanksOf(uint32_t present_interval) {
  if (present_interval & kPresentImmediate) return 0;
  if (present_interval == 0) return 1;
  if (present_interval == 4) return 3;
  return present_interval > 4 ? 4 : present_interval;
}

void VdSwap(uint32_t present_interval) {
  const uint32_t max_frames = cvar::FLAGS_max_frames;
  const bool last = max_frames && g_swaps.load() + 1 == max_frames;
  // Logged before this frame's hash is taken and before it is counted: the plug-in counts its present of this
  // frame first, so the UI thread may already be closing, and it waits for the hash, not for this line.
  if (last) logging::Core()->info("Presented {} frames; the title stops here", max_frames);
  // The end of the title's frame: the one moment another thread may have the world hashed.
  CaptureStateHashIfRequested();
  // The console services' frame: asynchronous requests complete and headless system panels close here.
  kernel::AsyncRequests::Get().Tick();
  system::xam::ConsoleUsers::Get().Tick();
  // A close under way has the title's saves due made here, on the title's thread, past the frame's hash.
  kernel::MakeLastSavesIfAsked();
  uint32_t blanks = VerticalBlanksOf(present_interval);
  if (cvar::FLAGS_throttle && blanks) {
    auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(blanks / RefreshRate()));
    Clock::time_point deadline;
    {
      std::lock_guard guard(g_lock);
      deadline = g_have_last_swap ? g_last_swap + period : Now();
    }
    if (g_sleep_until)
      g_sleep_until(deadline);
    else
      std::this_thread::sleep_until(deadline);
    std::lock_guard guard(g_lock);
    Clock::time_point now = Now();
    if (now - deadline > period / 4) ++g_late;
    NotePresent(now);
    // Keep a steady cadence; after a stall (a slow frame, a debugger) start again from now instead of racing.
    g_last_swap = (!g_have_last_swap || now - deadline < period) ? deadline : now;
    g_have_last_swap = true;
  } else {
    std::lock_guard guard(g_lock);
    g_last_swap = Now();
    g_have_last_swap = true;
    NotePresent(g_last_swap);
  }
  // The state is final once the last frame is shown: take the replay hash before the count lets the window close.
  if (last) CaptureStateHash();
  uint64_t count = g_swaps.fetch_add(1) + 1;
  if (max_frames && count >= max_frames) kernel::MakeLastSavesThenPark();
}

uint64_t SwapCount() { return g_swaps.load(); }

FrameStats GetFrameStats() {
  std::lock_guard guard(g_lock);
  return FrameStats{g_swaps.load(), g_late, std::chrono::duration<double, std::milli>(g_longest).count()};
}

void LogFrameSummary() {
  FrameStats stats = GetFrameStats();
  logging::Category("video")->info("Frames: {} presented, {} late, longest {:.1f} ms", stats.presented, stats.late,
                                   stats.longest_ms);
}

void SetClockForTesting(std::function<Clock::time_point()> now) {
  std::lock_guard guard(g_lock);
  g_clock = std::move(now);
}

void SetSleepUntilForTesting(std::function<void(Clock::time_point)> sleep_until) {
  g_sleep_until = std::move(sleep_until);
}

void ResetSwapsForTesting() {
  std::lock_guard guard(g_lock);
  g_swaps = 0;
  g_have_last_swap = false;
  g_late = 0;
  g_longest = {};
  g_have_last_present = false;
}

static const FunctionRegistrar kVideoModeExport("__imp__XGetVideoMode", &GuestEntry<&XGetVideoMode>,
                                                FunctionKind::kImport);
static const FunctionRegistrar kSwapExport("__imp__VdSwap", &GuestEntry<&VdSwap>, FunctionKind::kImport);

}  // namespace vos::video
