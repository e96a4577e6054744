// Popup texts: short messages in the arena where something happened. Timed texts (40, up to 31 characters) stay
// for a duration their caller gives and shrink away in its last time unit; flash texts (a ring of 64, up to 15
// characters) are counted into 32 frame slots and shown for 31 ring advances, shrinking and changing colour with
// their age, then retired with their slot. Added on the main thread, advanced by worker 0, drawn by the renderer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "draw/glow_lines.h"
#include "vos/base/byte_order.h"
#include "vos/crt/printf.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;

constexpr int32_t kPopupTextCount = 40;
constexpr int32_t kPopupHistorySize = 64;
constexpr int32_t kPopupFrameSlots = 32;
constexpr uint32_t kPopupTextBytes = 32;
constexpr uint32_t kPopupHistoryTextBytes = 16;

// Title constants: size in world units at full scale, the age of a flash text per frame, and the colour rules.
// kPopupHistoryRedFifth is the particle kernel's speed factor (one value of the image serves both).
constexpr float kPopupTextSize = 12.0f;
constexpr float kPopupAgeStep = 1.0f / 32.0f;
constexpr float kPopupFadeLinear = 1.0f;
constexpr float kPopupFadeSquareA = 0.8f;
constexpr float kPopupFadeSquareB = 0.4f;
constexpr float kPopupAlphaFirst = 1.0f;
constexpr float kPopupHistoryRedFifth = 0.1f;
constexpr float kPopupTextRedFifth = 0.3f;
constexpr float kPopupTextBlueFifth = 0.6f;
constexpr int32_t kPopupHistoryFreeStart = kPopupHistorySize;

// One timed text: live while duration > age.
struct PopupText {
  /* 0x00 */ char text[kPopupTextBytes];
  /* 0x20 */ be<float> position[2];
  /* 0x28 */ be<float> duration;
  /* 0x2C */ be<float> age;
  /* 0x30 */ be<int32_t> colour_index;  // 0..4; others draw white
};
static_assert(offsetof(PopupText, position) == 0x20);
static_assert(offsetof(PopupText, duration) == 0x28);
static_assert(offsetof(PopupText, age) == 0x2C);
static_assert(offsetof(PopupText, colour_index) == 0x30);
static_assert(sizeof(PopupText) == 0x34);

// One flash text of the ring.
struct PopupHistoryItem {
  /* 0x00 */ be<float> position[2];
  /* 0x08 */ char text[kPopupHistoryTextBytes];
  /* 0x18 */ be<float> scale;
  /* 0x1C */ be<int32_t> colour_index;
};
static_assert(offsetof(PopupHistoryItem, text) == 0x08);
static_assert(offsetof(PopupHistoryItem, scale) == 0x18);
static_assert(offsetof(PopupHistoryItem, colour_index) == 0x1C);
static_assert(sizeof(PopupHistoryItem) == 0x20);

using PopupTextTable = std::array<PopupText, kPopupTextCount>;
using PopupHistoryTable = std::array<PopupHistoryItem, kPopupHistorySize>;
using PopupFrameCounts = std::array<be<int32_t>, kPopupFrameSlots>;

extern vos::GuestGlobal<PopupTextTable> g_popup_texts;
extern vos::GuestGlobal<PopupHistoryTable> g_popup_history;
extern vos::GuestGlobal<PopupFrameCounts> g_popup_frame_counts;
extern vos::GuestGlobal<be<int32_t>> g_popup_frame_slot;
extern vos::GuestGlobal<be<int32_t>> g_popup_frame_items;
extern vos::GuestGlobal<be<int32_t>> g_popup_history_write;
extern vos::GuestGlobal<be<int32_t>> g_popup_history_read;
extern vos::GuestGlobal<be<int32_t>> g_popup_history_free;

struct PopupTexts {
  // Guest entries: the format's arguments follow under the calling convention.
  static void Add(vos::PPCContext& ctx, const be<float>* position, float duration, int32_t colour_index,
                  const char* format);
  static void AddNumber(vos::PPCContext& ctx, const be<float>* position, float scale, int32_t colour_index,
                        const char* format);
  // The same for host callers.
  static void AddWith(const be<float>* position, float duration, int32_t colour_index, const char* format,
                      vos::crt::FormatArgs& args);
  static void AddNumberWith(const be<float>* position, float scale, int32_t colour_index, const char* format,
                            vos::crt::FormatArgs& args);
  // Worker 0's step, after the effect pool and before the starfield.
  static void AdvanceRing();
  // Flash texts oldest first, then the live timed texts, into the overlay batches 3/4 that the renderer holds.
  static void DrawHistory();
};

// The colour rules for a fade w (1 new, 0 gone).
void PopupFlashColour(ColourRecord* out, int32_t colour_index, float w);
void PopupTimedColour(ColourRecord* out, int32_t colour_index, float w);

}  // namespace ozu
