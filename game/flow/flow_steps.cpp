/*
 * Advances the game flow by one step: it merges the pads into one MenuInput and passes that to the
 * handler of the current state. A handler that changes the state makes the new state's handler run
 * within the same step. The previous button mask and the two axis locks persist in the GameFlow
 * object between steps, which is how presses are told from held buttons. The lookups at the end
 * turn state and kind codes into guest addresses of text.
 */
#include "flow/flow_steps.h"

#include <cmath>
#include <string>

#include "foundation/empty_text.h"
#include "front_end/boot_screens.h"
#include "front_end/front_end.h"
#include "front_end/pause_menu.h"
#include "render/render_tunables.h"
#include "state/game_object.h"
#include "state/pad_input.h"
#include "ui/menu_system.h"
#include "vos/crt/startup.h"
#include "vos/ppc/guest_call.h"

namespace ozu {


namespace {

// The button bits of one pad, asked of its controls in the game's order.
uint32_t MenuButtons(PadState* pad) {
  auto above = [pad](uint32_t control) { return PadState::GetControl(pad, control) > kMenuPositiveThreshold; };
  auto below = [pad](uint32_t control) { return PadState::GetControl(pad, control) < kMenuNegativeThreshold; };
  uint32_t mask = 0;
  if (above(kPadStart)) mask |= kMenuButtonStart;
  if (above(kPadA)) mask |= kMenuButtonA;
  // Back and B share one bit, so pressing one while the other is held produces no new press.
  if (above(kPadBack)) mask |= kMenuButtonBack;
  if (above(kPadB)) mask |= kMenuButtonBack;
  if (above(kPadX)) mask |= kMenuButtonX;
  if (above(kPadY)) mask |= kMenuButtonY;
  // The left stick and the D-pad feed the same four direction bits. Pushed opposite ways they set
  // both Left and Right, or both Up and Down; the right stick has bits of its own.
  if (below(kPadLeftStickX)) mask |= kMenuButtonLeft;
  if (above(kPadLeftStickX)) mask |= kMenuButtonRight;
  if (below(kPadLeftStickY)) mask |= kMenuButtonUp;
  if (above(kPadLeftStickY)) mask |= kMenuButtonDown;
  if (below(kPadDpadX)) mask |= kMenuButtonLeft;
  if (above(kPadDpadX)) mask |= kMenuButtonRight;
  if (below(kPadDpadY)) mask |= kMenuButtonUp;
  if (above(kPadDpadY)) mask |= kMenuButtonDown;
  if (below(kPadRightStickX)) mask |= kMenuButtonRightStickLeft;
  if (above(kPadRightStickX)) mask |= kMenuButtonRightStickRight;
  if (below(kPadRightStickY)) mask |= kMenuButtonRightStickUp;
  if (above(kPadRightStickY)) mask |= kMenuButtonRightStickDown;
  if (above(kPadLeftShoulder)) mask |= kMenuButtonLeftShoulder;
  if (above(kPadRightShoulder)) mask |= kMenuButtonRightShoulder;
  if (above(kPadLeftTrigger)) mask |= kMenuButtonLeftTrigger;
  if (above(kPadRightTrigger)) mask |= kMenuButtonRightTrigger;
  return mask;
}

// Small deflections read as rest; full ones are clamped.
float ConditionAxis(float value) {
  // A value just outside the dead zone is returned as it is, not rescaled from zero, so the output
  // jumps at the boundary.
  if (std::fabs(value) < kMenuDeadZone) return 0.0f;
  if (value >= 1.0f) return float(kMenuAxisHighValue);
  if (value <= kMenuAxisLowLimit) return float(kMenuAxisLowValue);
  return value;
}

}  // namespace

float MenuAxisValue(float value) { return ConditionAxis(value); }

void InitGameFlow() {
  ResetGameObject(0);
  GameFlow* flow = g_game_flow.get();
  flow->fade_level = 0.0f;
  // -1 means no menu user is chosen yet, which makes StepGameFlow listen to all four pads.
  flow->menu_user = -1;
  SplashScreen::Open();
  ApplyStartModeFlag();
}

void StepGameFlow(vos::PPCContext& ctx) {
  GameFlow* flow = g_game_flow.get();
  // Pads 0 to 3 are read unless one user is in charge: game_user while playing or paused,
  // otherwise menu_user once it is set.
  int32_t first = 0;
  int32_t last = 3;
  if (flow->state == kFlowPlaying || flow->state == kFlowPaused) {
    first = last = flow->game_user;
  } else if (flow->menu_user != -1) {
    first = last = flow->menu_user;
  }

  vos::GuestLocal<MenuInput> record(ctx);
  MenuInput* input = record.get();
  int32_t pad = -1;
  uint32_t held = 0;
  float left_y = 0.0f, right_y = 0.0f, left_trigger = 0.0f, right_trigger = 0.0f;
  for (int32_t i = first; i <= last; ++i) {
    PadState* state = PadInput::GetPad(g_pad_input.get(), i);
    if (!state) continue;  // a missing pad reads as released
    uint32_t mask = MenuButtons(state);
    held |= mask;
    // Axes are conditioned per pad before they are added, so drift on several idle pads cannot
    // build up to a deflection. The sum is not clamped again: two pads may exceed one pad's range,
    // or cancel out.
    left_y += ConditionAxis(PadState::GetControl(state, kPadLeftStickY));
    right_y += ConditionAxis(PadState::GetControl(state, kPadRightStickY));
    left_trigger += ConditionAxis(PadState::GetControl(state, kPadLeftTrigger));
    right_trigger += ConditionAxis(PadState::GetControl(state, kPadRightTrigger));
    // Tests held buttons, not new presses. When several pads hold confirm the highest index wins,
    // and -1 remains when none does.
    if (mask & kMenuButtonConfirm) pad = i;
  }

  // Whichever axis is engaged first locks the other out while held and for a few frames after.
  if (flow->vertical_lock <= 0 && (held & kMenuButtonVertical)) {
    // Holding vertical refreshes this lock on each step, because vertical_lock stays at zero
    // meanwhile. When both axes are engaged from rest, vertical wins since it is tested first.
    flow->horizontal_lock = kAxisLockFrames;
  } else if (flow->horizontal_lock <= 0 && (held & kMenuButtonHorizontal)) {
    flow->vertical_lock = kAxisLockFrames;
  }

  input->left_y = left_y;
  input->right_y = right_y;
  input->left_trigger = left_trigger;
  input->right_trigger = right_trigger;
  input->pad = pad;
  input->held = held;

  // Repeats while a handler changes the state, so a handler must eventually leave it alone or the
  // step never returns. With held 0101 and previous 0001 the first pass reports 0100; the second
  // reports 0, so the press that caused a transition does not also act in the new state.
  for (;;) {
    uint32_t raw = held & ~uint32_t(flow->previous_held);
    flow->previous_held = held;
    uint32_t pressed = raw;
    // previous_held already contains the masked directions, so one first pushed during a lock is
    // not reported in pressed when the lock ends; it must be released and pushed again.
    // pressed_raw still shows it.
    if (flow->horizontal_lock > 0) pressed &= ~kMenuButtonHorizontal;
    if (flow->vertical_lock > 0) pressed &= ~kMenuButtonVertical;
    input->pressed_raw = raw;
    input->pressed = pressed;

    // The copy is what the loop's exit test compares with, since the handler may write
    // flow->state.
    int32_t state = flow->state;
    switch (state) {
      case kFlowFrontEnd:
      case kFlowPaused: MenuSystem::Update(ctx, input); break;
      case kFlowStartRequested: BeginRound(ctx, input); break;
      case kFlowPlaying: UpdatePlaying(input); break;
      case kFlowGameOver: UpdateGameOver(ctx, input); break;
      default: break;  // never written by the flow: no step
    }
    // The unsigned comparison also ends the loop for a negative state.
    if (uint32_t(state) > kFlowGameOver || flow->state == state) break;
  }

  // Counted down after use: the last step with the other axis held leaves kAxisLockFrames - 1, and
  // that many further steps stay masked.
  if (flow->horizontal_lock > 0) flow->horizontal_lock = flow->horizontal_lock - 1;
  if (flow->vertical_lock > 0) flow->vertical_lock = flow->vertical_lock - 1;
}

// Outside play the call does nothing, so a repeated pause cannot open a second menu.
void PauseGame() {
  GameFlow* flow = g_game_flow.get();
  if (flow->state != kFlowPlaying) return;
  PauseMenu::Open(1);
  flow->state = kFlowPaused;
}

// Bypasses the flow's edge detection and axis locks; the caller must supply a completed record.
void UpdateMenus(vos::PPCContext& ctx, MenuInput* input) { MenuSystem::Update(ctx, input); }

namespace {

VOS_GUEST_TEXT(kStateNameFrontEnd, "front end");
VOS_GUEST_TEXT(kStateNameStartRequested, "start requested");
VOS_GUEST_TEXT(kStateNamePlaying, "playing");
VOS_GUEST_TEXT(kStateNamePaused, "paused");
VOS_GUEST_TEXT(kStateNameGameOver, "game over");
// Codes 5 to 7 have texts of their own, which keeps them distinct from the unknown text used for
// negative codes and for 8 and above.
VOS_GUEST_TEXT(kStateNameCode5, "code 5");
VOS_GUEST_TEXT(kStateNameCode6, "code 6");
VOS_GUEST_TEXT(kStateNameCode7, "code 7");
VOS_GUEST_TEXT(kStateNameUnknown, "unknown");

// Kind names by kind id 1..37, one pool of zero-terminated texts; ids without a class of their own name nothing.
constexpr const char* kKindNames[kKillKinds] = {
    nullptr,       "PlayerShip",  "EnemyType1",   "EnemyType4",  "EnemyType13", "Bullet",      "EnemyType2",
    nullptr,       nullptr,       "EnemyType3",   "EntityKind10", "EnemyType5", "EnemyType6",  "EnemyType7",
    nullptr,       "Blast",       nullptr,        "SplitterEnemy", "EnemyType0", "EnemyType9", "EnemyType10",
    nullptr,       "EnemyType11", nullptr,        "EnemyType15", "EntityKind25", nullptr,     "GunnerEnemy",
    nullptr,       nullptr,       nullptr,        "EnemyType19", nullptr,       "EnemyType21", nullptr,
    nullptr,       nullptr,       "EnemyType24",
};

// Offsets count from the start of the pool, so they stay valid for its copy in guest text. An id
// without a name still takes one zero byte: id 0 is at 0, PlayerShip at 1, and id 2 at 12 after
// ten letters and a terminator.
struct KindNamePool {
  std::string bytes;
  uint32_t offsets[kKillKinds] = {};
  KindNamePool() {
    for (int i = 0; i < kKillKinds; ++i) {
      offsets[i] = uint32_t(bytes.size());
      if (kKindNames[i]) bytes += kKindNames[i];
      bytes += '\0';
    }
  }
};
// Built on the first call and shared afterwards, so the bytes given to kKindNameTexts and the
// offsets used by NameOfKindCode come from the same pool.
const KindNamePool& KindNames() {
  static const KindNamePool pool;
  return pool;
}
vos::GuestText kKindNameTexts("kKindNameTexts", KindNames().bytes);

}  // namespace

uint32_t NameOfStateCode(int32_t code) {
  static vos::GuestText* const kNames[] = {&kStateNameFrontEnd, &kStateNameStartRequested, &kStateNamePlaying,
                                           &kStateNamePaused,   &kStateNameGameOver,       &kStateNameCode5,
                                           &kStateNameCode6,    &kStateNameCode7};
  // As unsigned, a negative code becomes large and fails the same test. The 8 must match the
  // length of kNames.
  if (uint32_t(code) >= 8) return kStateNameUnknown.guest();
  return kNames[code]->guest();
}

uint32_t NameOfKindCode(int32_t code) {
  // The range tests come first because they guard the array index. Code 0 and unnamed ids return
  // the shared empty text; code 2 returns the pool's base plus 12.
  if (code < 1 || code >= kKillKinds || !kKindNames[code]) return kEmptyText.guest();
  return kKindNameTexts.guest() + KindNames().offsets[code];
}

VOS_GUEST_FUNCTION(MenuAxisValue);
VOS_GUEST_FUNCTION_NAMED("GameFlow::Init", InitGameFlow);
VOS_GUEST_FUNCTION_NAMED("GameFlow::Step", StepGameFlow);
VOS_GUEST_FUNCTION_NAMED("GameFlow::Pause", PauseGame);
VOS_GUEST_FUNCTION_NAMED("GameFlow::UpdateMenus", UpdateMenus);
VOS_GUEST_FUNCTION(NameOfStateCode);
VOS_GUEST_FUNCTION(NameOfKindCode);

}  // namespace ozu
