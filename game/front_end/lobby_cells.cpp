// The player set-up screen's items drawn as a grid of cells: the twelve mode cells with their icons and names,
// the four arrangement cells and the two teams cells with small pictures of the players made of glyph texts.
#include <cmath>

#include "draw/shape_models.h"
#include "draw/string_drawing.h"
#include "draw/ui_palette.h"
#include "foundation/record_pool.h"
#include "front_end/lobby_layout.h"
#include "front_end/lobby_screen.h"
#include "front_end/mode_panels.h"
#include "front_end/player_colours.h"
#include "text/string_table.h"
#include "ui/panel_drawer.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using namespace lobby_layout;

namespace {

VOS_GUEST_TEXT(kCellTextFormat, "%s");

// The order in which an arrangement's picture places the players: positions 0 and 1 are the first team.
constexpr int32_t kArrangementOrder[kLobbyArrangements][kLobbyPlayers] = {
    {0, 1, 2, 3}, {0, 1, 2, 3}, {0, 2, 1, 3}, {0, 3, 1, 2}};

// Where each mode label's icon sits in the mode panels' icon field (the mode select's item order).
int32_t IconPosition(int32_t label) {
  switch (label) {
    case 30: return 0;
    case 33: return 1;
    case 28: return 2;
    case 32: return 3;
    case 31: return 4;
    case 29: return 5;
    default: return -1;
  }
}

const UiColour& Palette(int entry) { return g_ui_style->colours[entry]; }

const ShapeRecord* ModeIcon(int32_t label) {
  RecordHandle ref{};
  ref.slot = g_default_named_record.get();
  ref.generation = 0;
  ref.offset = 0;
  const uint32_t field = ModePanelIconRef->Resolve();
  const int32_t k = IconPosition(label);
  if (field != 0 && k >= 0) ref = vos::GuestToHost<RecordHandle>(field)[k];
  return vos::GuestToHost<const ShapeRecord>(ref.Resolve());
}

void AddGlyph(TextBlock* block, const char* glyph, int32_t colour_index) {
  const UiColour& base = Palette(kUiFirstPlayerColour + colour_index);
  const ColourRecord colour{base.red * kHudFactor, base.green * kHudFactor, base.blue * kHudFactor, base.alpha};
  vos::crt::ValueArgs args{vos::HostToGuest(glyph)};
  if (TextLine* line = TextBlock::AddFormattedLineWith(block, &colour, kCellTextFormat.host(), args))
    line->space_before = kHudFactor;
}

struct CellBox {
  float left, top, right, bottom;
  float cx, cy;
};

// The cell of item `i`: the mode cells in two blocks of the first rows, then the arrangement and teams cells.
CellBox CellBoxOf(int32_t i) {
  const int32_t c = i % kLobbyColumns, r = i / kLobbyColumns;
  const float top = kGridTop + float(r) * kGridRowStep;
  float left, width, height;
  if (i < kLobbyFirstArrangementItem) {
    left = kGridLeft + float(c) * kModeCellStep + (c >= 3 ? kModeBlockGap : 0.0f);
    width = kModeCellWidth;
    height = kModeCellHeight;
  } else if (i < kLobbyFirstTeamsItem) {
    left = kGridLeft + float(i - kLobbyFirstArrangementItem) * kArrangementCellStep;
    width = kArrangementCellWidth;
    height = kOptionCellHeight;
  } else {
    left = kTeamsCellLeft + float(i - kLobbyFirstTeamsItem) * kTeamsCellStep;
    width = kTeamsCellWidth;
    height = kOptionCellHeight;
  }
  return {left, top, left + width, top + height, left + width * 0.5f, top + height * 0.5f};
}

// Whether an arrangement or teams cell shows the lobby's current choice (a mode cell never does).
bool IsCurrentChoice(const LobbyState& lobby, int32_t i) {
  if (i >= kLobbyFirstArrangementItem && i < kLobbyFirstTeamsItem)
    return lobby.arrangement + kLobbyFirstArrangementItem == i;
  if (i >= kLobbyFirstTeamsItem) return i == (lobby.teams_on == 0 ? kLobbyFirstTeamsItem : kLobbyFirstTeamsItem + 1);
  return false;
}

// The current choice gets an inner frame in the accent colour, the cursor's cell in the selected colour; the
// outline is the selected colour under the cursor, dimmed outside the cursor's area, and a disabled cell's its own.
void DrawCellFrame(const CellBox& b, int32_t i, bool current, bool is_cursor, bool is_disabled) {
  if (is_disabled) {
    PanelDrawer::DrawPanel(b.left, b.top, b.right, b.bottom, &Palette(kUiDisabledPanelColour), 0);
    return;
  }
  if (current)
    PanelDrawer::DrawPanel(b.left + kCellInset, b.top + kCellInset, b.right - kCellInset, b.bottom - kCellInset,
                           &Palette(kUiAccentColour), kPanelNoFill);
  else if (is_cursor)
    PanelDrawer::DrawPanel(b.left + kCellInset, b.top + kCellInset, b.right - kCellInset, b.bottom - kCellInset,
                           &Palette(kUiSelectedColour), kPanelNoFill);
  if (is_cursor) {
    PanelDrawer::DrawPanel(b.left, b.top, b.right, b.bottom, &Palette(kUiSelectedColour), 0);
  } else {
    const bool in_cursor_area = LobbyScreen::AreaOfItem(i) == LobbyScreen::AreaOfItem(MenuSystem::GetCursor());
    const float f = in_cursor_area ? 1.0f : kCellDimFactor;
    const UiColour& o = Palette(kUiPanelColour);
    const ColourRecord outline{o.red * f, o.green * f, o.blue * f, o.alpha * f};
    PanelDrawer::DrawPanel(b.left, b.top, b.right, b.bottom, &outline, 0);
  }
}

// A mode cell: the mode's icon above its name.
void DrawModeCell(const MenuItemRef* item, const CellBox& b, const ColourRecord& content) {
  const int32_t label = item->label_id;
  DrawTransformedLinesOverlay(b.cx, b.cy - kCellIconOffset, ModeIcon(label), kCellIconScale, kCellIconScale,
                              &content.red, 0);
  vos::crt::ValueArgs args{vos::HostToGuest(StringTable::Get(label))};
  DrawScreenString(StringPlacement::kCentre, true, b.cx, b.cy + kCellNameOffset, kCellNameScale, kCellNameScale,
                   kCellNameWidth, &content, kCellTextFormat.host(), args);
}

// The picture of an option cell: an arrangement cell shows its own arrangement (only the joined players once three
// have joined); the teams-off cell the current arrangement with three or more players, else the first; the teams-on
// cell the current arrangement where it pairs the players, else the first that does, with the pairs' glyphs.
void BuildOptionPicture(TextBlock* block, const LobbyState& lobby, int32_t i) {
  int32_t n = 0;
  for (const LobbyPlayer& player : lobby.players)
    if (player.joined) ++n;
  if (i < kLobbyFirstTeamsItem) {
    LobbyScreen::BuildArrangementText(block, i - kLobbyFirstArrangementItem, 0, n >= 3);
  } else if (i == kLobbyFirstTeamsItem) {
    int32_t a = n >= 3 ? int32_t(lobby.arrangement) : 0;
    if (a < 0) a = 0;
    LobbyScreen::BuildArrangementText(block, a, 0, n >= 2);
  } else {
    int32_t f = LobbyState::FindPairingArrangement();
    if (f < 1) f = 1;
    const int32_t a = lobby.arrangement > f ? int32_t(lobby.arrangement) : f;
    LobbyScreen::BuildArrangementText(block, a, 1, n >= 2);
  }
}

// An option cell's picture, greyed when disabled and pulsing under the cursor.
void DrawOptionCell(vos::PPCContext& ctx, const LobbyState& lobby, int32_t i, const CellBox& b, float pulse,
                    bool is_cursor, bool is_disabled) {
  vos::GuestLocal<TextBlock> block(ctx);
  TextBlock::Reset(block.get());
  BuildOptionPicture(block.get(), lobby, i);
  if (is_disabled) TextBlock::SetColour(block.get(), &Palette(kUiDisabledTextColour));
  if (is_cursor) {
    const ColourRecord modulation{pulse, pulse, pulse, 1.0f};
    const ColourRecord none{0.0f, 0.0f, 0.0f, 0.0f};
    TextBlock::ModulateColour(block.get(), &modulation, &none);
  }
  TextBlock::DrawWrapper(block.get(), b.cx, b.cy - kCellGlyphOffset, kCellGlyphScale, kCellGlyphScale, kTextRowCentre,
                         kCellGlyphWidth);
}

}  // namespace

void LobbyScreen::DrawCell(vos::PPCContext& ctx, MenuItemRef* item, bool is_cursor, bool is_disabled) {
  const LobbyState& lobby = *g_lobby_state;
  const int32_t i = item->index;
  const CellBox box = CellBoxOf(i);
  const bool current = IsCurrentChoice(lobby, i);

  // Under the cursor the cell's contents pulse with the highlight's timer.
  float p = 1.0f;
  if (is_cursor) {
    const float t = g_menu_state->highlight_timer;
    p = std::fma(std::fma(float(std::cos(double(t))), kCellInset, 1.0f), 0.5f, kCellPulseBase);
  }
  ColourRecord content = Palette(kUiDisabledTextColour);
  if (!is_disabled) {
    const UiColour& text = Palette(kUiTextColour);
    content = {text.red * p, text.green * p, text.blue * p, text.alpha};
  }

  DrawCellFrame(box, i, current, is_cursor, is_disabled);
  if (i < kLobbyFirstArrangementItem)
    DrawModeCell(item, box, content);
  else
    DrawOptionCell(ctx, lobby, i, box, p, is_cursor, is_disabled);
}

void LobbyScreen::BuildArrangementText(TextBlock* block, int32_t arrangement, uint8_t pair_glyphs,
                                       uint8_t joined_only) {
  const int32_t a = arrangement < 0 ? 0 : arrangement > 3 ? 3 : arrangement;
  const int32_t* order = kArrangementOrder[a];
  const LobbyState& lobby = *g_lobby_state;
  auto joined = [&](int32_t k) { return !joined_only || lobby.players[order[k]].joined != 0; };
  auto add = [&](int32_t k, const char* glyph, int32_t colour_index) {
    if (joined(k)) AddGlyph(block, glyph, colour_index);
  };

  if (a == 0) {
    for (int32_t k = 0; k < kLobbyPlayers; ++k) add(k, PlayerGlyphText(order[k], 0), k);
    return;
  }
  const bool complete_a = joined(0) && joined(1), complete_b = joined(2) && joined(3);
  const bool any_a = joined(0) || joined(1), any_b = joined(2) || joined(3);
  if (!pair_glyphs) {
    add(0, PlayerGlyphText(order[0], 0), 0);
    add(1, PlayerGlyphText(order[1], 0), 0);
  } else {
    add(0, PlayerGlyphText(order[0], complete_a ? 1 : 0), 0);
    add(1, complete_a ? PlayerGlyphText(order[0], 2) : PlayerGlyphText(order[1], 0), 0);
  }
  if (any_a && any_b) {
    if (TextLine* gap = TextBlock::BeginLine(block)) gap->space_before = kLobbyTeamGap;
  }
  if (!pair_glyphs) {
    add(2, PlayerGlyphText(order[2], 0), 1);
    add(3, PlayerGlyphText(order[3], 0), 1);
  } else {
    add(2, PlayerGlyphText(order[2], complete_b ? 1 : 0), 1);
    add(3, complete_b ? PlayerGlyphText(order[2], 2) : PlayerGlyphText(order[3], 0), 1);
  }
}

VOS_GUEST_FUNCTION(LobbyScreen::DrawCell);
VOS_GUEST_FUNCTION(LobbyScreen::BuildArrangementText);

}  // namespace ozu
