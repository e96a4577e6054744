// Kill scoring: the points of a kill from its victim, the multiplier, the mode and what made it; the extra life
// and bomb at the score thresholds; the rules under which nothing scores; and the per-round achievements.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/kill_scoring.h"
#include "draw/grouped_number.h"
#include "effects/popup_texts.h"
#include "entities/player_constants.h"
#include "flow/flow_steps.h"
#include "online/achievement_tasks.h"
#include "spawner/scripted_mode.h"
#include "spawner/spawn_pacing.h"
#include "state/online_players.h"
#include "text/string_table.h"
#include "tests/game/core/play_fixture.h"

namespace {

using namespace ozu;
using ozu::test::PlayTest;
using Cues = std::vector<int64_t>;

// The ship sits at y 200 while the victims are made at -40, 0 or 5, so a popup's y alone tells
// whether it was placed at the ship or at the victim.
constexpr float kShipX = 10.0f, kShipY = 200.0f;
// Given to the ship as its player number and expected back as the colour index of both the point
// numbers and the award texts. It is not zero, so a field left cleared cannot pass for it.
constexpr int32_t kPopupValue = 7;

// Links one ship, one score record and one player record, then calls the scoring directly. No game
// frame runs after set-up, so popups do not age and counters change only through the calls a test
// makes.
class KillScoringTest : public PlayTest {
 protected:
  // The base set-up comes first because the ship and bullet are allocated from the machine it
  // prepares. The recorded calls are cleared last, so a test sees only the cues of its own kills.
  void SetUp() override {
    PlayTest::SetUp();
    GameObject::Reset(&game(), 1);
    ApplyModePreset1();
    PrepareScoreRecords();
    ship = ozu::test::NewTestShip(kShipX, kShipY);
    ship->ship.slot = 0;  // its score record
    ship->ship.user = 0;  // its player record
    ship->ship.player_number = kPopupValue;
    // The link runs both ways: the ship names its records by index, and the record holds the ship
    // as a guest address. Resetting the game object means this side has to be set again.
    game().records[0].ship = vos::HostToGuest(ship);
    // The default source of a kill. Its block is zeroed, so the bonus word at offset 160 is 0 and
    // a kind 2 victim is worth its plain 50 points.
    bullet = NewVictim(5);
    ozu::test::ClearRecordedCalls();
  }

  ScoreRecord& score() { return game().scores[0]; }
  PlayerRecord& record() { return game().records[0]; }
  WorldObject* ship_object() { return &ship->ship.base.base; }

  // AwardKill with the cause {source, the ship, code}; the score it added.
  int64_t Kill(WorldObject* victim, WorldObject* source = nullptr, int32_t code = 1) {
    auto* cause = machine.New<EntityMessage>();
    // A null source here means the default bullet, not a cause without a source; a test that needs
    // the latter builds its own message.
    cause->source = source ? source : bullet;
    cause->instigator = ship_object();
    cause->code = code;
    // Returning the difference lets a test make many kills without resetting the score. The
    // running total still grows, which matters near the life and bomb thresholds.
    int64_t before = score().score;
    AwardKill(cause, victim);
    return int64_t(score().score) - before;
  }

  // The popups: timed texts (extra life and bomb) and the flash numbers of the ring, from empty.
  static void ClearPopups() {
    *g_popup_texts = PopupTextTable{};
    *g_popup_history_write = 0;
    *g_popup_history_free = kPopupHistorySize;
    *g_popup_frame_items = 0;
  }
  // An entry is live while its duration exceeds its age, so the entries of a cleared table, with 0
  // against 0, are left out. Table order is kept, and the tests rely on it to find the life text
  // before the bomb text.
  static std::vector<PopupText> Texts() {
    std::vector<PopupText> texts;
    for (const PopupText& t : *g_popup_texts)
      if (float(t.duration) > float(t.age)) texts.push_back(t);
    return texts;
  }
  static int32_t Numbers() { return *g_popup_frame_items; }
  // The write index names the next free place, so the newest number is one before it. Valid only
  // after a number has been added since ClearPopups: at index 0 there is no entry to read.
  static const PopupHistoryItem& LastNumber() { return (*g_popup_history)[size_t(*g_popup_history_write - 1)]; }

  ozu::test::TestShip* ship = nullptr;
  WorldObject* bullet = nullptr;
};

TEST_F(KillScoringTest, PointsFollowTheVictimTheMultiplierTheModeAndTheSource) {
  // The chain and multiplier go into the player and score records before the kill. The two set-up
  // functions run on freshly made objects and write the class fields that the points depend on.
  struct Case {
    std::string name;
    int32_t kind;
    std::function<void(WorldObject*)> victim_setup;
    int32_t chain;
    int32_t mode;
    int32_t multiplier;
    int32_t source_kind;
    std::function<void(WorldObject*)> source_setup;
    int64_t award;
  };
  auto none = [](WorldObject*) {};
  // These helpers write fields by byte offset: the victim's stage at 156, a bullet's bonus at 160
  // and a blast's variant at 104. All lie inside the 256-byte block that NewVictim allocates.
  auto stage = [](int32_t s) { return [s](WorldObject* v) { Put<int32_t>(v, 156, s); }; };
  auto bonus = [](int32_t b) { return [b](WorldObject* s) { Put<int32_t>(s, 160, b); }; };
  auto variant = [](int32_t b) { return [b](WorldObject* s) { Put<int32_t>(s, 104, b); }; };
  // Kind 2 is worth 50, and the later rows change one thing around it: mode 5 makes it 100, a
  // bonus source makes it 250, and both together give 50 * 2 * 5 = 500. The chain rows fit 100
  // times the square of the chain held between 1 and 5: 0 gives 100, 3 gives 900, 7 gives 2500.
  // Stages 12 and -1, on either side of the lower-valued ones, both give 6000.
  const Case cases[] = {
      {"kind 2", 2, none, 0, 1, 1, 5, none, 50},
      {"kind 27", 27, none, 0, 1, 1, 5, none, 75},
      {"stage 0", 3, stage(0), 0, 1, 1, 5, none, 100},
      {"stage 11", 3, stage(11), 0, 1, 1, 5, none, 4500},
      {"stage 12", 3, stage(12), 0, 1, 1, 5, none, 6000},
      {"stage -1", 3, stage(-1), 0, 1, 1, 5, none, 6000},
      {"kind 22 flagged", 22, [](WorldObject* v) { PutByte(v, 148, 1); }, 0, 1, 1, 5, none, 125},
      {"kind 22", 22, none, 0, 1, 1, 5, none, 75},
      {"chain 0", 24, none, 0, 1, 1, 5, none, 100},
      {"chain 3", 24, none, 3, 1, 1, 5, none, 900},
      {"chain 7", 24, none, 7, 1, 1, 5, none, 2500},
      {"multiplier 3", 12, none, 0, 1, 3, 5, none, 30},
      {"kind 18, multiplier 3", 18, none, 0, 1, 3, 5, none, 75},
      {"kind 33, multiplier 3", 33, none, 0, 1, 3, 5, none, 75},
      {"multiplier 0: counted, not scored", 12, none, 0, 1, 0, 5, none, 0},
      {"scores nothing", 14, none, 0, 1, 1, 5, none, 0},
      {"unknown kind", 40, none, 0, 1, 1, 5, none, 0},
      {"mode 5 doubles", 2, none, 0, 5, 1, 5, none, 100},
      {"mode 5 with a bonus bullet", 2, none, 0, 5, 1, 5, bonus(1), 500},
      {"bullet without bonus", 2, none, 0, 1, 1, 5, bonus(0), 50},
      {"by kind 3", 2, none, 0, 1, 1, 3, none, 250},
      {"by kind 24", 2, none, 0, 1, 1, 24, none, 250},
      {"by blast variant 1", 2, none, 0, 1, 1, 15, variant(1), 250},
      {"by blast variant 2", 2, none, 0, 1, 1, 15, variant(2), 250},
      {"by blast variant 0", 2, none, 0, 1, 1, 15, variant(0), 50},
      {"by kind 6", 2, none, 0, 1, 1, 6, none, 50},
  };
  // The score is not reset between rows. The awards add up to 22355, well short of the 100000 at
  // which extra lives and bombs start.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game().rules.mode = c.mode;
    score().multiplier = c.multiplier;
    record().chain_count = c.chain;
    WorldObject* victim = NewVictim(c.kind, 30.0f, -40.0f);
    c.victim_setup(victim);
    WorldObject* source = NewVictim(c.source_kind);
    c.source_setup(source);
    ozu::test::ClearRecordedCalls();
    ClearPopups();
    // The pacing weight and the slot's kill count start from zero in each row, so what is read
    // afterwards comes from this one kill.
    g_spawner_pacing->kill_weight = 0;
    g_scripted_state->run.stage_index = 0;
    (*g_scripted_slots)[0].kills = 0;
    EXPECT_EQ(Kill(victim, source), c.award);
    // Every scoring kill feeds the spawner's counters, even at 0 points; a popup shows only what scored.
    const int32_t fed = g_spawner_pacing->kill_weight;
    // The expected weight is taken from CountKillByKind itself, run from zero on the same victim,
    // so the table needs no weight for each kind. The value fed by the kill has to be saved before
    // this line clears it.
    g_spawner_pacing->kill_weight = 0;
    CountKillByKind(victim);
    EXPECT_EQ(fed, g_spawner_pacing->kill_weight);
    // The scripted stage counts it too (a victim without the hostile bit is not counted).
    EXPECT_EQ(int32_t((*g_scripted_slots)[0].kills), victim->Has(kFlagHostile) ? 1 : 0);
    // An assertion that stops the test, because LastNumber may only be read once a number has been
    // written.
    ASSERT_EQ(Numbers(), c.award ? 1 : 0);
    if (c.award) {
      EXPECT_FLOAT_EQ(LastNumber().position[1], -40.0f);  // at the victim
      EXPECT_EQ(LastNumber().colour_index, kPopupValue);
      EXPECT_EQ(std::string(LastNumber().text), std::string(FormatGroupedNumber(c.award)));
    }
  }
}

TEST_F(KillScoringTest, KillsAreCountedByKindAndIntoTheScoreRecord) {
  struct Case {
    int32_t kind;
    // Written to the victim at offset 140. For kind 24 it decides whether the score record counts
    // the kill; the counts by kind rise either way.
    uint8_t byte_140;
    int32_t record_kills;
  };
  const Case cases[] = {{2, 0, 1}, {14, 0, 0}, {24, 0, 0}, {24, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " byte " << int(c.byte_140));
    // Counts are compared with their values before the kill because nothing resets them between
    // rows, and kind 24 appears twice.
    int32_t kills = score().kills;
    uint32_t by_kind = game().kill_counts[0][c.kind], total = game().kill_totals[c.kind];
    WorldObject* victim = NewVictim(c.kind);
    PutByte(victim, 140, c.byte_140);
    Kill(victim);
    EXPECT_EQ(score().kills, kills + c.record_kills);
    EXPECT_EQ(game().kill_counts[0][c.kind], by_kind + 1);
    EXPECT_EQ(game().kill_totals[c.kind], total + 1);
  }
}

TEST_F(KillScoringTest, TheBonusBulletFeedsTheModeZeroRunInSinglePlayerOnly) {
  WorldObject* bonus_bullet = NewVictim(5);
  Put<int32_t>(bonus_bullet, 160, 2);
  struct Case {
    int32_t mode;
    uint8_t multiplayer;
    int32_t kills_before;
    int32_t kills_after;
    float timer;
  };
  // The timer is set while the count before the kill is below 75: going from 74 to 75 still sets
  // it, going from 75 to 76 does not, though the count goes on. In mode 1 or in multi-player
  // neither the count nor the timer moves.
  const Case cases[] = {
      {0, 0, 0, 1, kBonusTimerValue}, {0, 0, 75 - 1, 75, kBonusTimerValue}, {0, 0, 75, 76, 0.0f},
      {1, 0, 0, 0, 0.0f},             {0, 1, 0, 0, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " multi " << int(c.multiplayer) << " kills "
                                    << c.kills_before);
    game().rules.mode = c.mode;
    game().rules.life_rule = kLifeRuleLives;
    game().rules.multiplayer = c.multiplayer;
    record().bonus_shot_kills = c.kills_before;
    // Cleared before each kill, so a timer found set afterwards was set by that kill.
    record().bonus_timer = 0.0f;
    // The source bonus, 50 * 5, is paid in every row, including those where the run itself is not
    // fed.
    EXPECT_EQ(Kill(NewVictim(2), bonus_bullet), 250);
    EXPECT_EQ(record().bonus_shot_kills, c.kills_after);
    EXPECT_FLOAT_EQ(record().bonus_timer, c.timer);
  }
}

TEST_F(KillScoringTest, TheScoreStepGivesALifeAndABombWithTheirCuesAndTexts) {
  // One kill of 50 points takes 99990 to 100040, past 100000, where both the life and the bomb are
  // due.
  score().score = 99990;
  score().lives = 2;
  score().bombs = 3;
  ClearPopups();
  EXPECT_EQ(Kill(NewVictim(2, 0.0f, 5.0f)), 50);
  EXPECT_EQ(score().score, 100040);
  EXPECT_EQ(score().lives, 3);
  EXPECT_EQ(score().bombs, 4);
  EXPECT_FLOAT_EQ(score().life_flash, 1.0f);
  EXPECT_FLOAT_EQ(score().bomb_flash, 1.0f);
  EXPECT_EQ(score().next_life_score, 1000000);
  EXPECT_EQ(score().next_bomb_score, 1000000);
  EXPECT_EQ(PlayedCues(), (Cues{kCueExtraLife, kCueExtraBomb}));
  auto texts = Texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_FLOAT_EQ(texts[0].position[1], kShipY - kAwardPopupSpacing);  // the life text above the bomb text
  EXPECT_FLOAT_EQ(texts[1].position[1], kShipY + kAwardPopupSpacing);
  EXPECT_FLOAT_EQ(texts[0].duration, kAwardPopupScale);
  EXPECT_EQ(texts[0].colour_index, kPopupValue);
  EXPECT_EQ(std::string(texts[0].text), std::string(StringTable::Get(kExtraLifeText)));
  EXPECT_EQ(std::string(texts[1].text), std::string(StringTable::Get(kExtraBombText)));
  // The award texts are kept apart from the point numbers: the kill still shows its single number
  // beside the two texts.
  EXPECT_EQ(Numbers(), 1);

  // The next threshold is ten times further: a kill short of it awards nothing more.
  ozu::test::ClearRecordedCalls();
  // This brings the score to 100090, far below the next threshold of 1000000.
  Kill(NewVictim(2));
  EXPECT_EQ(score().lives, 3);
  EXPECT_EQ(PlayedCues(), Cues{});
}

TEST_F(KillScoringTest, OneThresholdAloneShowsItsTextAtTheShipAndFullCountsStayAtNine) {
  struct Case {
    uint32_t rule_flags;
    int32_t lives, bombs;
    Cues cues;
    int32_t lives_after, bombs_after;
  };
  // With both counts already at nine the cues and texts still appear, and only the counts stand
  // still. A rule flag, by contrast, suppresses the cue and text along with the award.
  const Case cases[] = {
      {0u, 9, 9, {kCueExtraLife, kCueExtraBomb}, 9, 9},
      {kRuleNoExtraLives, 2, 2, {kCueExtraBomb}, 2, 3},
      {kRuleNoExtraBombs, 2, 2, {kCueExtraLife}, 3, 2},
      {kRuleNoExtraLives | kRuleNoExtraBombs, 2, 2, {}, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.rule_flags << " lives " << c.lives);
    game().rules.rule_flags = c.rule_flags;
    score().score = 99990;
    // An award moves its threshold up tenfold, so both are put back for each row; otherwise the
    // crossing from 99990 to 100040 would award nothing after the first.
    score().next_life_score = 100000;
    score().next_bomb_score = 100000;
    score().lives = c.lives;
    score().bombs = c.bombs;
    ozu::test::ClearRecordedCalls();
    ClearPopups();
    Kill(NewVictim(2));
    EXPECT_EQ(PlayedCues(), c.cues);
    EXPECT_EQ(score().lives, c.lives_after);
    EXPECT_EQ(score().bombs, c.bombs_after);
    auto texts = Texts();
    ASSERT_EQ(texts.size(), c.cues.size());
    if (texts.size() == 1) {
      EXPECT_FLOAT_EQ(texts[0].position[1], kShipY);  // one text alone sits at the ship
    }
  }
}

TEST_F(KillScoringTest, SomeRulesAndCausesScoreNothing) {
  struct Case {
    std::string name;
    std::function<void()> setup;
    int32_t code;
    bool scores;
  };
  // The time limit is exclusive: with a limit of 60, a kill at 59.9 scores and one at 60.0 does
  // not. Running out of lives stops the scoring only when the ship is dead and no free spawn is
  // left; either one keeps kills counting.
  const Case cases[] = {
      {"lives left", [] {}, 1, true},
      {"code 0", [] {}, 0, false},
      {"code 2", [] {}, 2, false},
      {"code 4", [] {}, 4, false},
      {"code 3", [] {}, 3, true},
      {"life rule 1", [this] { game().rules.life_rule = 1; }, 1, false},
      {"time left",
       [this] {
         game().rules.life_rule = kLifeRuleTimeLimit;
         game().rules.time_limit = 60.0f;
         game().play_clock = 59.9f;
       },
       1, true},
      {"time up",
       [this] {
         game().rules.life_rule = kLifeRuleTimeLimit;
         game().rules.time_limit = 60.0f;
         game().play_clock = 60.0f;
       },
       1, false},
      {"no lives, ship in play",
       [this] {
         score().lives = 0;
         record().free_spawn = 0;
       },
       1, true},
      {"no lives, ship gone, free spawn",
       [this] {
         score().lives = 0;
         ship_object()->flags |= kFlagDead;
         record().free_spawn = 1;
       },
       1, true},
      {"no lives, ship gone",
       [this] {
         score().lives = 0;
         ship_object()->flags |= kFlagDead;
         record().free_spawn = 0;
       },
       1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject::Reset(&game(), 1);
    ApplyModePreset1();
    PrepareScoreRecords();
    // The same ship object serves all rows and resetting the game does not replace it, so the dead
    // bit set by an earlier row is cleared by hand.
    ship_object()->flags &= ~uint32_t(kFlagDead);
    game().records[0].ship = vos::HostToGuest(ship);
    // Runs after the resets, which would otherwise wipe the rules, lives and clock it sets.
    c.setup();
    ozu::test::ClearRecordedCalls();
    g_spawner_pacing->kill_weight = 0;
    EXPECT_EQ(Kill(NewVictim(2), nullptr, c.code), c.scores ? 50 : 0);
    // A kill that does not score is not counted either (kind 2 weighs 2 in the wave pacing).
    EXPECT_EQ(game().kill_totals[2], c.scores ? 1u : 0u);
    EXPECT_EQ(g_spawner_pacing->kill_weight, c.scores ? 2 : 0);
  }
}

TEST_F(KillScoringTest, OnlyAShipIsCreditedAndMissingObjectsAreIgnored) {
  // Built by hand because Kill fills in the ship and a source for every cause. The one message is
  // then changed step by step between the calls.
  auto* cause = machine.New<EntityMessage>();
  cause->source = bullet;
  cause->instigator = NewVictim(2);  // an enemy, not a ship
  cause->code = 1;
  AwardKill(cause, NewVictim(2));
  cause->instigator = 0u;
  AwardKill(cause, NewVictim(2));
  cause->instigator = ship_object();
  AwardKill(cause, nullptr);
  AwardKill(nullptr, NewVictim(2));
  // One check covers the four calls above, since the score and the kill total only stay at zero if
  // none of them counted.
  EXPECT_EQ(score().score, 0);
  EXPECT_EQ(game().kill_totals[2], 0u);
  // A cause with no source still scores, without a source bonus.
  cause->source = 0u;
  AwardKill(cause, NewVictim(2));
  // 50 and not 250: without a source there is nothing to earn the fivefold bonus.
  EXPECT_EQ(score().score, 50);
}

TEST_F(KillScoringTest, AChainOfFiveOrMoreAwardsItsAchievementOncePerRound) {
  // A chain of 7 makes each kill worth 2500, so two kills reach 5000 and no extra life or bomb cue
  // can mix with the achievement's.
  record().chain_count = 7;
  Kill(NewVictim(24));
  Kill(NewVictim(24));
  EXPECT_EQ(record().achievement_bits, 0x1u);
  EXPECT_EQ(PlayedCues(), Cues{kCueAchievement});
  auto posts = CallsOf("AchievementTask::Post");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].b, 0x1);
}

TEST_F(KillScoringTest, AchievementsAreRecordedOncePerRoundAndSubmittedUnlessTheProfileHasThem) {
  // The four calls cover a new mask, the same mask again, one without its cue and one without
  // submission. The bits join to 0x8 | 0x4 | 0x10 = 0x1C. Cues come from 0x8 and 0x10, posts from
  // 0x8 and 0x4.
  AwardAchievement(0, 0x8, 0);
  AwardAchievement(0, 0x8, 0);
  AwardAchievement(0, 0x4, kAwardNoCue);
  AwardAchievement(0, 0x10, kAwardNoSubmit);
  EXPECT_EQ(record().achievement_bits, 0x1Cu);
  EXPECT_EQ(PlayedCues(), (Cues{kCueAchievement, kCueAchievement}));
  auto posts = CallsOf("AchievementTask::Post");
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[0].b, 0x8);
  EXPECT_EQ(posts[1].b, 0xC);  // the record's whole word

  // A mask the profile already holds joins the round's bits, silently.
  ozu::test::ClearRecordedCalls();
  // The profile is reached through the user of slot 0, not through the player record's own index.
  OnlineServices::GetPlayerRecord(int32_t(game().slots[0].user))->achievements_online = 0x40u;
  AwardAchievement(0, 0x40, 0);
  EXPECT_EQ(record().achievement_bits, 0x5Cu);
  EXPECT_TRUE(PlayedCues().empty());
  // Posts are counted from set-up and are not dropped by ClearRecordedCalls, so an unchanged count
  // of two means that nothing new was submitted.
  EXPECT_EQ(CallsOf("AchievementTask::Post").size(), 2u);

  // Out of range indices and multi-player games record nothing.
  AwardAchievement(-1, 0x100, 0);
  // The record count is the first index past the end, the nearest value that must be refused.
  AwardAchievement(int32_t(game().record_count), 0x100, 0);
  // Index 0 is valid here, so the multi-player rule alone has to stop the award.
  game().rules.multiplayer = 1;
  AwardAchievement(0, 0x100, 0);
  EXPECT_EQ(record().achievement_bits, 0x5Cu);
  EXPECT_TRUE(PlayedCues().empty());
  EXPECT_EQ(CallsOf("AchievementTask::Post").size(), 2u);
}

}  // namespace
