// A guest machine of its own for each online test, the online globals constructed, the local console services reset
// to one online player on controller 0, and profiles stored in a fresh folder per test. The task workers' threads and
// the handle closer start with the machine and loop for ever, as in the game, reading the guest memory, heap and
// kernel that are active: they are stopped before the machine goes, so that no other machine (another fixture's, the
// next test's) is made active while they run.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "online/achievement_tasks.h"
#include "online/online_tasks.h"
#include "online/profile_tasks.h"
#include "online/session_tasks.h"
#include "online/sign_in.h"
#include "state/game_flow.h"
#include "state/game_object.h"
#include "state/online_players.h"
#include "support/guest_fixture.h"
#include "support/online_watch.h"
#include "support/scratch_folder.h"
#include "text/string_table.h"
#include "vos/crt/startup.h"
#include "vos/kernel/async_requests.h"
#include "vos/kernel/kernel_objects.h"
#include "vos/kernel/kernel_state.h"
#include "vos/kernel/xthread.h"
#include "vos/memory/guest_heap.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/thread_context.h"
#include "vos/profile/console_users.h"
#include "vos/profile/online_requests.h"
#include "vos/profile/profile_settings.h"

namespace ozu::test {

using vos::kernel::AsyncRequests;
using vos::system::xam::AchievementStore;
using vos::system::xam::ConsoleUsers;
using vos::system::xam::OnlineService;
using vos::system::xam::ProfileSettingsStore;

struct OnlineMachine {
  GuestMachine machine;
  vos::kernel::KernelState kernel{nullptr, &machine.memory(), FreshScratchFolder("user")};
  OnlineMachine() {
    kernel.AllocateStackRegion(GuestMachine::kStackSize + 0x40000);
    vos::kernel::SetActiveKernelState(&kernel);
    vos::crt::ClearAtexit();
    vos::crt::RunStaticInitializers(machine.ctx());
    StartOnlineWorkers();
  }
  ~OnlineMachine() {
    if (vos::kernel::ActiveKernelState() == &kernel) vos::kernel::SetActiveKernelState(nullptr);
  }
  // Every guest thread parked in its wait for good (a parked thread touches nothing more); false when one is still
  // running after a minute. Later threads run normally again.
  static bool StopThreads() {
    const bool stopped = vos::kernel::StopGuestThreads(60000);
    vos::kernel::AllowGuestThreadsAgain();
    return stopped;
  }
};

// The running online test's machine.
inline std::unique_ptr<OnlineMachine>& CurrentMachine() {
  static std::unique_ptr<OnlineMachine> machine;
  return machine;
}
inline OnlineMachine& Machine() { return *CurrentMachine(); }
// Stops the guest threads, then lets the machine go (left alive when a thread will not stop: it may still read it).
inline void EndCurrentMachine() {
  if (!CurrentMachine()) return;
  if (OnlineMachine::StopThreads()) {
    CurrentMachine().reset();
  } else {
    ADD_FAILURE() << "a guest thread was still running a minute after the online test ended";
    static_cast<void>(CurrentMachine().release());
  }
}

class OnlineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EndCurrentMachine();  // one a failed test's end left behind
    CurrentMachine() = std::make_unique<OnlineMachine>();
    AsyncRequests::Get().Reset();
    OnlineService::Get().Reset();
    root_ = FreshTestFolder("online");
    ProfileSettingsStore::Get().SetRoot(root_);
    AchievementStore::Get().SetRoot(root_);
    *g_game_object = GameObject{};
    // Nobody owns the menus or a game while the players sign in: no screen reacts.
    g_game_flow->game_user = -1;
    g_game_flow->menu_user = -1;
    *g_online_session = SessionRecord{};
    SessionRecord::Reset(g_online_session.get());
    users().Reset();
    users().SignIn(0, "Alice");
    *g_online_players = OnlinePlayerTable{};
    *g_profile_write_failed = 0;
    *g_achievement_write_failed = 0;
    *g_stats_write_failed = 0;
    InitOnlineServices();  // resets the slots, reads Alice's profile
    DrainWorkers();
    g_game_flow->game_user = 0;
    first_listener_ = AchievementStore::Get().AddListener([](const auto&) {});
  }
  void TearDown() override {
    // Before anything else runs: a listener a failed test left behind would be called into its gone locals (a
    // later test would hang on a dead mutex). Ids are given in order, so every one given since SetUp goes.
    uint64_t last = AchievementStore::Get().AddListener([](const auto&) {});
    for (uint64_t id = first_listener_; id <= last; ++id) AchievementStore::Get().RemoveListener(id);
    DrainWorkers();
    users().Reset();
    std::filesystem::remove_all(root_);
    EndCurrentMachine();
  }

  static ConsoleUsers& users() { return ConsoleUsers::Get(); }
  vos::PPCContext& ctx() { return Machine().machine.ctx(); }
  uint64_t Id(const char* tag) { return ConsoleUsers::PlayerIdFor(tag); }

  // One frame: the task pumps, then the service tick that lands the requests started so far.
  void Frame() {
    TaskWorker::PumpCompletions(ctx());
    AsyncRequests::Get().Tick();
  }
  // Frames until both workers are idle (a task handed to a worker thread takes as long as that thread needs).
  void DrainWorkers() {
    for (int i = 0; i < 100000 && !AreTaskWorkersIdle(); ++i) {
      Frame();
      if (i > 50) vos::kernel::Sleep(1);
    }
    ASSERT_TRUE(AreTaskWorkersIdle());
  }

  std::filesystem::path root_;
  uint64_t first_listener_ = 0;
};

}  // namespace ozu::test
