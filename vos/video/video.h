// The console's video output: the display mode the title asks for, and the swap that ends every presented frame,
// paced to the mode's refresh rate whatever the host display does.
#pragma once

#include <chrono>
#include <functional>

#include <cstddef>
#include <cstdint>

#include "vos/base/byte_order.h"

namespace vos::video {

// What XGetVideoMode fills: 48 bytes.
struct VideoMode {
  /* 0x00 */ be<uint32_t> display_width;
  /* 0x04 */ be<uint32_t> display_height;
  /* 0x08 */ be<uint32_t> is_interlaced;
  /* 0x0C */ be<uint32_t> is_widescreen;
  /* 0x10 */ be<uint32_t> is_hi_def;
  /* 0x14 */ be<float> refresh_rate;
  /* 0x18 */ be<uint32_t> video_standard;  // 1 NTSC-M, 2 NTSC-J, 3 PAL
  /* 0x1C */ be<uint32_t> reserved[5];
};
static_assert(offsetof(VideoMode, is_hi_def) == 0x10);
static_assert(offsetof(VideoMode, refresh_rate) == 0x14);
static_assert(offsetof(VideoMode, video_standard) == 0x18);
static_assert(sizeof(VideoMode) == 48);

constexpr uint32_t kStandardNtscM = 1;
constexpr uint32_t kStandardPal = 3;
// Present interval values: vertical blanks to wait, 4 meaning three, the immediate flag meaning none.
constexpr uint32_t kPresentImmediate = 0x80000000;

// Our display: 1280x720, widescreen, high definition, 60 Hz, NTSC-M.
void XGetVideoMode(VideoMode* mode);
// Replaces the reported mode (tests of other modes); null restores ours.
void SetVideoModeForTesting(const VideoMode* mode);

// Vertical blanks a present interval waits for: 0 for immediate (bit 31), 3 for the value 4, 1 for 0.
uint32_t VerticalBlanksOf(uint32_t present_interval);

// Ends a presented frame: with the `throttle` flag (default on) waits until `present_interval` vertical blanks of
// the mode's refresh rate have passed since the previous swap; then counts the frame. Once `max_frames` frames
// are counted, the calling thread stops here for good once it has made the title's last saves, which the close asks
// for (the runtime ends the process).
void VdSwap(uint32_t present_interval);
// Frames swapped since start.
uint64_t SwapCount();

// The pacer's record: frames presented, those presented past their deadline by more than a quarter of the
// present period (throttled presents only), and the longest time from one present to the next.
struct FrameStats {
  uint64_t presented = 0;
  uint64_t late = 0;
  double longest_ms = 0.0;
};
FrameStats GetFrameStats();
// Logs the record at close: "Frames: N presented, M late, longest T ms".
void LogFrameSummary();

// Starts the count, the record and the pacing afresh (tests).
void ResetSwapsForTesting();
// Replaces the wait of a throttled swap (tests observe the deadlines without sleeping); null restores it.
void SetSleepUntilForTesting(std::function<void(std::chrono::steady_clock::time_point)> sleep_until);
// Replaces the pacer's clock (tests make presents late without stalling); null restores it.
void SetClockForTesting(std::function<std::chrono::steady_clock::time_point()> now);

}  // namespace vos::video
