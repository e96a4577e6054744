// The player set-up screen's own drawing: the four player panels, the frames and headings of the mode area and
// the option area, the button legend (and its sibling of the options pages) and the players' glyph texts.
#include <algorithm>
#include <cmath>

#include "draw/string_drawing.h"
#include "draw/ui_palette.h"
#include "draw/vector_font.h"
#include "front_end/front_end.h"
#include "front_end/lobby_layout.h"
#include "front_end/lobby_screen.h"
#include "front_end/options_screen.h"
#include "state/online_players.h"
#include "state/pad_input.h"
#include "text/string_table.h"
#include "ui/curved_rows.h"
#include "ui/panel_drawer.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using namespace lobby_layout;

namespace {

VOS_GUEST_TEXT(kLobbyTextFormat, "%s");
// DrawPlayerPanels formats its total line with this text twice, once to measure it and once to
// draw it.
VOS_GUEST_TEXT(kLobbyTotalFormat, "%s %d");
VOS_GUEST_TEXT(kLobbyGlyphFormat, "%c");

// The players' own glyphs, and the left and right halves of the pair glyph of a team led by that player.
VOS_GUEST_TEXT(kOwnGlyph0, "\x0c");
// The own glyphs are the consecutive codes 12 to 15. DrawPlayerPanels computes them as 12 + player
// instead of using these texts, so the two must change together.
VOS_GUEST_TEXT(kOwnGlyph1, "\x0d");
VOS_GUEST_TEXT(kOwnGlyph2, "\x0e");
VOS_GUEST_TEXT(kOwnGlyph3, "\x0f");
// Left and right halves alternate, so leader n has its left half at 21 + 2n and its right half at
// 22 + 2n: leader 2 has 25 (0x19) and 26 (0x1a). DrawPlayerPanels counts on this spacing.
VOS_GUEST_TEXT(kPairLeftGlyph0, "\x15");
VOS_GUEST_TEXT(kPairLeftGlyph1, "\x17");
VOS_GUEST_TEXT(kPairLeftGlyph2, "\x19");
VOS_GUEST_TEXT(kPairLeftGlyph3, "\x1b");
VOS_GUEST_TEXT(kPairRightGlyph0, "\x16");
VOS_GUEST_TEXT(kPairRightGlyph1, "\x18");
VOS_GUEST_TEXT(kPairRightGlyph2, "\x1a");
VOS_GUEST_TEXT(kPairRightGlyph3, "\x1c");
VOS_GUEST_TEXT(kUnknownPlayerGlyph, "?");

constexpr int32_t kPlayersTitle = 67;
constexpr int32_t kCoopHeading = 111;
constexpr int32_t kVersusHeading = 112;
constexpr int32_t kTotalText = 122;
constexpr int32_t kJoinText = 133;
constexpr int32_t kConnectText = 134;
constexpr int32_t kLegendSwapText = 57;
constexpr int32_t kLegendChangeText = 45;

// Palette entry for the panel of a player who has not joined or whose team is outside 0..3.
constexpr int kPanelColourAbsent = 8;
constexpr int kFrameColour = 10;
constexpr int kHeadingUnusableColour = 11;

// Text arguments of the format calls travel as guest addresses, so host pointers are converted
// first.
uint32_t Guest(const char* host) { return vos::HostToGuest(host); }

void Text(StringPlacement placement, bool fit, float x, float y, float scale, float max_width,
          const ColourRecord* colour, const char* format, vos::crt::ValueArgs args) {
  DrawScreenString(placement, fit, x, y, scale, scale, max_width, colour, format, args);
}

// Returns a new colour and leaves the palette entry untouched. Colour and alpha have separate
// factors, and nothing is clamped.
ColourRecord Scaled(const ColourRecord& c, float rgb, float alpha) {
  return {c.red * rgb, c.green * rgb, c.blue * rgb, c.alpha * alpha};
}

const UiColour& Palette(int entry) { return g_ui_style->colours[entry]; }

// Five panels of one area: two backgrounds, the left part's frame, the middle panel and the right part's frame.
void DrawArea(float top, float bottom, bool left_active, bool right_active) {
  const UiColour& background = Palette(kUiPanelColour);
  const UiColour& frame = Palette(kFrameColour);
  // An inactive side gets half the colour and half the alpha, so it fades twice over against the
  // active one.
  const ColourRecord left = Scaled(frame, left_active ? kLobbyActiveScale : 0.5f, left_active ? kLobbyActiveScale : 0.5f);
  const ColourRecord right =
      Scaled(frame, right_active ? kLobbyActiveScale : 0.5f, right_active ? kLobbyActiveScale : 0.5f);
  // The backgrounds go down first because the frame pieces cover the same rectangle. The two
  // halves meet at the screen's middle.
  PanelDrawer::DrawPanel(0.0f, top, kScreenMidX, bottom, &background, kPanelNoLeft);
  PanelDrawer::DrawPanel(kScreenMidX, top, kScreenWidth, bottom, &background, kPanelNoRight);
  PanelDrawer::DrawPanel(0.0f, top, kAreaMiddleLeft, bottom, &left, kPanelNoLeft);
  // The middle piece, 306 to 334, keeps the full frame colour whichever side is active.
  PanelDrawer::DrawPanel(kAreaMiddleLeft, top, kAreaMiddleRight, bottom, &frame, 0);
  PanelDrawer::DrawPanel(kAreaMiddleRight, top, kScreenWidth, bottom, &right, kPanelNoRight);
}

void DrawHeading(vos::PPCContext& ctx, float x, float y, int32_t string_id, bool usable) {
  (void)ctx;
  const UiColour& colour = Palette(usable ? kUiAccentColour : kHeadingUnusableColour);
  Text(StringPlacement::kCentre, false, x, y, kLobbyHeadingScale, 0.0f, &colour, kLobbyTextFormat.host(),
       {Guest(StringTable::Get(string_id))});
}

void DrawDivider(float y) {
  const UiColour& frame = Palette(kFrameColour);
  DrawLine2DCore(kDividerInset, y, kScreenWidth - kDividerInset, y, &frame, &frame);
}

}  // namespace

// Works out from the cursor and the joined count which part of each area is lit. The cells are not
// drawn here: Register hands them to the menu system through DrawCell.
void LobbyScreen::Draw(vos::PPCContext& ctx) {
  DrawPlayerPanels(ctx);
  const int32_t cursor = MenuSystem::GetCursor();
  const int32_t n = LobbyState::CountJoined();
  // With fewer than two joined players no part is lit, wherever the cursor stands.
  const bool usable = n >= 2;
  const bool on_modes = cursor >= 0 && cursor < kLobbyFirstArrangementItem;
  // Both mode rows share the column test: item 8 is column 2 and lights the left block, item 9 is
  // column 3 and lights the right one.
  const bool left_active = usable && on_modes && cursor % kLobbyColumns < 3;
  const bool right_active = usable && on_modes && cursor % kLobbyColumns >= 3;
  const bool arrangement_active = usable && cursor >= kLobbyFirstArrangementItem && cursor < kLobbyFirstTeamsItem;
  const bool teams_active = usable && cursor >= kLobbyFirstTeamsItem;
  const bool teams_on = g_lobby_state->teams_on != 0;

  DrawArea(kModeAreaTop, kModeAreaBottom, left_active, right_active);
  // Two players in teams form a single pair with nobody to play against, so this heading dims.
  // ModeItemEnabled applies the same rule to the cells of the left block.
  DrawHeading(ctx, kLeftColumnCentre, kModeHeadingY, kVersusHeading, n >= 2 && !(teams_on && n < 3));
  DrawHeading(ctx, kRightColumnCentre, kModeHeadingY, kCoopHeading, n >= 2);
  DrawDivider(kModeDividerY);

  DrawArea(kOptionAreaTop, kOptionAreaBottom, arrangement_active, teams_active);
  // The thresholds repeat those of ArrangementItemEnabled (three joined) and TeamsItemEnabled (two
  // joined); change them together.
  DrawHeading(ctx, kLeftColumnCentre, kOptionHeadingY, kLobbyArrangementLabel, n > 2);
  DrawHeading(ctx, kRightColumnCentre, kOptionHeadingY, kLobbyTeamsLabel, n > 1);
  DrawDivider(kOptionDividerY);
}

void LobbyScreen::DrawPlayerPanels(vos::PPCContext&) {
  PanelDrawer::DrawStyledPanel(kPlayerFrameTop, kPlayerFrameBottom);
  Text(StringPlacement::kCentre, true, kScreenMidX, kPlayerTitleY, kLobbyTitleScale, kPlayerTitleWidth,
       &Palette(kUiAccentColour), kLobbyTextFormat.host(), {Guest(StringTable::Get(kPlayersTitle))});

  const LobbyState& lobby = *g_lobby_state;
  // This is (0.5 + cos(phase)) * 0.35 + 0.5, so it swings between 0.325 and 1.025 and not evenly
  // about 0.5. Update advances the phase.
  const float pulse = std::fma(kLobbyPulseBase + float(std::cos(double(float(lobby.pulse_phase)))), kLobbyPulseDepth,
                               kLobbyPulseBase);
  for (int32_t i = 0; i < kLobbyPlayers; ++i) {
    const LobbyPlayer& player = lobby.players[i];
    const OnlinePlayerRecord* record = OnlineServices::GetPlayerRecord(i);
    const bool right = (i & 1) != 0;
    // Players fill the panels row by row: 0 and 1 have their top at 32, 2 and 3 at 66. Odd players
    // sit on the right.
    const float top = kPanelFirstTop + float(i / 2) * kPanelRowStep;
    const float x0 = right ? kScreenMidX + kPanelGap * 0.5f : 0.0f;
    const float x1 = right ? kScreenWidth : kScreenMidX - kPanelGap * 0.5f;
    const bool joined = player.joined != 0;
    const int32_t team = player.team;
    // The unsigned comparison rejects a negative team as well as one above 3, which keeps the
    // palette index in range.
    const UiColour& panel =
        Palette(joined && uint32_t(team) < 4u ? kUiFirstPlayerColour + team : kPanelColourAbsent);
    PanelDrawer::DrawPanel(x0, top, x1, top + kPanelHeight, &panel, right ? kPanelNoRight : kPanelNoLeft);
    const ColourRecord text = Scaled(panel, kLobbyPanelTextScale, joined ? 1.0f : kLobbyPanelTextScale);

    const StringPlacement text_side = right ? StringPlacement::kEnd : StringPlacement::kStart;
    // The panel's outer column line is its left edge on the left, one grid step inside its right edge on the right:
    // the texts keep the same margin from it on both sides.
    const float text_x = right ? x1 - PanelDrawer::GridStep(x1 - x0) - kPanelTextInset : x0 + kPanelTextInset;
    // The name is drawn for players who have not joined too; what follows on the second line
    // depends on joining.
    Text(text_side, true, text_x, top + kPanelNameY, kPanelNameScale, kPanelTextWidth, &text,
         kLobbyTextFormat.host(), {Guest(record->display_name)});
    // The second line is long and the grid rows round it bend with the screen: it sits level with them at its
    // middle.
    auto second_line_y = [&](const char* shown) {
      // The width is capped like the fitted text itself, otherwise the middle of an overlong line
      // would be taken too far out.
      const float width = std::min(MeasureString(shown) * kPanelLineScale, kPanelTextWidth);
      const float middle = TextMiddleX(text_side, text_x, width);
      // The row is given by the line's centre, 17 + 3 = 20 below the panel's top, then turned back
      // into a top position for the text call.
      return ShownRow(top + kPanelLineY + kPanelLineScale * 0.5f, {middle}).TopAt(middle, kPanelLineScale);
    };
    if (!joined) {
      PadState* pad = PadInput::GetPad(g_pad_input.get(), i);
      // A missing pad object counts as not connected, so the panel asks for a controller instead
      // of a button press.
      const bool connected = pad && PadState::IsConnected(pad);
      const ColourRecord prompt = Scaled(text, pulse, pulse);
      const char* line = StringTable::Get(connected ? kJoinText : kConnectText);
      Text(text_side, true, text_x, second_line_y(line), kPanelLineScale, kPanelTextWidth, &prompt,
           kLobbyTextFormat.host(), {Guest(line)});
      // Leaving here skips the total and the glyph, which belong to joined players.
      continue;
    }
    char total[64];
    vos::crt::ValueArgs total_args{Guest(StringTable::Get(kTotalText)), int32_t(player.series_total)};
    // The buffer serves for measuring alone; the call below formats the text again from the same
    // values, so both argument lists must match. Text that does not fit in 64 bytes is cut off.
    vos::crt::FormatToBufferS(total, sizeof total, vos::crt::kTruncate, kLobbyTotalFormat.host(), total_args);
    Text(text_side, true, text_x, second_line_y(total), kPanelLineScale, kPanelTextWidth, &text,
         kLobbyTotalFormat.host(), {Guest(StringTable::Get(kTotalText)), int32_t(player.series_total)});
    // A pair's members show the two halves of their leader's pair glyph; everyone else their own glyph.
    const int32_t partner = LobbyState::FindPartner(i);
    // The leader is the lower index of the pair. A negative partner, meaning none, is also below
    // i, so it comes through as a negative leader and keeps the own glyph.
    const int32_t leader = partner < i ? partner : i;
    int32_t code = 12 + i;
    if (leader >= 0) {
      // Example: players 1 and 3 are a pair, so the leader is 1. Role 1 shows code 24, the right
      // half, and role 2 shows code 23, the left half. A role other than these keeps 12 + i.
      if (player.role == 1) code = 22 + 2 * leader;
      if (player.role == 2) code = 21 + 2 * leader;
    }
    // The glyph sits at the panel's inner end, opposite the texts.
    const float glyph_x = right ? x0 + kPanelGlyphInset : x1 - kPanelGlyphInset;
    Text(right ? StringPlacement::kStart : StringPlacement::kEnd, false, glyph_x, top + kPanelGlyphY,
         kPanelGlyphScale, 0.0f, &text, kLobbyGlyphFormat.host(), {code});
  }
}

// Swapping depends on teams being on, selecting and going back on two joined players, while moving
// is shown as available throughout.
void LobbyScreen::FillLegend(TextBlock* block) {
  const bool usable = LobbyState::CountJoined() >= 2;
  AddLegendPair(block, kGlyphText5, kLegendSwapText, g_lobby_state->teams_on != 0);
  AddLegendPair(block, kGlyphText1, kLegendSelectText, usable);
  AddLegendPair(block, kGlyphText2, kLegendBackText, usable);
  AddLegendPair(block, kGlyphText3, kLegendMoveText, true);
}

void OptionsScreen::BuildPageLegend(TextBlock* block) {
  AddLegendPair(block, kGlyphText9, kLegendChangeText, true);
  AddLegendPair(block, kGlyphText1, kLegendSelectText, true);
  AddLegendPair(block, kGlyphText3, kLegendMoveText, true);
}

// Kind 1 gives the left half and kind 2 the right half, while player.role in DrawPlayerPanels
// numbers them the other way round. A different kind gives the player's own glyph.
const char* LobbyScreen::PlayerGlyphText(int32_t controller, int32_t kind) {
  static const vos::GuestText* const kOwn[4] = {&kOwnGlyph0, &kOwnGlyph1, &kOwnGlyph2, &kOwnGlyph3};
  static const vos::GuestText* const kLeft[4] = {&kPairLeftGlyph0, &kPairLeftGlyph1, &kPairLeftGlyph2,
                                                 &kPairLeftGlyph3};
  static const vos::GuestText* const kRight[4] = {&kPairRightGlyph0, &kPairRightGlyph1, &kPairRightGlyph2,
                                                  &kPairRightGlyph3};
  // The unsigned test also catches negative controllers, before the tables are indexed.
  if (uint32_t(controller) > 3u) return kUnknownPlayerGlyph.host();
  if (kind == 1) return kLeft[controller]->host();
  if (kind == 2) return kRight[controller]->host();
  return kOwn[controller]->host();
}

VOS_GUEST_FUNCTION(LobbyScreen::Draw);
VOS_GUEST_FUNCTION(LobbyScreen::DrawPlayerPanels);
VOS_GUEST_FUNCTION(LobbyScreen::FillLegend);
VOS_GUEST_FUNCTION(OptionsScreen::BuildPageLegend);
VOS_GUEST_FUNCTION(LobbyScreen::PlayerGlyphText);

}  // namespace ozu
