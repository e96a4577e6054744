// Game-image constants of the menu drawing and the option rows, in the overlay's 2D space.
#pragma once

#include <cstdint>

namespace ozu {

constexpr float kMenuBottomY = 340.0f;  // bottom of the item list without a prompt bar
constexpr float kPromptBarY = 330.0f;   // top of the prompt bar, and then the list's bottom
constexpr float kRowHeight = 14.0f;     // added to the text scale for a row; also the prompt bar's height
constexpr float kTitleScale = 12.0f;    // title x scale; the extra height of a described row
constexpr float kTallRowHeight = kRowHeight + kTitleScale;
constexpr float kMenuSpacing = 6.0f;  // gaps between rows and panels; the scale of small texts
constexpr float kTextInset = 4.0f;
constexpr float kPromptTextWidth = 600.0f;
constexpr float kRowPitch = kRowHeight + kMenuSpacing;
constexpr float kItemMaxWidth = 400.0f;
constexpr float kRowPadding = 40.0f;
constexpr float kLabelOffsetY = 7.0f;
constexpr float kDescriptionOffsetY = 22.0f;
constexpr float kPulseBase = 1.0f;  // the selected label pulses between half and two and a half times bright
constexpr float kInset = 2.0f;  // frame inset; also the pulse's depth and the logo's near glow offset
constexpr float kTitleWrap = 560.0f;
constexpr float kTitleWrapNarrow = 440.0f;
constexpr float kTitleLineHeight = 16.0f;
constexpr float kTitlePadding = 8.0f;
constexpr float kSpinnerRadius = 10.0f;
constexpr float kSpinnerHalfWidth = 0.3f;
constexpr float kSpinnerStep = 0.7853982f;
constexpr float kSpinnerRightDirection = -1.0f;
constexpr float kSpinnerLeftX = 60.0f;
constexpr float kSpinnerRightX = 580.0f;
constexpr float kSpinnerRate = 4.0f;
constexpr float kBannerY = 12.0f;
constexpr float kBannerPadding = 6.0f;
constexpr float kIndicatorLevel = 0.3f;
constexpr int32_t kSpinnerSegments = 8;
constexpr int32_t kIndicatorFirstGlyph = 17;  // the four player indicator glyphs, 17 to 20

// Formats and fixed texts.
constexpr const char kStringFormat[] = "%s";
constexpr const char kIndicatorFormat[] = "%c";
constexpr const char kNameFormat[] = "%s";
constexpr const char kPreviousMarker[] = "<";
constexpr const char kNextMarker[] = ">";
constexpr const char kNoNextMarker[] = " ";

}  // namespace ozu
