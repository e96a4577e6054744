// Layout of the player set-up screen in the overlay's 640 x 360 space (y down): the player frame at the top, the
// mode area with its two blocks of mode cells, the option area with the arrangement and teams cells.
#pragma once

#include <cstdint>

namespace ozu::lobby_layout {

// Player frame and panels.
constexpr float kPlayerFrameTop = 18.0f;
constexpr float kPlayerFrameBottom = 100.0f;
constexpr float kPlayerTitleY = 21.0f;
constexpr float kPlayerTitleWidth = 300.0f;
constexpr float kLobbyTitleScale = 8.0f;
constexpr float kPanelFirstTop = 32.0f;
constexpr float kPanelRowStep = 34.0f;
constexpr float kPanelHeight = 32.0f;
constexpr float kPanelGap = 8.0f;
constexpr float kPanelTextInset = 10.0f;
constexpr float kPanelTextWidth = 230.0f;
constexpr float kPanelNameY = 5.0f;
constexpr float kPanelNameScale = 9.0f;
// The second line sits between the panel's grid rows two and three (a 32-unit panel has rows every 8 units), level
// with them at its middle.
constexpr float kPanelLineY = 17.0f;
constexpr float kPanelLineScale = 6.0f;
constexpr float kPanelGridStep = kPanelHeight / float(int(kPanelHeight) / 10 + 1);  // a panel's grid cell is 10
static_assert(kPanelLineY > 2 * kPanelGridStep && kPanelLineY + kPanelLineScale < 3 * kPanelGridStep);
constexpr float kPanelGlyphInset = 12.0f;
constexpr float kPanelGlyphY = 6.0f;
constexpr float kPanelGlyphScale = 20.0f;
constexpr float kLobbyPanelTextScale = 1.0f;
constexpr float kLobbyPulseBase = 0.5f;
constexpr float kLobbyPulseDepth = 0.35f;

// Areas: each spans the screen with a middle panel between its left and right parts.
constexpr float kLobbyActiveScale = 1.0f;
constexpr float kAreaMiddleLeft = 306.0f;
constexpr float kAreaMiddleRight = 334.0f;
constexpr float kLeftColumnCentre = 160.0f;
constexpr float kRightColumnCentre = 480.0f;
constexpr float kLobbyHeadingScale = 7.0f;
constexpr float kDividerInset = 10.0f;
constexpr float kModeAreaTop = 104.0f;
constexpr float kModeAreaBottom = 226.0f;
constexpr float kModeHeadingY = 107.0f;
constexpr float kModeDividerY = 118.0f;
constexpr float kOptionAreaTop = 228.0f;
constexpr float kOptionAreaBottom = 298.0f;
constexpr float kOptionHeadingY = 284.0f;  // under the cells
constexpr float kOptionDividerY = 279.0f;

// Cells.
constexpr float kGridLeft = 14.0f;
constexpr float kGridTop = 122.0f;
constexpr float kGridRowStep = 54.0f;
constexpr float kModeCellStep = 96.0f;
constexpr float kModeBlockGap = 40.0f;
constexpr float kModeCellWidth = 90.0f;
constexpr float kModeCellHeight = 48.0f;
constexpr float kArrangementCellStep = 74.0f;
constexpr float kArrangementCellWidth = 68.0f;
constexpr float kTeamsCellLeft = 342.0f;
constexpr float kTeamsCellStep = 142.0f;
constexpr float kTeamsCellWidth = 136.0f;
constexpr float kOptionCellHeight = 42.0f;
constexpr float kCellInset = 1.0f;  // also the depth of the cursor pulse
constexpr float kCellPulseBase = 0.5f;
constexpr float kCellDimFactor = 0.5f;
constexpr float kLobbyTeamGap = 8.0f;
constexpr float kCellIconOffset = 6.0f;
constexpr float kCellIconScale = 0.5f;  // the largest icon (18 units) stays inside its cell, above the name
constexpr float kCellNameOffset = 12.0f;
constexpr float kCellNameScale = 7.0f;
constexpr float kCellNameWidth = 84.0f;
constexpr float kCellGlyphOffset = 9.0f;
constexpr float kCellGlyphScale = 18.0f;
constexpr float kCellGlyphWidth = 128.0f;

}  // namespace ozu::lobby_layout
