/*
 * Records finished games in the result tables inside the global game object. InsertForMode and
 * InsertMultiForMode pick a table from the current rules.mode and pass it to Insert, which updates
 * the latest, best and history entries. Results must go in before the rules are reset, since a
 * reset puts the mode back to 0.
 */
#include "state/high_scores.h"

#include <cstring>

#include "state/game_object.h"
#include "vos/crt/printf.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

// Names pass through this format as an argument, so a percent sign in one is copied as plain text.
VOS_GUEST_TEXT(kTextFormat, "%s");
VOS_GUEST_TEXT(kDefaultNameFormat, "---");

void HighScoreEntry::Set(vos::PPCContext& ctx, HighScoreEntry* self, int64_t score, int32_t value,
                         const char* format) {
  vos::crt::RegisterArgs args(ctx, 4);
  vos::crt::FormatToBufferS(self->name, kHighScoreDefaultNameBytes, vos::crt::kTruncate, format, args);
  self->score = score;
  self->value = value;
}

void HighScoreTable::Insert(HighScoreTable* table, int64_t score, int32_t value, uint32_t name) {
  HighScoreEntry* e = table->entries;
  e[kHighScoreLatest].score = score;
  e[kHighScoreLatest].value = value;
  vos::crt::ValueArgs args{name};
  vos::crt::FormatToBufferS(e[kHighScoreLatest].name, kHighScoreNameBytes, vos::crt::kTruncate, kTextFormat.host(),
                            args);
  // A tie keeps the earlier holder of the best.
  if (e[kHighScoreLatest].score > e[kHighScoreBest].score) e[kHighScoreBest] = e[kHighScoreLatest];
  // A score of 0 or less still replaces the latest entry but stays out of the history.
  if (e[kHighScoreLatest].score > 0) {
    // Runs from the oldest end so that each entry is copied before it is overwritten: 8 goes to 9,
    // down to 2 into 3. The old entry 9 drops out, and stopping at 3 keeps the best entry from
    // sliding into the history.
    for (int i = kHighScoreEntries - 1; i > kHighScoreHistoryFirst; --i) e[i] = e[i - 1];
    e[kHighScoreHistoryFirst] = e[kHighScoreLatest];
  }
}

void HighScoreTable::InsertForMode(int64_t score, int32_t value, uint32_t name) {
  GameObject* game = g_game_object.get();
  Insert(&game->high_scores[int32_t(game->rules.mode)], score, value, name);
}

void HighScoreTable::InsertMultiForMode(int64_t score, int32_t value, uint32_t name) {
  GameObject* game = g_game_object.get();
  // Mode 3 lands in table 11; the mode must be 0..7 to stay within the 16 tables.
  Insert(&game->high_scores[kMultiPlayerTableBase + int32_t(game->rules.mode)], score, value, name);
}

void HighScoreTable::ResetDefaults(uint32_t keep_tables) {
  if (keep_tables != 0) return;
  GameObject* game = g_game_object.get();
  // Stops before table 8, so lobby results survive even when keep_tables is 0.
  for (int t = 0; t < kMultiPlayerTableBase; ++t) {
    for (HighScoreEntry& entry : game->high_scores[t].entries) {
      vos::crt::ValueArgs none{};
      vos::crt::FormatToBufferS(entry.name, kHighScoreDefaultNameBytes, vos::crt::kTruncate,
                                kDefaultNameFormat.host(), none);
      entry.score = 0;
      entry.value = 1;
    }
  }
}

VOS_GUEST_FUNCTION(HighScoreEntry::Set);
VOS_GUEST_FUNCTION(HighScoreTable::Insert);
VOS_GUEST_FUNCTION(HighScoreTable::InsertForMode);
VOS_GUEST_FUNCTION(HighScoreTable::InsertMultiForMode);
VOS_GUEST_FUNCTION(HighScoreTable::ResetDefaults);

}  // namespace ozu
