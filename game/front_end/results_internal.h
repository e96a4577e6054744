// Pieces the results pages share: the fixed texts, the text helper, the score lists and the table rows.
#pragma once

#include <cstdint>

#include "draw/glow_lines.h"
#include "draw/string_drawing.h"
#include "state/high_scores.h"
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
// One row of a score list: a name left-aligned at name_x, squeezed into what the span leaves beside the number,
// and the number right-aligned at number_right. A null format draws its text as it stands (the placeholder of an
// empty row), unfitted; otherwise the text is its one argument, a name of at most `name_bytes` bytes. The curved
// screen shows a text at the screen's edge and one near its middle at other heights: the two are placed so that
// they show on one line.
void DrawListRow(float name_x, float number_right, float span, float y, const ColourRecord* colour, const char* name,
                 uint32_t name_bytes, const char* name_format, const char* number, const char* number_format);
// Entries 2..9 of a table (the latest scores), one row each from `top`; the first row is highlighted when it is
// the game just played (entry 0 with a score above 0).
void DrawScoreList(const HighScoreTable& table, float top, float name_x, float score_right, float span);
// One table row of a controller's slot: place, controller mark, name, then two numbers, in the ship's colour.
// Like a list's row, its cells are placed to show on one line of the curved screen.
void DrawTableRow(float y, int32_t slot, int32_t place, int32_t user, const char* first_number,
                  const char* second_number, bool fit_name);
// A table's caption line: the rank caption, string 107 over the marks and names, and the captions of the two
// number columns.
void DrawTableCaptions(float top, int32_t first_caption, int32_t second_caption);

}  // namespace ozu::results
