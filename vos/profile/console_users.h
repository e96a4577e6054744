// The console's user services, local and in process: who is signed in on each controller (from the configuration,
// and changed at run time by the host or by tests), the notification listeners and their queues, and the system
// panels, which announce themselves through the system-interface notification. Thread-safe: the title's thread
// asks every frame while the host's UI thread may sign players in or close a panel.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "vos/cvar/cvar.h"

VOS_DECLARE_string(console_users);

namespace vos::system::xam {

constexpr int kMaxUsers = 4;
constexpr size_t kMaxGamertagLength = 15;

// Sign-in states as the console reports them.
constexpr uint32_t kSigninNone = 0;
constexpr uint32_t kSigninLocal = 1;
constexpr uint32_t kSigninOnline = 2;

// Results of the user queries.
constexpr uint32_t kResultSuccess = 0;
constexpr uint32_t kResultNoSuchUser = 0x525;

// Notification areas (listener mask bits) and the notifications we post.
constexpr uint32_t kAreaSystem = 0x1;
constexpr uint32_t kAreaLive = 0x2;
constexpr uint32_t kNotifySystemUi = 9;             // parameter 1 shown, 0 hidden
constexpr uint32_t kNotifySigninChanged = 10;  // parameter: mask of the controllers with a player

enum class Panel { kNone, kSignin, kAchievements, kGamerCard };

struct ConsoleUser {
  std::string gamertag;  // empty: no player on this controller
  uint64_t player_id = 0;
  uint32_t signin_state = kSigninNone;
};

class ConsoleUsers {
 public:
  // The process's services; configured from the flag on first use (a bad flag value ends the title with a message).
  static ConsoleUsers& Get();

  // Replaces every user from a flag value; on a bad value nothing changes and the error says why.
  std::string Configure(std::string_view spec);
  // No players, no listeners' notifications, no panel, no injected failures, the default exit action.
  void Reset();

  // The id a gamertag always gets.
  static uint64_t PlayerIdFor(std::string_view gamertag);

  // Changes by the host or by tests.
  void SignIn(int controller, std::string gamertag, uint32_t state = kSigninOnline);
  void SignOut(int controller);
  void SetSigninState(int controller, uint32_t state);
  void SetPlayerId(int controller, uint64_t id);
  ConsoleUser User(int controller);
  // Makes the id or the name query of a controller fail (until cleared), as a console service can.
  void FailIdQuery(int controller, bool fail);
  void FailNameQuery(int controller, bool fail);

  // The console's queries.
  uint32_t GetPlayerId(int controller, uint64_t* id);
  // Copies the gamertag, zero-terminated and cut to fit `size` bytes; negative when there is no name.
  int32_t GetName(int controller, char* buffer, uint32_t size);
  uint32_t GetSigninState(int controller);

  // Notification listeners: a handle for an area mask; every later notification of those areas is queued for it.
  uint32_t CreateListener(uint32_t area_mask);
  void Post(uint32_t id, uint32_t parameter);
  // Takes the oldest queued notification (of `match_id` only, when not 0); false when none or an unknown handle.
  bool GetNext(uint32_t listener, uint32_t match_id, uint32_t* id, uint32_t* parameter);

  // System panels. Showing one posts "system interface shown"; closing it posts "hidden". Without a presenter a
  // panel closes on the next tick.
  using Presenter = std::function<void(Panel, int controller, uint64_t player_id)>;
  void SetPresenter(Presenter presenter);
  void ShowPanel(Panel panel, int controller, uint64_t player_id = 0);
  void ClosePanel();
  Panel open_panel();
  // Once per presented frame.
  void Tick();

  // Leaving the title for the system menu; tests replace it (the default logs, finishes writes and exits 0).
  using ExitAction = std::function<void()>;
  void SetExitAction(ExitAction action);
  void ExitToSystemMenu();

 private:
  struct Listener {
    uint32_t handle;
    uint32_t mask;
    std::deque<std::pair<uint32_t, uint32_t>> queue;
  };
  static uint32_t AreaOf(uint32_t id);
  void PostLocked(uint32_t id, uint32_t parameter);

  std::recursive_mutex lock_;
  std::array<ConsoleUser, kMaxUsers> users_{};
  std::array<bool, kMaxUsers> fail_id_{};
  std::array<bool, kMaxUsers> fail_name_{};
  std::vector<Listener> listeners_;
  uint32_t next_listener_ = 0xF0000004;
  Panel panel_ = Panel::kNone;
  bool close_on_tick_ = false;
  Presenter presenter_;
  ExitAction exit_action_;
};

}  // namespace vos::system::xam
