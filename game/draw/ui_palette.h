// The UI palette: 26 colours that every screen hands to its drawing calls, each the displayed form of one tunable
// colour variable (premultiplied by the variable's alpha, alpha then 1.0). White until the first refresh.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "draw/glow_lines.h"
#include "foundation/registered_variable.h"
#include "vos/memory/guest_global.h"

namespace ozu {

using UiColour = ColourRecord;

constexpr int kUiColourCount = 26;
// Palette roles several routines share.
constexpr int kUiPanelColour = 0;
constexpr int kUiSelectedColour = 1;
constexpr int kUiTextColour = 2;
constexpr int kUiAccentColour = 4;  // descriptions, markers, spinner heads; also the accent of wrapped text
constexpr int kUiHighlightColour = 5;
constexpr int kUiDisabledPanelColour = 8;
constexpr int kUiDisabledTextColour = 9;
constexpr int kUiFirstPlayerColour = 12;  // players 1 to 4: 12 to 15

struct UiStyle {
  /* 0x000 */ UiColour colours[kUiColourCount];
};
static_assert(sizeof(UiStyle) == 416);
extern vos::GuestGlobal<UiStyle> g_ui_style;

using UiColourVariables = std::array<Vector4Variable, kUiColourCount>;
static_assert(sizeof(UiColourVariables) == kUiColourCount * sizeof(Vector4Variable));
// Variable i feeds palette entry i.
extern vos::GuestGlobal<UiColourVariables> g_ui_colour_variables;

struct UiStyleTable {
  // Every float of the table becomes 1.0 (before main).
  static void Init(UiStyle* table);
  // The per-frame colour pass, the frame loop's step before the world update: entry i = variable i's colour times
  // its alpha, alpha 1.0.
  static void RefreshColours();
};

}  // namespace ozu
