// The game object's reset, the high-score tables, the mode presets and the lobby set-up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/kill_scoring.h"
#include "core/world_update.h"
#include "core/mode_presets.h"
#include "flow/flow_steps.h"
#include "front_end/lobby_screen.h"
#include "tests/game/flow/flow_fixture.h"
#include "vos/ppc/guest_call.h"

namespace {

using namespace ozu;
using ozu::test::FlowTest;
using vos::GuestAddressOf;

// ---- Game object ----

TEST_F(FlowTest, ResetKeepsOrDefaultsTheTablesAndClearsTheRound) {
  GameObject& g = game();
  // A different score goes into each table, so the later checks can tell a kept table from one
  // that was cleared or overwritten by its neighbour.
  for (int t = 0; t < kHighScoreTables; ++t) g.high_scores[t].entries[3].score = 100 + t;
  g.kill_counts[3][37] = 5u;
  g.kill_totals[37] = 9u;
  g.rules.rule_flags = 7u;
  g.scores[2].score = 77;
  g.records[1].free_spawn = 0;

  // With 1 as the second argument all the tables survive, while the counters, rules, slots and
  // records go back to their starting values.
  GameObject::Reset(&g, 1);
  for (int t = 0; t < kHighScoreTables; ++t) EXPECT_EQ(g.high_scores[t].entries[3].score, 100 + t);
  EXPECT_EQ(g.kill_counts[3][37], 0u);
  EXPECT_EQ(g.kill_totals[37], 0u);
  EXPECT_EQ(g.rules.rule_flags, 0u);
  EXPECT_EQ(g.rules.start_lives, 3);
  EXPECT_EQ(g.rules.start_bombs, 3);
  EXPECT_FLOAT_EQ(g.rules.lobby_rules_value, 1.0f);
  EXPECT_EQ(g.rules.trail_update_flag, 1);
  EXPECT_EQ(g.leader, -1);
  EXPECT_EQ(g.end_countdown_enabled, 1);
  EXPECT_EQ(g.zones_pending, 1);
  EXPECT_FLOAT_EQ(g.spawner_value, kSpawnerStartValue);
  for (int i = 0; i < kMaxPlayers; ++i) {
    // Indexes start at -1 and not 0, because 0 is a valid user, record or slot and would read as
    // an assignment.
    EXPECT_EQ(g.slots[i].user, -1);
    EXPECT_EQ(g.slots[i].record, -1);
    const PlayerRecord& r = g.records[i];
    EXPECT_EQ(r.free_spawn, 1);  // the first spawn of a round costs no life
    EXPECT_FLOAT_EQ(r.respawn_timer, kFirstSpawnDelay);
    EXPECT_EQ(r.slot_a, -1);
    EXPECT_EQ(r.slot_b, -1);
    const ScoreRecord& s = g.scores[i];
    EXPECT_EQ(s.score, 0);
    EXPECT_EQ(s.members[3], -1);
    EXPECT_EQ(s.slot_members[0], -1);
    EXPECT_EQ(s.multiplier, 1);
    EXPECT_EQ(s.next_multiplier_milestone, 10);
    EXPECT_EQ(s.next_life_score, 100000);
    EXPECT_EQ(s.next_bomb_score, 100000);
    EXPECT_EQ(s.flag_70, 1);
  }

  // The tables still hold 100 + t here, since the first reset kept them. With 0 as the argument,
  // only the tables below kMultiPlayerTableBase go back to default entries; those from the base
  // upwards keep their scores.
  GameObject::Reset(&g, 0);
  for (int t = 0; t < kMultiPlayerTableBase; ++t) {
    EXPECT_EQ(g.high_scores[t].entries[3].score, 0);
    EXPECT_EQ(g.high_scores[t].entries[3].value, 1);
    EXPECT_STREQ(g.high_scores[t].entries[3].name, kDefaultNameFormat.host());
  }
  for (int t = kMultiPlayerTableBase; t < kHighScoreTables; ++t)
    EXPECT_EQ(g.high_scores[t].entries[3].score, 100 + t);
}

// ---- High-score tables ----

struct Result {
  int64_t score;
  const char* name;
};

std::vector<int64_t> Scores(const HighScoreTable& table) {
  std::vector<int64_t> scores;
  for (const HighScoreEntry& e : table.entries) scores.push_back(e.score);
  return scores;
}

// A table keeps the latest result in entry 0, then the best, then eight history entries with the
// newest first. After the scores 1 to 9, the latest and the best are both 9 and the history runs
// from 9 down to 2, so the 1 has dropped out.
TEST_F(FlowTest, HighScoreInsertionKeepsLatestBestAndHistory) {
  struct Case {
    const char* name;
    int64_t best_before;  // table 0 is defaulted (best 0) unless this says otherwise
    std::vector<Result> results;
    std::vector<int64_t> scores;  // entries 0..9 afterwards
    const char* best_name;
  };
  const Case cases[] = {
      {"first result above 0 becomes the best", 0, {{500, "A"}}, {500, 500, 500, 0, 0, 0, 0, 0, 0, 0}, "A"},
      {"equal to the best keeps the earlier holder",
       0,
       {{500, "A"}, {500, "B"}},
       {500, 500, 500, 500, 0, 0, 0, 0, 0, 0},
       "A"},
      {"zero and below only replace the latest", 0, {{300, "A"}, {0, "B"}, {-5, "C"}},
       {-5, 300, 300, 0, 0, 0, 0, 0, 0, 0}, "A"},
      {"a result of 0 beats a lower best", -10, {{0, "A"}}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "A"},
      {"nine results: the first leaves the history",
       0,
       {{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}, {5, "e"}, {6, "f"}, {7, "g"}, {8, "h"}, {9, "i"}},
       {9, 9, 9, 8, 7, 6, 5, 4, 3, 2},
       "i"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    HighScoreTable& table = game().high_scores[0];
    // The best is seeded before the inserts because a result must be strictly higher to replace
    // it: 0 beats -10, but 0 against the default 0 changes nothing except the latest entry.
    table.entries[kHighScoreBest].score = c.best_before;
    // The 2 is the value stored with the entry, not a mode. The insert takes the mode from the
    // game's rules, which here select table 0.
    for (const Result& r : c.results) HighScoreTable::InsertForMode(r.score, 2, machine.String(r.name));
    EXPECT_EQ(Scores(table), c.scores);
    EXPECT_STREQ(table.entries[kHighScoreBest].name, c.best_name);
    EXPECT_STREQ(table.entries[kHighScoreLatest].name, c.results.back().name);
  }
}

TEST_F(FlowTest, HighScoreNamesAreCutAndTablesChosenByMode) {
  // 80 characters are more than the 71 an insert keeps, so the cut really happens.
  std::string name(80, 'n');
  HighScoreTable::InsertForMode(10, 1, machine.String(name));
  EXPECT_EQ(std::string(game().high_scores[0].entries[0].name), name.substr(0, 71));

  struct Case {
    int32_t mode;
    bool lobby;
    int table;
  };
  // A solo result goes to the table with the mode's own number, and a lobby result goes eight
  // tables higher: mode 7 uses table 7 or 15, and lobby mode 2 uses table 10.
  for (const Case& c : {Case{6, false, 6}, Case{7, false, 7}, Case{7, true, 15}, Case{2, true, 10}}) {
    game().rules.mode = c.mode;
    // The score carries the table number, 1015 for table 15 for example, so a result written to
    // another table cannot pass the check.
    int64_t score = 1000 + c.table;
    if (c.lobby)
      HighScoreTable::InsertMultiForMode(score, 3, machine.String("team"));
    else
      HighScoreTable::InsertForMode(score, 3, machine.String("solo"));
    EXPECT_EQ(game().high_scores[c.table].entries[kHighScoreLatest].score, score) << c.table;
    EXPECT_EQ(game().high_scores[c.table].entries[kHighScoreLatest].value, 3) << c.table;
  }
}

TEST_F(FlowTest, HighScoreEntrySetFormatsItsNameFromGuestArguments) {
  HighScoreEntry* entry = machine.New<HighScoreEntry>();
  // The call goes through the guest calling convention, so the format's arguments are read as
  // guest code would pass them. The score 1 << 40 does not fit in 32 bits and would show a
  // truncated argument.
  vos::CallGuest(ctx, GuestAddressOf<&HighScoreEntry::Set>(), entry, int64_t(1) << 40, 4,
                 machine.String("%s-%d"), machine.String("Player with a long name"), 12);
  EXPECT_EQ(entry->score, int64_t(1) << 40);
  EXPECT_EQ(entry->value, 4);
  EXPECT_STREQ(entry->name, "Player with a l");  // 15 characters and the zero
}

// ---- Mode presets ----

struct PresetCase {
  int mode;
  int32_t life_rule;
  int32_t lives;
  int32_t bombs;
  uint32_t rule_flags;
  // One number serves for slots, ships and score members alike, because in these presets each slot
  // flies its own ship and all ships share one score.
  int32_t slots;
  int32_t split_rule;
};

TEST_F(FlowTest, EveryPresetSetsItsPlayersAndRules) {
  const PresetCase cases[] = {
      {0, 2, 0, 3, 0x1, 1, 0}, {1, 0, 3, 3, 0x0, 1, 0}, {2, 0, 3, 3, 0x0, 1, 0}, {3, 0, 0, 0, 0x3, 1, 0},
      {4, 0, 0, 0, 0x3, 1, 0}, {5, 0, 0, 0, 0x3, 1, 0}, {6, 1, 0, 0, 0x7, 2, 1}, {7, 0, 0, 0, 0x7, 2, 2},
  };
  for (const PresetCase& c : cases) {
    SCOPED_TRACE(c.mode);
    Fresh();
    // The preset is handed over before the start is requested, and the single step then has to
    // carry the flow all the way to playing. The 3 in the request is the user who should end up in
    // slot 0 of a one-slot mode.
    SetPendingModeSetup(ModePresetAddress(c.mode));
    GameFlow::RequestStart(3);
    Step();
    ASSERT_EQ(flow().state, kFlowPlaying);
    const GameObject& g = game();
    EXPECT_EQ(g.rules.mode, c.mode);
    EXPECT_EQ(g.rules.life_rule, c.life_rule);
    EXPECT_EQ(g.rules.rule_flags, c.rule_flags);
    EXPECT_EQ(g.rules.split_rule, c.split_rule);
    EXPECT_EQ(g.slot_count, c.slots);
    EXPECT_EQ(g.record_count, c.slots);
    ASSERT_EQ(g.score_count, 1);  // the two split-arena ships score together
    EXPECT_EQ(g.scores[0].lives, c.lives);
    EXPECT_EQ(g.scores[0].bombs, c.bombs);
    EXPECT_EQ(g.scores[0].member_count, c.slots);
    EXPECT_EQ(g.scores[0].slot_member_count, c.slots);
    EXPECT_EQ(g.rules.multiplayer, 0);
    // Mode 0 alone has a time limit, mode 2 alone has a stage duration and no end countdown, and
    // mode 7 alone has a director; the other modes must leave these at their defaults.
    EXPECT_FLOAT_EQ(g.rules.time_limit, c.mode == 0 ? kTimeLimitMode0 : 0.0f);
    EXPECT_FLOAT_EQ(g.rules.stage_duration, c.mode == 2 ? kStageDuration : 0.0f);
    EXPECT_EQ(g.end_countdown_enabled, c.mode == 2 ? 0 : 1);
    EXPECT_EQ(g.rules.director_count, c.mode == 7 ? 1 : 0);
    if (c.slots == 1) {
      EXPECT_EQ(g.slots[0].user, 3);  // the user who started the game
      EXPECT_EQ(g.slots[0].record, 0);
      EXPECT_EQ(g.records[0].slot_a, 0);
      EXPECT_EQ(g.records[0].slot_b, 0);
      EXPECT_EQ(g.records[0].confined, 0);
    } else {
      // Ship 0 keeps to the left half, ship 1 to the right half.
      for (int i = 0; i < 2; ++i) {
        // Split-arena modes seat users 0 and 1 by slot number and ignore the user 3 who asked for
        // the start.
        EXPECT_EQ(g.slots[i].user, i);
        EXPECT_EQ(g.records[i].slot_a, i);
        EXPECT_EQ(g.records[i].confined, 1);
      }
      EXPECT_FLOAT_EQ(g.records[0].zone_min.x, -kArenaExtent);
      EXPECT_FLOAT_EQ(g.records[0].zone_min.y, -kArenaBounds);
      EXPECT_FLOAT_EQ(g.records[0].zone_max.x, 0.0f);
      EXPECT_FLOAT_EQ(g.records[0].zone_max.y, kArenaBounds);
      EXPECT_FLOAT_EQ(g.records[1].zone_min.x, 0.0f);
      EXPECT_FLOAT_EQ(g.records[1].zone_max.x, kArenaExtent);
    }
  }
}

TEST_F(FlowTest, LobbyModeChoicesNameTheModesInTheirOwnOrder) {
  // The index is the lobby choice and the value is the mode, so choice 1 gives mode 5 and choice 5
  // gives mode 2. Modes 6 and 7 have no lobby choice.
  const int32_t expected_modes[] = {0, 5, 1, 4, 3, 2};
  for (int32_t choice = 0; choice < 8; ++choice) {
    SCOPED_TRACE(choice);
    Fresh();
    *g_start_preset = choice;
    GameObject::Reset(&game(), 1);
    ApplyLobbyModePreset();
    // The flag is set even for choices 6 and 7, so it tells that the step ran, not that a preset
    // was found.
    EXPECT_EQ(game().rules.lobby_preset_applied, 1);
    if (choice < 6) {
      EXPECT_EQ(game().rules.mode, expected_modes[choice]);
      EXPECT_EQ(game().slot_count, 1);
    } else {  // no preset: the reset's values stay
      EXPECT_EQ(game().rules.mode, 0);
      EXPECT_EQ(game().rules.life_rule, 0);
      EXPECT_EQ(game().slot_count, 0);
    }
  }
}

TEST_F(FlowTest, ScoreRecordsListEachSlotOnce) {
  GameObject& g = game();
  GameObject::Reset(&g, 1);
  g.record_count = 2;
  g.score_count = 1;
  // Slot 1 appears three times, both within record 1 and across the two records, yet the score
  // must list it once: the slots 1, 2, 1, 1 become 1, 2 and the rest stays -1.
  g.records[0].slot_a = 1;
  g.records[0].slot_b = 2;
  g.records[1].slot_a = 1;
  g.records[1].slot_b = 1;
  PrepareScoreRecords();
  const ScoreRecord& s = g.scores[0];
  EXPECT_EQ(s.member_count, 2);
  EXPECT_EQ(s.members[0], 0);
  EXPECT_EQ(s.members[1], 1);
  EXPECT_EQ(s.slot_member_count, 2);
  EXPECT_EQ(s.slot_members[0], 1);
  EXPECT_EQ(s.slot_members[1], 2);
  EXPECT_EQ(s.slot_members[2], -1);
  EXPECT_EQ(s.lives, 3);
}

// ---- Lobby set-up ----

struct LobbyUser {
  int32_t group;  // -1: not joined
  int32_t role;
};
struct ShipExpect {
  // Both slots are equal when one user flies the ship alone, and they differ when two users share
  // it.
  int32_t slot_a;
  int32_t slot_b;
  int32_t score_index;
  // This is a lobby user number, which is why it also indexes the case's users when the group is
  // checked. For a shared ship it is user 0, even though user 1 holds slot A.
  int32_t voice;
  float x;
  float y;
};
struct LobbyCase {
  const char* name;
  LobbyUser users[4];
  // Nonzero gives one score per group that has players, so an empty lobby yields none; zero gives
  // a single shared score even when nobody joined.
  uint32_t separate_scores;
  std::vector<int32_t> slot_ships;  // ship of each slot
  std::vector<int32_t> slot_users;
  std::vector<ShipExpect> ships;
  int32_t score_count;
};

// Spawn points depend on the number of ships: one sits at the origin, two stand side by side at A
// and B on the x axis, and three or four fill a grid in the order (A, A), (B, A), (A, B), (B, B).
constexpr float A = kGridOffsetA;
constexpr float B = kGridOffsetB;

TEST_F(FlowTest, LobbySetUpsPlaceUsersShipsAndScores) {
  // Slots follow user order, but ships are numbered group by group. With groups 1, 0, 1, 0, users
  // 1 and 3 get ships 0 and 1, and users 0 and 2 get ships 2 and 3. Score indexes follow the users
  // instead: user 0's group 1 has score 0, and group 0 has score 1.
  const LobbyCase cases[] = {
      {"one user", {{-1, 0}, {-1, 0}, {1, 0}, {-1, 0}}, 0, {0}, {2}, {{0, 0, 0, 2, 0.0f, 0.0f}}, 1},
      {"two groups, separate scores",
       {{3, 0}, {1, 0}, {-1, 0}, {-1, 0}},
       1,
       {1, 0},
       {0, 1},
       {{1, 1, 1, 1, A, 0.0f}, {0, 0, 0, 0, B, 0.0f}},
       2},
      {"a shared ship: role 1 drives as slot A",
       {{0, 2}, {0, 1}, {-1, 0}, {-1, 0}},
       0,
       {0, 0},
       {0, 1},
       {{1, 0, 0, 0, 0.0f, 0.0f}},
       1},
      {"three in one group with roles 1, 2, 2: a ship each",
       {{2, 1}, {2, 2}, {2, 2}, {-1, 0}},
       0,
       {0, 1, 2},
       {0, 1, 2},
       {{0, 0, 0, 0, A, A}, {1, 1, 0, 1, B, A}, {2, 2, 0, 2, A, B}},
       1},
      {"four ships numbered group by group",
       {{1, 0}, {0, 0}, {1, 0}, {0, 0}},
       1,
       {2, 0, 3, 1},
       {0, 1, 2, 3},
       {{1, 1, 1, 1, A, A}, {3, 3, 1, 3, B, A}, {0, 0, 0, 0, A, B}, {2, 2, 0, 2, B, B}},
       2},
      {"no users, one shared score", {{-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}}, 0, {}, {}, {}, 1},
      {"no users, separate scores", {{-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}}, 1, {}, {}, {}, 0},
      {"a group outside 0..3 is left out", {{9, 0}, {0, 0}, {-1, 0}, {-1, 0}}, 0, {0}, {1},
       {{0, 0, 0, 1, 0.0f, 0.0f}}, 1},
  };
  for (const LobbyCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    for (int u = 0; u < 4; ++u) {
      LobbyPlayer& r = g_lobby_state->players[u];
      // A group of 9 still counts as joined here, so that case shows the set-up itself leaving the
      // user out.
      r.joined = c.users[u].group >= 0 ? 1 : 0;
      r.team = c.users[u].group;
      r.role = c.users[u].role;
    }
    *g_start_preset = 2;  // mode 1: three lives, three bombs
    *g_lobby_left_block = c.separate_scores;
    GameObject::Reset(&game(), 1);
    StartGameFromMenu();

    const GameObject& g = game();
    EXPECT_EQ(g.rules.multiplayer, 1);
    EXPECT_EQ(g.rules.mode, 1);
    EXPECT_EQ(g.rules.start_lives, 3);
    EXPECT_EQ(g.rules.start_bombs, 0);  // lobby games start without bombs and earn none
    EXPECT_EQ(g.rules.rule_flags, kRuleNoExtraBombs);
    EXPECT_FLOAT_EQ(g.rules.lobby_rules_value, kBonusTimerValue);
    // The counts are asserted, not just expected, because the loops below index by the expected
    // sizes.
    ASSERT_EQ(g.slot_count, int32_t(c.slot_users.size()));
    for (size_t j = 0; j < c.slot_users.size(); ++j) {
      EXPECT_EQ(g.slots[j].user, c.slot_users[j]) << "slot " << j;
      EXPECT_EQ(g.slots[j].record, c.slot_ships[j]) << "slot " << j;
    }
    ASSERT_EQ(g.record_count, int32_t(c.ships.size()));
    for (size_t t = 0; t < c.ships.size(); ++t) {
      SCOPED_TRACE(testing::Message() << "ship " << t);
      const PlayerRecord& r = g.records[t];
      const ShipExpect& e = c.ships[t];
      EXPECT_EQ(r.slot_a, e.slot_a);
      EXPECT_EQ(r.slot_b, e.slot_b);
      EXPECT_EQ(r.score_index, e.score_index);
      EXPECT_EQ(r.voice_index, e.voice);
      // Groups 0 to 3 are stored as 1 to 4.
      EXPECT_EQ(r.group_plus_one, c.users[e.voice].group + 1);
      EXPECT_FLOAT_EQ(r.spawn_point.x, e.x);
      EXPECT_FLOAT_EQ(r.spawn_point.y, e.y);
    }
    EXPECT_EQ(g.score_count, c.score_count);
  }
}

TEST_F(FlowTest, LobbyRulesValueFollowsTheMode) {
  g_lobby_state->players[0].joined = 1;
  *g_start_preset = 5;  // mode 2
  StartGameFromMenu();
  EXPECT_EQ(game().rules.mode, 2);
  // Mode 2 has its own lobby value, while mode 1 and a start without a preset get
  // kBonusTimerValue.
  EXPECT_FLOAT_EQ(game().rules.lobby_rules_value, kLobbyRulesValueMode2);
  EXPECT_EQ(game().end_countdown_enabled, 0);  // what the preset set stays

  Fresh();
  *g_start_preset = 9;  // no preset
  StartGameFromMenu();
  EXPECT_EQ(game().rules.mode, 0);
  // The lobby start clears the bombs itself, so they are 0 even when no preset was applied.
  EXPECT_EQ(game().rules.start_bombs, 0);
  EXPECT_FLOAT_EQ(game().rules.lobby_rules_value, kBonusTimerValue);
}

}  // namespace
