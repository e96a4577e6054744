// The game flow: a scripted game from the start request to the front end, the menu input with its axis locks,
// the pause and end checks of play, and the game-over step's records, progress and unlocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mode_presets.h"
#include "cue/cue_names.h"
#include "entities/entity_lists.h"
#include "entities/round_end.h"
#include "flow/flow_steps.h"
#include "front_end/front_end.h"
#include "front_end/lobby_screen.h"
#include "front_end/mode_select.h"
#include "front_end/pause_menu.h"
#include "tests/game/flow/flow_fixture.h"
#include "front_end/profile_prompt.h"
#include "online/profile_tasks.h"
#include "front_end/results_screen.h"
#include "state/game_flow.h"
#include "spawner/scripted_mode.h"
#include "state/online_players.h"
#include "vos/input/input_system.h"

namespace {

using namespace ozu;
using ozu::test::CueDouble;
using ozu::test::FlowTest;
using ozu::test::LastMenuInput;
using ozu::test::MenuUpdates;
using vos::GuestAddressOf;
namespace in = vos::input;

using Calls = std::vector<std::string>;

// Drives the flow one step at a time from pad states, requests and score values, then reads back
// the state, the open menu, the recorded cues and the posted online tasks. A step lasts a quarter
// of a second and can pass through more than one state, so the game-over work and the first menu
// update after it show up together. The case tables call Fresh before each case because the guest
// globals outlive a case. StartRound runs a request through to play and clears the recorded calls,
// so later counts cover only what the test itself causes.
TEST_F(FlowTest, ScriptedGameStartsPausesResumesAndFilesItsResultOnTheWayBack) {
  SetName(0, "Ada");
  // Ten below the limit of 400, so that one game both meets the cap and opens the next mode.
  PlayerSlots::Get(0)->mode_records[0] = 390;  // mode 1 plays board 0
  SetPendingModeSetup(GuestAddressOf<&ApplyModePreset1>());
  GameFlow::RequestStart(0);
  EXPECT_EQ(flow().state, kFlowStartRequested);

  // The world reset empties the play field.
  const be<float> origin[2] = {0.0f, 0.0f};
  // Puts an object on the list first, so that the empty list found after the step proves a reset
  // and not a list that was empty all along.
  WorldObject::Construct(machine.New<WorldObject>(), origin, 40);
  Step();  // the round starts and the first play check runs in the same step
  EXPECT_EQ(flow().state, kFlowPlaying);
  // The list is circular: it is empty when the head's next pointer leads back to the head itself.
  EXPECT_EQ(EntityListHead(kListWorldObjects)->next.get(), EntityListHead(kListWorldObjects));
  EXPECT_EQ(flow().pending_setup, 0u);
  EXPECT_EQ(game().rules.mode, 1);
  ASSERT_EQ(game().score_count, 1);
  EXPECT_EQ(game().scores[0].lives, 3);
  EXPECT_EQ(game().scores[0].bombs, 3);
  EXPECT_EQ(game().slots[0].user, 0);
  EXPECT_EQ(game().scores[0].member_count, 1);
  EXPECT_EQ(CueDouble::Cues(), (std::vector<int64_t>{30}));  // mode 1's music
  EXPECT_EQ(CueDouble::LastParameter(kParamMusicSelector), 2.0f);
  EXPECT_EQ(ozu::test::WorkerTaskKinds(g_task_worker_a.get()), (Calls{"SessionStartTask"}));

  // Recorded cues pile up until they are cleared. Without this call the music cue 30 would still
  // stand before the pause cue 24.
  ClearCalls();
  int updates = MenuUpdates();
  Hold(0, in::kStart);
  Step();
  EXPECT_EQ(flow().state, kFlowPaused);
  EXPECT_EQ(CueDouble::Cues(), (std::vector<int64_t>{24}));
  EXPECT_EQ(g_menu_state->slot, kSlotPauseMenu);
  EXPECT_EQ(float(g_menu_state->screen_timer), 0.25f);  // the pause menu runs in the same step
  (void)updates;
  Step();  // a held Start is no new press: the pause menu keeps running
  EXPECT_EQ(flow().state, kFlowPaused);

  ResumeGame();
  EXPECT_EQ(flow().state, kFlowPlaying);
  // Hold sets a level that lasts until it is changed, so Start has to be let go here before play
  // is stepped again.
  Hold(0, 0);
  Step();
  EXPECT_EQ(flow().state, kFlowPlaying);

  ScoreRecord& score = game().scores[0];
  // These values feed the checks below: the score passes the million needed for the badge, 10
  // kills are worth 30 points of progress, and the multiplier 7 comes back as the table entry's
  // value.
  score.score = 1234567;
  score.kills = 10;
  score.multiplier = 7;
  ClearCalls();
  // The pause menu has taken the watched screen's place, so it is opened again and its count
  // noted. The count must not move in the game-over step, because the profile prompt replaces the
  // screen before the menus are updated.
  ozu::test::OpenWatchedMenu();
  updates = MenuUpdates();
  WorldObject::Construct(machine.New<WorldObject>(), origin, 40);  // the game over empties the play field too
  GameFlow::EndGame(kEndPlayedOut);
  EXPECT_EQ(flow().state, kFlowGameOver);
  Step();  // the game-over step, then the front end's menus in the same step
  EXPECT_EQ(flow().state, kFlowFrontEnd);
  // EndGame set kEndPlayedOut, but the step puts the reason back to kEndToStartMenu once it has
  // been used. A test that wants the reason of the end must read it before stepping.
  EXPECT_EQ(flow().end_reason, kEndToStartMenu);

  const HighScoreTable& table = game().high_scores[1];
  // The first result of a fresh table is the latest, the best and the start of the history at
  // once, so one game fills three entries.
  for (int entry : {kHighScoreLatest, kHighScoreBest, kHighScoreHistoryFirst}) {
    EXPECT_EQ(table.entries[entry].score, 1234567);
    EXPECT_EQ(table.entries[entry].value, 7);
    EXPECT_STREQ(table.entries[entry].name, "Ada");
  }
  PlayerSlot* slot = PlayerSlots::Get(0);
  EXPECT_EQ(slot->mode_records[0], 400);      // 390 + 30, capped at the limit
  // Progress accounts for bit 2 only: the progress table below goes from 390 to 400 with the same
  // 10 kills and no score set, and ends at 0x4. Bit 1 comes on top in this game.
  EXPECT_EQ(slot->unlock_mask, (1u << 1) | (1u << 2));  // which opens mode 4
  EXPECT_EQ(slot->badges, 1u << 0);       // over a million on board 0
  EXPECT_EQ(EntityListHead(kListWorldObjects)->next.get(), EntityListHead(kListWorldObjects));
  EXPECT_EQ(CueDouble::Cues(), (std::vector<int64_t>{28}));  // the front end's music
  EXPECT_EQ(CueDouble::LastParameter(kParamMusicSelector), 0.0f);
  // The statistics write, then the session end, on worker A; the slot's save on worker B.
  EXPECT_EQ(ozu::test::WorkerTaskKinds(g_task_worker_a.get()), (Calls{"SessionWriteStatsTask", "SessionEndTask"}));
  EXPECT_EQ(ozu::test::WorkerTaskKinds(g_task_worker_b.get()), (Calls{"ProfileWriteTask"}));
  // The profile prompt waits for the save over the play display, and its update runs in the same step.
  EXPECT_EQ(g_profile_prompt->save_requested, 1);
  EXPECT_EQ(uint32_t(g_menu_state->update_callback), GuestAddressOf<&ProfilePrompt::Update>());
  EXPECT_EQ(MenuUpdates(), updates);
  ozu::test::PostedCall stats = CallsOf("SessionWriteStatsTask::Post")[0];
  EXPECT_EQ(stats.a, 0);
  EXPECT_EQ(stats.b, 1234567);
  EXPECT_EQ(uint32_t(g_profile_prompt->continuation), GuestAddressOf<&OpenLeaderboardAfterPrompt>());
  EXPECT_EQ(uint32_t(g_profile_prompt->underlying_draw), GuestAddressOf<&HudScreen::Draw>());
}

// ---- Menu input ----

struct Frame {
  uint16_t buttons;  // pad 0
  uint32_t pressed;  // what the menus receive
};

// Each frame is the state of pad 0 for one step and the presses the menus get from it. A direction
// that goes down while the other axis holds the lock counts as held from then on, so it stays
// unheard after the lock ends until it is released and pressed anew. In the case where up is let
// go at once, a left in the sixth frame is still dropped, and after one empty frame the left in
// the eighth is delivered.
TEST_F(FlowTest, AxisLocksDropTheOtherAxisWhileOneIsEngaged) {
  struct Case {
    const char* name;
    std::vector<Frame> frames;
  };
  const uint16_t up = in::kDpadUp, left = in::kDpadLeft, right = in::kDpadRight, down = in::kDpadDown;
  const Case cases[] = {
      {"up and left from rest: up only", {{uint16_t(up | left), kMenuButtonUp}}},
      {"left and right alone are delivered", {{left, kMenuButtonLeft}, {0, 0}, {right, kMenuButtonRight}}},
      {"a left that begins during up's lock is never delivered",
       {{up, kMenuButtonUp},
        {uint16_t(up | left), 0},
        {left, 0},
        {left, 0},
        {left, 0},
        {left, 0},
        {left, 0},
        {left, 0},
        {left, 0},
        {left, 0},
        {0, 0},
        {left, kMenuButtonLeft}}},
      {"the lock outlasts the release of up",
       {{up, kMenuButtonUp}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {left, 0}, {0, 0}, {left, kMenuButtonLeft}}},
      {"left engaged first locks up and down out",
       {{left, kMenuButtonLeft}, {uint16_t(left | down), 0}, {down, 0}}},
      {"the lock of up and down runs out as the other does",
       {{left, kMenuButtonLeft}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {down, 0}, {0, 0}, {down, kMenuButtonDown}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A lock still running from the case before would swallow this case's first press.
    Fresh();
    int n = 0;
    for (const Frame& frame : c.frames) {
      Hold(0, frame.buttons);
      Step();
      EXPECT_EQ(LastMenuInput().pressed, frame.pressed) << "frame " << n;
      ++n;
    }
  }
}

// With no menu user set, the four pads act as one: their buttons are joined, their analog values
// are added, and the pad number names the last pad that holds something. Once a menu user is set,
// the other pads drop out.
TEST_F(FlowTest, MenuInputJoinsThePadsThatHaveTheMenus) {
  // Any pad: both hold A, the later one is named, A is new only once.
  Hold(1, in::kA);
  Hold(3, in::kA);
  Step();
  MenuInput input = LastMenuInput();
  EXPECT_EQ(input.pad, 3);
  EXPECT_EQ(input.held, kMenuButtonA);
  EXPECT_EQ(input.pressed, kMenuButtonA);
  EXPECT_EQ(input.pressed_raw, kMenuButtonA);
  Step();
  EXPECT_EQ(LastMenuInput().pressed, 0u);
  EXPECT_EQ(LastMenuInput().held, kMenuButtonA);

  // One menu user: only its pad counts.
  GameFlow::SetMenuUser(2);
  Step();
  // Pads 1 and 3 still hold A here, but only pad 2 is scanned and it is at rest, so no pad is
  // named.
  EXPECT_EQ(LastMenuInput().pad, -1);
  EXPECT_EQ(LastMenuInput().held, 0u);

  // Analog values: dead zone, clamps and the sum over the scanned pads; B and Back both mean back.
  GameFlow::ClearMenuUser();
  for (int i = 0; i < 4; ++i) Hold(i, 0);
  Hold(0, in::kB);
  Pad(0)->state.thumb_ly = -32768;  // full down reads above 1.0 and is clamped
  Pad(1)->state.thumb_ly = -16384;  // half down
  Pad(2)->state.thumb_ly = 3000;    // inside the dead zone
  Pad(0)->state.right_trigger = 255;
  Pad(3)->state.right_trigger = 128;
  Step();
  input = LastMenuInput();
  // Down counts as positive, and each pad is clamped before the sum, not after it. Pad 0 would
  // read 32768.5 / 32767.5 and is cut to 1.0, pad 1 adds about 0.5 and pad 2 adds nothing, so the
  // total of about 1.5 may exceed 1.0.
  EXPECT_FLOAT_EQ(input.left_y, 1.0f + 16384.5f / 32767.5f);
  EXPECT_FLOAT_EQ(input.right_trigger, 1.0f + 128.0f / 255.0f);
  // Back comes from the B button and Down from the stick alone, as no direction button is held.
  // The mask leaves other bits out of the comparison.
  EXPECT_EQ(input.held & (kMenuButtonBack | kMenuButtonDown), kMenuButtonBack | kMenuButtonDown);
  // Three ranges of one function: beyond 1 in size it is cut to 1 with its sign kept, near zero it
  // becomes 0, and in between it passes unscaled, so -0.6 stays -0.6.
  EXPECT_FLOAT_EQ(MenuAxisValue(-1.5f), -1.0f);
  EXPECT_FLOAT_EQ(MenuAxisValue(0.1f), 0.0f);
  EXPECT_FLOAT_EQ(MenuAxisValue(-0.6f), -0.6f);
}

TEST_F(FlowTest, InPlayOnlyTheGameUsersPadIsRead) {
  StartRound(GuestAddressOf<&ApplyModePreset1>(), 1);
  // The round belongs to pad 1, which requested it. Giving the menus to pad 2 must not change who
  // can pause: Start on pad 2 is ignored and Start on pad 1 works.
  GameFlow::SetMenuUser(2);
  Hold(2, in::kStart);
  Step();
  EXPECT_EQ(flow().state, kFlowPlaying);
  Hold(1, in::kStart);
  Step();
  EXPECT_EQ(flow().state, kFlowPaused);
}

TEST_F(FlowTest, StartRequestsAndQueries) {
  // The values just outside the valid pads 0 to 3. The request is dropped and the flow stays in
  // the front end.
  for (int32_t user : {4, -1}) {
    GameFlow::RequestStart(user);
    EXPECT_EQ(flow().state, kFlowFrontEnd) << user;
  }
  // These three calls act only on a running game. From the front end they must leave the state
  // alone and start no countdown.
  GameFlow::EndGame(kEndPlayedOut);  // no game runs
  StartEndCountdown(kEndPlayedOut);
  ResumeGame();
  EXPECT_EQ(flow().state, kFlowFrontEnd);
  EXPECT_FLOAT_EQ(flow().end_countdown, 0.0f);
  EXPECT_EQ(GameFlow::IsMenuActive(), 1u);
  EXPECT_EQ(GameFlow::IsInGame(), 0u);

  // The view toggle stops the world unless it is told to run on.
  EXPECT_EQ(GameFlow::IsPaused(), 0u);
  g_view_state->value = 1;
  EXPECT_EQ(GameFlow::IsPaused(), 1u);
  g_flow_view_run_flag->value = 1;
  EXPECT_EQ(GameFlow::IsPaused(), 0u);
  g_flow_pause_flag->value = 1;
  // The run-on flag is still set at this point, so this shows that the pause flag wins over it.
  EXPECT_EQ(GameFlow::IsPaused(), 1u);
  EXPECT_EQ(GameFlow::GetLimitVariable(), 400);

  // A state the flow never writes runs no step.
  flow().state = 7;
  ClearCalls();
  Step();
  EXPECT_TRUE(CueDouble::Calls().empty());
  EXPECT_TRUE(ozu::test::WorkerTasks(g_task_worker_a.get()).empty());
  EXPECT_TRUE(ozu::test::WorkerTasks(g_task_worker_b.get()).empty());
  EXPECT_EQ(flow().state, 7);
}

// ---- Play checks and the end of a game ----

TEST_F(FlowTest, EndCountdownFreezesWhilePausedAndEndsInTheFrameItRunsOut) {
  StartRound(GuestAddressOf<&ApplyModePreset1>());
  StartEndCountdown(kEndPlayedOut);
  EXPECT_FLOAT_EQ(flow().end_countdown, kEndCountdownLength);
  EXPECT_EQ(GameFlow::IsEnding(), 1u);
  Step();
  EXPECT_FLOAT_EQ(flow().end_countdown, kEndCountdownLength - 0.25f);
  StartEndCountdown(kEndToStartMenu);  // a running countdown is never restarted
  EXPECT_FLOAT_EQ(flow().end_countdown, kEndCountdownLength - 0.25f);
  // The second call named another reason, which is dropped along with its restart: the first
  // reason decides where the game leads.
  EXPECT_EQ(flow().end_reason, kEndPlayedOut);

  *g_system_ui_open = 1;  // the system UI pauses only when no countdown runs
  Step();
  EXPECT_EQ(flow().state, kFlowPlaying);
  *g_system_ui_open = 0;
  PauseGame();
  ASSERT_EQ(flow().state, kFlowPaused);
  // Stepping while paused must not use up any of this time, and the same value then predicts how
  // many steps are left after the resume.
  float left = flow().end_countdown;
  for (int i = 0; i < 5; ++i) Step();
  EXPECT_FLOAT_EQ(flow().end_countdown, left);
  EXPECT_EQ(GameFlow::IsEnding(), 1u);
  ResumeGame();

  int steps = 0;
  // The bound of 100 turns a countdown that never ends into a failed check instead of an endless
  // loop.
  while (flow().state == kFlowPlaying && steps < 100) {
    Step();
    ++steps;
  }
  // The division is exact only if the countdown length is a multiple of the 0.25 frame delta. With
  // 2.0 seconds left, for example, it gives 8: the eighth step reaches 0 and ends the game itself,
  // with no ninth step.
  EXPECT_EQ(steps, int(left / 0.25f));     // the step that reaches 0 ends the game
  EXPECT_EQ(flow().state, kFlowFrontEnd);                  // and the game-over step ran in it
  EXPECT_EQ(uint32_t(g_profile_prompt->continuation), GuestAddressOf<&OpenLeaderboardAfterPrompt>());
}

TEST_F(FlowTest, ConfirmSkipsTheWaitWithTheRecordedReason) {
  StartRound(GuestAddressOf<&ApplyModePreset1>());
  StartEndCountdown(kEndToModeSelect);
  Step();
  // Only 0.25 seconds of the wait have run, so an end in the next step can come from the button
  // and not from the countdown.
  Hold(0, in::kA);
  Step();
  EXPECT_EQ(flow().state, kFlowFrontEnd);
  // Reason 1: no result, no statistics; back to mode select through the item handler, neutral input.
  EXPECT_TRUE(CallsOf("SessionWriteStatsTask::Post").empty());
  EXPECT_EQ(game().high_scores[1].entries[0].value, 1);  // still the default entry
  EXPECT_EQ(g_menu_state->slot, kSlotModeSelect);
  EXPECT_EQ(CallsOf("SessionEndTask::Post").size(), 1u);
}

TEST_F(FlowTest, AnAwardDueAtTheEndAddsASecond) {
  struct Case {
    const char* name;
    uint32_t preset;
    void (*arrange)(GameObject&);
    // The achievement bits the user has before the game ends. Bit 0x200 is enough to cancel mode
    // 0's extra second, while mode 4 has two awards and loses it only when both 0x400 and 0x800
    // are held.
    uint32_t held_achievements;
    bool due;
  };
  const Case cases[] = {
      {"mode 0, bonus timer running", GuestAddressOf<&ApplyModePreset0>(),
       [](GameObject& g) { g.records[0].bonus_timer = 1.0f; }, 0, true},
      {"mode 0, award already held", GuestAddressOf<&ApplyModePreset0>(),
       [](GameObject& g) { g.records[0].bonus_timer = 1.0f; }, 0x200, false},
      {"mode 5, both flags and ten", GuestAddressOf<&ApplyModePreset5>(),
       [](GameObject& g) {
         g.scores[0].award_flag_a = 1;
         g.scores[0].award_flag_b = 1;
         g.scores[0].award_counter = 10;
       },
       0, true},
      {"mode 3, counter three", GuestAddressOf<&ApplyModePreset3>(),
       [](GameObject& g) {
         g.scores[0].award_flag_a = 1;
         g.scores[0].award_flag_b = 1;
         g.mode_counter = 3;
       },
       0, false},
      {"mode 4, 25 rounds, one of two held", GuestAddressOf<&ApplyModePreset4>(),
       [](GameObject&) { *g_edge_run_count = 25; }, 0x400, true},
      {"mode 4, both held", GuestAddressOf<&ApplyModePreset4>(), [](GameObject&) { *g_edge_run_count = 25; },
       0xC00, false},
      {"lobby game", GuestAddressOf<&ApplyModePreset0>(),
       [](GameObject& g) {
         g.records[0].bonus_timer = 1.0f;
         g.rules.multiplayer = 1;
       },
       0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    StartRound(c.preset);
    // Must stand between the two calls around it. Starting the round applies the preset's rules
    // and sets up the score record, and StartEndCountdown decides on the extra second from the
    // values it finds at that moment.
    c.arrange(game());
    OnlineServices::GetPlayerRecord(0)->achievements_online = c.held_achievements;
    StartEndCountdown(kEndPlayedOut);
    EXPECT_FLOAT_EQ(flow().end_countdown, kEndCountdownLength + (c.due ? 1.0f : 0.0f));
  }
}

TEST_F(FlowTest, PlayPausesOnStartALostPadOrTheSystemUi) {
  struct Case {
    const char* name;
    void (*arrange)(FlowTest&);
    // Whether the pause plays its cue. Only a pause asked for with Start does; a lost pad or the
    // system UI pauses in silence.
    bool cue;
  };
  const Case cases[] = {
      {"Start", [](FlowTest& t) { t.Pad(0)->state.buttons = in::kStart; }, true},
      {"lost pad", [](FlowTest& t) { t.Pad(0)->connected = 0; }, false},
      {"system UI", [](FlowTest&) { *g_system_ui_open = 1; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    *g_system_ui_open = 0;
    StartRound(GuestAddressOf<&ApplyModePreset1>());
    // StartRound already runs one play check and insists on ending in play, so a cause arranged
    // before it could pause the game too early.
    c.arrange(*this);
    Step();
    EXPECT_EQ(flow().state, kFlowPaused);
    EXPECT_EQ(g_menu_state->slot, kSlotPauseMenu);
    EXPECT_EQ(CueDouble::Cues().size(), c.cue ? 1u : 0u);
  }
  // A slot whose user has no pad is not lost.
  Fresh();
  *g_system_ui_open = 0;
  StartRound(GuestAddressOf<&ApplyModePreset1>());
  game().slots[0].user = 9;
  Step();
  EXPECT_EQ(flow().state, kFlowPlaying);
}

TEST_F(FlowTest, ScriptedModeEndsOnConfirmOnlyInItsLastPhases) {
  StartRound(GuestAddressOf<&ApplyModePreset2>());
  // In this phase A must do nothing. It is then released for a step, so that the A in phase 6 is a
  // new press.
  g_scripted_state->phase = 3;
  Hold(0, in::kA);
  Step();
  EXPECT_EQ(flow().state, kFlowPlaying);
  Hold(0, 0);
  Step();
  g_scripted_state->phase = 6;
  // A level well away from zero tells the two outcomes apart: if the game over did not clear it,
  // the menus would raise it from 0.5 instead of from 0.
  flow().fade_level = 0.5f;
  Hold(0, in::kA);
  Step();
  EXPECT_EQ(flow().state, kFlowFrontEnd);
  // The game over zeroes the fade; the front end's menus of the same step raise it by one step.
  EXPECT_FLOAT_EQ(flow().fade_level, kMenuFadeStep);
  EXPECT_EQ(CallsOf("SessionWriteStatsTask::Post").size(), 1u);  // played to its end
}

TEST_F(FlowTest, EndGameReasonsAndTheScreensTheyLeadTo) {
  struct Case {
    int32_t reason;
    float fade_after;
    // A check per reason, because the ends show in different places: two by the menu slot, one by
    // the notice's title and one by what the profile prompt will open next.
    bool (*screen)();
  };
  const Case cases[] = {
      {kEndToStartMenu, 0.5f, [] { return g_menu_state->slot == kSlotStartMenu; }},
      {kEndToModeSelect, 0.5f, [] { return g_menu_state->slot == kSlotModeSelect; }},
      {kEndPlayedOut, 0.0f,
       [] { return g_profile_prompt->continuation == GuestAddressOf<&OpenLeaderboardAfterPrompt>(); }},
      {kEndSignInChange, 0.5f, [] { return g_menu_state->title_id == kNoticeTitle; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    Fresh();
    StartRound(GuestAddressOf<&ApplyModePreset1>());
    // Differs from the default entry's score of 0, so the table shows whether the result was
    // filed.
    game().scores[0].score = 500;
    flow().fade_level = 0.5f;
    GameFlow::EndGame(c.reason);
    // Fade and reason are read before the step because EndGame sets them itself, and the step that
    // follows changes them again.
    EXPECT_FLOAT_EQ(flow().fade_level, c.fade_after);
    EXPECT_EQ(flow().end_reason, c.reason);
    Step();
    EXPECT_EQ(flow().state, kFlowFrontEnd);
    EXPECT_TRUE(c.screen());
    EXPECT_EQ(CallsOf("SessionEndTask::Post").size(), 1u);
    EXPECT_EQ(CallsOf("SessionWriteStatsTask::Post").size(), c.reason == kEndPlayedOut ? 1u : 0u);
    EXPECT_EQ(game().high_scores[1].entries[0].score, c.reason == kEndPlayedOut ? 500 : 0);
  }
}

// ---- Game over: progress, unlocks and badges ----

struct ProgressCase {
  int32_t mode;
  // The gain does not grow evenly with the kills. By the cases below, 10 kills give 30, both 20
  // and 51 give 50, 150 give 100 and 260 give 127, while zero or a negative count gives nothing.
  int32_t kills;
  int32_t before;
  uint32_t unlocked_before;
  int32_t after;
  // A bit's position is not the number of the mode it opens: completing mode 1 sets 0x4, which is
  // bit 2, and that opens mode 4. Completing mode 2 sets no bit.
  uint32_t unlocked_after;
  // Follows the progress and not the mask. Going from 395 to 400 with the bit already set still
  // writes, while a slot that stands at 400 does not.
  bool write;  // a profile write is requested
};

TEST_F(FlowTest, GameOverAdvancesProgressAndOpensTheNextMode) {
  // Indexed by the case's mode, so the entries must stay in the order of modes 0 to 5.
  const uint32_t presets[] = {GuestAddressOf<&ApplyModePreset0>(), GuestAddressOf<&ApplyModePreset1>(),
                              GuestAddressOf<&ApplyModePreset2>(), GuestAddressOf<&ApplyModePreset3>(),
                              GuestAddressOf<&ApplyModePreset4>(), GuestAddressOf<&ApplyModePreset5>()};
  const ProgressCase cases[] = {
      {1, 10, 0, 0, 30, 0, true},        {1, 20, 0, 0, 50, 0, true},      {1, 51, 0, 0, 50, 0, true},
      {1, 150, 0, 0, 100, 0, true},      {1, 260, 0, 0, 127, 0, true},    {1, -7, 100, 0, 100, 0, false},
      {1, 0, 0, 0, 0, 0, false},         {1, 10, 390, 0, 400, 0x4, true}, {1, 10, 400, 0x4, 400, 0x4, false},
      {0, 10, 390, 0, 400, 0x10, true},  {5, 10, 390, 0, 400, 0x1, true}, {4, 10, 390, 0, 400, 0x8, true},
      {3, 10, 390, 0, 400, 0x20, true},  {2, 10, 390, 0, 400, 0, true},   {1, 100000, 0, 0, 400, 0x4, true},
      {1, 10, 395, 0x4, 400, 0x4, true},
  };
  for (const ProgressCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " kills " << c.kills << " from " << c.before);
    Fresh();
    // Progress is kept by board and not by mode, so the mode has to be mapped first; mode 1, for
    // one, lands on board 0.
    int32_t board = ModeMapA(c.mode);
    PlayerSlot* slot = PlayerSlots::Get(0);
    slot->mode_records[board] = c.before;
    slot->unlock_mask = c.unlocked_before;
    StartRound(presets[c.mode]);
    game().scores[0].kills = c.kills;
    GameFlow::EndGame(kEndPlayedOut);
    Step();
    EXPECT_EQ(slot->mode_records[board], c.after);
    EXPECT_EQ(slot->unlock_mask, c.unlocked_after);
    EXPECT_EQ(CallsOf("RequestProfileWrite").size(), c.write ? 1u : 0u);
  }
}

TEST_F(FlowTest, ScoreBadgesAndTheAwardsOfTheChain) {
  struct Case {
    int64_t score;
    uint32_t badges_before;
    uint32_t unlock_before;
    uint32_t badges_after;
    uint32_t awards;  // achievement bits awarded at the end
  };
  // The badge needs more than a million, so exactly 1000000 earns nothing. Filling the last gap,
  // 0x3E to 0x3F, brings award 32. In the last row the badges are complete beforehand, and award
  // 32 is recorded all the same, joined by 16 for the unlock bit 5.
  const Case cases[] = {
      {1000000, 0, 0, 0, 0},
      {1000001, 0, 0, 0x1, 0},
      {1000001, 0x3E, 0, 0x3F, 32},
      {5, 0x3F, 1u << 5, 0x3F, 32 | 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.score);
    Fresh();
    PlayerSlot* slot = PlayerSlots::Get(0);
    slot->badges = c.badges_before;
    slot->unlock_mask = c.unlock_before;
    StartRound(GuestAddressOf<&ApplyModePreset1>());
    game().scores[0].score = c.score;
    // Stands for awards earned during play, which the end must add to and not overwrite: with 32
    // and 16 on top the result is 0x35.
    game().records[0].achievement_bits = 0x5;
    GameFlow::EndGame(kEndPlayedOut);
    Step();
    EXPECT_EQ(slot->badges, c.badges_after);
    // The end's awards are quiet: recorded in the round's bits, then posted with the rest once.
    EXPECT_EQ(game().records[0].achievement_bits, 0x5u | c.awards);
    // The empty test has to come first, since back() must not be called on an empty vector.
    EXPECT_TRUE(CueDouble::Cues().empty() || CueDouble::Cues().back() != 36);
    // An assertion that stops the test, because the next check reads the first element of this
    // list.
    ASSERT_EQ(CallsOf("AchievementTask::Post").size(), 1u);
    EXPECT_EQ(CallsOf("AchievementTask::Post")[0].b, int64_t(0x5u | c.awards));
    EXPECT_EQ(g_profile_prompt->awards_requested, 1);
    g_profile_prompt->awards_requested = 0;
  }
}

TEST_F(FlowTest, WithoutAGameUserOnlyTheSessionEndIsPosted) {
  StartRound(GuestAddressOf<&ApplyModePreset1>());
  // The user is removed only after the round has started, since RequestStart refuses -1.
  flow().game_user = -1;
  game().scores[0].score = 900;
  GameFlow::EndGame(kEndPlayedOut);
  Step();
  EXPECT_EQ(game().high_scores[1].entries[0].score, 0);
  EXPECT_TRUE(CallsOf("SessionWriteStatsTask::Post").empty());
  EXPECT_EQ(CallsOf("SessionEndTask::Post").size(), 1u);
}

TEST_F(FlowTest, ALobbyGameFilesTheJoinedNamesOfItsUsers) {
  struct Case {
    const char* name;
    std::vector<int> users;
    const char* names[4];
    // A separator goes before the name of each joined user except user 0, so users 1 and 2 alone
    // give a text that begins with one.
    std::string expected;
  };
  // Four names of 15 characters and three separators of 3 make 69 characters, so the entry's name
  // needs room for 70 with its terminator.
  const std::string long15(15, 'x');
  const Case cases[] = {
      {"users 1 and 2", {1, 2}, {"Ann", "Bo", "Cy", "Di"}, " & Bo & Cy"},
      {"all four", {0, 1, 2, 3}, {"Ann", "Bo", "Cy", "Di"}, "Ann & Bo & Cy & Di"},
      {"four names of full length", {0, 1, 2, 3}, {long15.c_str(), long15.c_str(), long15.c_str(), long15.c_str()},
       long15 + " & " + long15 + " & " + long15 + " & " + long15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    // Every user gets a name, joined or not, so the name of someone who did not join would show up
    // in the result.
    for (int u = 0; u < 4; ++u) SetName(u, c.names[u]);
    for (int u : c.users) {
      g_lobby_state->players[u].joined = 1;
      // One common team, which is why the round below has a single score record for all its users.
      g_lobby_state->players[u].team = 0;
    }
    *g_start_preset = 0;
    StartRound(GuestAddressOf<&StartGameFromMenu>(), c.users[0]);
    ASSERT_EQ(game().score_count, 1);
    game().scores[0].score = 4321;
    GameFlow::EndGame(kEndPlayedOut);
    Step();
    // Lobby results have their own range of tables starting at kMultiPlayerTableBase, so they do
    // not mix with the results of one player.
    const HighScoreEntry& latest = game().high_scores[kMultiPlayerTableBase + 0].entries[0];
    EXPECT_EQ(latest.score, 4321);
    EXPECT_EQ(std::string(latest.name), c.expected);
    EXPECT_EQ(game().high_scores[0].entries[0].score, 0);  // nothing in the one-player table
    EXPECT_TRUE(CallsOf("SessionWriteStatsTask::Post").empty());
  }
}

}  // namespace
