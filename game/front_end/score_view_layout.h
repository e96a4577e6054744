// Layout of the score view in the overlay's 640 x 360 space (y down): a title banner (below the menu user's name),
// two narrow side panels that frame ten row panels, the scroll indicator in the right panel, and the legend bar
// below (the framework's).
#pragma once

#include <cstdint>

namespace ozu::score_view_layout {

constexpr float kBannerTop = 22.0f;
constexpr float kBannerBottom = 42.0f;
constexpr float kContentTop = 48.0f;
constexpr float kLeftPanelRight = 20.0f;
constexpr float kRightPanelLeft = 620.0f;
constexpr float kRightEdge = 640.0f;
constexpr float kCentreX = 320.0f;
constexpr float kTitleY = 26.0f;
constexpr float kTitleScaleX = 12.0f;
constexpr float kTextScale = 12.0f;
constexpr float kTextMaxWidth = 560.0f;
constexpr float kIndicatorX = 630.0f;
constexpr float kIndicatorDim = 0.5f;
constexpr float kRowInset = 5.0f;
constexpr float kMessageBaseY = kContentTop + kRowInset;
constexpr float kMessageRowFactor = 4.0f;
constexpr float kRowLeft = 24.0f;
constexpr float kRowRight = 616.0f;
constexpr float kSelectionLeft = 27.0f;
constexpr float kSelectionRight = 613.0f;
constexpr float kSelectionTopInset = 3.0f;
constexpr float kSelectionBottomInset = kRowInset + 3.0f;
constexpr float kSwayAmplitude = 120.0f;
constexpr float kRankOffsetX = 60.0f;
constexpr float kRankOffsetY = 1.0f;
constexpr float kRankScale = 10.0f;
constexpr float kNameOffsetX = 110.0f;
constexpr float kNameMaxWidth = 300.0f;
constexpr float kScoreOffsetX = 596.0f;
constexpr float kPulseAmplitude = 0.5f;
constexpr float kPulseBase = 0.5f;
constexpr float kEvenRowTextFactor = 0.8f;

// Fixed numbers of the drawing.
constexpr float kRowPitchFactor = 0.1f;  // ten rows fill the content area
constexpr float kLoadingPhaseStep = 0.1f;
constexpr float kMarkerPhaseStep = 0.5f;

// The pitch of the rows above a legend top.
constexpr float RowPitch(float legend_top) { return (legend_top - kContentTop + kRowInset) * kRowPitchFactor; }

}  // namespace ozu::score_view_layout
