// The pieces the in-game display is made of, shared with the results screen: the colour of each player and of a
// side, counts drawn as icons (brightened, enlarged and lifted by a pulse), the text-block segments of a side's
// score panel and whether a side is still in play. A side is one ScoreRecord of the game object.
#pragma once

#include <cstdint>

#include "draw/glow_lines.h"
#include "draw/text_block.h"
#include "state/game_object.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

// Scale of a player colour's red, green and blue; lift of a pulsing count; gap around names and before lives.
// The set-up screen's pictures use it as the gap before each glyph.
constexpr float kHudFactor = 1.0f;
// Base text scale of a count (overlay units); the in-game display's base scale.
constexpr float kHudTextScale = 12.0f;
constexpr float kPulseBrightness = 1.5f;  // per unit of pulse
constexpr float kPulseGrowth = 6.0f;      // per unit of pulse
constexpr float kMultiplierCellWidth = 36.0f;
constexpr float kScoreCellWidth = 84.0f;
constexpr float kTieGrey = 0.5f;

// Icon characters of the vector font.
constexpr int32_t kLifeIcon = 12;
constexpr int32_t kBombIcon = 2;

// Count alignment.
constexpr int32_t kCountLeft = 0;
constexpr int32_t kCountRight = 1;
constexpr int32_t kCountCentred = 2;

// Formats: the first count characters of a text; icon then count; count then icon; a name; lives; the grouped
// multiplier; the grouped score; the leader marker's glyphs.
extern vos::GuestText kIconsFormat;
extern vos::GuestText kIconCountFormat;
extern vos::GuestText kCountIconFormat;
extern vos::GuestText kPanelNameFormat;
extern vos::GuestText kLivesFormat;
extern vos::GuestText kMultiplierFormat;
extern vos::GuestText kScoreFormat;
extern vos::GuestText kLeaderMarkerFormat;

// Player 1..4's colour (UI colour 11 + n, red, green and blue times kHudFactor, its own alpha); any other number
// the text colour unchanged.
void GetPlayerColour(ColourRecord* out, int32_t player_number);

// Whether a side still plays: any rule but the lives rule, lives left, or a member with a ship or a spawn to come.
uint8_t IsStatsRecordInPlay(const ScoreRecord* side);

struct ScorePanel {
  // The colour of the side's first member's player number; the text colour for a side without members.
  static void GetColour(ColourRecord* out, const ScoreRecord* side);
  // Each appends its segments in `colour` and returns the last one made, or null when the block was full.
  // Names: one per player of each member ship (both players of a shared ship).
  static TextLine* AddNames(const ScoreRecord* side, TextBlock* block, const ColourRecord* colour);
  static TextLine* AddLives(const ScoreRecord* side, TextBlock* block, const ColourRecord* colour);
  static TextLine* AddMultiplier(const ScoreRecord* side, TextBlock* block, const ColourRecord* colour);
  static TextLine* AddScore(const ScoreRecord* side, TextBlock* block, const ColourRecord* colour);
  static TextLine* AddLeaderMarker(const ScoreRecord* side, TextBlock* block, const ColourRecord* colour);
  // The leader's glyphs in grey, whatever the caller's colour.
  static TextLine* AddTieMarker(const ScoreRecord* side, TextBlock* block);
};

}  // namespace ozu
