// Pieces the results pages share: the fixed texts, the text helper, the score lists and the table rows.
#pragma once

#include <cstdint>

#include "core/high_scores.h"
#include "draw/glow_lines.h"
#include "draw/string_drawing.h"
#include "vos/crt/printf.h"
#include "vos/memory/guest_global.h"

namespace ozu::results {

extern vos::GuestText kPlainFormat;   // one text argument
extern vos::GuestText kVacantText;    // an empty entry's name and score
extern vos::GuestText kRankCaption;   // the rank column's caption
extern vos::GuestText kRankFormat;    // one integer
extern vos::GuestText kMarkFormat;    // one character code
extern vos::GuestText kTableNameFormat;  // a high-score entry's name
extern vos::GuestText kRowNameFormat;    // a leaderboard row's name

constexpr int kHeaderColour = 10;

inline uint32_t Guest(const char* host) { return vos::HostToGuest(host); }
const ColourRecord* Colour(int entry);
void Text(StringPlacement placement, bool fit, float x, float y, float scale, float max_width,
          const ColourRecord* colour, const char* format, vos::crt::ValueArgs args);
// A name left-aligned at x, squeezed into what a span leaves beside a number `number_width` font units wide.
void DrawFittedName(float x, float y, float span, float number_width, const ColourRecord* colour, const char* name,
                    const char* format);
// Entries 2..9 of a table (the latest scores), one row each from `top`; the first row is highlighted when it is
// the game just played (entry 0 with a score above 0).
void DrawScoreList(const HighScoreTable& table, float top, float name_x, float score_right, float span);
// One table row of a controller's slot: place, controller mark, name, then two numbers, in the ship's colour.
void DrawTableRow(float y, int32_t slot, int32_t place, int32_t user, const char* first_number,
                  const char* second_number, bool fit_name);

}  // namespace ozu::results
