// A fresh machine with the game's globals constructed, four connected pads at rest and the game flow set up, as
// the start-up leaves them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/mode_presets.h"
#include "draw/video_mode.h"
#include "entities/player_ship.h"
#include "flow/flow_steps.h"
#include "front_end/lobby_screen.h"
#include "front_end/profile_prompt.h"
#include "online/sign_in.h"
#include "spawner/scripted_mode.h"
#include "state/game_flow.h"
#include "state/game_object.h"
#include "state/online_players.h"
#include "state/pad_input.h"
#include "support/cue_double.h"
#include "support/guest_fixture.h"
#include "support/online_watch.h"
#include "ui/menu_system.h"
#include "vos/crt/startup.h"
#include "vos/profile/console_users.h"

namespace ozu::test {

// Opens a screen whose update callback keeps the menus' input (LastMenuInput) and counts the menu updates.
void OpenWatchedMenu();
MenuInput LastMenuInput();
int MenuUpdates();

class FlowTest : public GuestTest {
 public:
  void SetUp() override {
    vos::crt::RunStaticInitializers(ctx);
    PadInput::Init(g_pad_input.get());
    Fresh();
  }

  // Back to the state after start-up (for each case of a table).
  void Fresh() {
    *g_game_flow = GameFlow{};
    *g_game_object = GameObject{};
    GameObject::Construct(g_game_object.get());
    *g_lobby_state = LobbyState{};
    *g_profile_prompt = ProfilePromptState{};
    *g_start_preset = 0;
    *g_lobby_left_block = 0u;
    *g_player_slots = PlayerSlotTable{};
    *g_online_players = OnlinePlayerTable{};
    g_scripted_state->phase = 0;
    *g_edge_run_count = 0;
    *g_system_ui_open = 0;
    g_flow_pause_flag->value = 0;
    g_flow_view_run_flag->value = 0;
    for (int i = 0; i < 4; ++i) {
      Pad(i)->state = vos::input::XInputState{};
      Pad(i)->connected = 1;
    }
    *g_frame_delta = 0.25f;
    vos::system::xam::ConsoleUsers::Get().Reset();  // nobody signed in
    InitOnlineServices();
    InitGameFlow();
    OpenWatchedMenu();
    CueDouble::Install();
    ClearCalls();
  }
  // The sound double's calls and the online tasks posted so far.
  void ClearCalls() {
    ClearRecordedCalls();
    ClearOnlinePosts(ctx);
  }

  PadState* Pad(int i) { return PadInput::GetPad(g_pad_input.get(), i); }
  void Hold(int pad, uint16_t buttons) { Pad(pad)->state.buttons = buttons; }
  void Step() { StepGameFlow(ctx); }
  GameFlow& flow() { return *g_game_flow; }
  GameObject& game() { return *g_game_object; }

  // A round of `preset` started by pad `user` and run to play.
  void StartRound(uint32_t preset, int32_t user = 0) {
    SetPendingModeSetup(preset);
    GameFlow::RequestStart(user);
    Step();
    ASSERT_EQ(flow().state, kFlowPlaying);
    ClearCalls();
  }

  static void SetName(int user, const char* name) {
    OnlinePlayerRecord* record = OnlineServices::GetPlayerRecord(user);
    std::memset(record->display_name, 0, sizeof(record->display_name));
    std::strncpy(record->display_name, name, sizeof(record->display_name) - 1);
  }

  // The online tasks posted so far, as their posting calls.
  static std::vector<PostedCall> CallsOf(const std::string& name) { return OnlinePosts(name); }
};

}  // namespace ozu::test
