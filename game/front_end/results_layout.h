// Layout of the results pages in the overlay's 640 x 360 space (y down). Each page is a stack of sections: a
// header band with a title and a body band below it.
#pragma once

#include <cstdint>

namespace ozu::results_layout {

// The screen frame and its title.
constexpr float kResultsFrameTop = 14.0f;
constexpr float kResultsTitleY = 23.0f;  // below the name banner (y 12 to 20)
constexpr float kResultsTitleScale = 10.0f;
constexpr float kResultsTitleWidth = 400.0f;

// Bands: three panels each, from x 0 to edge A, from B to C, from D to E.
constexpr float kHeaderHeight = 14.0f;
constexpr float kHeaderAdvance = 16.0f;
constexpr float kSectionGap = 4.0f;
constexpr float kHeaderEdgeA = 26.0f;
constexpr float kHeaderEdgeB = 30.0f;
constexpr float kHeaderEdgeC = 610.0f;
constexpr float kHeaderEdgeD = 614.0f;
constexpr float kBodyEdgeA = 22.0f;
constexpr float kBodyEdgeB = 26.0f;
constexpr float kBodyEdgeC = 614.0f;
constexpr float kBodyEdgeD = 618.0f;
constexpr float kBandEdgeE = 640.0f;
constexpr float kHeaderTitleX = 320.0f;
constexpr float kHeaderTitleY = 3.0f;
constexpr float kHeaderTitleScale = 8.0f;
constexpr float kHeaderTitleWidth = 400.0f;

// Score bands.
constexpr float kScoreBandHeight = 28.0f;
constexpr float kScoreBandTextY = 6.0f;
constexpr float kScoreBandScale = 16.0f;

// The tables of the sides page (the game's ranking and the series standings).
constexpr float kTableTextScale = 7.0f;
constexpr float kTableRowPitch = 14.0f;
constexpr float kRankColumnX = 60.0f;
constexpr float kMarkColumnX = 90.0f;
constexpr float kNameColumnX = 110.0f;
constexpr float kNameColumnWidth = 300.0f;
constexpr float kLastColumnRight = 470.0f;
constexpr float kTotalColumnRight = 580.0f;
constexpr float kNameCaptionWidth = 120.0f;
constexpr float kNumberCaptionWidth = 90.0f;
constexpr float kTableBodyHeight = kTableRowPitch * 5.0f + kSectionGap * 2.0f;

// The pages' first header.
constexpr float kPageTop = 40.0f;

// Score lists (one full width on the set-up scores page, two columns on the online page). The text scale equals
// the title scale and the gap the header advance. The eight rows fill the list area; a row's name and score are
// placed to show on one line of the curved screen (ui/curved_rows.h).
constexpr float kListRowPitch = 20.0f;
constexpr float kListTextScale = kHeaderTitleScale;
constexpr float kListGap = kHeaderAdvance;
constexpr float kListNameX = 40.0f;
constexpr float kListScoreRight = 600.0f;
constexpr float kListSpan = kListScoreRight - kListNameX;
constexpr float kLastBandReserve = kHeaderAdvance + kScoreBandHeight + kSectionGap;

// The online page's two columns.
constexpr float kColumnMiddle = 320.0f;
constexpr float kColumnGap = 6.0f;
constexpr float kLeftColumnCentreX = 170.0f;
constexpr float kRightColumnCentreX = 470.0f;
constexpr float kColumnTitleWidth = 260.0f;
constexpr float kLeftListNameX = 34.0f;
constexpr float kLeftListScoreRight = 306.0f;
constexpr float kRightListNameX = 334.0f;
constexpr float kRightListScoreRight = 598.0f;
constexpr float kColumnListSpan = kLeftListScoreRight - kLeftListNameX;
constexpr float kScrollMarkX = 608.0f;
constexpr float kNoticeWrapWidth = 250.0f;
constexpr float kNoticeScale = 7.0f;
constexpr float kNoticeLineGap = 4.0f;

// The friends' board scrolling.
constexpr float kResultsDeadZone = 0.25f;
constexpr float kResultsScrollRate = 0.5f;
constexpr float kResultsPageStep = 4.0f;
constexpr float kResultsUpThreshold = -1.0f;

}  // namespace ozu::results_layout
