/*
 * Keeps the signed-in players, the notification queues and the one open system panel behind a
 * single recursive lock. Get builds the instance and fills it through Configure; after that
 * SignIn, SignOut, ShowPanel and ClosePanel change the state and queue a notification through
 * PostLocked, which a listener's owner takes with GetNext. A controller counts as occupied when
 * its player_id is not 0; the queries and the sign-in mask test that, not the gamertag. The
 * presenter and the exit action are copied under the lock and called after its release.
 */
#include "vos/profile/console_users.h"

#include <cstdlib>
#include <cstring>

#include "vos/kernel/kernel_objects.h"
#include "vos/kernel/kernel_state.h"
#include "vos/kernel/system_library.h"
#include "vos/base/fatal_error.h"
#include "vos/base/title_close.h"
#include "vos/logging/log.h"
#include "vos/logging/state_hash.h"

VOS_DEFINE_string(console_users, "Pilot:online", "Console",
                  "Players signed in on controllers 1 to 4, separated by ',': a gamertag (1 to 15 characters) with "
                  "':online' or ':local' (online when left out); an empty entry leaves that controller free");

namespace vos::system::xam {

namespace {

// Controllers are indexed 0 to 3 here, while the flag's error messages and the panel log count
// from 1.
bool ValidController(int controller) { return controller >= 0 && controller < kMaxUsers; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

void DefaultExit() {
  logging::Core()->info("Title asked for the system menu; shutting down");
  CloseTitle(true);  // the title asks from its own thread
}

}  // namespace

ConsoleUsers& ConsoleUsers::Get() {
  // The static initialiser runs once even when threads race for the first call; the others wait
  // until Configure is done. The object is never deleted, so threads still running at process exit
  // do not find it destroyed.
  static ConsoleUsers* users = [] {
    auto* made = new ConsoleUsers();
    std::string error = made->Configure(cvar::FLAGS_console_users);
    if (!error.empty()) {
      std::string text = "--console_users=\"" + cvar::FLAGS_console_users + "\" is not valid: " + error;
      kernel::ShowFatalErrorAndExit(text.c_str());
    }
    return made;
  }();
  return *users;
}

uint64_t ConsoleUsers::PlayerIdFor(std::string_view gamertag) {
  // FNV-1a of the lower-case gamertag under a fixed local prefix: stable between runs and machines.
  uint64_t hash = 0xcbf29ce484222325ull;
  for (char c : gamertag) {
    hash ^= uint8_t(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    hash *= 0x100000001b3ull;
  }
  // The fixed top bits and the forced low bit keep the id from ever being 0, which elsewhere means
  // no player.
  return 0x0009000000000000ull | (hash & 0x0000FFFFFFFFFFFFull) | 1u;
}

// Parses into a local array and stores it under the lock only after every entry has passed, so an
// early return leaves the old users in place. No notification is posted. "Red:local,,Blue" puts
// Red on index 0 as local, leaves 1 free and puts Blue on 2 as online.
std::string ConsoleUsers::Configure(std::string_view spec) {
  std::array<ConsoleUser, kMaxUsers> users{};
  int controller = 0;
  size_t start = 0;
  for (;;) {
    size_t comma = spec.find(',', start);
    std::string_view entry = Trim(spec.substr(start, comma == std::string_view::npos ? spec.npos : comma - start));
    // Tested before the empty check, so a fifth entry is refused even when blank: "a,b,c,d," fails
    // on its trailing comma.
    if (controller >= kMaxUsers) return "more than four controllers are named";
    if (!entry.empty()) {
      std::string_view tag = entry, state = "online";
      // The split is at the first colon: "Red:" leaves an empty state and "Red:x:local" leaves
      // "x:local", and both are refused below.
      if (size_t colon = entry.find(':'); colon != entry.npos) {
        tag = Trim(entry.substr(0, colon));
        state = Trim(entry.substr(colon + 1));
      }
      if (tag.empty() || tag.size() > kMaxGamertagLength)
        return "controller " + std::to_string(controller + 1) + ": a gamertag has 1 to 15 characters";
      for (char c : tag)
        if (c < 0x20 || c > 0x7E || c == ':' || c == ',')
          return "controller " + std::to_string(controller + 1) + ": the gamertag has a character outside printable ASCII";
      uint32_t signin;
      if (state == "online")
        signin = kSigninOnline;
      else if (state == "local")
        signin = kSigninLocal;
      else
        return "controller " + std::to_string(controller + 1) + ": the state must be 'online' or 'local', not '" +
               logging::Printable(state) + "'";
      const uint64_t id = PlayerIdFor(tag);
      // One player on two controllers would be one id twice: every per-player record would be shared.
      for (int other = 0; other < controller; ++other)
        if (users[other].player_id == id)
          return "controllers " + std::to_string(other + 1) + " and " + std::to_string(controller + 1) +
                 " name the same player '" + std::string(tag) + "'";
      users[controller] = {std::string(tag), id, signin};
    }
    ++controller;
    if (comma == std::string_view::npos) break;
    // After a trailing comma start equals spec.size(), which substr accepts, giving one last empty
    // entry.
    start = comma + 1;
  }
  std::lock_guard guard(lock_);
  users_ = users;
  return {};
}

// Listeners keep their handles and masks and lose only what was queued, so a handle given out
// earlier still works. An open panel is dropped without a hidden notification.
void ConsoleUsers::Reset() {
  std::lock_guard guard(lock_);
  users_ = {};
  fail_id_ = {};
  fail_name_ = {};
  for (Listener& listener : listeners_) listener.queue.clear();
  panel_ = Panel::kNone;
  close_on_tick_ = false;
  presenter_ = nullptr;
  exit_action_ = nullptr;
}

void ConsoleUsers::SignIn(int controller, std::string gamertag, uint32_t state) {
  if (!ValidController(controller)) return;
  std::lock_guard guard(lock_);
  // Cut before the id is computed, so the id belongs to the gamertag that is stored.
  if (gamertag.size() > kMaxGamertagLength) gamertag.resize(kMaxGamertagLength);
  uint64_t id = PlayerIdFor(gamertag);
  users_[controller] = {std::move(gamertag), id, state};
  // Built from all slots after the change: players on indexes 0 and 2 give 1 | 4 = 5.
  uint32_t mask = 0;
  for (int i = 0; i < kMaxUsers; ++i)
    if (users_[i].player_id) mask |= 1u << i;
  PostLocked(kNotifySigninChanged, mask);
}

void ConsoleUsers::SignOut(int controller) {
  if (!ValidController(controller)) return;
  std::lock_guard guard(lock_);
  // Clearing the slot first leaves this controller's bit out of the mask. Signing out a free
  // controller still posts.
  users_[controller] = {};
  uint32_t mask = 0;
  for (int i = 0; i < kMaxUsers; ++i)
    if (users_[i].player_id) mask |= 1u << i;
  PostLocked(kNotifySigninChanged, mask);
}

// Posts nothing, and GetSigninState keeps answering kSigninNone while the controller has no player
// id.
void ConsoleUsers::SetSigninState(int controller, uint32_t state) {
  if (!ValidController(controller)) return;
  std::lock_guard guard(lock_);
  users_[controller].signin_state = state;
}

// An id of 0 makes the controller read as free, although its gamertag and state stay stored.
void ConsoleUsers::SetPlayerId(int controller, uint64_t id) {
  if (!ValidController(controller)) return;
  std::lock_guard guard(lock_);
  users_[controller].player_id = id;
}

ConsoleUser ConsoleUsers::User(int controller) {
  if (!ValidController(controller)) return {};
  std::lock_guard guard(lock_);
  return users_[controller];
}

void ConsoleUsers::FailIdQuery(int controller, bool fail) {
  if (!ValidController(controller)) return;
  std::lock_guard guard(lock_);
  fail_id_[controller] = fail;
}

void ConsoleUsers::FailNameQuery(int controller, bool fail) {
  if (!ValidController(controller)) return;
  std::lock_guard guard(lock_);
  fail_name_[controller] = fail;
}

uint32_t ConsoleUsers::GetPlayerId(int controller, uint64_t* id) {
  if (!ValidController(controller)) return kResultNoSuchUser;
  std::lock_guard guard(lock_);
  const ConsoleUser& user = users_[controller];
  // On failure *id is left unwritten.
  if (fail_id_[controller] || user.player_id == 0) return kResultNoSuchUser;
  *id = user.player_id;
  return kResultSuccess;
}

int32_t ConsoleUsers::GetName(int controller, char* buffer, uint32_t size) {
  if (!ValidController(controller) || size == 0) return -1;
  std::lock_guard guard(lock_);
  const ConsoleUser& user = users_[controller];
  if (fail_name_[controller] || user.player_id == 0) return -1;
  // size is at least 1 here, so size - 1 cannot wrap and one byte stays for the zero: "Pilot" into
  // 4 bytes gives "Pil".
  size_t n = std::min<size_t>(user.gamertag.size(), size - 1);
  std::memcpy(buffer, user.gamertag.data(), n);
  buffer[n] = 0;
  return 0;
}

uint32_t ConsoleUsers::GetSigninState(int controller) {
  if (!ValidController(controller)) return kSigninNone;
  std::lock_guard guard(lock_);
  return users_[controller].player_id ? users_[controller].signin_state : kSigninNone;
}

uint32_t ConsoleUsers::AreaOf(uint32_t id) {
  // The area sits in the id's top byte; system notifications (top byte 0) are area 1.
  uint32_t area = id >> 25;
  // Ids 9 and 10 shift down to 0 and so go to kAreaSystem; 0x02000001 shifts down to 1, giving 1
  // << 1, kAreaLive.
  return area ? 1u << area : kAreaSystem;
}

uint32_t ConsoleUsers::CreateListener(uint32_t area_mask) {
  std::lock_guard guard(lock_);
  uint32_t handle = next_listener_;
  next_listener_ += 4;
  listeners_.push_back({handle, area_mask, {}});
  return handle;
}

// The caller must hold lock_. Each matching listener gets its own copy, so one reading its queue
// takes nothing from another.
void ConsoleUsers::PostLocked(uint32_t id, uint32_t parameter) {
  constexpr size_t kQueueLimit = 64;  // a listener nobody reads keeps only the newest
  uint32_t area = AreaOf(id);
  for (Listener& listener : listeners_) {
    if (!(listener.mask & area)) continue;
    if (listener.queue.size() == kQueueLimit) listener.queue.pop_front();
    listener.queue.emplace_back(id, parameter);
  }
}

void ConsoleUsers::Post(uint32_t id, uint32_t parameter) {
  std::lock_guard guard(lock_);
  PostLocked(id, parameter);
}

bool ConsoleUsers::GetNext(uint32_t handle, uint32_t match_id, uint32_t* id, uint32_t* parameter) {
  std::lock_guard guard(lock_);
  for (Listener& listener : listeners_) {
    if (listener.handle != handle) continue;
    // Entries that do not match stay queued in order: asking for 10 in 9, 10, 9 takes the middle
    // one and leaves 9, 9.
    for (auto it = listener.queue.begin(); it != listener.queue.end(); ++it) {
      if (match_id && it->first != match_id) continue;
      *id = it->first;
      *parameter = it->second;
      listener.queue.erase(it);
      return true;
    }
    return false;
  }
  return false;
}

void ConsoleUsers::SetPresenter(Presenter presenter) {
  std::lock_guard guard(lock_);
  presenter_ = std::move(presenter);
}

// A request made while a panel is open is dropped without a notification.
void ConsoleUsers::ShowPanel(Panel panel, int controller, uint64_t player_id) {
  Presenter presenter;
  {
    std::lock_guard guard(lock_);
    if (panel_ != Panel::kNone) return;  // one system panel at a time, as on the console
    panel_ = panel;
    PostLocked(kNotifySystemUi, 1);
    presenter = presenter_;
    // With no presenter nobody would call ClosePanel, so Tick has to; a presenter's panel stays
    // open until ClosePanel is called.
    close_on_tick_ = !presenter;
  }
  logging::Core()->info("System panel {} shown for controller {}", int(panel), controller + 1);
  // Called without the lock, so a presenter that waits on another thread does not block that
  // thread's calls into this class.
  if (presenter) presenter(panel, controller, player_id);
}

void ConsoleUsers::ClosePanel() {
  {
    std::lock_guard guard(lock_);
    // A repeated close ends here, so one shown notification is not followed by two hidden ones.
    if (panel_ == Panel::kNone) return;
    panel_ = Panel::kNone;
    close_on_tick_ = false;
    PostLocked(kNotifySystemUi, 0);
  }
  logging::Core()->info("System panel closed");
}

Panel ConsoleUsers::open_panel() {
  std::lock_guard guard(lock_);
  return panel_;
}

void ConsoleUsers::Tick() {
  std::lock_guard guard(lock_);
  // ClosePanel takes lock_ again on this thread, which works only because the mutex is recursive.
  if (close_on_tick_) ClosePanel();
}

void ConsoleUsers::SetExitAction(ExitAction action) {
  std::lock_guard guard(lock_);
  exit_action_ = std::move(action);
}

void ConsoleUsers::ExitToSystemMenu() {
  ExitAction action;
  {
    std::lock_guard guard(lock_);
    action = exit_action_;
  }
  // The lock is already released, so an action that never returns does not leave it held.
  if (action)
    action();
  else
    DefaultExit();
}

}  // namespace vos::system::xam
