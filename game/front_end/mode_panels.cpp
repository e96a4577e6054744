/*
 * Draws the mode select one panel per call, with the mode's icon and name at the left and a status
 * column at the right. MainMenu::Draw turns the item's index into a grid cell and its label into a
 * mode, works out the lock state, draws the frame and then hands a PanelBox to exactly one status
 * drawer. That drawer shows a notice, the progress towards unlocking, the cached leaderboard rows
 * or the local best score. Everything is read afresh on each draw from the player slots, the menu
 * state and the leaderboard cache, and the panel code writes to none of them.
 */
#include "front_end/mode_panels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "draw/grouped_number.h"
#include "draw/shape_models.h"
#include "draw/string_drawing.h"
#include "draw/ui_palette.h"
#include "draw/vector_font.h"
#include "draw/wrapped_text.h"
#include "front_end/boot_screens.h"
#include "front_end/front_end.h"
#include "front_end/mode_select.h"
#include "online/leaderboard_cache.h"
#include "online/profile_tasks.h"
#include "state/game_flow.h"
#include "state/game_object.h"
#include "state/online_players.h"
#include "text/string_table.h"
#include "ui/curved_rows.h"
#include "ui/panel_drawer.h"
#include "vos/ppc/guest_call.h"
#include "vos/ppc/ppc_ops.h"

namespace ozu {

namespace {

// Looked-up strings are passed as arguments to these formats, not as formats themselves, so a
// percent sign in a translation is drawn as it stands.
VOS_GUEST_TEXT(kPanelTextFormat, "%s");
VOS_GUEST_TEXT(kPanelLabelFormat, "%s:");
VOS_GUEST_TEXT(kPanelProgressFormat, "%s: %d%%");
VOS_GUEST_TEXT(kPanelVacantName, "- - -");
VOS_GUEST_TEXT(kPanelVacantScore, "-");
VOS_GUEST_TEXT(kPanelRowNameFormat, "%.16s");
VOS_GUEST_TEXT(kPanelEmptyScore, "");

// String ids of the status column.
constexpr int32_t kBestText = 123;
constexpr int32_t kLoadingText = 125;
constexpr int32_t kLockedText = 135;
constexpr int32_t kNewModeText = 136;
constexpr int32_t kProgressText = 138;
constexpr int32_t kFriendsComingText = 139;
constexpr int32_t kSignInText = 140;
// The first of a run of hints, one per position in the mode select: position 2 uses string 144.
constexpr int32_t kFirstHintText = 142;
constexpr int32_t kModeZeroLabel = 30;

// Palette entries read only here.
constexpr int kUiEntry3 = 3;
constexpr int kUiEntry6 = 6;
constexpr int kUiEntry10 = 10;
constexpr int kUiEntry11 = 11;

// Layout (overlay units).
constexpr float kPanelsTop = 48.0f;
constexpr float kPanelGap = 6.0f;
constexpr float kPitchShare = 1.0f / 3.0f;
// The left panels span x 12 to 312 and the right ones 328 to 628. Within a left panel the status
// column runs from 116 to 302, and paragraphs in it wrap at 186 - 8 = 178 units.
constexpr float kColumnLeft[2] = {12.0f, 328.0f};
constexpr float kPanelWidth = 300.0f;
constexpr float kSelectedInset = 3.0f;
constexpr float kStatusLeft = 104.0f;
constexpr float kStatusRight = 290.0f;
constexpr float kStatusMargin = 8.0f;
constexpr float kStatusTop = 7.0f;
constexpr float kStatusTextScale = 6.0f;
constexpr float kStatusLineGap = 3.0f;
constexpr float kStatusGap = 4.0f;
constexpr float kIconX = 50.0f;
constexpr float kIconInset = 12.0f;
constexpr float kIconCentreOffset = 0.0f;
constexpr float kIconRaise = 10.0f;
constexpr float kIconScale = 0.9f;
constexpr float kNameOffset = 20.0f;
constexpr float kNameScale = 7.0f;
constexpr float kNameWidth = 88.0f;
constexpr float kBestLineY = 10.0f;
constexpr float kBestNoticeY = 28.0f;
constexpr float kWindowTop = 6.0f;
constexpr float kRowTextScale = 6.0f;
constexpr float kRowScoreGap = 8.0f;
constexpr float kVacantNameWidth = 60.0f;
constexpr float kScrollMarkGap = 5.0f;
constexpr float kTrackLevel = 0.5f;
// Pulse of the selected panel: base level and depth.
constexpr float kPanelPulseLevel = kSplashImageLevel;
constexpr float kPanelPulseDepth = 0.4f;

const UiColour& Palette(int entry) { return g_ui_style->colours[entry]; }

// Scales alpha along with the colour, whereas the panel colour in MainMenu::Draw pulses with its
// alpha unchanged.
ColourRecord Scaled(const UiColour& c, float f) { return {c.red * f, c.green * f, c.blue * f, c.alpha * f}; }

// Argument lists carry guest addresses, so a text passed through here has to lie in guest memory;
// a buffer on the host stack does not qualify.
uint32_t Guest(const char* text) { return vos::HostToGuest(text); }

// The item's position in the mode select's order, which is also the icon field's order.
int32_t PositionOfLabel(int32_t label) {
  // A label that is not in the table gives -1, which ModePanelIcon turns away with its unsigned
  // range test.
  for (int32_t i = 0; i < kModeSelectItems; ++i)
    if (kModeItemLabels[i] == label) return i;
  return -1;
}

// Geometry of one panel, filled in by MainMenu::Draw. The height leaves out the gap to the next
// panel, and the column edges are overlay positions, not offsets from left.
struct PanelBox {
  float left, top, height;
  float column_left, column_right, column_centre;
};

// A paragraph centred in the status column and in the panel.
void DrawCentredNotice(vos::PPCContext& ctx, const PanelBox& box, int32_t text, const ColourRecord& colour) {
  vos::crt::ValueArgs args{Guest(StringTable::Get(text))};
  DrawWrappedTextWith(ctx, box.column_centre, box.top + box.height * 0.5f, kStatusTextScale, kStatusTextScale,
                      kStatusLineGap, kWrapAlignCentre, kWrapVAlignCentre,
                      box.column_right - box.column_left - kStatusMargin, &colour, kPanelTextFormat.host(), args);
}

// A paragraph centred in the column from y down; returns its height.
float DrawColumnParagraph(vos::PPCContext& ctx, const PanelBox& box, float y, int32_t text,
                          const ColourRecord& colour) {
  vos::crt::ValueArgs args{Guest(StringTable::Get(text))};
  return DrawWrappedTextWith(ctx, box.column_centre, y, kStatusTextScale, kStatusTextScale, kStatusLineGap,
                             kWrapAlignCentre, 0, box.column_right - box.column_left - kStatusMargin, &colour,
                             kPanelTextFormat.host(), args);
}

// The three lines of the next mode to unlock (the lock notice, the progress, the hint), spread down the panel with
// equal space above, between and below them; when they need the whole height they start at the column's top.
void DrawNextToUnlock(vos::PPCContext& ctx, const PanelBox& box, int32_t position, int32_t predecessor,
                      const ColourRecord& colour) {
  // The width, text scale and line gap used for measuring have to equal those in
  // DrawColumnParagraph, or the measured heights no longer match the drawn ones and the spacing
  // comes out uneven.
  const float width = box.column_right - box.column_left - kStatusMargin;
  vos::crt::ValueArgs locked{Guest(StringTable::Get(kLockedText))};
  vos::crt::ValueArgs hint{Guest(StringTable::Get(kFirstHintText + position))};
  const float locked_height = MeasureWrappedTextWith(ctx, kStatusTextScale, kStatusTextScale, kStatusLineGap, width,
                                                     kPanelTextFormat.host(), locked);
  const float hint_height = MeasureWrappedTextWith(ctx, kStatusTextScale, kStatusTextScale, kStatusLineGap, width,
                                                   kPanelTextFormat.host(), hint);
  const float lines = locked_height + kStatusTextScale + hint_height;
  // Four equal spaces surround the three texts, each at least 4 units. With a height of 116 and 36
  // units of text, each space is 20 and the first line starts 20 below the top. With 104 units of
  // text the space is raised from 3 to 4, the total of 120 no longer fits, and the text starts 7
  // below the top.
  const float space = std::max(kStatusGap, (box.height - lines) * 0.25f);
  float y = lines + 4.0f * space <= box.height ? box.top + space : box.top + kStatusTop;

  y += DrawColumnParagraph(ctx, box, y, kLockedText, colour) + space;
  const PlayerSlot* slot = PlayerSlots::Get(GameFlow::GetMenuUser());
  // The progress belongs to the mode before this one, since that is the one being played to unlock
  // it. The unsigned test catches negative indexes too, and then the progress counts as 0.
  const int32_t progress = uint32_t(predecessor) < uint32_t(kProfileModes) ? int32_t(slot->mode_records[predecessor]) : 0;
  const int32_t percent = ModeProgressPercent(progress, GameFlow::GetLimitVariable());
  // The factor swings between 1 and 1 + 2 * kPanelPulseLevel, so the progress line is never dimmer
  // than the two paragraphs around it.
  const float pulse = 1.0f + (1.0f + float(std::cos(double(float(*g_mode_select_pulse_phase))))) * kPanelPulseLevel;
  const ColourRecord bright = Scaled(colour, pulse);
  vos::crt::ValueArgs line{Guest(StringTable::Get(kProgressText)), uint32_t(percent)};
  DrawScreenString(StringPlacement::kCentre, true, box.column_centre, y, kStatusTextScale, kStatusTextScale, width,
                   &bright, kPanelProgressFormat.host(), line);
  y += kStatusTextScale + space;
  DrawColumnParagraph(ctx, box, y, kFirstHintText + position, colour);
}

void DrawLocalBest(vos::PPCContext& ctx, const PanelBox& box, int32_t mode) {
  const UiColour& text = Palette(kUiTextColour);
  const float y = box.top + kBestLineY;
  vos::crt::ValueArgs label{Guest(StringTable::Get(kBestText))};
  DrawScreenString(StringPlacement::kStart, false, box.column_left, y, kStatusTextScale, kStatusTextScale, 0.0f,
                   &text, kPanelLabelFormat.host(), label);
  // This table is indexed by the game mode itself, not by the mapped value that mode_records uses.
  const int64_t best = g_game_object->high_scores[mode].entries[kHighScoreBest].score;
  vos::crt::ValueArgs score{Guest(FormatGroupedNumber(best))};
  DrawScreenString(StringPlacement::kEnd, false, box.column_right, y, kStatusTextScale, kStatusTextScale, 0.0f,
                   &text, kPanelTextFormat.host(), score);
  const int32_t notice = OnlineServices::IsMenuUserOnline() ? kFriendsComingText : kSignInText;
  DrawColumnParagraph(ctx, box, box.top + kBestNoticeY, notice, text);
}

void DrawFriendsWindow(const PanelBox& box, const LeaderboardBoard& board, bool selected) {
  // The same colour serves the vacant lines, the unranked rows and, at half strength, the scroll
  // thumb, so all of them change together when the panel is selected.
  const UiColour& vacant = Palette(selected ? kUiEntry6 : kUiHighlightColour);
  const float window_top = box.top + kWindowTop, window_bottom = box.top + box.height - kWindowTop;
  // The rows share the panel height less 6 units at each end, so the pitch follows the panel size
  // while the text scale stays at 6.
  const float pitch = (window_bottom - window_top) / float(kBoardRowsShown);
  const float width = box.column_right - box.column_left;
  const int32_t first = board.first_row, count = board.row_count;
  // A row's name and score are placed to show on one line of the curved screen.
  auto line_through = [&](float y, float name_width, const char* score) {
    // Takes the middle height of the text line and the middle x of both pieces. Each piece then
    // asks the result for its own top at its own middle x; using y directly would make name and
    // score look uneven on the curve.
    return ShownRow(y + kRowTextScale * 0.5f,
                    {TextMiddleX(StringPlacement::kStart, box.column_left, name_width),
                     TextMiddleX(StringPlacement::kEnd, box.column_right, MeasureString(score) * kRowTextScale)});
  };
  for (int32_t line = 0; line < kBoardRowsShown; ++line) {
    const int32_t r = first + line;
    const float y = window_top + float(line) * pitch;
    vos::crt::ValueArgs none{};
    // Rows before the start, past the board's count or past the cache's capacity are drawn as
    // vacant, so the window keeps its full number of lines and r stays a valid index below.
    if (r < 0 || r >= count || r >= kCachePlayers) {
      const float name_width = std::min(MeasureString(kPanelVacantName.host()) * kRowTextScale, kVacantNameWidth);
      const ShownRow shown = line_through(y, name_width, kPanelVacantScore.host());
      DrawScreenString(StringPlacement::kStart, true, box.column_left,
                       shown.TopAt(box.column_left + name_width * 0.5f, kRowTextScale), kRowTextScale, kRowTextScale,
                       kVacantNameWidth, &vacant, kPanelVacantName.host(), none);
      DrawScreenString(
          StringPlacement::kEnd, false, box.column_right,
          shown.TopAt(box.column_right - MeasureString(kPanelVacantScore.host()) * kRowTextScale * 0.5f, kRowTextScale),
          kRowTextScale, kRowTextScale, 0.0f, &vacant, kPanelVacantScore.host(), none);
      continue;
    }
    const LeaderboardRow& row = board.rows[r];
    const UiColour* colour = &Palette(kUiTextColour);
    // The player's own row is tested first, so it keeps the accent colour even when it has no
    // rank.
    if (r == board.own_row)
      colour = &Palette(kUiAccentColour);
    else if (row.rank == 0)
      colour = &Palette(selected ? kUiEntry6 : kUiHighlightColour);
    // A row with rank 0 and score 0 shows no number at all; a ranked row with score 0 still shows
    // its zero.
    const char* score = row.score > 0 || row.rank != 0 ? FormatGroupedNumber(row.score) : kPanelEmptyScore.host();
    // The score is drawn in full and the name gets what is left: a score 60 units wide leaves 186
    // - 8 - 60 = 118. The lower bound keeps the limit positive however long the score is.
    const float room = std::max(1.0f, width - kRowScoreGap - MeasureString(score) * kRowTextScale);
    // A name is 16 bytes of the board, maybe without an end: the format bounds it.
    char shown_name[sizeof(row.name) + 1];
    // The terminated copy exists only for measuring. The draw below passes the board's own bytes,
    // which have a guest address, and relies on the format's 16-character bound instead of a
    // terminator.
    const size_t length = strnlen(row.name, sizeof(row.name));
    std::memcpy(shown_name, row.name, length);
    shown_name[length] = 0;
    const float name_width = std::min(MeasureString(shown_name) * kRowTextScale, room);
    const float score_width = MeasureString(score) * kRowTextScale;
    const ShownRow shown = line_through(y, name_width, score);
    vos::crt::ValueArgs name{Guest(row.name)};
    DrawScreenString(StringPlacement::kStart, true, box.column_left,
                     shown.TopAt(box.column_left + name_width * 0.5f, kRowTextScale), kRowTextScale, kRowTextScale,
                     room, colour, kPanelRowNameFormat.host(), name);
    vos::crt::ValueArgs value{Guest(score)};
    DrawScreenString(StringPlacement::kEnd, false, box.column_right,
                     shown.TopAt(box.column_right - score_width * 0.5f, kRowTextScale), kRowTextScale, kRowTextScale,
                     0.0f, colour, kPanelTextFormat.host(), value);
  }
  const UiColour& track = Palette(kUiTextColour);
  const ColourRecord thumb_colour = Scaled(vacant, 0.5f);
  const ColourRecord track_colour{track.red * kTrackLevel, track.green * kTrackLevel, track.blue * kTrackLevel,
                                  track.alpha * kTrackLevel};
  const ColourRecord fit_colour = Scaled(Palette(kUiEntry3), 0.5f);
  // The scroll mark gets the first row, the row count and the rows on show, and stands 5 units
  // right of the scores, still inside the panel: x 307 in a left panel that ends at 312.
  PanelDrawer::DrawAccentLines(box.column_right + kScrollMarkGap, window_top, window_bottom, float(first),
                               float(count), float(kBoardRowsShown), &thumb_colour, &track_colour, &fit_colour);
}

}  // namespace

uint32_t ModePanelIcon(int32_t position) {
  RecordHandle ref;
  MakeNullHandle(&ref);
  const uint32_t field = ModePanelIconRef->Resolve();
  // The handle starts out null and is replaced only when the icon field resolves and the position
  // is in range. The cast also rejects -1, the answer for an unknown label.
  if (field != 0 && uint32_t(position) < uint32_t(kModeSelectItems)) ref = vos::GuestToHost<RecordHandle>(field)[position];
  return ref.Resolve();
}

int32_t ModeProgressPercent(int32_t progress, int32_t limit) {
  // Converting to float before multiplying avoids integer overflow for a large progress value.
  const float quotient = (float(progress) * kLayoutSpan) / float(limit);
  // The conversion follows the PowerPC instruction: it cuts towards zero, so 99.9 gives 99, and it
  // saturates on values too large for 32 bits. The clamp then brings those, and negative results,
  // into 0..100.
  const int32_t percent = vos::GuestFctiwz(double(quotient));
  return std::clamp(percent, 0, 100);
}

void MainMenu::Draw(vos::PPCContext& ctx, MenuItemRef* item, uint8_t selected, uint8_t) {
  const int32_t index = item->index, label = item->label_id;
  // The unsigned test drops negative indexes as well as those past the last item, before the index
  // picks a grid cell.
  if (uint32_t(index) >= uint32_t(kModeSelectItems)) return;
  // Items fill the first column from top to bottom and then the second. With three rows, index 4
  // lands in column 1, row 1.
  const int32_t column = index < kModeSelectRows ? 0 : 1, row = index % kModeSelectRows;
  // Three numberings are in use: m is the game mode, k its mapped value, and p the mapped value of
  // the mode that comes before it. The calls below differ in which one they take, so they cannot
  // be swapped freely.
  const int32_t m = ModeFromItemLabel(label), k = ModeMapACopy(m), p = ModeMapB(k);
  // The lock state is worked out here; the framework's disabled flag is not needed.
  const bool unlocked = PlayerSlots::IsModeUnlocked(m) != 0;
  const bool is_new = PlayerSlots::IsModeNew(k) != 0 && label != kModeZeroLabel;
  // True when the preceding mode is open. It is also true for many unlocked modes, so it means
  // something only after unlocked has been ruled out, as in the colour choices and the status
  // branch below.
  const bool next_to_unlock = PlayerSlots::IsModeUnlocked(ModeMapAInverse(p)) != 0;

  const float anchor = g_menu_state->layout_y;
  // Adding one gap before dividing makes three panels with two gaps end exactly at layout_y. With
  // layout_y at 408 the pitch is (408 - 48 + 6) / 3 = 122, the height 116, and the tops are 48,
  // 170 and 292; the last bottom is 408.
  const float pitch = kPitchShare * (anchor - kPanelsTop + kPanelGap);
  PanelBox box;
  box.left = kColumnLeft[column];
  box.top = kPanelsTop + float(row) * pitch;
  box.height = pitch - kPanelGap;
  box.column_left = box.left + kStatusLeft;
  box.column_right = box.left + kStatusRight;
  box.column_centre = (box.column_left + box.column_right) * 0.5f;
  const float right = box.left + kPanelWidth, bottom = box.top + box.height;

  float pulse = 1.0f;
  if (selected) {
    const float t = g_menu_state->highlight_timer;
    // The cosine part moves between 0.3 and 0.7 and is added to the base level, so the selected
    // panel's brightness swings over a range of 0.4.
    pulse = kPanelPulseLevel + 0.5f * (1.0f + kPanelPulseDepth * float(std::cos(double(t))));
  }
  const UiColour& base = Palette(unlocked ? kUiTextColour : next_to_unlock ? kUiDisabledTextColour : kUiEntry11);
  const ColourRecord colour{base.red * pulse, base.green * pulse, base.blue * pulse, base.alpha};

  // The inner panel marks a selected mode that can be played. A selected but locked one gets only
  // the outer frame in the selected colour.
  if (unlocked && selected)
    PanelDrawer::DrawPanel(box.left + kSelectedInset, box.top + kSelectedInset, right - kSelectedInset,
                           bottom - kSelectedInset, &Palette(kUiSelectedColour), kPanelNoFill);
  const int frame = selected        ? kUiSelectedColour
                    : unlocked       ? kUiPanelColour
                    : next_to_unlock ? kUiEntry10
                                     : kUiDisabledPanelColour;
  PanelDrawer::DrawPanel(box.left, box.top, right, bottom, &Palette(frame), 0);

  const float icon_x = box.left + kIconX;
  // The centre sits 6 units above the panel's middle to leave room for the name. For a top of 48
  // and a height of 116, c is 100, the icon is placed at 90 and the name at 120.
  const float c = box.top + (box.height - kIconInset) * 0.5f + kIconCentreOffset;
  DrawTransformedLinesOverlay(icon_x, c - kIconRaise,
                              vos::GuestToHost<const ShapeRecord>(ModePanelIcon(PositionOfLabel(label))), kIconScale,
                              kIconScale, &colour.red, 0);
  vos::crt::ValueArgs name{Guest(StringTable::Get(label))};
  DrawScreenString(StringPlacement::kCentre, true, icon_x, c + kNameOffset, kNameScale, kNameScale, kNameWidth,
                   &colour, kPanelTextFormat.host(), name);

  // Tested before the lock state, so a mode marked as new shows this notice and nothing else in
  // its column. The mode with label 30 is exempted above.
  if (is_new) {
    DrawCentredNotice(ctx, box, kNewModeText, colour);
    return;
  }
  if (!unlocked) {
    if (next_to_unlock)
      DrawNextToUnlock(ctx, box, PositionOfLabel(label), p, colour);
    else
      DrawCentredNotice(ctx, box, kLockedText, colour);
    return;
  }
  LeaderboardCache* cache = g_leaderboard_cache.get();
  const int32_t board = FindBoardIndex(m);
  // Cached rows win even while the cache is busy with this board, so a refresh does not replace
  // them with the loading text. The board index is used on the array only after HasBoard has
  // accepted it.
  if (LeaderboardCache::HasBoard(cache, board)) {
    DrawFriendsWindow(box, cache->boards[board], selected != 0);
    return;
  }
  if (LeaderboardCache::IsBusy(cache, board))
    DrawCentredNotice(ctx, box, kLoadingText, colour);
  else
    DrawLocalBest(ctx, box, m);
}

VOS_GUEST_FUNCTION(MainMenu::Draw);
VOS_GUEST_FUNCTION(ModePanelIcon);
VOS_GUEST_FUNCTION(ModeProgressPercent);

}  // namespace ozu
