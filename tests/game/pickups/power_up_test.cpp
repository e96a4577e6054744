// Power-ups: drift, damping and expiry, attaching and contact distances, the kinds and the random rewards by
// category and mode, the smart-bomb reward and the spawn command.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/popup_texts.h"
#include "entities/blast.h"
#include "entities/spawner_constants.h"
#include "foundation/random.h"
#include "tests/game/pickups/pickup_fixture.h"
#include "spawner/spawn_pacing.h"

namespace ozu::test {
namespace {

// Tests begin in mode 0 with zeroed scores and no slots counted, as the base constructor leaves
// them. Ship raises the counts and sets the slot's lives to 1, so a test that wants other lives
// has to write them after that call.
class PowerUpTest : public PickupTest {
 protected:
  // Declaring this overload hides the base's O for ships. The using line under it brings that one
  // back, and without it O(ship) would not compile.
  static WorldObject* O(PowerUp* p) { return &p->base; }
  using PickupTest::O;
  // Every table of the category holds `reward` only.
  static void OnlyReward(int32_t reward) {
    // With equal entries the random draw can land anywhere and still give the same reward, so a
    // test can name its result.
    for (be<int32_t>& r : *g_power_up_reward_tables) r = reward;
  }
  // A text counts while its duration is above its age, so a test can drop old texts by setting
  // their duration to 0.
  std::vector<std::string> TimedTexts() {
    std::vector<std::string> out;
    for (const PopupText& t : *g_popup_texts)
      if (float(t.duration) > float(t.age)) out.push_back(t.text);
    return out;
  }
};

TEST_F(PowerUpTest, AttachNeedsToBeStrictlyWithinReachAndContactStrictlyTouching) {
  const float reach = g_powerup_attract_range->value;
  // The 10 is the default radius that Ship gives. If that default changes, this sum no longer lies
  // exactly on the contact boundary.
  const float touch = 10.0f + kPowerUpRadius;
  PlayerShip* ship = Ship(0.0f, 0.0f);
  // Centre distance is exactly touch + reach here and exactly touch for the next one, so each sits
  // on a limit that a non-strict comparison would let through.
  PowerUp* at_reach = MakePowerUp(touch + reach, 0.0f);
  PowerUp* at_touch = MakePowerUp(0.0f, touch);
  PowerUp::UpdateAll(ctx);
  EXPECT_EQ(at_reach->base.owner_player, 0u);
  EXPECT_EQ(at_touch->base.owner_player.get(), O(ship));
  EXPECT_FALSE(at_touch->base.Has(kFlagDead));  // pulled, not collected
  // MakePowerUp zeroed the velocity and the ship lies straight down the y axis, so one update
  // leaves just the pull, with a minus sign.
  EXPECT_FLOAT_EQ(at_touch->base.vy, -kPowerUpPullStrength);
  at_touch->base.y = touch - 0.01f;
  PowerUp::UpdateAll(ctx);
  EXPECT_TRUE(at_touch->base.Has(kFlagDead));
}

TEST_F(PowerUpTest, AnAttachedPowerUpKeepsItsShip) {
  PlayerShip* a = Ship(0.0f, 0.0f, 0);
  PlayerShip* b = Ship(300.0f, 0.0f, 1);
  // The power-up is 60 from ship a and 240 from ship b. Once b moves to x = 100 it is only 40
  // away, so choosing the nearest ship afresh would switch owners.
  PowerUp* p = MakePowerUp(60.0f, 0.0f);
  PowerUp::UpdateAll(ctx);
  ASSERT_EQ(p->base.owner_player.get(), O(a));
  b->base.base.x = 100.0f;  // now nearer, but too late
  PowerUp::UpdateAll(ctx);
  EXPECT_EQ(p->base.owner_player.get(), O(a));
  // Without any ship it stays free.
  a->base.base.flags |= kFlagDead;
  b->base.base.flags |= kFlagDead;
  // The owner is cleared by hand because an attached power-up keeps its ship. The next update then
  // has to choose again, with only dead ships to choose from.
  p->base.owner_player = 0u;
  PowerUp::UpdateAll(ctx);
  EXPECT_EQ(p->base.owner_player, 0u);
}

TEST_F(PowerUpTest, TheKindsOfPowerUp) {
  // Kinds 0 and -5 both give a bomb, 1 gives a life, and 2 and 4 give neither, though the power-up
  // is still used up.
  struct Case {
    int32_t kind, bombs, lives;
  } cases[] = {{0, 1, 0}, {-5, 1, 0}, {1, 0, 1}, {2, 0, 0}, {4, 0, 0}};
  // Slot 1 rather than 0 shows that the gain goes to the collector's own slot.
  PlayerShip* ship = Ship(0.0f, 0.0f, 1);
  for (const Case& c : cases) {
    ScoreRecord& s = game().scores[1];
    s.bombs = 0;
    s.lives = 0;
    s.bomb_flash = 0.0f;
    PowerUp* p = MakePowerUp(0.0f, 0.0f, c.kind);
    p->base.vx = 10.0f;
    // The copy stays in step with the real generator only if OnCollected draws nothing, so equal
    // next values below prove that no random reward was chosen.
    RandomGenerator copy = *g_random;
    PowerUp::OnCollected(ctx, p, O(ship));
    EXPECT_EQ(int32_t(s.bombs), c.bombs) << c.kind;
    EXPECT_EQ(int32_t(s.lives), c.lives) << c.kind;
    EXPECT_FLOAT_EQ(s.bomb_flash, float(c.bombs)) << c.kind;
    EXPECT_TRUE(p->base.Has(kFlagDead));
    EXPECT_FLOAT_EQ(p->base.vx, 0.0f);
    EXPECT_EQ(RandomGenerator::Next(&copy), RandomGenerator::Next(g_random.get()));  // no reward drawn
    // A second contact in the same frame gives nothing more.
    PowerUp::OnCollected(ctx, p, O(ship));
    EXPECT_EQ(int32_t(s.bombs), c.bombs) << c.kind;
  }
}

TEST_F(PowerUpTest, RewardsByIdTimersTextsAndCues) {
  struct Case {
    int32_t reward;
    // A pointer to member lets one loop check a different timer for each reward.
    be<float> PlayerShip::*timer;
    // True means the timer goes to ships of other slots and the collector's own stays at 0.
    bool rivals;
    int64_t cue;
  } cases[] = {
      {1, &PlayerShip::speed_timer, false, 97},  {2, &PlayerShip::shield_grant_timer, false, 98},
      {3, &PlayerShip::slow_timer, true, 99},    {4, &PlayerShip::pickup_timer, false, 100},
      {6, &PlayerShip::power_timer, false, 101}, {7, &PlayerShip::freeze_timer, true, 102},
  };
  PlayerShip* collector = Ship(0.0f, 0.0f, 0);
  // This second call for slot 0 points records[0].ship at the team mate, so the collector's timer
  // cannot have been reached through that record.
  PlayerShip* team_mate = Ship(50.0f, 0.0f, 0);  // same slot
  PlayerShip* rival = Ship(100.0f, 0.0f, 1);
  PlayerShip* dead_rival = Ship(200.0f, 0.0f, 2);
  dead_rival->base.base.flags |= kFlagDead;
  for (const Case& c : cases) {
    for (PlayerShip* s : {collector, team_mate, rival, dead_rival}) s->*c.timer = 0.0f;
    // Texts from earlier cases would otherwise still be counted, and the expected single text
    // would not be this case's alone.
    for (PopupText& t : *g_popup_texts) t.duration = 0.0f;
    OnlyReward(c.reward);
    ClearRecordedCalls();
    PowerUp::Collect(ctx, O(collector), 1);
    EXPECT_FLOAT_EQ(collector->*c.timer, c.rivals ? 0.0f : kPowerUpRewardTime) << c.reward;
    EXPECT_FLOAT_EQ(team_mate->*c.timer, 0.0f) << c.reward;
    EXPECT_FLOAT_EQ(rival->*c.timer, c.rivals ? kPowerUpRewardTime : 0.0f) << c.reward;
    EXPECT_FLOAT_EQ(dead_rival->*c.timer, c.rivals ? kPowerUpRewardTime : 0.0f) << c.reward;  // dead or alive
    EXPECT_EQ(Cues(), std::vector<int64_t>{c.cue}) << c.reward;
    EXPECT_EQ(TimedTexts().size(), 1u) << c.reward;
  }
}

TEST_F(PowerUpTest, RivalRewardsInAOnePlayerGameOnlyShowAndSound) {
  // Only one slot exists, so reward 7 finds no rival to freeze and must not fall back on the
  // collector.
  PlayerShip* ship = Ship(0.0f, 0.0f);
  OnlyReward(7);
  PowerUp::Collect(ctx, O(ship), 0);
  EXPECT_FLOAT_EQ(ship->freeze_timer, 0.0f);
  EXPECT_EQ(Cues(), std::vector<int64_t>{102});
  EXPECT_EQ(TimedTexts().size(), 1u);
}

TEST_F(PowerUpTest, TheBombRewardIsTheShipsOwnBombWithoutUsingOne) {
  PlayerShip* ship = Ship(0.0f, 0.0f);
  game().scores[0].bombs = 2;
  TestEntity* enemy = NewTestEntity(ctx, 20.0f, 0.0f);  // inside the first radius
  OnlyReward(5);
  PowerUp::Collect(ctx, O(ship), 2);
  ASSERT_EQ(OnList(kListBlasts).size(), 1u);
  auto* blast = reinterpret_cast<Blast*>(OnList(kListBlasts)[0]);
  EXPECT_EQ(int32_t(blast->variant), kBlastBomb);
  EXPECT_FLOAT_EQ(blast->max_radius, kBombBlastMaxRadius);
  EXPECT_EQ(blast->base.owner_player.get(), O(ship));
  EXPECT_TRUE(enemy->base.base.Has(kFlagDead));  // swept in the constructor
  EXPECT_EQ(Cues(), (std::vector<int64_t>{2, 6}));  // the swept enemy's death, then the reward's cue
  EXPECT_EQ(float(g_spawner_pacing->start_delay), kEaseOffDelay);  // the spawner eased off
  EXPECT_EQ(int32_t(game().scores[0].bombs), 2);

  // Without memory for the blast the cue, text and easing still happen.
  EntityManager::ClearAll(ctx);
  // The ship is made anew after ClearAll, and the cues and start delay are reset, so the results
  // below can come only from the second Collect.
  ship = Ship(0.0f, 0.0f);
  ClearRecordedCalls();
  g_spawner_pacing->start_delay = 0.0f;
  // ExhaustHeap asks for blocks from 64 MB down to 16 bytes, halving on each refusal. Only Collect
  // runs with the heap full, as the ship is made before and the blocks go back before the checks.
  ExhaustHeap();
  PowerUp::Collect(ctx, O(ship), 2);
  FreeAll();
  EXPECT_TRUE(OnList(kListBlasts).empty());
  EXPECT_EQ(Cues(), std::vector<int64_t>{6});
  EXPECT_EQ(float(g_spawner_pacing->start_delay), kEaseOffDelay);
}

TEST_F(PowerUpTest, ACategoryOutsideTheTablesDoesNothing) {
  PlayerShip* ship = Ship(0.0f, 0.0f);
  // The values lie on both sides of the valid categories 0 to 2, with 3 just past the upper end.
  // The generator copy shows that Collect leaves before drawing.
  for (int32_t category : {3, 7, -1}) {
    RandomGenerator copy = *g_random;
    PowerUp::Collect(ctx, O(ship), category);
    EXPECT_EQ(RandomGenerator::Next(&copy), RandomGenerator::Next(g_random.get())) << category;
  }
  EXPECT_TRUE(Cues().empty());
  EXPECT_TRUE(TimedTexts().empty());
}

TEST_F(PowerUpTest, ModeFourNeverGivesRewardSix) {
  PlayerShip* ship = Ship(0.0f, 0.0f);
  game().rules.mode = 4;
  int32_t sixes = 0;
  for (int i = 0; i < 200; ++i) {
    // Cleared on each pass so that a timer above 0 counts that pass alone, not a reward left from
    // an earlier one.
    ship->power_timer = 0.0f;
    PowerUp::Collect(ctx, O(ship), 1);
    sixes += ship->power_timer > 0.0f;
  }
  EXPECT_EQ(sixes, 0);
  // A table holding nothing but reward 6 gives nothing there rather than drawing for ever.
  OnlyReward(6);
  // The 200 rewards above left their cues behind, which would spoil the check for silence.
  ClearRecordedCalls();
  PowerUp::Collect(ctx, O(ship), 0);
  EXPECT_TRUE(Cues().empty());
  // In other modes reward 6 comes.
  game().rules.mode = 0;
  PowerUp::Collect(ctx, O(ship), 0);
  EXPECT_FLOAT_EQ(ship->power_timer, kPowerUpRewardTime);
}

TEST_F(PowerUpTest, TheRandomRewardFollowsTheSlotsStanding) {
  PlayerShip* leader = Ship(0.0f, 0.0f, 0);
  PlayerShip* trailer = Ship(200.0f, 0.0f, 1);
  game().scores[0].word_6c = 0;  // the ranking's places
  game().scores[1].word_6c = 1;
  EXPECT_EQ(PowerUp::ChooseRewardCategory(O(leader)), 0);
  EXPECT_EQ(PowerUp::ChooseRewardCategory(O(trailer)), 2);
  // Reward 5 sits only in the trailing table here.
  for (be<int32_t>& r : *g_power_up_reward_tables) r = 1;
  // Entries 8 to 15 serve category 2, so a table's position does not follow from its category
  // number times eight.
  for (int i = 8; i < 16; ++i) (*g_power_up_reward_tables)[size_t(i)] = 5;
  PowerUp* p = MakePowerUp(0.0f, 0.0f);
  PowerUp::OnCollected(ctx, p, O(leader));
  EXPECT_FLOAT_EQ(leader->speed_timer, kPowerUpRewardTime);
  // A fresh power-up is needed because a collected one is dead and gives nothing more.
  p = MakePowerUp(200.0f, 0.0f);
  PowerUp::OnCollected(ctx, p, O(trailer));
  EXPECT_EQ(OnList(kListBlasts).size(), 1u);
}

TEST_F(PowerUpTest, ItDriftsSpinsAndExpires) {
  PowerUp* p = MakePowerUp(0.0f, 0.0f);
  p->base.vx = 250.0f;  // above the damping speed
  // One frame short of the lifetime, so a single Update takes the age to its limit.
  p->age = kPowerUpLifetime - *g_frame_delta;
  const float angle = p->base.angle;
  ClearRecordedCalls();
  PowerUp::Update(p);
  EXPECT_TRUE(p->base.Has(kFlagDead));
  EXPECT_FLOAT_EQ(p->base.vx, 250.0f * kPowerUpDamping);  // damping and spin still run in that frame
  EXPECT_NE(float(p->base.angle), angle);
  // The bound is just above pi, which leaves room for rounding in an angle kept within half a turn
  // either way.
  EXPECT_LT(std::fabs(float(p->base.angle)), 3.15f);

  PowerUp* slow = MakePowerUp(0.0f, 0.0f);
  slow->base.vx = 200.0f;  // at the threshold: untouched
  PowerUp::Update(slow);
  EXPECT_FLOAT_EQ(slow->base.vx, 200.0f);
  EXPECT_FALSE(slow->base.Has(kFlagDead));
}

TEST_F(PowerUpTest, ConstructionAndTheSpawnCommand) {
  // The command is used instead of MakePowerUp, which zeroes the velocity and clears a flag, so
  // the drift and flags checked below are as first made.
  SpawnRewardPowerUp();
  ASSERT_EQ(OnList(kListPowerUps).size(), 1u);
  auto* p = reinterpret_cast<PowerUp*>(OnList(kListPowerUps)[0]);
  EXPECT_EQ(int32_t(p->reward_kind), kPowerUpRandom);
  // Masking and comparing with the same value requires all three bits, 0x1000, 0x400 and 0x10, and
  // ignores the others.
  EXPECT_EQ(uint32_t(p->base.flags) & 0x1410u, 0x1410u);
  EXPECT_EQ(int32_t(p->base.kind), 16);
  EXPECT_FLOAT_EQ(p->base.radius, kPowerUpRadius);
  // Squaring accepts a drift in either direction up to the half size.
  EXPECT_LE(p->base.vx * p->base.vx, kPowerUpDriftHalfSize * kPowerUpDriftHalfSize);
  EXPECT_EQ(p->shape_ref.Resolve(), 0u);  // no record of that name here: no model, still a power-up
  // Deleting it takes it off list 5.
  EntityManager::Kill(&p->base);
  Flush();
  EXPECT_TRUE(OnList(kListPowerUps).empty());
  // The list has just been emptied, so any entry found after this would come from a spawn that had
  // no memory to use.
  ExhaustHeap();
  SpawnRewardPowerUp();
  FreeAll();
  EXPECT_TRUE(OnList(kListPowerUps).empty());
}

}  // namespace
}  // namespace ozu::test
