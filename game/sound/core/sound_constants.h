// Constants of the engine core that the title image carries.
#pragma once

#include <cstdint>

namespace ozu {

// Output speaker layout: five speakers on a line from -1 to +1 (angles in half-turns: surround left, front left,
// centre, front right, surround right), the layout value, the gain of modes 0 and 1 and the gap factor that makes
// each squared weight the stretch of the line closest to its speaker.
constexpr uint32_t kSpeakerCount = 5;
constexpr uint32_t kSpeakerSlots = 8;
constexpr float kDefaultSpeakerPositions[kSpeakerCount] = {-110.0f / 180.0f, -30.0f / 180.0f, 0.0f, 30.0f / 180.0f,
                                                          110.0f / 180.0f};
constexpr float kDefaultLayoutValue = 1.0f;
constexpr float kLayoutGainModes01 = 0.70710677f;
constexpr float kSpeakerGapFactor = 0.5f;
constexpr float kSpeakerHalf = 0.5f;

// Update timing: twelve samples per record, averaged; the report gives milliseconds.
constexpr uint32_t kTimingSamples = 12;
constexpr uint32_t kTimingRecords = 7;
constexpr float kTimingAveragingFactor = 1.0f / 12.0f;
constexpr float kReportScale = 1000.0f;

// Creation: the game's parameters.
constexpr uint32_t kGameRingBytes = 0x80000;
constexpr uint32_t kGameScratchBytes = 0x100000;
constexpr uint32_t kScratchGranule = 1024;

// The XMA release queue made by the engine's start.
constexpr uint32_t kXmaContextCount = 320;
constexpr uint32_t kXmaContextBytes = 12;

// The audio output object's ring length.
constexpr uint32_t kOutputRingLength = 16;
constexpr uint32_t kAuxStreamSlots = 8;

}  // namespace ozu
