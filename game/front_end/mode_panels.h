// The mode panels: the mode select's item drawer. Each item is a framed box of the two-by-three grid with the
// mode's icon and name at the left and a status column at the right: the new-mode notice, how far the player is
// from unlocking the mode, the local best score, a loading notice, or a six-row window of the friends' board.
#pragma once

#include <cstdint>

#include "foundation/named_value_table.h"
#include "foundation/record_pool.h"

namespace ozu {

// The named record table's root record carries the six mode icons first, in the mode select's item order (labels
// 30, 33, 28, 32, 31, 29); its handles at bytes 72, 80 and 88 are the mode-2 information page's icons. Reading it
// through the table's own handle keeps the icons right after a reload of the data file.
struct ModePanelIconRefAccess {
  const RecordHandle* operator->() const { return &g_named_value_table->root; }
  const RecordHandle& operator*() const { return g_named_value_table->root; }
};
inline constexpr ModePanelIconRefAccess ModePanelIconRef{};

// The shape of the icon at an item position (0..5), or null: the default record's when the icon field does not
// resolve.
uint32_t ModePanelIcon(int32_t position);

// The unlock progress shown for the next mode: progress x 100 / limit in 32-bit floats, converted with
// saturation (a limit of 0 gives +-infinity or not-a-number) and clamped to 0..100.
int32_t ModeProgressPercent(int32_t progress, int32_t limit);

}  // namespace ozu
