// The whole front end walked from the start menu on the real start-up and frame loop, twice: once by scripted pad
// events (the input-script path), once by keyboard keys (the window's key events). Every step names the screen it
// expects and checks the framework's current screen (its slot, title, draw, update and back callbacks and items),
// the flow state and the state the screen works on. Waits count frames, not time; frames in which a worker thread
// holds an online task are not counted.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/mode_presets.h"
#include "flow/main_loop.h"
#include "front_end/boot_screens.h"
#include "front_end/front_end.h"
#include "front_end/leaderboard_mode_list.h"
#include "front_end/lobby_screen.h"
#include "front_end/mode_info.h"
#include "front_end/mode_select.h"
#include "front_end/options_screen.h"
#include "front_end/pause_menu.h"
#include "front_end/play_display.h"
#include "front_end/scroll_text.h"
#include "front_end/start_menu.h"
#include "online/online_tasks.h"
#include "online/profile_tasks.h"
#include "front_end/profile_prompt.h"
#include "front_end/results_screen.h"
#include "front_end/score_view.h"
#include "state/game_flow.h"
#include "state/game_object.h"
#include "support/guest_fixture.h"
#include "support/scratch_folder.h"
#include "ui/menu_system.h"
#include "vos/crt/startup.h"
#include "vos/cvar/cvar.h"
#include "vos/input/input_system.h"
#include "vos/kernel/file_io.h"
#include "vos/kernel/kernel_objects.h"
#include "vos/kernel/kernel_state.h"
#include "vos/profile/console_users.h"
#include "vos/profile/leaderboard_store.h"
#include "vos/video/video.h"

namespace {

using namespace ozu;
namespace fs = std::filesystem;
using vos::GuestAddressOf;
using vos::system::xam::ConsoleUsers;
using vos::system::xam::Panel;

// ---- The machine: started once per process, as the program is ----

const char* const kPlayer = "Pilot";
const char* const kFriends[] = {"Bea", "Cyd"};
constexpr int kRivals = 23;  // with the player and the friends, 26 entries: three pages from the top

struct Machine {
  ozu::test::GuestMachine machine;
  fs::path user = ozu::test::FreshScratchFolder("screen_walk_user");
  std::optional<vos::kernel::KernelState> kernel;
  Panel last_panel = Panel::kNone;
  int exits = 0;
  uint64_t last_panel_player = 0;

  Machine() {
    vos::cvar::SetFlag("throttle", "false");
    vos::cvar::SetFlag("console_users", std::string(kPlayer) + ":online");
    vos::cvar::SetFlag("console_friends", "Bea,Cyd");
    kernel.emplace(nullptr, &machine.memory(), user);
    kernel->AllocateStackRegion(ozu::test::GuestMachine::kStackSize + 0x10000);
    vos::kernel::SetActiveKernelState(&*kernel);
    vos::kernel::SetGameFolder(fs::path(OZU_BINARY_DIR) / "game");
    vos::crt::RunStaticInitializers(machine.ctx());
    SeedBoards();
    // A person would close the system panels; the walk records what was shown and closes them itself.
    ConsoleUsers::Get().SetPresenter([this](Panel panel, int, uint64_t player) {
      last_panel = panel;
      last_panel_player = player;
    });
    ConsoleUsers::Get().SetExitAction([this] { ++exits; });
    Startup(machine.ctx());
  }
  // Every board: the player in the middle, the friends and the rivals around.
  static void SeedBoards() {
    auto& store = vos::system::xam::LeaderboardStore::Get();
    for (uint32_t view = 0; view < 6; ++view) {
      for (int i = 0; i < kRivals; ++i) {
        std::string name = "Rival" + std::to_string(i);
        store.WriteScore(view, ConsoleUsers::PlayerIdFor(name), name, 100000 - i * 1000);
      }
      store.WriteScore(view, ConsoleUsers::PlayerIdFor(kPlayer), kPlayer, 88500);
      store.WriteScore(view, ConsoleUsers::PlayerIdFor(kFriends[0]), kFriends[0], 91500);
      store.WriteScore(view, ConsoleUsers::PlayerIdFor(kFriends[1]), kFriends[1], 70500);
    }
  }
};

Machine& M() {
  static Machine* m = new Machine;  // never destroyed: the start-up's threads live as long as the process
  return *m;
}

// ---- Running frames ----

struct StopLoop {};
int g_frames_left = 0;
bool g_presented = false;
void CountFrames(const char* step) {
  const std::string_view name = step;
  if (name == "PresentFrame") {
    g_presented = true;
  } else if (name == "EmptyFunction" && g_presented) {
    g_presented = false;
    if (--g_frames_left <= 0) throw StopLoop{};  // before anything of the next frame runs
  }
}

void RunFrames(int n) {
  M();
  g_frames_left = n;
  g_presented = false;
  SetMainLoopObserver(&CountFrames);
  try {
    FrameLoop(M().machine.ctx());
  } catch (const StopLoop&) {
  }
  SetMainLoopObserver(nullptr);
}

// ---- What is on screen ----

struct ScreenShape {
  std::string name;
  int32_t slot;
  int32_t title;  // -1: any
  uint32_t draw, update, back;
  std::optional<std::vector<int32_t>> items;  // none: any
};

template <auto Fn>
uint32_t At() {
  return GuestAddressOf<Fn>();
}

const std::vector<int32_t> kModeLabels(std::begin(kModeItemLabels), std::end(kModeItemLabels));

const std::vector<ScreenShape>& Shapes() {
  static const std::vector<ScreenShape> shapes = [] {
    const uint32_t hud = At<&HudScreen::Draw>(), shape_layer = At<&StartMenu::DrawShapeLayer>();
    const uint32_t from_page = At<&OptionsScreen::ReturnFromPage>();
    std::vector<ScreenShape> s = {
        {"boot splash", kSlotTransient, 0, At<&LegalSplashScreen::Draw>(), At<&SplashScreen::Update>(), 0,
         std::vector<int32_t>{}},
        {"banner screen", kSlotTransient, 0, At<&BannerScreen::Draw>(), 0, 0, std::vector<int32_t>{}},
        {"start menu", kSlotStartMenu, 0, At<&StartMenu::Draw>(), 0, 0,
         std::vector<int32_t>{kStartItemSelectMode, kStartItemPlay, kStartItemLeaderboards, kStartItemAchievements,
                              kStartItemOptions, kStartItemExit}},
        {"exit confirmation", kSlotTransient, kExitConfirmTitle, 0, 0, At<&StartMenu::Reopen>(),
         std::vector<int32_t>{kConfirmItemNo, kConfirmItemYes}},
        {"mode select", kSlotModeSelect, 0, At<&MainMenu::DrawFrame>(), At<&MainMenu::Run>(), At<&StartMenu::Reopen>(),
         kModeLabels},
        {"score view from the mode select", kSlotTransient, 0, At<&ScoreViewScreen::Draw>(),
         At<&ScoreViewScreen::Update>(), At<&MainMenu::Reopen>(), std::vector<int32_t>{}},
        {"score view from the list", kSlotTransient, 0, At<&ScoreViewScreen::Draw>(), At<&ScoreViewScreen::Update>(),
         At<&LeaderboardModeList::Reopen>(), std::vector<int32_t>{}},
        {"leaderboard mode list", kSlotLeaderboardModeList, kLeaderboardModeListTitle, shape_layer, 0,
         At<&StartMenu::Reopen>(), kModeLabels},
        {"leaderboard mode list in game", kSlotLeaderboardModeList, kLeaderboardModeListTitle, hud, 0,
         At<&PauseMenu::Reopen>(), kModeLabels},
        {"options", kSlotOptions, kOptionsTitle, shape_layer, 0, At<&OptionsScreen::OnBack>(),
         std::vector<int32_t>{kOptionsItemModes, kOptionsItemControls, kOptionsItemSoundDisplay,
                              kOptionsItemScrollText}},
        {"options in game", kSlotOptions, kOptionsTitle, hud, 0, At<&OptionsScreen::OnBack>(),
         std::vector<int32_t>{kOptionsItemModes, kOptionsItemControls, kOptionsItemSoundDisplay}},
        {"controls page", kSlotTransient, 0, At<&OptionsScreen::DrawControlsPage>(), 0, from_page,
         std::vector<int32_t>{kOptionsItemMove, kOptionsItemAim, kOptionsItemBomb}},
        {"sound and display page", kSlotTransient, kSoundDisplayTitle, shape_layer, 0, from_page,
         std::vector<int32_t>{kOptionsItemEffects, kOptionsItemMusic, kOptionsItemScoreTarget}},
        {"sound and display page in game", kSlotTransient, kSoundDisplayTitle, hud, 0, from_page,
         std::vector<int32_t>{kOptionsItemEffects, kOptionsItemMusic, kOptionsItemScoreTarget}},
        {"mode list", kSlotModeList, kModeListTitle, shape_layer, 0, from_page, kModeLabels},
        {"mode list in game", kSlotModeList, kModeListTitle, hud, 0, from_page, kModeLabels},
        {"scrolling text", kSlotTransient, 0, At<&ScrollingTextScreen::Draw>(), At<&ScrollingTextScreen::Update>(),
         from_page, std::vector<int32_t>{}},
        {"profile prompt", kSlotTransient, -1, At<&ProfilePrompt::Draw>(), At<&ProfilePrompt::Update>(), 0,
         std::vector<int32_t>{}},
        {"player set-up", kSlotLobby, 0, At<&LobbyScreen::Draw>(), At<&LobbyScreen::Update>(),
         At<&LobbyScreen::OnBack>(), std::nullopt},
        {"leave confirmation", kSlotTransient, kLobbyLeaveTitle, 0, 0, At<&LobbyScreen::Reopen>(),
         std::vector<int32_t>{kLobbyStayItem, kLobbyLeaveItem}},
        {"in-game screen", kSlotTransient, 0, At<&PlayDisplay::Draw>(), 0, 0, std::vector<int32_t>{}},
        {"pause menu", kSlotPauseMenu, kPauseTitle, hud, 0, At<&PauseMenu::OnResume>(),
         std::vector<int32_t>{kPauseItemResume, kStartItemOptions, kStartItemLeaderboards, kStartItemAchievements,
                              kPauseItemQuit}},
        {"quit confirmation", kSlotTransient, kQuitConfirmTitle, hud, 0, At<&PauseMenu::Reopen>(),
         std::vector<int32_t>{kConfirmItemNo, kConfirmItemYes}},
        {"results", kSlotTransient, 0, At<&LeaderboardScreen::Draw>(), At<&LeaderboardScreen::Update>(),
         At<&LeaderboardScreen::OnBack>(), std::vector<int32_t>{}},
    };
    const uint32_t pages[6] = {At<&ModeInfoScreen::DrawMode0Page>(), At<&ModeInfoScreen::DrawMode1Page>(),
                               At<&ModeInfoScreen::DrawMode2Page>(), At<&ModeInfoScreen::DrawMode3Page>(),
                               At<&ModeInfoScreen::DrawMode4Page>(), At<&ModeInfoScreen::DrawMode5Page>()};
    for (int m = 0; m < 6; ++m) {
      const std::string page = "mode information page " + std::to_string(m);
      s.push_back({page + " from the mode select", kSlotTransient, 0, pages[m], At<&ModeInfoScreen::Update>(),
                   At<&MainMenu::Reopen>(), std::vector<int32_t>{}});
      s.push_back({page + " from the mode list", kSlotTransient, 0, pages[m], At<&ModeInfoScreen::Update>(),
                   At<&ModeListScreen::Reopen>(), std::vector<int32_t>{}});
      // A mode never played: its page's one item starts it.
      s.push_back({page + " before a first game", kSlotTransient, 0, pages[m], At<&ModeInfoScreen::Update>(),
                   At<&MainMenu::Reopen>(), std::nullopt});
    }
    return s;
  }();
  return shapes;
}

std::string PageName(int32_t mode, const char* opener) {
  return "mode information page " + std::to_string(mode) + " " + opener;
}

std::vector<int32_t> ItemLabels() {
  std::vector<int32_t> ids;
  for (int32_t i = 0; i < MenuSystem::GetItemCount(); ++i) ids.push_back(MenuSystem::GetItemId(i));
  return ids;
}

// The name of the current screen, or its description when no known screen matches.
std::string Shown() {
  const MenuState& s = *g_menu_state;
  const std::vector<int32_t> items = ItemLabels();
  for (const ScreenShape& shape : Shapes()) {
    if (int32_t(s.slot) != shape.slot || (shape.title != -1 && int32_t(s.title_id) != shape.title) ||
        uint32_t(s.screen_draw) != shape.draw || uint32_t(s.update_callback) != shape.update ||
        uint32_t(s.back_handler) != shape.back || (shape.items && *shape.items != items))
      continue;
    return shape.name;
  }
  std::string d = "unknown screen: slot " + std::to_string(int32_t(s.slot)) + ", title " +
                  std::to_string(int32_t(s.title_id)) + ", items";
  for (int32_t id : items) d += " " + std::to_string(id);
  return d;
}

// ---- The two ways of pressing ----

enum class Control {
  kA, kB, kX, kY, kStart, kUp, kDown, kLeft, kRight, kLeftShoulder, kRightShoulder, kRightTrigger, kBack, kStickDown
};

class Driver {
 public:
  virtual ~Driver() = default;
  virtual const char* name() const = 0;
  // Becomes the input the title reads.
  virtual void Attach() = 0;
  // Holds a control from the next frame on, or lets it go.
  virtual void Hold(Control c, bool down, int pad = 0) = 0;
  // Whether a second player's pad can be pressed.
  virtual bool HasSecondPad() const = 0;
};

// Timed pad events in the input-script format, read by the input system as the swaps reach their frames.
class ScriptDriver : public Driver {
 public:
  const char* name() const override { return "pad script"; }
  void Attach() override {
    vos::input::SetActiveInputSystem(&input_);
    Send("");
  }
  void Hold(Control c, bool down, int pad) override {
    static const char* const kNames[] = {"a",          "b",  "x",  "y",  "start", "dpad_up", "dpad_down", "dpad_left",
                                         "dpad_right", "lb", "rb", "rt", "back",  "ly"};
    const char* value = !down ? "0" : c == Control::kStickDown ? "-1" : "1";
    Send(std::to_string(pad) + " " + kNames[int(c)] + " " + value);
    if (pad > used_pads_) used_pads_ = pad;
  }
  bool HasSecondPad() const override { return true; }

 private:
  // A script starting at the next frame's swap; every pad used so far stays driven (connected).
  void Send(const std::string& event) {
    Track(event);
    const std::string frame = std::to_string(vos::video::SwapCount());
    std::string text;
    for (int p = 0; p <= used_pads_; ++p) text += frame + " " + std::to_string(p) + " lx 0\n";
    // A script restarts every pad from rest: what is held is held again.
    for (const auto& [pad, control] : held_)
      text += frame + " " + std::to_string(pad) + " " + control + (control == "ly" ? " -1\n" : " 1\n");
    input_.SetScript(vos::input::ParseInputScript(text, "walk"));
  }
  void Track(const std::string& event) {
    if (event.empty()) return;
    int pad = event[0] - '0';
    std::string control = event.substr(2, event.rfind(' ') - 2);
    bool down = event.back() != '0';
    std::erase_if(held_, [&](const auto& h) { return h.first == pad && h.second == control; });
    if (down) held_.push_back({pad, control});
  }
  vos::input::InputSystem input_;
  int used_pads_ = 0;
  std::vector<std::pair<int, std::string>> held_;
};

// Key events as the window delivers them; the keyboard stands for pad 0.
class KeyboardDriver : public Driver {
 public:
  const char* name() const override { return "keyboard"; }
  void Attach() override {
    input_.SetKeyboardAttached(true);
    vos::input::SetActiveInputSystem(&input_);
  }
  void Hold(Control c, bool down, int) override {
    static const SDL_Scancode kKeys[] = {SDL_SCANCODE_RETURN, SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_X,
                                         SDL_SCANCODE_Y,      SDL_SCANCODE_SPACE,     SDL_SCANCODE_I,
                                         SDL_SCANCODE_K,      SDL_SCANCODE_J,         SDL_SCANCODE_L,
                                         SDL_SCANCODE_Q,      SDL_SCANCODE_E,         SDL_SCANCODE_C,
                                         SDL_SCANCODE_ESCAPE, SDL_SCANCODE_S};
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = kKeys[int(c)];
    input_.HandleSdlEvent(&e);
  }
  bool HasSecondPad() const override { return false; }

 private:
  vos::input::InputSystem input_;
};

// ---- The walk ----

class ScreenWalk {
 public:
  explicit ScreenWalk(Driver& d) : d_(d) {}

  void Press(Control c, int pad = 0) {
    d_.Hold(c, true, pad);
    Frames(1);
    d_.Hold(c, false, pad);
    Frames(1);
    // A direction locks the other axis out for a few frames, as it would a person's thumb.
    if (c == Control::kUp || c == Control::kDown || c == Control::kLeft || c == Control::kRight ||
        c == Control::kStickDown)
      Until([] { return g_game_flow->horizontal_lock <= 0 && g_game_flow->vertical_lock <= 0; }, kAxisLockFrames);
  }
  // Runs frames, keeping the trail of screens shown at the end of each.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      RunFrames(1);
      std::string now = Shown();
      seen_.insert(now);
      if (trail_.empty() || trail_.back() != now) trail_.push_back(now);
    }
  }
  // Frames until `done` holds; false after `limit` frames. Frames in which a worker thread holds an online task
  // (the session's start and end run there, and the reads queue behind them) do not count: a busy machine may
  // take any number of frames over it.
  bool Until(const std::function<bool()>& done, int limit) {
    for (int counted = 0, waited = 0; counted < limit;) {
      if (done()) return true;
      const bool on_thread = WorkerThreadBusy();
      Frames(1);
      if (on_thread && ++waited < kThreadWaitFrames)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      else
        ++counted;
    }
    return done();
  }
  static bool WorkerThreadBusy() {
    for (TaskWorker* worker : {g_task_worker_a.get(), g_task_worker_b.get()}) {
      const uint32_t task = worker->current;
      if (task && vos::AtomicLoad(vos::GuestToHost<OnlineTask>(task)->state) == kTaskOnWorker) return true;
    }
    return false;
  }
  static constexpr int kThreadWaitFrames = 100000;  // a thread that never finishes ends the wait
  bool UntilShown(const std::string& name, int limit = 600) {
    return Until([&] { return Shown() == name; }, limit);
  }
  // The screens shown since the last call.
  std::vector<std::string> Trail() {
    std::vector<std::string> t;
    t.swap(trail_);
    if (!t.empty()) trail_.push_back(t.back());
    return t;
  }

  // Down presses until the cursor is on item n (the lists wrap).
  void CursorTo(int32_t n) {
    for (int i = 0; i < 12 && MenuSystem::GetCursor() != n; ++i) Press(Control::kDown);
    ASSERT_EQ(MenuSystem::GetCursor(), n) << Shown();
  }
  // The mode select's grid: left to the first column, then up to its top.
  void GridToFirst() {
    for (int i = 0; i < 3 && MenuSystem::GetCursor() >= kModeSelectRows; ++i) Press(Control::kLeft);
    for (int i = 0; i < 3 && MenuSystem::GetCursor() > 0; ++i) Press(Control::kUp);
    ASSERT_EQ(MenuSystem::GetCursor(), 0);
  }
  // A score view read has landed (rows, or the end of a read without rows).
  bool ScoresRead() {
    return Until([] { return !*g_score_read_in_flight && !*g_score_refresh_pending; }, 600) &&
           *g_score_visible_rows > 0;
  }
  Panel TakePanel() {
    Panel p = M().last_panel;
    M().last_panel = Panel::kNone;
    if (p != Panel::kNone) ConsoleUsers::Get().ClosePanel();
    Frames(2);
    return p;
  }

  void Run();

 private:
  void StartMenuItems();
  void ModeSelect();
  void Leaderboards();
  void Options();
  void PlayerSetUp();
  void Game();

  Driver& d_;
  std::vector<std::string> trail_;
  std::set<std::string> seen_;
  const int32_t mode_ = ModeFromItemLabel(kModeItemLabels[0]);  // the mode select's first item
  bool first_game_ = false;
};

#define EXPECT_SHOWN(screen) EXPECT_EQ(Shown(), screen) << d_.name()
#define ASSERT_SHOWN(screen) ASSERT_EQ(Shown(), screen) << d_.name()

void ScreenWalk::Run() {
  M();
  d_.Attach();
  // The boot screens give way to A presses (only the first walk sees them).
  for (int i = 0; i < 60 && Shown() != "start menu"; ++i) Press(Control::kA);
  ASSERT_SHOWN("start menu");
  ASSERT_EQ(int32_t(g_game_flow->state), kFlowFrontEnd);
  ASSERT_NO_FATAL_FAILURE(StartMenuItems());
  ASSERT_NO_FATAL_FAILURE(ModeSelect());
  ASSERT_NO_FATAL_FAILURE(Leaderboards());
  ASSERT_NO_FATAL_FAILURE(Options());
  ASSERT_NO_FATAL_FAILURE(PlayerSetUp());
  ASSERT_NO_FATAL_FAILURE(Game());
  EXPECT_SHOWN("start menu");

  // "yes" leaves for the system menu (the test's exit action stands in for the end of the title).
  CursorTo(5);
  Press(Control::kA);
  ASSERT_SHOWN("exit confirmation");
  Press(Control::kDown);
  Press(Control::kA);
  EXPECT_EQ(M().exits, 1);
  M().exits = 0;
  Press(Control::kB);
  ASSERT_SHOWN("start menu");

  // At the end of every frame the screen was a known one; every screen of the front end was on show.
  std::set<std::string> expected = {
      "start menu", "exit confirmation", "mode select", "score view from the mode select",
      "leaderboard mode list", "score view from the list", "options", "controls page", "sound and display page",
      "mode list", "scrolling text", "profile prompt", "player set-up", "in-game screen", "pause menu",
      "options in game", "mode list in game", "sound and display page in game", "leaderboard mode list in game",
      "quit confirmation", "results", PageName(mode_, "from the mode select"),
      PageName(ModeFromItemLabel(kModeItemLabels[2]), "from the mode list"), PageName(mode_, "from the mode list")};
  if (d_.HasSecondPad()) expected.insert("leave confirmation");
  if (first_game_) expected.insert(PageName(mode_, "before a first game"));
  std::set<std::string> seen = seen_;
  seen.erase("boot splash");
  seen.erase("banner screen");
  EXPECT_EQ(seen, expected) << d_.name();
}

void ScreenWalk::StartMenuItems() {
  CursorTo(5);
  Press(Control::kA);
  ASSERT_SHOWN("exit confirmation");
  EXPECT_EQ(MenuSystem::GetCursor(), 0);  // on "no"
  Press(Control::kB);
  ASSERT_SHOWN("start menu");
  Press(Control::kA);
  ASSERT_SHOWN("exit confirmation");
  Press(Control::kA);
  ASSERT_SHOWN("start menu");
  EXPECT_EQ(M().exits, 0);
  EXPECT_EQ(M().last_panel, Panel::kNone);
  CursorTo(3);
  Press(Control::kA);
  EXPECT_EQ(TakePanel(), Panel::kAchievements);
  ASSERT_SHOWN("start menu");
}

void ScreenWalk::ModeSelect() {
  CursorTo(0);
  Press(Control::kA);
  // A profile not read yet is read behind the prompt first.
  ASSERT_TRUE(UntilShown("mode select")) << Shown();
  EXPECT_EQ(uint32_t(g_menu_state->item_drawer), At<&MainMenu::Draw>());  // the mode panels
  EXPECT_EQ(uint32_t(g_menu_state->prompt_filler), At<&MainMenu::BuildButtonLegend>());
  GridToFirst();
  if (MenuSystem::IsItemEnabled(M().machine.ctx(), kModeSelectRows)) {
    Press(Control::kRight);
    EXPECT_EQ(MenuSystem::GetCursor(), kModeSelectRows) << "the grid's second column";
    Press(Control::kLeft);
    ASSERT_EQ(MenuSystem::GetCursor(), 0);
  }
  if (MenuSystem::IsItemEnabled(M().machine.ctx(), 1)) {
    Press(Control::kDown);
    EXPECT_EQ(MenuSystem::GetCursor(), 1);
    Press(Control::kUp);
    ASSERT_EQ(MenuSystem::GetCursor(), 0);
  }

  // X: the selected mode's information page; A or B leave it.
  const std::string page = PageName(mode_, "from the mode select");
  Press(Control::kX);
  ASSERT_SHOWN(page);
  Press(Control::kA);
  ASSERT_SHOWN("mode select");
  Press(Control::kX);
  ASSERT_SHOWN(page);
  Press(Control::kB);
  ASSERT_SHOWN("mode select");

  // Y: the selected mode's board in the score view; Y again leaves it.
  Press(Control::kY);
  ASSERT_SHOWN("score view from the mode select");
  EXPECT_EQ(int32_t(*g_score_board), BoardFromItemLabel(kModeItemLabels[0]));
  EXPECT_EQ(int32_t(*g_score_page), kScorePageFriends);
  EXPECT_TRUE(ScoresRead());
  Press(Control::kY);
  ASSERT_SHOWN("mode select");
  Press(Control::kB);
  ASSERT_SHOWN("start menu");
}

void ScreenWalk::Leaderboards() {
  CursorTo(2);
  Press(Control::kStart);  // Start selects as A does
  ASSERT_SHOWN("leaderboard mode list");
  CursorTo(1);
  Press(Control::kA);
  ASSERT_SHOWN("score view from the list");
  EXPECT_EQ(int32_t(*g_score_board), BoardFromItemLabel(kModeItemLabels[1]));

  // Friends: the player and both friends, by rank.
  EXPECT_EQ(int32_t(*g_score_page), kScorePageFriends);
  ASSERT_TRUE(ScoresRead());
  std::vector<std::string> names;
  for (int i = 0; i < *g_score_visible_rows; ++i) names.push_back((*g_score_rows)[size_t(i)].name);
  EXPECT_EQ(names, (std::vector<std::string>{"Bea", "Pilot", "Cyd"}));
  EXPECT_EQ(int32_t(*g_score_cursor), 1) << "the window opens on the player's row";
  Press(Control::kDown);
  EXPECT_EQ(int32_t(*g_score_cursor), 2);
  Press(Control::kA);  // the gamer card of the row under the cursor
  EXPECT_EQ(M().last_panel_player, ConsoleUsers::PlayerIdFor(kFriends[1]));
  EXPECT_EQ(TakePanel(), Panel::kGamerCard);
  ASSERT_SHOWN("score view from the list");

  // Around the player: a window holding the player's row.
  Press(Control::kX);
  EXPECT_EQ(int32_t(*g_score_page), kScorePageAround);
  ASSERT_TRUE(ScoresRead());
  bool own = false;
  for (int i = 0; i < *g_score_visible_rows; ++i) own |= std::string((*g_score_rows)[size_t(i)].name) == kPlayer;
  EXPECT_TRUE(own);

  // From the top: ten rows a window, the shoulders move a window on and back.
  Press(Control::kX);
  EXPECT_EQ(int32_t(*g_score_page), kScorePageTop);
  ASSERT_TRUE(ScoresRead());
  EXPECT_EQ(int32_t(*g_score_first_rank), 0);
  EXPECT_EQ(int32_t(*g_score_visible_rows), kScorePageRows);
  EXPECT_EQ(int32_t(*g_score_total_rows), kRivals + 3);
  Press(Control::kRightShoulder);
  ASSERT_TRUE(ScoresRead());
  EXPECT_EQ(int32_t(*g_score_first_rank), kScorePageRows);
  EXPECT_EQ(int32_t((*g_score_rows)[0].rank), kScorePageRows + 1);
  Press(Control::kLeftShoulder);
  ASSERT_TRUE(ScoresRead());
  EXPECT_EQ(int32_t(*g_score_first_rank), 0);

  // The pages wrap; Y does not leave a view opened from the list.
  Press(Control::kX);
  EXPECT_EQ(int32_t(*g_score_page), kScorePageFriends);
  ASSERT_TRUE(ScoresRead());
  Press(Control::kY);
  ASSERT_SHOWN("score view from the list");
  Press(Control::kBack);
  ASSERT_SHOWN("leaderboard mode list");
  EXPECT_EQ(MenuSystem::GetCursor(), 1);
  Press(Control::kB);
  ASSERT_SHOWN("start menu");
}

void ScreenWalk::Options() {
  CursorTo(4);
  Press(Control::kA);
  ASSERT_SHOWN("options");

  // The mode list and its information pages.
  Press(Control::kA);
  ASSERT_SHOWN("mode list");
  Press(Control::kStickDown);  // the left stick moves as the d-pad does
  Press(Control::kStickDown);
  ASSERT_EQ(MenuSystem::GetCursor(), 2);
  Press(Control::kA);
  ASSERT_SHOWN(PageName(ModeFromItemLabel(kModeItemLabels[2]), "from the mode list"));
  Press(Control::kB);
  ASSERT_SHOWN("mode list");
  EXPECT_EQ(MenuSystem::GetCursor(), 2);
  Press(Control::kB);
  ASSERT_SHOWN("options");

  // The control scheme: on and off again.
  CursorTo(1);
  Press(Control::kA);
  ASSERT_SHOWN("controls page");
  Press(Control::kRight);
  EXPECT_EQ(uint32_t(PlayerSlots::Get(0)->option_flags) & kOptionMoveRightStick, kOptionMoveRightStick);
  Press(Control::kLeft);
  EXPECT_EQ(uint32_t(PlayerSlots::Get(0)->option_flags) & kOptionMoveRightStick, 0u);
  Press(Control::kB);
  ASSERT_SHOWN("options");

  // The volumes and the score target: a step each way.
  CursorTo(2);
  Press(Control::kA);
  ASSERT_SHOWN("sound and display page");
  const float effects = PlayerSlots::Get(0)->sfx_volume;
  Press(Control::kLeft);
  EXPECT_LT(float(PlayerSlots::Get(0)->sfx_volume), effects);
  Press(Control::kRight);
  EXPECT_EQ(float(PlayerSlots::Get(0)->sfx_volume), effects);
  CursorTo(2);
  Press(Control::kRight);
  EXPECT_EQ(int32_t(PlayerSlots::Get(0)->display_option), 1);
  Press(Control::kLeft);
  EXPECT_EQ(int32_t(PlayerSlots::Get(0)->display_option), 0);
  Press(Control::kB);
  ASSERT_SHOWN("options");

  // The scrolling text runs by itself, faster while the right trigger is held.
  CursorTo(3);
  Press(Control::kA);
  ASSERT_SHOWN("scrolling text");
  auto advance = [&](int frames) {
    const float from = g_scroll_text_state->offset;
    Frames(frames);
    return std::fmod(float(g_scroll_text_state->offset) - from + float(g_scroll_text_state->height),
                     float(g_scroll_text_state->height));
  };
  const float idle = advance(20);
  EXPECT_GT(idle, 0.0f);
  d_.Hold(Control::kRightTrigger, true);
  Frames(1);
  const float held = advance(20);
  d_.Hold(Control::kRightTrigger, false);
  Frames(1);
  EXPECT_GT(held, idle);
  Press(Control::kB);
  ASSERT_SHOWN("options");
  EXPECT_EQ(MenuSystem::GetCursor(), 3);

  // Leaving with changes saves the profile behind the prompt.
  ASSERT_TRUE(*g_options_changed);
  Trail();
  Press(Control::kB);
  ASSERT_TRUE(UntilShown("start menu")) << Shown();
  const std::vector<std::string> trail = Trail();
  EXPECT_NE(std::find(trail.begin(), trail.end(), "profile prompt"), trail.end());
}

void ScreenWalk::PlayerSetUp() {
  CursorTo(1);
  Press(Control::kA);
  ASSERT_SHOWN("player set-up");
  if (d_.HasSecondPad()) {
    // A second player joins: leaving now asks first.
    Press(Control::kA, 1);
    EXPECT_TRUE(g_lobby_state->players[1].joined);
    Press(Control::kB);
    ASSERT_SHOWN("leave confirmation");
    Press(Control::kA);  // stay
    ASSERT_SHOWN("player set-up");
    // A game of two started here comes back here when it is quit.
    ASSERT_EQ(MenuSystem::GetCursor(), 0);
    ASSERT_TRUE(MenuSystem::IsItemEnabled(M().machine.ctx(), 0));
    Press(Control::kA);
    ASSERT_TRUE(Until([] { return int32_t(g_game_flow->state) == kFlowPlaying; }, 60));
    ASSERT_SHOWN("in-game screen");
    EXPECT_TRUE(g_game_object->rules.multiplayer);
    Press(Control::kStart);
    ASSERT_SHOWN("pause menu");
    CursorTo(4);
    Press(Control::kA);
    ASSERT_SHOWN("quit confirmation");
    Press(Control::kDown);
    Press(Control::kA);
    ASSERT_TRUE(UntilShown("player set-up", 60)) << Shown();
    EXPECT_EQ(int32_t(g_game_flow->state), kFlowFrontEnd);
    EXPECT_TRUE(g_lobby_state->players[1].joined);
    Press(Control::kB, 1);
    EXPECT_FALSE(g_lobby_state->players[1].joined);
  }
  Press(Control::kB);
  ASSERT_SHOWN("start menu");
}

void ScreenWalk::Game() {
  CursorTo(0);
  Press(Control::kA);
  ASSERT_TRUE(UntilShown("mode select"));
  GridToFirst();
  const int32_t mode = mode_;
  // A mode stays new until a game of it makes progress.
  first_game_ = PlayerSlots::IsModeNew(ModeMapACopy(mode));
  Press(Control::kA);
  if (first_game_) {
    ASSERT_SHOWN(PageName(mode, "before a first game"));
    ASSERT_EQ(ItemLabels(), std::vector<int32_t>{kModeItemLabels[0]});
    Press(Control::kA);
  }
  ASSERT_TRUE(Until([] { return int32_t(g_game_flow->state) == kFlowPlaying; }, 60));
  ASSERT_SHOWN("in-game screen");
  EXPECT_EQ(int32_t(g_game_object->rules.mode), mode);

  // The pause menu and what it leads to.
  Press(Control::kStart);
  ASSERT_SHOWN("pause menu");
  EXPECT_EQ(int32_t(g_game_flow->state), kFlowPaused);
  CursorTo(1);
  Press(Control::kA);
  ASSERT_SHOWN("options in game");
  Press(Control::kA);
  ASSERT_SHOWN("mode list in game");
  EXPECT_EQ(ModeFromItemLabel(MenuSystem::GetSelectedItemId()), mode) << "the list opens on the mode played";
  Press(Control::kA);
  ASSERT_SHOWN(PageName(mode, "from the mode list"));
  Press(Control::kB);
  ASSERT_SHOWN("mode list in game");
  Press(Control::kB);
  ASSERT_SHOWN("options in game");
  CursorTo(1);
  Press(Control::kA);
  ASSERT_SHOWN("controls page");
  Press(Control::kB);
  ASSERT_SHOWN("options in game");
  CursorTo(2);
  Press(Control::kA);
  ASSERT_SHOWN("sound and display page in game");
  Press(Control::kB);
  ASSERT_SHOWN("options in game");
  Press(Control::kB);  // nothing changed: no prompt
  ASSERT_SHOWN("pause menu");

  // A change made during the game is saved behind the prompt, over the game, on the way back to the pause menu.
  Press(Control::kA);
  ASSERT_SHOWN("options in game");
  CursorTo(2);
  Press(Control::kA);
  ASSERT_SHOWN("sound and display page in game");
  CursorTo(1);
  const float music = PlayerSlots::Get(0)->music_volume;
  Press(Control::kLeft);
  Press(Control::kRight);
  EXPECT_EQ(float(PlayerSlots::Get(0)->music_volume), music);
  Press(Control::kB);
  ASSERT_SHOWN("options in game");
  Trail();
  Press(Control::kB);
  ASSERT_TRUE(UntilShown("pause menu")) << Shown();
  EXPECT_EQ(Trail(), (std::vector<std::string>{"options in game", "profile prompt", "pause menu"}));
  EXPECT_EQ(int32_t(g_game_flow->state), kFlowPaused);

  CursorTo(2);
  Press(Control::kA);
  ASSERT_SHOWN("leaderboard mode list in game");
  Press(Control::kA);
  ASSERT_SHOWN("score view from the list");
  EXPECT_TRUE(ScoresRead());
  Press(Control::kB);
  ASSERT_SHOWN("leaderboard mode list in game");
  Press(Control::kB);
  ASSERT_SHOWN("pause menu");

  CursorTo(3);
  Press(Control::kA);
  EXPECT_EQ(TakePanel(), Panel::kAchievements);
  ASSERT_SHOWN("pause menu");
  CursorTo(4);
  Press(Control::kA);
  ASSERT_SHOWN("quit confirmation");
  Press(Control::kB);
  ASSERT_SHOWN("pause menu");
  EXPECT_EQ(int32_t(g_game_flow->state), kFlowPaused);
  CursorTo(0);
  Press(Control::kA);
  ASSERT_SHOWN("in-game screen");
  EXPECT_EQ(int32_t(g_game_flow->state), kFlowPlaying);

  // The mode's clock runs out (moved on to its last five seconds): the results, after the profile's save when the
  // game asked for one.
  ASSERT_EQ(float(g_game_object->rules.time_limit), kTimeLimitMode0);
  g_game_object->play_clock = kTimeLimitMode0 - 5.0f;
  Trail();
  ASSERT_TRUE(UntilShown("results", 20 * 60)) << Shown();
  for (const std::string& s : Trail())
    EXPECT_TRUE(s == "in-game screen" || s == "profile prompt" || s == "results") << s;
  EXPECT_EQ(int32_t(g_game_flow->state), kFlowFrontEnd);
  Press(Control::kB);
  ASSERT_SHOWN("mode select");
  Press(Control::kB);
  ASSERT_SHOWN("start menu");
}

TEST(ScreenWalkTest, EveryScreenIsReachedByPadScriptAndByKeyboardFromTheStartMenu) {
  ScriptDriver pad;
  {
    SCOPED_TRACE("pad script");
    ScreenWalk(pad).Run();
  }
  if (HasFatalFailure()) return;
  KeyboardDriver keyboard;
  {
    SCOPED_TRACE("keyboard");
    ScreenWalk(keyboard).Run();
  }
  vos::input::SetActiveInputSystem(nullptr);
}

}  // namespace
