/*
 * Runs a waiting screen as a small state machine over one shared ProfilePromptState. Callers raise
 * the save or awards flag, then open the prompt; opening resets the timing and Update keeps trying
 * to finish. Refresh does nothing until worker B is idle, then puts up a failure menu or clears
 * the flags and calls the continuation. The menu handlers change the flags or request the work
 * anew, then open the prompt again.
 */
#include "front_end/profile_prompt.h"

#include "draw/video_mode.h"
#include "front_end/front_end.h"
#include "online/achievement_tasks.h"
#include "online/online_tasks.h"
#include "online/profile_tasks.h"
#include "state/game_object.h"
#include "state/online_players.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

VOS_GUEST_GLOBAL(ProfilePromptState, g_profile_prompt);

namespace {

template <auto Fn>
uint32_t Address() {
  return vos::GuestAddressOf<Fn>();
}

ProfilePromptState& Prompt() { return *g_profile_prompt; }

// The prompt's waiting screen: no items and no title until the update gives it one.
void ShowWaitingScreen() {
  LogScreen("profile prompt");
  MenuSystem::GoToScreen(kSlotTransient, 0, Address<&ProfilePrompt::Draw>(), 0, Address<&ProfilePrompt::Update>(), 0);
  MenuSystem::SetDrawFlagB(1);
}

// Serves refreshes tried outside Update: the input is blank and its pad is -1, so a continuation
// that runs at once sees no controller's buttons.
void RefreshNeutral(vos::PPCContext& ctx) {
  vos::GuestLocal<MenuInput> input(ctx);
  *input = MenuInput{};
  input->pad = -1;
  ProfilePrompt::Refresh(ctx, input.get());
}

void ShowMenu(int32_t title, std::initializer_list<std::pair<int32_t, uint32_t>> items) {
  LogScreen("profile prompt menu");
  // The update handler is 0 here, so Update stops refreshing and nothing moves on until the player
  // chooses or goes back.
  MenuSystem::GoToScreen(kSlotTransient, Prompt().continuation, Address<&ProfilePrompt::Draw>(), 0, 0, title);
  MenuSystem::SetPromptFiller(Address<&BuildStandardLegend>());
  for (auto [label, handler] : items) MenuSystem::AddItem(label, handler, 0, 0, 0, 0, 0);
}

// Open takes these fields by value before it overwrites them. The two requested flags survive a
// reopening; first_save and check_pending do not.
void Reopen(vos::PPCContext& ctx) {
  const ProfilePromptState& p = Prompt();
  ProfilePrompt::Open(ctx, p.continuation, p.underlying_draw, p.quiet_start);
}

}  // namespace

void ProfilePrompt::SetFlagA() { Prompt().save_requested = 1; }
void ProfilePrompt::SetFlagB() { Prompt().awards_requested = 1; }

void ProfilePrompt::Open(vos::PPCContext& ctx, uint32_t continuation, uint32_t underlying_draw, uint8_t quiet) {
  ProfilePromptState& p = Prompt();
  p.elapsed = 0.0f;
  p.continuation = continuation;
  p.underlying_draw = underlying_draw;
  // With no screen to draw behind it, the prompt is quiet whatever the caller asked for.
  p.quiet_start = (underlying_draw == 0 || quiet != 0) ? 1 : 0;
  p.check_pending = 0;
  p.first_save = 0;
  // Nothing is awaited, so no waiting screen goes up: the continuation runs inside this call, with
  // item index -1 because no menu item was chosen.
  if (!p.save_requested && !p.awards_requested) {
    vos::GuestLocal<MenuInput> input(ctx);
    *input = MenuInput{};
    input->pad = -1;
    vos::GuestLocal<MenuItemRef> item(ctx);
    item->index = -1;
    item->label_id = 0;
    if (continuation) vos::CallGuest<void>(ctx, continuation, input.get(), item.get());
    return;
  }
  ShowWaitingScreen();
  RefreshNeutral(ctx);
}

void ProfilePrompt::OpenFromMenu(vos::PPCContext& ctx, uint32_t continuation, uint32_t underlying_draw) {
  ProfilePromptState& p = Prompt();
  p.elapsed = 0.0f;
  p.continuation = continuation;
  p.underlying_draw = underlying_draw;
  p.quiet_start = 1;
  // Makes the first refresh with an idle worker look only at the menu user's slot; a later one
  // deals with the requests and the continuation.
  p.check_pending = 1;
  p.first_save = 0;
  ShowWaitingScreen();
  RefreshNeutral(ctx);
}

void ProfilePrompt::Draw(vos::PPCContext& ctx) {
  if (uint32_t draw = Prompt().underlying_draw) vos::CallGuest<void>(ctx, draw);
}

void ProfilePrompt::Update(vos::PPCContext& ctx, MenuInput* input) {
  ProfilePromptState& p = Prompt();
  const float elapsed = p.elapsed + *g_frame_delta;
  p.elapsed = elapsed;
  // A quiet prompt tries to end every frame of its quiet time; once the title is up it holds it a second at least.
  const float delay = p.quiet_start ? kPromptQuietTime : 0.0f;
  // At 0.3 s a quiet prompt has limit 0 and refreshes; at 0.7 s the title is up and limit 1 holds
  // it back; from 1 s on it refreshes each frame, since the late limit of 2 applies only once
  // elapsed has reached 2.
  float limit = 0.0f;
  if (elapsed > delay) {
    MenuSystem::SetTitleId(kPromptWaitTitle);
    limit = elapsed < kPromptTitleHold ? 1.0f : kPromptLateLimit;
  }
  if (elapsed >= limit) Refresh(ctx, input);
}

void ProfilePrompt::Refresh(vos::PPCContext& ctx, MenuInput* input) {
  // The slot and failure flags below are read only when the worker is idle, so a result still on
  // its way is not taken for a success.
  if (!IsWorkerBIdle()) return;
  ProfilePromptState& p = Prompt();
  if (p.check_pending) {
    p.check_pending = 0;
    const int32_t user = GameFlow::GetMenuUser();
    if (PlayerSlots::GetFlagA(user)) {
      p.save_requested = 1;
      p.first_save = 1;
      RequestProfileWrite(user);
      return;
    }
    // Nothing to ask the player: the next refresh falls through to the requests and the
    // continuation.
    if (PlayerSlots::GetFlagB(user)) return;
    ShowMenu(kPromptLoadFailedTitle, {{kPromptRetryItem, Address<&ProfilePrompt::RetryLoad>()},
                                      {kPromptSkipItem, Address<&ProfilePrompt::ContinueWithoutProfile>()},
                                      {kPromptResetItem, Address<&ProfilePrompt::ResetAndSave>()}});
    return;
  }
  // Awards come before the save. If both failed, skipping the awards reopens the prompt and the
  // save's menu follows.
  if (p.awards_requested && *g_achievement_write_failed) {
    ShowMenu(kPromptAwardFailedTitle, {{kPromptRetryItem, Address<&ProfilePrompt::RetryAwards>()},
                                       {kPromptSkipItem, Address<&ProfilePrompt::SkipAwards>()}});
    return;
  }
  if (p.save_requested && *g_profile_write_failed) {
    ShowMenu(p.first_save ? kPromptFirstSaveFailedTitle : kPromptSaveFailedTitle,
             {{kPromptRetryItem, Address<&ProfilePrompt::RetrySave>()},
              {kPromptSkipItem, Address<&ProfilePrompt::SkipSave>()}});
    return;
  }
  // Cleared before the continuation is called, so a prompt opened from it does not start with
  // these old requests.
  p.save_requested = 0;
  p.awards_requested = 0;
  vos::GuestLocal<MenuItemRef> item(ctx);
  item->index = -1;
  item->label_id = 0;
  if (uint32_t continuation = p.continuation) vos::CallGuest<void>(ctx, continuation, input, item.get());
}

void ProfilePrompt::RetryAwards(vos::PPCContext& ctx, MenuInput*, MenuItemRef*) {
  const uint8_t first_save = Prompt().first_save;
  AchievementTask::Post(*g_achievement_write_failed_player, g_game_object->records[0].achievement_bits);
  Reopen(ctx);
  Prompt().first_save = first_save;
}

void ProfilePrompt::SkipAwards(vos::PPCContext& ctx, MenuInput*, MenuItemRef*) {
  Prompt().awards_requested = 0;
  Reopen(ctx);
}

void ProfilePrompt::RetrySave(vos::PPCContext& ctx, MenuInput*, MenuItemRef*) {
  // Open clears first_save, so it is put back after reopening; otherwise a save that fails again
  // would get the ordinary title instead of the first-save one.
  const uint8_t first_save = Prompt().first_save;
  RequestProfileWrite(*g_profile_write_failed_player);
  Reopen(ctx);
  Prompt().first_save = first_save;
}

void ProfilePrompt::SkipSave(vos::PPCContext& ctx, MenuInput*, MenuItemRef*) {
  Prompt().save_requested = 0;
  Reopen(ctx);
}

void ProfilePrompt::RetryLoad(vos::PPCContext& ctx, MenuInput*, MenuItemRef*) {
  RequestProfileRead(GameFlow::GetMenuUser());
  const ProfilePromptState& p = Prompt();
  // Sets check_pending again, so the slot flags are examined afresh after the read and a second
  // failure brings the same menu back.
  OpenFromMenu(ctx, p.continuation, p.underlying_draw);
}

// Open clears check_pending, so the slot is not examined again and, with no request outstanding,
// the continuation runs at once.
void ProfilePrompt::ContinueWithoutProfile(vos::PPCContext& ctx, MenuInput*, MenuItemRef*) { Reopen(ctx); }

void ProfilePrompt::ResetAndSave(vos::PPCContext& ctx, MenuInput*, MenuItemRef*) {
  const int32_t user = GameFlow::GetMenuUser();
  PlayerSlots::Reset(user);
  ProfilePromptState& p = Prompt();
  p.save_requested = 1;
  p.first_save = 1;
  RequestProfileWrite(user);
  Reopen(ctx);
}

VOS_GUEST_FUNCTION(ProfilePrompt::SetFlagA);
VOS_GUEST_FUNCTION(ProfilePrompt::SetFlagB);
VOS_GUEST_FUNCTION(ProfilePrompt::Open);
VOS_GUEST_FUNCTION(ProfilePrompt::OpenFromMenu);
VOS_GUEST_FUNCTION(ProfilePrompt::Draw);
VOS_GUEST_FUNCTION(ProfilePrompt::Update);
VOS_GUEST_FUNCTION(ProfilePrompt::Refresh);
VOS_GUEST_FUNCTION(ProfilePrompt::RetryAwards);
VOS_GUEST_FUNCTION(ProfilePrompt::SkipAwards);
VOS_GUEST_FUNCTION(ProfilePrompt::RetrySave);
VOS_GUEST_FUNCTION(ProfilePrompt::SkipSave);
VOS_GUEST_FUNCTION(ProfilePrompt::RetryLoad);
VOS_GUEST_FUNCTION(ProfilePrompt::ContinueWithoutProfile);
VOS_GUEST_FUNCTION(ProfilePrompt::ResetAndSave);

}  // namespace ozu
