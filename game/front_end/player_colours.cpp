/*
 * Supplies the pieces from which the in-game display is put together: side colours, the lines of a
 * score panel, and counts drawn as icons or numbers. The ScorePanel methods append to a block
 * owned by the caller and hand back the new line, or null, so that the caller can still set
 * spacing and alignment. Member and slot numbers are checked against kMaxPlayers before they index
 * the game object. DrawIconCount draws at once and does not use a block.
 */
#include "front_end/player_colours.h"

#include <array>

#include "draw/grouped_number.h"
#include "draw/string_drawing.h"
#include "draw/ui_palette.h"
#include "front_end/play_display.h"
#include "state/online_players.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

// The precision argument decides how many characters of the icon string are printed, so one string
// of three serves the counts 0 to 3.
VOS_GUEST_TEXT(kIconsFormat, "%.*s");
VOS_GUEST_TEXT(kIconCountFormat, "%c%d");
VOS_GUEST_TEXT(kCountIconFormat, "%d%c");
VOS_GUEST_TEXT(kPanelNameFormat, "%s");
VOS_GUEST_TEXT(kLivesFormat, "\x0c%d");
VOS_GUEST_TEXT(kMultiplierFormat, "x%s");
VOS_GUEST_TEXT(kScoreFormat, "%s");
VOS_GUEST_TEXT(kLeaderMarkerFormat, "\x05");

namespace {

const UiColour& Palette(int entry) { return g_ui_style->colours[entry]; }

// Gives null for a member number outside the player records; the unsigned comparison covers
// negative ones. The index k itself is not checked, so callers keep it below member_count and
// kMaxPlayers.
const PlayerRecord* MemberRecord(const ScoreRecord* side, int32_t k) {
  const int32_t m = side->members[k];
  return uint32_t(m) < uint32_t(kMaxPlayers) ? &g_game_object->records[m] : nullptr;
}

// The controller of a player slot, -1 for an empty or unknown slot.
int32_t SlotUser(int32_t slot) {
  if (uint32_t(slot) >= uint32_t(kMaxPlayers)) return -1;
  return g_game_object->slots[slot].user;
}

TextLine* AddLine(TextBlock* block, const ColourRecord* colour, const vos::GuestText& format,
                  vos::crt::ValueArgs args) {
  return TextBlock::AddFormattedLineWith(block, colour, format.host(), args);
}

// Needs a real controller number: callers first rule out the -1 that SlotUser gives for an empty
// slot.
TextLine* AddName(TextBlock* block, const ColourRecord* colour, int32_t user) {
  vos::crt::ValueArgs args{vos::HostToGuest(OnlineServices::GetPlayerRecord(user)->display_name)};
  TextLine* line = AddLine(block, colour, kPanelNameFormat, args);
  if (line) {
    line->space_before = kHudFactor;
    line->space_after = kHudFactor;
  }
  return line;
}

}  // namespace

void GetPlayerColour(ColourRecord* out, int32_t n) {
  // Player numbers count from 1, so 0 can stand for no player. That and anything above 4 gets the
  // plain text colour, unscaled.
  if (n < 1 || n > 4) {
    *out = Palette(kUiTextColour);
    return;
  }
  // Player 1 maps to the first player entry and player 3 to the one two places after it. Alpha is
  // kept while the colour is scaled.
  const UiColour& c = Palette(kUiFirstPlayerColour + n - 1);
  *out = ColourRecord{c.red * kHudFactor, c.green * kHudFactor, c.blue * kHudFactor, c.alpha};
}

uint8_t IsStatsRecordInPlay(const ScoreRecord* side) {
  // Only the lives rule can put a side out of play; under any other rule the answer is 1 at once.
  if (g_game_object->rules.life_rule != kLifeRuleLives) return 1;
  if (side->lives > 0) return 1;
  // With no lives left a side still counts while one of its members has a ship or a free spawn to
  // come, so the last ship is played to its end.
  for (int32_t k = 0; k < side->member_count && k < kMaxPlayers; ++k) {
    const PlayerRecord* record = MemberRecord(side, k);
    if (record && (record->ship != 0u || record->free_spawn != 0)) return 1;
  }
  return 0;
}

void ScorePanel::GetColour(ColourRecord* out, const ScoreRecord* side) {
  // The side takes the colour of its first member. Without members, or with an unknown first one,
  // the number stays 0 and GetPlayerColour falls back to the text colour.
  int32_t number = 0;
  if (side->member_count > 0)
    if (const PlayerRecord* first = MemberRecord(side, 0)) number = first->group_plus_one;
  GetPlayerColour(out, number);
}

// Returns the last name added, not the first, so the gap DrawPanels adds after it follows the
// whole group of names. It is null when no member has a controller.
TextLine* ScorePanel::AddNames(const ScoreRecord* side, TextBlock* block, const ColourRecord* colour) {
  TextLine* last = nullptr;
  for (int32_t k = 0; k < side->member_count && k < kMaxPlayers; ++k) {
    const PlayerRecord* record = MemberRecord(side, k);
    if (!record) continue;
    // Slots 0 and 1 with a controller each give two names for one ship; two equal slot numbers
    // give a single name.
    const int32_t a = SlotUser(record->slot_a), b = SlotUser(record->slot_b);
    if (a >= 0) last = AddName(block, colour, a);
    // The second player of a shared ship is a member of the side too.
    if (b >= 0 && record->slot_b != record->slot_a) last = AddName(block, colour, b);
  }
  return last;
}

TextLine* ScorePanel::AddLives(const ScoreRecord* side, TextBlock* block, const ColourRecord* colour) {
  TextLine* line = AddLine(block, colour, kLivesFormat, {int32_t(side->lives)});
  if (line) line->space_before = kHudFactor;
  return line;
}

TextLine* ScorePanel::AddMultiplier(const ScoreRecord* side, TextBlock* block, const ColourRecord* colour) {
  const char* grouped = FormatGroupedNumber(int32_t(side->multiplier));
  TextLine* line = AddLine(block, colour, kMultiplierFormat, {vos::HostToGuest(grouped)});
  // The minimum width keeps the neighbouring lines from shifting as digits come and go within the
  // cell, and gives the alignment set by DrawPanels room to act.
  if (line) line->min_width = kMultiplierCellWidth;
  return line;
}

TextLine* ScorePanel::AddScore(const ScoreRecord* side, TextBlock* block, const ColourRecord* colour) {
  const char* grouped = FormatGroupedNumber(int64_t(side->score));
  TextLine* line = AddLine(block, colour, kScoreFormat, {vos::HostToGuest(grouped)});
  // Serves the same purpose as in AddMultiplier, with a cell of its own for the score.
  if (line) line->min_width = kScoreCellWidth;
  return line;
}

TextLine* ScorePanel::AddLeaderMarker(const ScoreRecord*, TextBlock* block, const ColourRecord* colour) {
  return AddLine(block, colour, kLeaderMarkerFormat, {});
}

// Uses the leader's marker in a fixed grey instead of the side's colour, so a shared lead does not
// look like a sole one.
TextLine* ScorePanel::AddTieMarker(const ScoreRecord*, TextBlock* block) {
  const ColourRecord grey{kTieGrey, kTieGrey, kTieGrey, 1.0f};
  return AddLine(block, &grey, kLeaderMarkerFormat, {});
}

namespace {
// A count of the display with its dark box behind it.
void DrawBacked(StringPlacement placement, float x, float y, float scale, const ColourRecord& colour,
                const char* format, vos::crt::ValueArgs& args) {
  // Measuring works on a copy, so the caller's arguments are still unread when the string is
  // drawn.
  vos::crt::ValueArgs measured = args;
  const float width = HudTextWidth(false, scale, 0.0f, format, measured);
  const float x0 = placement == StringPlacement::kEnd      ? x - width
                   : placement == StringPlacement::kCentre ? x - width * 0.5f
                                                           : x;
  PlayDisplay::DrawBacking(x0, y, x0 + width, y + scale);
  DrawScreenString(placement, false, x, y, scale, scale, 0.0f, &colour, format, args);
}
}  // namespace

void PlayDisplay::DrawIconCount(vos::PPCContext& ctx, float x, float y, float pulse, float size, int32_t alignment,
                                int32_t count, int32_t icon, uint8_t force_number) {
  // A pulse of 0 leaves the plain colour, the base size and no lift. The lift is subtracted from
  // y, which runs downward, so a pulsing count rises.
  const float brightness = 1.0f + pulse * kPulseBrightness;
  const float scale = size * (kHudTextScale + pulse * kPulseGrowth);
  const float lift = kHudFactor * pulse * size;
  const UiColour& text = Palette(kUiTextColour);
  const ColourRecord colour{text.red * brightness, text.green * brightness, text.blue * brightness, text.alpha};
  const StringPlacement placement = alignment == kCountLeft    ? StringPlacement::kStart
                                    : alignment == kCountRight ? StringPlacement::kEnd
                                                               : StringPlacement::kCentre;
  const char c = char(icon);
  // A count of 2 prints two of the three icons; 4 or more, or force_number, goes on to the icon
  // and number below.
  if (count <= 3 && !force_number) {
    // A negative precision would print all three icons: no count shows none.
    vos::GuestLocal<std::array<char, 4>> icons(ctx);
    *icons = {c, c, c, 0};
    // The precision has to come before the string, in the order the format reads them.
    vos::crt::ValueArgs args{count < 0 ? 0 : count, vos::HostToGuest(icons->data())};
    DrawBacked(placement, x, y - lift, scale, colour, kIconsFormat.host(), args);
    return;
  }
  // Puts the icon next to the anchor in both directions: a count ending at x is number then icon,
  // the others icon then number. Lives and bombs thus mirror each other about the middle.
  if (alignment == kCountRight) {
    // Going through uint8_t keeps a character code above 127 from turning negative where char is
    // signed.
    vos::crt::ValueArgs args{count, int32_t(uint8_t(c))};
    DrawBacked(placement, x, y - lift, scale, colour, kCountIconFormat.host(), args);
  } else {
    vos::crt::ValueArgs args{int32_t(uint8_t(c)), count};
    DrawBacked(placement, x, y - lift, scale, colour, kIconCountFormat.host(), args);
  }
}

VOS_GUEST_FUNCTION(GetPlayerColour);
VOS_GUEST_FUNCTION(IsStatsRecordInPlay);
VOS_GUEST_FUNCTION(ScorePanel::GetColour);
VOS_GUEST_FUNCTION(ScorePanel::AddNames);
VOS_GUEST_FUNCTION(ScorePanel::AddLives);
VOS_GUEST_FUNCTION(ScorePanel::AddMultiplier);
VOS_GUEST_FUNCTION(ScorePanel::AddScore);
VOS_GUEST_FUNCTION(ScorePanel::AddLeaderMarker);
VOS_GUEST_FUNCTION(ScorePanel::AddTieMarker);
VOS_GUEST_FUNCTION(PlayDisplay::DrawIconCount);

}  // namespace ozu
