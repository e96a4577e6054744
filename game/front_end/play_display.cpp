/*
 * Turns the game object into screen text once per call, choosing the single-side layout or the
 * corner panels by the number of score records. Nearly all the text here passes through Text,
 * which measures a string, lays the dark box and then draws over it; the panels do the same with a
 * whole TextBlock. Clocks and percentages are first brought into a printable range by Truncate,
 * RemainingSeconds and Percent, since the rules and clocks they read may hold extreme values. The
 * drawing only reads the game, so it can also run behind a menu.
 */
#include "front_end/play_display.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "draw/grouped_number.h"
#include "draw/string_drawing.h"
#include "draw/ui_palette.h"
#include "draw/vector_font.h"
#include "entities/player_ship.h"
#include "front_end/front_end.h"
#include "online/leaderboard_cache.h"
#include "online/profile_tasks.h"
#include "state/game_flow.h"
#include "state/game_object.h"
#include "state/online_players.h"
#include "text/string_table.h"
#include "ui/panel_drawer.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using namespace hud_layout;

// The padded second number keeps the hundredths two digits wide: 9 seconds and 7 hundredths show
// as 9.07, not 9.7.
VOS_GUEST_TEXT(kStageTimeFormat, "%d.%02d");
VOS_GUEST_TEXT(kClockFormat, "%d:%02d");
VOS_GUEST_TEXT(kProgressFormat, "%s %d/%d");
VOS_GUEST_TEXT(kCountFormat, "%s %d");
VOS_GUEST_TEXT(kPercentFormat, "%s %d%%");

namespace {

// Labels and names are text, never formats.
VOS_GUEST_TEXT(kHudPlainFormat, "%s");

using Args = vos::crt::ValueArgs;

const UiColour& Palette(int entry) { return g_ui_style->colours[entry]; }

ColourRecord Normal() { return Palette(kUiTextColour); }

// Scales all four channels, alpha included, whereas Faded leaves alpha as the palette has it.
ColourRecord Warning() {
  const UiColour& c = Palette(kUiSelectedColour);
  return {c.red * kHudFactor, c.green * kHudFactor, c.blue * kHudFactor, c.alpha * kHudFactor};
}

ColourRecord Faded(float brightness) {
  const UiColour& c = Palette(kUiTextColour);
  return {c.red * brightness, c.green * brightness, c.blue * brightness, c.alpha};
}

// The y given is the top of the text and scale_y its height, which is all the box needs
// vertically. The box goes down first, or it would darken the text itself.
void Text(StringPlacement placement, bool fit, float x, float y, float scale_x, float scale_y, float max_width,
          const ColourRecord& colour, const vos::GuestText& format, Args args) {
  // HudTextWidth takes its arguments by a mutable reference, so it gets a copy and the drawing
  // below starts from an unread set.
  Args measured = args;
  const float width = HudTextWidth(fit, scale_x, max_width, format.host(), measured);
  // The left edge of the box follows the placement: a text 40 wide at x 320 spans 280 to 320 for
  // kEnd, 300 to 340 for kCentre and 320 to 360 for kStart.
  const float x0 = placement == StringPlacement::kEnd      ? x - width
                   : placement == StringPlacement::kCentre ? x - width * 0.5f
                                                           : x;
  PlayDisplay::DrawBacking(x0, y, x0 + width, y + scale_y);
  DrawScreenString(placement, fit, x, y, scale_x, scale_y, max_width, &colour, format.host(), args);
}

uint32_t Guest(const char* host) { return vos::HostToGuest(host); }

// Truncation toward zero that saturates (a clock of a huge or broken limit stays a number).
int64_t Truncate(double v) {
  // Not a number fails both comparisons below and would reach the cast, which is undefined for it.
  // The bound 9.0e18 lies a little under the int64_t maximum of about 9.22e18.
  if (std::isnan(v)) return 0;
  if (v >= 9.0e18) return int64_t(9.0e18);
  if (v <= -9.0e18) return int64_t(-9.0e18);
  return int64_t(v);
}

// The unsigned comparison turns away negative table numbers as well. An unknown table yields the
// lowest possible value, so the std::max in DrawScoreToBeat then settles on the current score.
int64_t TableBest(int32_t table) {
  if (uint32_t(table) >= uint32_t(kHighScoreTables)) return std::numeric_limits<int64_t>::min();
  return g_game_object->high_scores[table].entries[kHighScoreBest].score;
}

// The scripted mode's clock: seconds and hundredths left, held between 0 and the limit.
void DrawStageClock() {
  const GameObject& game = *g_game_object;
  const float limit = game.rules.stage_duration;
  const float d = limit - float(game.stage_clock);
  float t;
  // Both comparisons are false for a value that is not a number, which therefore ends in the last
  // branch with the run-out clock.
  if (d > 0.0f && d < limit)
    t = d;
  else if (d >= limit)
    t = limit;
  else
    t = float(kStageTimeFloor);  // run out (or not a number)
  const int64_t seconds = std::max<int64_t>(Truncate(t), 0);
  const int64_t hundredths = std::max<int64_t>(Truncate(t * kLayoutSpan) % 100, 0);
  // The test uses whole seconds, so 10.00 is still normal and 9.99 is the first value in the
  // warning colour.
  const ColourRecord colour = seconds < kWarningSeconds ? Warning() : Normal();
  Text(StringPlacement::kCentre, true, kHudMiddleX, kHudTopY, kHudTextScale, kTimerScaleY, kTimerMaxWidth, colour,
       kStageTimeFormat, {int32_t(std::min<int64_t>(seconds, INT32_MAX)), int32_t(hundredths)});
}

// Whole seconds left of the time limit, never below 0 nor above the limit (or `cap`).
int64_t RemainingSeconds(int64_t cap) {
  const GameObject& game = *g_game_object;
  // Limit and clock are truncated separately, so the full limit stays up for the whole first
  // second: with a limit of 180, a clock of 0.5 gives 180 and a clock of 1.0 gives 179.
  const int64_t limit = Truncate(float(game.rules.time_limit));
  const int64_t remaining = limit - Truncate(float(game.play_clock));
  // The inner clamp yields an upper bound that is at least 0, as std::clamp requires its bounds in
  // order; a negative limit gives 0. With limit 300, cap 240 and clock 10, the remaining 290 is
  // shown as 240.
  return std::clamp<int64_t>(remaining, 0, std::clamp<int64_t>(limit, 0, cap));
}

// Expects a count that is not negative, as RemainingSeconds delivers, because the remainder of a
// negative number would print a minus sign in the seconds. 125 shows as 2:05.
void DrawClock(int64_t remaining, const ColourRecord& colour) {
  Text(StringPlacement::kCentre, true, kHudMiddleX, kHudTopY, kHudTextScale, kTimerScaleY, kTimerMaxWidth, colour,
       kClockFormat, {int32_t(remaining / 60), int32_t(remaining % 60)});
}

void DrawMultiplier(StringPlacement placement, float x, float y, float scale, const ScoreRecord& side) {
  Text(placement, false, x, y, scale, scale, 0.0f, Normal(), kMultiplierFormat,
       {Guest(FormatGroupedNumber(int32_t(side.multiplier)))});
}

void DrawCentreGroup(vos::PPCContext& ctx, const ScoreRecord& side) {
  const GameObject& game = *g_game_object;
  // The order of the tests matters: mode 2 has its own clock and takes this layout whatever its
  // life rule says, and the time limit is asked about before the starting lives.
  if (game.rules.mode == 2) {
    DrawStageClock();
    PlayDisplay::DrawIconCount(ctx, kTimedSlotAX, kHudTopY, side.life_flash, kTimedIconSize, kCountCentred,
                               side.lives, kLifeIcon, 0);
    PlayDisplay::DrawIconCount(ctx, kTimedSlotBX, kHudTopY, side.bomb_flash, kTimedIconSize, kCountCentred,
                               side.bombs, kBombIcon, 0);
    DrawMultiplier(StringPlacement::kStart, kHudLeftX, kStageMultiplierY, kSmallTextScale, side);
  } else if (game.rules.life_rule == kLifeRuleTimeLimit) {
    const int64_t remaining = RemainingSeconds(std::numeric_limits<int64_t>::max());
    DrawClock(remaining, remaining < kWarningSeconds ? Warning() : Normal());
    DrawMultiplier(StringPlacement::kCentre, kTimedSlotAX, kHudTopY, kSmallTextScale, side);
    PlayDisplay::DrawIconCount(ctx, kTimedSlotBX, kHudTopY, side.bomb_flash, kTimedIconSize, kCountCentred,
                               side.bombs, kBombIcon, 0);
  } else if (game.rules.start_lives == 0) {
    // A game that starts without lives shows neither lives nor bombs, which leaves the top row
    // free for the multiplier.
    DrawMultiplier(StringPlacement::kCentre, kHudMiddleX, kHudTopY, kMultiplierScale, side);
  } else {
    // Lives end at x 304 and bombs begin at x 336, so both counts grow away from the middle at 320
    // and cannot run into each other.
    PlayDisplay::DrawIconCount(ctx, kLivesX, kHudTopY, side.life_flash, 1.0f, kCountRight, side.lives, kLifeIcon, 0);
    PlayDisplay::DrawIconCount(ctx, kBombsX, kHudTopY, side.bomb_flash, 1.0f, kCountLeft, side.bombs, kBombIcon, 0);
    DrawMultiplier(StringPlacement::kCentre, kHudMiddleX, kLivesMultiplierY, kMultiplierScale, side);
  }
}

void DrawScore(const ScoreRecord& side) {
  Text(StringPlacement::kStart, false, kHudLeftX, kHudTopY, kLabelScaleX, kSmallTextScale, 0.0f, Normal(),
       kHudPlainFormat, {Guest(StringTable::Get(kScoreLabel))});
  Text(StringPlacement::kStart, false, kHudLeftX, kHudValueY, kLabelScaleX, kHudTextScale, 0.0f, Normal(),
       kScoreFormat, {Guest(FormatGroupedNumber(side.score))});
}

// The score to beat: the local best (or the score when higher); online, the player's own board score or the
// next friend above.
void DrawScoreToBeat(vos::PPCContext& ctx, const ScoreRecord& side) {
  const GameObject& game = *g_game_object;
  const int32_t mode = game.rules.mode;
  const int64_t score = side.score;
  // Names of the cache and the online record are copied: a full 16-byte name has no terminator.
  vos::GuestLocal<std::array<char, 17>> name(ctx);
  const char* label = StringTable::Get(kBestLabel);
  int64_t best;
  if (!game.rules.multiplayer) {
    // Once the current score passes the stored best, this figure rises together with it.
    best = std::max(TableBest(mode), score);
    const int32_t user = GameFlow::GetGameUser();
    const OnlinePlayerRecord* rec = OnlineServices::GetPlayerRecord(user);
    const int32_t index = FindCurrentBoardIndex(mode);
    LeaderboardCache* cache = g_leaderboard_cache.get();
    // HasBoard has to pass before the index is used on cache->boards.
    if (rec->signin_state == kSignedInOnline && LeaderboardCache::HasBoard(cache, index)) {
      const LeaderboardBoard& board = cache->boards[index];
      const char* source = nullptr;
      if (PlayerSlots::Get(user)->display_option == 1) {
        best = board.own_score;
        source = rec->display_name;
        static_assert(sizeof(rec->display_name) <= 16);
      } else if (board.row_count > 0) {
        // An empty board has no entry to beat: the local best stands.
        int32_t k = std::max(std::min<int32_t>(board.row_count, kCachePlayers) - 1, 0);
        // Starts at the row just before own_row, or at row 0 when own_row is 0 or less, and never
        // beyond the last cached row. An own_row of 3 starts at index 2.
        const int32_t o = board.own_row - 1;
        k = o < 0 ? 0 : std::min(k, o);
        // Walks up until a positive score is at least the player's. With rows of 900, 700 and 500
        // and a score of 600, starting at index 2, it passes 500 and stops at 700. Row 0 is taken
        // without a test, so a score of 950 still shows 900.
        while (k > 0) {
          const int64_t s = board.rows[k].score;
          if (s > 0 && s >= score) break;
          --k;
        }
        best = board.rows[k].score;
        source = board.rows[k].name;
      }
      if (source) {
        // Clearing all 17 bytes first leaves a terminator behind even a full 16-byte copy. The
        // label then points into this local, which lives until the drawing below is done.
        std::memset(name->data(), 0, name->size());
        std::memcpy(name->data(), source, strnlen(source, 16));
        label = name->data();
      }
    }
  } else {
    // Multiplayer tables sit kMultiPlayerTableBase places after the single-player ones; TableBest
    // catches a sum outside the tables.
    best = std::max(TableBest(mode + kMultiPlayerTableBase), score);
  }
  Text(StringPlacement::kEnd, true, kHudRightX, kHudTopY, kLabelScaleX, kSmallTextScale, kBestLabelMaxWidth,
       Normal(), kHudPlainFormat, {Guest(label)});
  Text(StringPlacement::kEnd, false, kHudRightX, kHudValueY, kLabelScaleX, kHudTextScale, 0.0f, Normal(),
       kScoreFormat, {Guest(FormatGroupedNumber(best))});
}

// a against the target in whole percent, held to 0..100 (a target of 0 gives 100, not a number 0).
int32_t Percent(int32_t a, double target) {
  // The result is cut, not rounded, so 100 appears only when the target is reached: 599 of 600 is
  // 99.83 and shows 99. A zero target divides to infinity for a positive count, but to not a
  // number for 0 of 0.
  const double p = double(a) / target * 100.0;
  if (std::isnan(p)) return 0;
  if (p >= 100.0) return 100;
  if (p <= 0.0) return 0;
  return int32_t(p);
}

void DrawHint(const ColourRecord& colour, const vos::GuestText& format, Args args) {
  Text(StringPlacement::kCentre, false, kHudMiddleX, kHudHintY, kHintScale, kHintScale, 0.0f, colour, format, args);
}

void DrawAchievementHint(const ScoreRecord& side) {
  const GameObject& game = *g_game_object;
  if (game.rules.multiplayer || GameFlow::IsPaused()) return;
  const uint32_t earned = OnlineServices::GetPlayerRecord(GameFlow::GetGameUser())->achievements_online;
  const bool clean = side.award_flag_a == 0 && side.award_flag_b == 0;  // neither fired nor been hit
  auto text = [](int32_t id) { return Guest(StringTable::Get(id)); };
  switch (int32_t(game.rules.mode)) {
    case 5: {
      const int32_t p = side.award_counter;
      // Nothing shows up to 9, then 10/30 to 29/30, and from 30 on the done text with the bare
      // count. Firing or being hit hides the hint.
      if (!clean || p < kMode5HintFrom) return;
      if (p < kMode5Goal)
        DrawHint(Normal(), kProgressFormat, {text(kHintNoShots), p, kMode5Goal});
      else
        DrawHint(Normal(), kCountFormat, {text(kHintNoShotsDone), p});
      return;
    }
    case 3: {
      const int32_t p = game.mode_counter;
      // Follows the same pattern with smaller numbers: hidden up to 3, 4/8 to 7/8, then the done
      // text from 8.
      if (!clean || p < kMode3HintFrom) return;
      if (p < kMode3Goal)
        DrawHint(Normal(), kProgressFormat, {text(kHintCleanStreak), p, kMode3Goal});
      else
        DrawHint(Normal(), kCountFormat, {text(kHintCleanStreakDone), p});
      return;
    }
    case 0: {
      const PlayerRecord& first = game.records[0];
      const float h = first.bonus_timer;
      // Written as a negated comparison so that a timer that is not a number hides the hint too.
      if ((earned & kMode0Award) || !(h > 0.0f)) return;
      const int32_t c = std::clamp<int32_t>(first.bonus_shot_kills, 0, kMode0Goal);
      // The timer doubles as brightness: 2.5 left draws at full strength, 0.4 left at 0.4. Kills
      // beyond the goal stay at 75/75.
      DrawHint(Faded(h < 1.0f ? h : float(kFadeCap)), kProgressFormat, {text(kHintKills), c, kMode0Goal});
      return;
    }
    case 4: {
      const int32_t a = *g_edge_run_count;
      if (a < kMode4HintFrom || ((earned & kMode4AwardA) && (earned & kMode4AwardB))) return;
      // Held as a double, so doubling it for the second award cannot overflow an integer.
      const double target = int32_t(*g_edge_run_target);
      // Until the first award is earned the count is measured against the target, afterwards
      // against twice that. A count of 150 with a target of 200 shows 75%, then 37%.
      if (!(earned & kMode4AwardA))
        DrawHint(Normal(), kPercentFormat, {text(kHintEdgeRun), Percent(a, target)});
      else
        DrawHint(Normal(), kPercentFormat, {text(kHintEdgeRunTwice), Percent(a, 2.0 * target)});
      return;
    }
    default:
      return;
  }
}

void DrawSingleSide(vos::PPCContext& ctx) {
  // Record 0 is read even when score_count is 0, since Draw sends that case here as well.
  const ScoreRecord& side = g_game_object->scores[0];
  DrawCentreGroup(ctx, side);
  DrawScore(side);
  DrawScoreToBeat(ctx, side);
  DrawAchievementHint(side);
}

void DrawPanels(vos::PPCContext& ctx) {
  const GameObject& game = *g_game_object;
  // Lives are left out only when the game starts with none and the rules also forbid extra ones.
  const bool show_lives = game.rules.start_lives > 0 || !(game.rules.rule_flags & kRuleNoExtraLives);

  const int32_t n = std::min<int32_t>(game.score_count, kMaxPlayers);
  int64_t best = game.scores[0].score;
  int32_t leader = 0;
  // Finds the top score and its sole holder. Scores 50, 80, 80 make side 1 the leader and then set
  // -1 for the tie; 40, 40, 90 go from -1 to side 2.
  for (int32_t i = 1; i < n; ++i) {
    const int64_t s = game.scores[i].score;
    if (s > best) {
      leader = i;
      best = s;
    } else if (s == best) {
      leader = -1;  // a tie at the top, until a higher score
    }
  }

  vos::GuestLocal<TextBlock> block(ctx);
  for (int32_t i = 0; i < game.score_count && i < kMaxPlayers; ++i) {
    const ScoreRecord* side = &game.scores[i];
    ColourRecord colour;
    ScorePanel::GetColour(&colour, side);
    // Sides 0 and 1 take the upper left and right, sides 2 and 3 the lower left and right.
    const int32_t column = i & 1, row = (i >> 1) & 1;
    const float x = kPanelX[column];
    const float y = row == 0 ? kHudTopY : kHudValueY;
    TextBlock* b = block.get();
    TextBlock::Reset(b);

    // A sole leader has no equal, so the tie marker appears only while leader is -1, and then on
    // each side that holds the top score. The others get no marker and a null result, which both
    // callers test.
    auto marker = [&]() -> TextLine* {
      if (i == leader) return ScorePanel::AddLeaderMarker(side, b, &colour);
      if (int64_t(side->score) == best) return ScorePanel::AddTieMarker(side, b);
      return nullptr;
    };
    // The order of the Add calls is the order within the block. The marker is added last on the
    // left and first on the right, so it faces the middle of the screen in both columns.
    if (column == 0) {
      TextLine* names = ScorePanel::AddNames(side, b, &colour);
      if (show_lives) ScorePanel::AddLives(side, b, &colour);
      TextLine* multiplier = ScorePanel::AddMultiplier(side, b, &colour);
      TextLine* score = ScorePanel::AddScore(side, b, &colour);
      if (TextLine* m = marker()) m->space_before = kMarkerGap;
      if (names) names->space_after = names->space_after + kHudTextScale;
      if (multiplier) {
        multiplier->align = kTextLineStart;
        multiplier->space_after = multiplier->space_after + kHudTextScale;
      }
      if (score) score->align = kTextLineEnd;
    } else {
      if (TextLine* m = marker()) m->space_after = kMarkerGap;
      TextLine* score = ScorePanel::AddScore(side, b, &colour);
      TextLine* multiplier = ScorePanel::AddMultiplier(side, b, &colour);
      ScorePanel::AddNames(side, b, &colour);
      if (show_lives) ScorePanel::AddLives(side, b, &colour);
      if (score) {
        score->space_after = score->space_after + kHudTextScale;
        score->align = kTextLineStart;
      }
      if (multiplier) {
        multiplier->align = kTextLineEnd;
        multiplier->space_after = multiplier->space_after + kHudTextScale;
      }
    }
    // The cap matches the maximum width given to DrawWrapper, so box and text agree. At 290 the
    // left panel ends at 306 and the right one starts at 334, clear of each other.
    const float width = std::min(TextBlock::MeasureWrapper(b, kPanelScaleX), kPanelMaxWidth);
    PlayDisplay::DrawBacking(column == 0 ? x : x - width, y, column == 0 ? x + width : x, y + kHintScale);
    TextBlock::DrawWrapper(b, x, y, kPanelScaleX, kHintScale, column, kPanelMaxWidth);
  }

  // The panels' clock stays in the normal colour.
  if (game.rules.life_rule == kLifeRuleTimeLimit) DrawClock(RemainingSeconds(kPanelClockLimit), Normal());
  if (game.rules.mode == 2) DrawStageClock();
}

}  // namespace

// Formats the text just as the drawing will and measures the result. With fit set, a width of 130
// against a maximum of 120 gives 120; without it max_width is ignored, which is why such callers
// pass 0.
float HudTextWidth(bool fit, float scale_x, float max_width, const char* format, vos::crt::FormatArgs& args) {
  char text[kStringBufferSize];
  vos::crt::FormatToBuffer(text, kStringBufferSize, format, args);
  const float width = MeasureString(text) * scale_x;
  return fit && width > max_width ? max_width : width;
}

void PlayDisplay::DrawBacking(float x0, float y0, float x1, float y1) {
  // Without this an empty text would still leave a patch as wide as the two margins. The negated
  // form also turns away widths that are not a number.
  if (!(x1 > x0)) return;
  const UiColour level{kBackingLevel, kBackingLevel, kBackingLevel, 1.0f};
  PanelDrawer::FillRect(x0 - kBackingMargin, y0 - kBackingMargin, x1 + kBackingMargin, y1 + kBackingMargin, &level,
                        &level);
}

void PlayDisplay::Draw(vos::PPCContext& ctx) {
  // A count of 0 or 1 takes the single layout; the panels need at least two sides to compare.
  if (g_game_object->score_count <= 1)
    DrawSingleSide(ctx);
  else
    DrawPanels(ctx);
}

VOS_GUEST_FUNCTION(PlayDisplay::Draw);

}  // namespace ozu
