/*
 * Implements eight sound controllers: follower, ramp, sequencer, random value, weighted pick,
 * spring follower, low-pass smoother and threshold trigger. Each keeps its parameters in a record
 * and its running state in a slice that belongs to one playing object, so a controller serves many
 * objects without mixing their state. PlaceData attaches the record, and InitInstance must prepare
 * the slice before the other calls use it. After that, Process advances the state once per update
 * or HandleMessage changes it on request, and GetValue reads it back. Record inputs go through
 * Resolve at the moment of use, so they can follow other sources while the sound plays. The tables
 * near the end connect these functions to the slots through which they are called.
 */
#include "sound/kernels/controllers/event_controllers.h"

#include <bit>
#include <cmath>
#include <limits>

#include "sound/common/diagnostics.h"
#include "sound/common/guest_virtual.h"
#include "sound/common/sound_numeric.h"
#include "sound/kernels/controllers/controller_factory.h"
#include "sound/kernels/controllers/controller_table.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/ppc_ops.h"

namespace ozu {

using controller::CheckOutput;
using controller::Record;
using controller::Resolve;
using controller::Slice;
using controller::TriggerChild;

namespace {

VOS_GUEST_TEXT(kSequencerPutOutsideText, "Sound sequencer: value put into a child outside the definition");
VOS_GUEST_TEXT(kRandomOutputText, "Sound random value: no such output");
VOS_GUEST_TEXT(kWeightedPickCountText, "Sound weighted pick: fewer than two entries");

// These are host format strings handed to TriggerChild, unlike the guest texts above, which
// SoundAssert takes by guest address. Each needs one %s followed by one %d. The follower has three
// so that a report tells which of its events found no receiver.
constexpr char kFollowerHighWarning[] = "Sound follower %s: child %d takes no trigger (target reached from below)";
constexpr char kFollowerHoldWarning[] = "Sound follower %s: child %d takes no trigger (hold ended)";
constexpr char kFollowerLowWarning[] = "Sound follower %s: child %d takes no trigger (target reached from above)";
constexpr char kRampWarning[] = "Sound ramp %s: child %d takes no trigger";
constexpr char kThresholdWarning[] = "Sound threshold %s: child %d takes no trigger";

// Clamps values outside the int32 range, where a plain C++ cast would be undefined.
int32_t ToInt(float v) { return SaturatingFloatToInt32(double(v)); }

// The remainder of a truncating signed division behind the divide guard: a zero divisor traps and leaves the
// dividend, INT32_MIN % -1 traps and gives 0.
int32_t GuardedRemS32(vos::PPCContext& ctx, int32_t a, int32_t b) {
  // C++ leaves both a % 0 and INT32_MIN % -1 undefined, so they have to be caught before the
  // operator is reached. The trap call may return, hence the explicit results.
  if (b == 0) {
    vos::ppc_trap(ctx, vos::g_guest_base, 0);
    return a;
  }
  if (a == std::numeric_limits<int32_t>::min() && b == -1) {
    vos::ppc_trap(ctx, vos::g_guest_base, 0);
    return 0;
  }
  // The remainder takes the sign of the dividend: 5 % 4 is 1 but -1 % 4 is -1. DrawStep therefore
  // lifts its value to the low end before it comes here.
  return a % b;
}

// A time input below the tolerance (or NaN) is replaced by it, so slopes stay finite.
float FloorTime(float t) { return (t - kCompareTolerance) >= 0.0f ? t : kCompareTolerance; }

// ---- Sequencer ----

void RewindSlice(SequencerSlice* s) {
  // The running flag is left alone, so rewinding a running program makes it start over and does
  // not end it. Old stack values stay in memory but are out of reach once depth is 0.
  s->pc = 0u;
  s->depth = 0u;
  s->equal_flag = 0;
  s->greater_flag = 0;
  s->less_flag = 0;
}
// Ends the run and also rewinds, so the next trigger begins at the first program word with an
// empty stack. SequencerController::Stop, by contrast, keeps the position.
void StopSlice(SequencerSlice* s) {
  s->running = 0;
  RewindSlice(s);
}

// One program run's view: operand reads stop the run at the program's end instead of reading past it.
struct Machine {
  vos::PPCContext& ctx;
  ParamController* self;
  uint32_t object;
  // Step builds a new Machine for every operation, so whatever must survive from one operation to
  // the next (pc, depth, stack, flags) has to live in this slice and not in the Machine.
  SequencerSlice* s;
  const SequencerRecord* record;

  uint32_t Length() const { return record->program_length; }
  // Reads the word at pc and moves past it; operation codes and their operands both come through
  // here. On false the slice has already been stopped and rewound, so the caller must return
  // without touching it further.
  bool Operand(uint32_t& word) {
    uint32_t pc = s->pc;
    if (pc >= Length()) {
      StopSlice(s);
      return false;
    }
    word = record->program[pc];
    s->pc = pc + 1;
    return true;
  }
  bool OperandFloat(float& f) {
    uint32_t word;
    if (!Operand(word)) return false;
    // The word holds the bits of a float, not an integer to convert: 0x3F800000 becomes 1.0.
    f = std::bit_cast<float>(word);
    return true;
  }
  uint32_t owner() const { return self->owner; }
  bool ChildInside(uint32_t c) const { return c < DspModule::ChildCount(owner()); }
  // Pushes while the stack has room; the check at 16 only reports.
  void Push(float v) {
    uint32_t depth = s->depth;
    SoundCheck(ctx, depth < kSequencerStackCheck);
    // A value that does not fit is dropped and depth stays as it was, so the store below never
    // uses an index above kSequencerStackRoom - 1.
    if (depth >= kSequencerStackRoom) return;
    s->stack[depth] = v;
    s->depth = depth + 1;
  }
  // The top of the stack, or null (reported) when it is empty.
  be<float>* Top() {
    // The result points into the slice's stack and is not a copy, which lets the arithmetic
    // operations replace the top value in place without a pop and a push.
    uint32_t depth = s->depth;
    SoundCheck(ctx, depth != 0);
    if (depth == 0) return nullptr;
    return &s->stack[depth - 1];
  }
  float ChildValue(uint32_t c) { return DspModule::ChildGetValue(ctx, owner(), c, object, 0); }
  // On entry pc is at the word that holds the jump target, an absolute word index from the
  // program's start. With the operation at word 4 and target 10 at word 5, a taken jump sets pc to
  // 10 and one not taken skips the operand and sets it to 6. A target past the end is caught by
  // the next Operand call, which stops the run.
  void Jump(bool taken) {
    uint32_t pc = s->pc;
    SoundCheck(ctx, pc < Length());
    if (pc >= Length()) {
      StopSlice(s);
      return;
    }
    s->pc = taken ? uint32_t(record->program[pc]) : pc + 1;
  }
  // Combines the top of the stack with a child's value, with the stack value on the left: 10 on
  // the stack and a child value of 4 give 6 for a subtraction. The operand is consumed before the
  // stack is looked at, so with an empty stack pc still ends up at the next operation.
  template <typename Op>
  void ChildArithmetic(Op op) {
    uint32_t c;
    if (!Operand(c)) return;
    be<float>* top = Top();
    SoundCheck(ctx, ChildInside(c));
    if (!top) return;
    *top = op(float(*top), ChildValue(c));
  }
  // Works like ChildArithmetic, but the right-hand value is a float stored in the program itself.
  template <typename Op>
  void ConstantArithmetic(Op op) {
    float f;
    if (!OperandFloat(f)) return;
    if (be<float>* top = Top()) *top = op(float(*top), f);
  }

  // ---- The operations longer than a line, in the order of their codes ----

  void SendMessageToChild() {
    uint32_t c, message;
    if (!Operand(c) || !Operand(message)) return;
    SoundCheck(ctx, ChildInside(c));
    uint32_t child = DspModule::GetChild(ctx, owner(), c);
    // The virtual call below needs an object to find its table. Both operands are already consumed
    // at this point, so the program goes on with the next operation.
    if (!child) return;
    uint32_t count = CallVirtual<uint32_t>(ctx, child, ControllerSlot::kMessageCount);
    // With a count of 4 the valid messages are 0 to 3. The check only reports; the message is sent
    // either way, and the handlers in this source report an unknown number in their own default
    // path.
    SoundCheck(ctx, message < count);
    DspModule::ChildHandleMessage(ctx, owner(), c, object, message);
  }
  void PushChild() {
    uint32_t c;
    if (!Operand(c)) return;
    SoundCheck(ctx, ChildInside(c));
    Push(ChildValue(c));
  }
  void PopIntoChild() {
    uint32_t c;
    if (!Operand(c)) return;
    SoundAssert(ctx, ChildInside(c) ? 1 : 0, kSequencerPutOutsideText.guest());
    uint32_t depth = s->depth;
    SoundCheck(ctx, depth != 0);
    if (depth == 0) return;
    // The value leaves the stack before the child is called. Lowering depth does not clear the
    // slot, so stack[depth - 1] below still holds the popped value.
    s->depth = depth - 1;
    SoundCheck(ctx, (DspModule::ChildTypeFlags(ctx, owner(), c) & kTypePutValue) != 0);
    // Put and set calls take the object's state block, while the value and message calls take the
    // object itself.
    DspModule::ChildPutValue(ctx, owner(), c, StateBlockOf(object), s->stack[depth - 1]);
  }
  void Pop() {
    uint32_t depth = s->depth;
    SoundCheck(ctx, depth != 0);
    if (depth) s->depth = depth - 1;
  }
  void PushConstant() {
    float f;
    if (OperandFloat(f)) Push(f);
  }
  // Passes an event to a child and leaves the stack alone. The flag checked here is the one
  // SequencerController::GetTypeFlags reports, so one sequencer can start another.
  void TriggerInChild() {
    uint32_t c;
    if (!Operand(c)) return;
    SoundCheck(ctx, (DspModule::ChildTypeFlags(ctx, owner(), c) & kTypeCarriesEvent) != 0);
    DspModule::ChildSetValue(ctx, owner(), c, StateBlockOf(object));
  }
  // Sets the three flags the conditional jumps read from the top two values, leaving both on the stack.
  void CompareTopTwo() {
    uint32_t depth = s->depth;
    SoundCheck(ctx, depth >= 2);
    if (depth < 2) return;
    // The earlier push is the left side: pushing 5 and then 3 sets greater_flag. The flags hold
    // until the next compare or rewind, so several jumps can test one comparison.
    float a = s->stack[depth - 2];
    float b = s->stack[depth - 1];
    float diff = a - b;
    // Equality allows for the tolerance but the other two tests are exact, so two values that
    // differ by less than it set equal_flag together with greater_flag or less_flag. A NaN on
    // either side leaves all three at 0.
    s->equal_flag = std::fabs(diff) < kCompareTolerance ? 1 : 0;
    s->greater_flag = a > b ? 1 : 0;
    s->less_flag = a < b ? 1 : 0;
  }
  // The divisor is looked at first (a negative one is reported, zero is not), then asked for again.
  void DivideByChild() {
    uint32_t pc = s->pc;
    SoundCheck(ctx, s->depth != 0u);
    // Peeks at the operand without moving pc, because ChildArithmetic has to read the same word
    // again. The negated comparison lets a NaN through without a report.
    if (pc < Length()) SoundCheck(ctx, !(ChildValue(record->program[pc]) < 0.0f));
    ChildArithmetic([](float t, float v) { return t / v; });
  }
  void DivideByConstant() {
    uint32_t k;
    SoundCheck(ctx, s->depth != 0u);
    if (!Operand(k)) return;
    SoundCheck(ctx, !(float(k) < 0.0f));
    ConstantArithmetic([](float t, float f) { return t / f; });
  }
};

}  // namespace

// Shared by the controllers here that do their work in Process and carry no events. The sequencer
// needs an extra flag and has its own version; the random value and weighted pick controllers have
// no periodic work and use the base flags.
uint32_t PeriodicControllerFlags(ParamController*) { return kTypeController | kTypeListPeriodic; }

// ---- Follower ----

uint32_t FollowerController::PlaceData(ParamController* self, uint32_t record) {
  controller::PlaceCommon(self, record);
  // The returned address is the first byte after this record, which is how PlaceData tells its
  // caller how much it used. The other PlaceData functions follow the same rule.
  return record + uint32_t(sizeof(FollowerRecord));
}
void FollowerController::InitInstance(ParamController* self, uint32_t object) {
  auto* s = Slice<FollowerSlice>(self, object);
  s->value = 0.0f;
  s->hold_timer = 0.0f;
}
// Moves the value towards the goal in a straight line, at a slope of 1 per rise or fall time
// whatever the distance. With a rise time of 2 and a dt of 0.5 the value gains 0.25 an update, so
// it goes from 0 to a goal of 1 in four updates. A drop of the goal below the value first uses up
// the hold time and only then starts the fall.
void FollowerController::Process(vos::PPCContext& ctx, ParamController* self, uint32_t object) {
  auto* s = Slice<FollowerSlice>(self, object);
  auto* r = Record<FollowerRecord>(self);
  float dt = (kFollowTimeScaleA * UpdatePeriodOf(object)) * kFollowTimeScaleB;
  float x = Resolve(ctx, self, object, r->goal);
  float value = s->value;
  if (x > value) {
    float t = FloorTime(Resolve(ctx, self, object, r->rise_time));
    value = Fma(1.0f / t, dt, value);
    s->value = value;
    if (x > value) return;
    // Snapping to the goal removes any overshoot. It also makes the two equal, so a steady goal
    // takes neither branch on the next update and the trigger fires once per arrival.
    s->value = x;
    TriggerChild(ctx, self, object, r->on_reached_high, kFollowerHighWarning);
    // The hold is loaded on arrival at the top but counts down only while the goal is below the
    // value, so time spent at the goal does not use it up.
    s->hold_timer = Resolve(ctx, self, object, r->hold_time);
    return;
  }
  // At the goal, or with a NaN on either side, nothing moves and the remaining hold is kept.
  if (!(value > x)) return;
  // During the hold the value stays put. A hold of 1 with a dt of 0.5 lasts two updates; the
  // second fires on_hold_end and returns, so the fall begins on the third. With a hold time of 0
  // this block is skipped and on_hold_end does not fire.
  if (float(s->hold_timer) > 0.0f) {
    float hold = float(s->hold_timer) - dt;
    s->hold_timer = hold;
    if (hold > 0.0f) return;
    s->hold_timer = 0.0f;
    TriggerChild(ctx, self, object, r->on_hold_end, kFollowerHoldWarning);
    return;
  }
  float t = FloorTime(Resolve(ctx, self, object, r->fall_time));
  // Mirrors the rise with a negative slope; below, the same snap prevents an undershoot and a
  // repeated trigger.
  value = Fma(-(1.0f / t), dt, value);
  s->value = value;
  if (value > x) return;
  s->value = x;
  TriggerChild(ctx, self, object, r->on_reached_low, kFollowerLowWarning);
}
float FollowerController::GetValue(vos::PPCContext& ctx, ParamController* self, uint32_t object, int32_t output) {
  if (!CheckOutput(ctx, output)) return 0.0f;
  return Slice<FollowerSlice>(self, object)->value;
}

// ---- Ramp ----

uint32_t RampController::PlaceData(ParamController* self, uint32_t record) {
  controller::PlaceCommon(self, record);
  return record + uint32_t(sizeof(RampRecord));
}
// A new ramp sits at its start value, armed but stopped; it does not move until message 0 arrives.
void RampController::InitInstance(vos::PPCContext& ctx, ParamController* self, uint32_t object) {
  auto* s = Slice<RampSlice>(self, object);
  s->running = 0;
  s->armed = 1;
  s->value = Resolve(ctx, self, object, Record<RampRecord>(self)->start);
}
// Goes to 0 and not to the record's start value, which is what Restart does. Neither changes the
// running flag, so a stopped ramp stays stopped and a running one carries on from the new value.
void RampController::ResetValue(ParamController* self, uint32_t object) {
  auto* s = Slice<RampSlice>(self, object);
  s->value = 0.0f;
  s->armed = 1;
}
void RampController::Restart(vos::PPCContext& ctx, ParamController* self, uint32_t object) {
  auto* s = Slice<RampSlice>(self, object);
  s->value = Resolve(ctx, self, object, Record<RampRecord>(self)->start);
  s->armed = 1;
}
// Adds rate times the scaled update period to the value: a value of 1 with a rate of 2 and a
// scaled period of 0.5 becomes 2. The limit only decides when the trigger fires; the value is not
// clamped there and keeps moving.
void RampController::Process(vos::PPCContext& ctx, ParamController* self, uint32_t object) {
  auto* s = Slice<RampSlice>(self, object);
  if (!s->running) return;
  auto* r = Record<RampRecord>(self);
  float rate = Resolve(ctx, self, object, r->rate);
  float t = UpdatePeriodOf(object);
  t = t * kRampTimeScaleA;
  t = t * kRampTimeScaleB;
  float value = Fma(t, rate, s->value);
  s->value = value;
  int32_t target = r->target;
  // A target of -1 means that there is no child to trigger. The limit is not resolved in that
  // case, nor after the trigger has already fired.
  if (!s->armed || target == -1) return;
  float limit = Resolve(ctx, self, object, r->limit);
  if (value < limit) return;
  // Disarming limits the trigger to one firing until Restart or ResetValue arms it again. It comes
  // before the call so that a restart caused by the triggered child is not undone here.
  s->armed = 0;
  TriggerChild(ctx, self, object, target, kRampWarning);
}
void RampController::HandleMessage(vos::PPCContext& ctx, ParamController* self, uint32_t object,
                                   uint32_t message) {
  switch (message) {
    case 0:
      Slice<RampSlice>(self, object)->running = 1;
      return;
    case 1:
      Slice<RampSlice>(self, object)->running = 0;
      return;
    case 2:
      Restart(ctx, self, object);
      return;
    case 3:
      ResetValue(self, object);
      return;
    default:
      SoundCheck(ctx, false);
  }
}
// Must stay one above the highest message that HandleMessage accepts, because senders such as the
// sequencer check their message number against it.
uint32_t RampController::MessageCount(ParamController*) { return 4; }
float RampController::GetValue(vos::PPCContext& ctx, ParamController* self, uint32_t object, int32_t output) {
  if (!CheckOutput(ctx, output, 2)) return 0.0f;
  auto* s = Slice<RampSlice>(self, object);
  // Output 0 is the ramp's value; output 1 is the running flag as 0 or 1, so other inputs can tell
  // whether the ramp is moving.
  return output == 0 ? float(s->value) : float(s->running);
}

// ---- Sequencer ----

uint32_t SequencerController::PlaceData(ParamController* self, uint32_t record) {
  controller::PlaceCommon(self, record);
  // The program words start right after the 12-byte record header. This reads record_offset, so it
  // has to come after PlaceCommon.
  self->table_offset = int32_t(self->record_offset) + 12;
  // The size depends on the program: 5 words take 12 + 20 = 32 bytes.
  return record + 12 + 4 * uint32_t(vos::GuestToHost<SequencerRecord>(record)->program_length);
}
uint32_t SequencerController::GetStateSize(ParamController*) { return sizeof(SequencerSlice); }
void SequencerController::InitInstance(ParamController* self, uint32_t object) {
  StopSlice(Slice<SequencerSlice>(self, object));
}
void SequencerController::HandleMessage(vos::PPCContext& ctx, ParamController* self, uint32_t object,
                                        uint32_t message) {
  if (message == 0) {
    // Goes through the controller's own table and not straight to Trigger, so the message does
    // whatever the trigger slot holds. That slot takes the state block, not the object.
    CallVirtual(ctx, vos::HostToGuest(self), ControllerSlot::kTrigger, StateBlockOf(object));
    return;
  }
  SoundCheck(ctx, false);
}
uint32_t SequencerController::MessageCount(ParamController*) { return 1; }
// Only marks the program as running; the operations are carried out by the next Process call. As
// pc is not touched, a trigger after Stop resumes where the program was, and a trigger while it is
// already running changes nothing.
void SequencerController::Trigger(ParamController* self, uint32_t state_base) {
  controller::SliceOfBase<SequencerSlice>(self, state_base)->running = 1;
}
void SequencerController::Stop(ParamController* self, uint32_t object) {
  Slice<SequencerSlice>(self, object)->running = 0;
}
// Moves back to the first word without changing the running flag. Like Trigger it finds its slice
// from a state block address, while Stop starts from the object.
void SequencerController::Rewind(ParamController* self, uint32_t state_base) {
  RewindSlice(controller::SliceOfBase<SequencerSlice>(self, state_base));
}
// Runs the program to its end within a single update; there is no operation that waits for the
// next one. The loop ends only when an operation clears the running flag, so a program with a
// backward jump must have a way to reach a stop operation or its last word.
void SequencerController::Process(vos::PPCContext& ctx, ParamController* self, uint32_t object) {
  auto* s = Slice<SequencerSlice>(self, object);
  while (s->running) Step(ctx, self, object);
  s->running = 0;
}
// The event flag is what TriggerInChild looks for in a target, and the periodic flag goes with the
// work done in Process.
uint32_t SequencerController::GetTypeFlags(ParamController*) {
  return kTypeController | kTypeCarriesEvent | kTypeListPeriodic;
}

// Carries out one operation. The code word is consumed first, so pc is already at the first
// operand when the Machine method runs, and each method must consume exactly its own operands or
// the next step would read an operand as a code.
void SequencerController::Step(vos::PPCContext& ctx, ParamController* self, uint32_t object) {
  Machine m{ctx, self, object, Slice<SequencerSlice>(self, object), Record<SequencerRecord>(self)};
  SequencerSlice* s = m.s;
  uint32_t op;
  if (!m.Operand(op)) return;  // past the last word: the run ends
  switch (SequencerOp(op)) {
    case SequencerOp::kMessage: return m.SendMessageToChild();
    case SequencerOp::kPushChild: return m.PushChild();
    case SequencerOp::kPopIntoChild: return m.PopIntoChild();
    case SequencerOp::kPop: return m.Pop();
    case SequencerOp::kPushConstant: return m.PushConstant();
    case SequencerOp::kJump: return m.Jump(true);
    case SequencerOp::kJumpIfEqual: return m.Jump(s->equal_flag != 0);
    // The negative jumps test for a cleared flag, so after a comparison with a NaN each of them is
    // taken and none of the positive ones is.
    case SequencerOp::kJumpIfNotEqual: return m.Jump(s->equal_flag == 0);
    case SequencerOp::kJumpIfLess: return m.Jump(s->less_flag != 0);
    case SequencerOp::kJumpIfNotLess: return m.Jump(s->less_flag == 0);
    case SequencerOp::kJumpIfGreater: return m.Jump(s->greater_flag != 0);
    case SequencerOp::kJumpIfNotGreater: return m.Jump(s->greater_flag == 0);
    case SequencerOp::kTrigger: return m.TriggerInChild();
    case SequencerOp::kStop:
    case SequencerOp::kStopToo: return StopSlice(s);
    case SequencerOp::kCompare: return m.CompareTopTwo();
    case SequencerOp::kAddChild: return m.ChildArithmetic([](float t, float v) { return t + v; });
    case SequencerOp::kSubtractChild: return m.ChildArithmetic([](float t, float v) { return t - v; });
    case SequencerOp::kMultiplyChild: return m.ChildArithmetic([](float t, float v) { return t * v; });
    case SequencerOp::kDivideChild: return m.DivideByChild();
    case SequencerOp::kAddConstant: return m.ConstantArithmetic([](float t, float f) { return t + f; });
    case SequencerOp::kSubtractConstant: return m.ConstantArithmetic([](float t, float f) { return t - f; });
    case SequencerOp::kMultiplyConstant: return m.ConstantArithmetic([](float t, float f) { return t * f; });
    case SequencerOp::kDivideConstant: return m.DivideByConstant();
  }
  // Every known code has returned from the switch, so only unknown codes get this far.
  if (op == 0) {
    // Rewinding alone would run the program again from its start within this update, forever.
    SoundCheck(ctx, false);
    StopSlice(s);
    return;
  }
  // Any other unknown code is reported and skipped as a single word; the run goes on with the word
  // after it.
  SoundCheck(ctx, false);
}

// ---- Random value ----

uint32_t RandomValueController::PlaceData(ParamController* self, uint32_t record) {
  controller::PlaceCommon(self, record);
  return record + uint32_t(sizeof(RandomValueRecord));
}
// The whole state is one float, the last number drawn. It reads as 0 until the first message.
void RandomValueController::InitInstance(ParamController* self, uint32_t object) {
  *Slice<be<float>>(self, object) = 0.0f;
}
// Draws a value between the two ends as low + fraction * (high - low), with the fraction made from
// the seed and kRandomUnitScale. A fraction of 0.25 between 2 and 6 gives 3.
void RandomValueController::DrawUniform(vos::PPCContext& ctx, ParamController* self, uint32_t object) {
  auto* r = Record<RandomValueRecord>(self);
  float a = Resolve(ctx, self, object, r->low);
  float b = Resolve(ctx, self, object, r->high);
  float d = b - a;
  float p = float(AdvanceRandomSeed()) * d;
  *Slice<be<float>>(self, object) = Fma(p, kRandomUnitScale, a);
}
void RandomValueController::DrawInteger(vos::PPCContext& ctx, ParamController* self, uint32_t object) {
  auto* r = Record<RandomValueRecord>(self);
  float a = Resolve(ctx, self, object, r->low);
  float b = Resolve(ctx, self, object, r->high);
  int32_t hi = ToInt(b);
  float above = a + 1.0f;
  // Raises the low end to the next whole number, while one that is already whole stays: 1.2
  // becomes 2.2 and truncates to 2, and 2.0 becomes just under 3 and also gives 2. The high end is
  // simply truncated, so 5.9 gives 5. This holds for low ends of 0 and above.
  int32_t lo = ToInt(above - kCompareTolerance);
  // Counts both ends: 2 to 5 makes four numbers. The unsigned arithmetic wraps on extreme inputs,
  // where signed overflow would be undefined.
  int32_t count = int32_t(uint32_t(hi) - uint32_t(lo) + 1u);
  float scaled = float(count) * float(AdvanceRandomSeed());
  // The step is subtracted from lo below, so the sign of kRandomIntScale decides the direction;
  // the result lies at or above lo only while this product is not positive.
  int32_t step = ToInt(kRandomIntScale * scaled);
  *Slice<be<float>>(self, object) = float(int32_t(uint32_t(lo) - uint32_t(step)));
}
// Moves the previous value by a random whole step and wraps it round inside the range, so each
// draw depends on the one before. With low 2 and high 5 there are four positions; from 4, an
// advance of 3 gives an offset of 5, which wraps to 1 and yields 3.
void RandomValueController::DrawStep(vos::PPCContext& ctx, ParamController* self, uint32_t object) {
  auto* r = Record<RandomValueRecord>(self);
  auto* value = Slice<be<float>>(self, object);
  float a = Resolve(ctx, self, object, r->low);
  // Keeps the offset from low from being negative, since the remainder would keep the sign and
  // land below the range. It also brings in the initial 0 when low is above it.
  if (float(*value) < a) *value = a;
  float b = Resolve(ctx, self, object, r->high);
  int32_t n = ToInt(b - a);
  // Becomes 0 when high lies at least 1 but less than 2 below low; that is the zero divisor
  // GuardedRemS32 deals with.
  int32_t positions = int32_t(uint32_t(n) + 1u);
  int32_t lengths = int32_t(uint32_t(n) - uint32_t(ToInt(-kDrawStepOffset)));
  float scaled = float(lengths) * float(AdvanceRandomSeed());
  int32_t step = ToInt(kRandomIntScale * scaled);
  float moved = float(int32_t(1u - uint32_t(step))) + (float(*value) - a);
  // Truncation drops any fraction of the offset, so the new value is a whole number of steps from
  // low even if low has changed since the last draw.
  int32_t m = ToInt(moved);
  *value = a + float(GuardedRemS32(ctx, m, positions));
}
void RandomValueController::HandleMessage(vos::PPCContext& ctx, ParamController* self, uint32_t object,
                                          uint32_t message) {
  switch (message) {
    case 0:
      DrawUniform(ctx, self, object);
      return;
    case 1:
      DrawInteger(ctx, self, object);
      return;
    case 2:
      DrawStep(ctx, self, object);
      return;
    default:
      SoundCheck(ctx, false);
  }
}
uint32_t RandomValueController::MessageCount(ParamController*) { return 3; }
// Returns the stored draw and never makes a new one, so all readers see the same number until the
// next message.
float RandomValueController::GetValue(vos::PPCContext& ctx, ParamController* self, uint32_t object,
                                      int32_t output) {
  if (output != 0) {
    SoundAssert(ctx, 0, kRandomOutputText.guest());
    return 0.0f;
  }
  return *Slice<be<float>>(self, object);
}

// ---- Weighted pick ----

namespace {

// The entries a slice has room for: a longer record (reported at set-up) uses its first 24.
uint32_t UsedEntries(const WeightedPickRecord* r) {
  uint32_t n = r->entry_count;
  return n < kWeightedPickMaxEntries ? n : kWeightedPickMaxEntries;
}
// Adds the weights in index order; Pick subtracts them in the same order but from a scaled
// position, so rounding can still leave it a little past the last one.
float TotalWeight(const WeightedPickSlice* s, uint32_t n) {
  float total = 0.0f;
  for (uint32_t i = 0; i < n; ++i) total = total + float(s->weight[i]);
  return total;
}

}  // namespace

uint32_t WeightedPickController::PlaceData(vos::PPCContext& ctx, ParamController* self, uint32_t record) {
  controller::PlaceCommon(self, record);
  // The entries follow the 20-byte record header.
  self->table_offset = int32_t(self->record_offset) + 20;
  uint32_t n = vos::GuestToHost<WeightedPickRecord>(record)->entry_count;
  SoundCheck(ctx, n >= kWeightedPickMinEntries);
  // Uses the full count and not UsedEntries, because surplus entries still take up room in the
  // record. Three entries give 20 + 144 = 164 bytes.
  return record + 20 + 48 * n;
}
uint32_t WeightedPickController::GetStateSize(ParamController*) { return sizeof(WeightedPickSlice); }
void WeightedPickController::InitInstance(vos::PPCContext& ctx, ParamController* self, uint32_t object) {
  Slice<WeightedPickSlice>(self, object)->value = 0.0f;
  SoundCheck(ctx, uint32_t(Record<WeightedPickRecord>(self)->entry_count) <= kWeightedPickMaxEntries);
  // Pick reads its weights from the slice, so they must be filled in before the first message can
  // arrive.
  RefillWeights(ctx, self, object);
}
// Copies the record's weights into the slice, where each pick then changes them. A refill
// therefore wipes out the effect of all earlier picks.
void WeightedPickController::RefillWeights(vos::PPCContext& ctx, ParamController* self, uint32_t object) {
  auto* r = Record<WeightedPickRecord>(self);
  auto* s = Slice<WeightedPickSlice>(self, object);
  uint32_t n = UsedEntries(r);
  for (uint32_t i = 0; i < n; ++i) s->weight[i] = Resolve(ctx, self, object, r->entries[i].weight);
}
// Makes a weighted random choice and then shifts the weights so that the next choice depends on
// it. The picked entry is scaled by its pick_factor and the others gain their recovery, which can
// make quick repeats less likely.
void WeightedPickController::Pick(vos::PPCContext& ctx, ParamController* self, uint32_t object) {
  auto* r = Record<WeightedPickRecord>(self);
  auto* s = Slice<WeightedPickSlice>(self, object);
  SoundAssert(ctx, uint32_t(r->entry_count) >= kWeightedPickMinEntries ? 1 : 0, kWeightedPickCountText.guest());
  uint32_t n = UsedEntries(r);
  // With no entries, n - 1 would wrap round and the remainder by n below would divide by zero.
  if (n == 0) return;
  float total = TotalWeight(s, n);
  float threshold = Resolve(ctx, self, object, r->refill_threshold);
  // A threshold of at least 0 makes sure that a total of 0 leads to a refill.
  if (threshold < 0.0f) threshold = 0.0f;
  // After a refill the draw spreads over the refilled weights (a total of 0 would always pick the first).
  if (!(total > threshold)) {
    RefillWeights(ctx, self, object);
    total = TotalWeight(s, n);
  }
  // Places x along the weights laid end to end. With weights 1, 3 and 2 the total is 6; an x of
  // 2.5 is past the first weight, leaves 1.5, and falls within the second, so entry 1 is picked.
  float x = kRandomUnitScale * (float(AdvanceRandomSeed()) * total);
  uint32_t picked = n;
  for (uint32_t i = 0; i < n; ++i) {
    float w = s->weight[i];
    if (x <= w) {
      picked = i;
      break;
    }
    x = x - w;
  }
  SoundCheck(ctx, picked < n);
  if (picked == n) {
    // Rounding left the position past every weight: the last entry that has weight takes it.
    picked = n - 1;
    // The decrement sits in the condition so that the unsigned index visits n - 1 down to 0
    // without wrapping. If no entry has weight, the last one stays picked.
    for (uint32_t i = n; i-- > 0;) {
      if (float(s->weight[i]) > 0.0f) {
        picked = i;
        break;
      }
    }
  }
  const WeightedPickEntry& entry = r->entries[picked];
  // The value is resolved now and stored, so a later change of the entry's input does not show
  // until the entry is picked again.
  s->value = Resolve(ctx, self, object, entry.value);
  // A factor of 0.5 turns a weight of 3 into 1.5, and a factor of 0 removes the entry until
  // another pick or a refill restores it.
  s->weight[picked] = float(s->weight[picked]) * Resolve(ctx, self, object, entry.pick_factor);
  // Visits every other used entry once, starting after the picked one and wrapping: with n = 4 and
  // entry 2 picked the order is 3, 0, 1. With a single entry the loop does not run.
  for (uint32_t j = (picked + 1) % n; j != picked; j = (j + 1) % n)
    s->weight[j] = float(s->weight[j]) + Resolve(ctx, self, object, r->entries[j].recovery);
}
void WeightedPickController::HandleMessage(vos::PPCContext& ctx, ParamController* self, uint32_t object,
                                           uint32_t message) {
  switch (message) {
    case 0:
      Pick(ctx, self, object);
      return;
    case 1:
      RefillWeights(ctx, self, object);
      return;
    default:
      SoundCheck(ctx, false);
  }
}
uint32_t WeightedPickController::MessageCount(ParamController*) { return 2; }
float WeightedPickController::GetValue(vos::PPCContext& ctx, ParamController* self, uint32_t object,
                                       int32_t output) {
  if (!CheckOutput(ctx, output)) return 0.0f;
  return Slice<WeightedPickSlice>(self, object)->value;
}

// ---- Spring follower ----

uint32_t SpringFollowerController::PlaceData(ParamController* self, uint32_t record) {
  controller::PlaceCommon(self, record);
  return record + uint32_t(sizeof(SpringFollowerRecord));
}
// Starts at rest at 0, so the first updates show the movement towards the goal and not a jump to
// it.
void SpringFollowerController::InitInstance(ParamController* self, uint32_t object) {
  auto* s = Slice<SpringFollowerSlice>(self, object);
  s->position = 0.0f;
  s->velocity = 0.0f;
}
// Treats the value as a damped spring: the distance to the goal adds to the velocity, damping
// shrinks it, and the velocity moves the position. With a = 0.5, c = 0.8, a goal of 1 and a start
// at rest, the position goes to 0.4 and then to 0.96, and can run past the goal before it settles.
void SpringFollowerController::Process(vos::PPCContext& ctx, ParamController* self, uint32_t object) {
  auto* s = Slice<SpringFollowerSlice>(self, object);
  auto* r = Record<SpringFollowerRecord>(self);
  float dt = (UpdatePeriodOf(object) * kSpringTimeScaleA) * kSpringTimeScaleB;
  float g = Resolve(ctx, self, object, r->goal);
  float a = Resolve(ctx, self, object, r->stiffness) * dt;
  // The negated comparison also catches a NaN, which a plain a < 0 would let through into the
  // stored state. Together with the next line it keeps the pull between 0 and 2.
  if (!(a >= 0.0f)) a = 0.0f;
  if (!((2.0f - a) >= 0.0f)) a = 2.0f;
  float tau = Resolve(ctx, self, object, r->damping);
  if (!(tau >= 0.0f)) tau = 0.0f;
  // A larger damping input means less loss: c approaches 1 as tau grows. At tau = 0 the quotient
  // is infinite and c becomes 0, so the velocity is cleared and the position stays where it is.
  // The factor applies once per update and does not depend on dt.
  float c = float(std::exp(-double(1.0f / tau)));
  float position = s->position;
  float velocity = Fma(a, g - position, s->velocity) * c;
  s->velocity = velocity;
  // Uses the velocity just computed, not the one from the last update; velocity is thus the
  // distance moved per update.
  s->position = velocity + position;
}
float SpringFollowerController::GetValue(vos::PPCContext& ctx, ParamController* self, uint32_t object,
                                         int32_t output) {
  if (!CheckOutput(ctx, output, 2)) return 0.0f;
  auto* s = Slice<SpringFollowerSlice>(self, object);
  return output == 0 ? float(s->position) : float(s->velocity);
}

// ---- Low-pass smoother ----

uint32_t LowpassSmootherController::PlaceData(ParamController* self, uint32_t record) {
  controller::PlaceCommon(self, record);
  return record + uint32_t(sizeof(LowpassSmootherRecord));
}
uint32_t LowpassSmootherController::GetStateSize(ParamController*) { return sizeof(LowpassSmootherSlice); }
// The gains start as a hold (feed 0, feedback 1), so a first cutoff equal to the marker -1 reads no leftovers.
void LowpassSmootherController::InitInstance(ParamController* self, uint32_t object) {
  auto* s = Slice<LowpassSmootherSlice>(self, object);
  s->feed_gain = 0.0f;
  s->feedback_gain = 1.0f;
  s->previous_input = 0.0f;
  s->value = 0.0f;
  // An ordinary cutoff differs from this marker, so the first Process call computes the real
  // gains.
  s->coefficient_cutoff = -1.0f;
}
void LowpassSmootherController::Process(vos::PPCContext& ctx, ParamController* self, uint32_t object) {
  auto* s = Slice<LowpassSmootherSlice>(self, object);
  auto* r = Record<LowpassSmootherRecord>(self);
  float fc = Resolve(ctx, self, object, r->cutoff);
  // The gains are kept for as long as the cutoff stays the same, which saves the arctangent and
  // the division on most updates with a steady input.
  if (FloatChanged(float(s->coefficient_cutoff), fc)) {
    float w = UpdatePeriodOf(object);
    w = w * kSmootherTimeScaleA;
    w = w * kSmootherTimeScaleB;
    w = w * kSmootherFrequencyScale;
    w = w * fc;
    float k = float(std::atan(double(w)));
    s->coefficient_cutoff = fc;
    // For k = 0.25, q is -0.6, which gives a feedback of 0.6 and a feed of 0.2. A steady input of
    // 1 then stays at 0.2 * 2 + 0.6 * 1 = 1, so the smoother does not change the level of a
    // constant. A cutoff of 0 gives q = -1, which holds the present value.
    float q = (k - 1.0f) / (1.0f + k);
    s->feedback_gain = -q;
    s->feed_gain = 0.5f * (1.0f + q);
  }
  float x = Resolve(ctx, self, object, r->input);
  float previous = s->previous_input;
  s->value = Fma(s->feed_gain, previous + x, float(s->feedback_gain) * float(s->value));
  // Stored only after the output is computed, because the filter adds the current and the previous
  // input.
  s->previous_input = x;
}
float LowpassSmootherController::GetValue(vos::PPCContext& ctx, ParamController* self, uint32_t object,
                                          int32_t output) {
  if (!CheckOutput(ctx, output)) return 0.0f;
  return Slice<LowpassSmootherSlice>(self, object)->value;
}

// ---- Threshold trigger ----

uint32_t ThresholdTriggerController::PlaceData(vos::PPCContext& ctx, ParamController* self, uint32_t record) {
  controller::PlaceCommon(self, record);
  // Reports a record whose level input is a constant, since such a level never moves across the
  // threshold by itself.
  SoundCheck(ctx, vos::GuestToHost<ThresholdTriggerRecord>(record)->level.source != kConstantSource);
  return record + uint32_t(sizeof(ThresholdTriggerRecord));
}
uint32_t ThresholdTriggerController::GetStateSize(ParamController*) { return sizeof(ThresholdTriggerSlice); }
void ThresholdTriggerController::InitInstance(ParamController* self, uint32_t object) {
  auto* s = Slice<ThresholdTriggerSlice>(self, object);
  // Starting in the off state means that a level already above the band fires the rise trigger on
  // the first update.
  s->on = 0;
  s->last_level = kReciprocalOfZero;
}
void ThresholdTriggerController::Process(vos::PPCContext& ctx, ParamController* self, uint32_t object) {
  auto* s = Slice<ThresholdTriggerSlice>(self, object);
  auto* r = Record<ThresholdTriggerRecord>(self);
  float x = Resolve(ctx, self, object, r->level);
  float c = Resolve(ctx, self, object, r->threshold);
  float h = Resolve(ctx, self, object, r->hysteresis);
  // A negative hysteresis would swap the two limits: with -0.1 a level of 0.5 would be both above
  // 0.4 and below 0.6, and the state would flip on every update.
  if (h < 0.0f) h = -1.0f * h;
  if (!s->on) {
    if (x > h + c) {
      // The state changes before the trigger goes out, so a child that reads this controller in
      // response already gets the new side's value.
      s->on = 1;
      TriggerChild(ctx, self, object, r->rise_target, kThresholdWarning);
    }
  } else if (x < c - h) {
    s->on = 0;
    TriggerChild(ctx, self, object, r->fall_target, kThresholdWarning);
  }
  s->last_level = x;
}
// Every request answers the input that the state selects, also a second one within an update (the slice keeps
// no copy of the selected value).
float ThresholdTriggerController::GetValue(vos::PPCContext& ctx, ParamController* self, uint32_t object,
                                           int32_t output) {
  if (!CheckOutput(ctx, output)) return 0.0f;
  auto* s = Slice<ThresholdTriggerSlice>(self, object);
  auto* r = Record<ThresholdTriggerRecord>(self);
  s->stamp = EngineUpdateCounter();
  return Resolve(ctx, self, object, s->on ? r->on_value : r->off_value);
}

// ---- Class tables ----

#define OZU_PERIODIC_FLAGS OZU_ENTRY(PeriodicControllerFlags)
// Suits only a class whose slice fits in the base state size. The sequencer, weighted pick,
// smoother and threshold controllers supply the size of their own slice instead.
#define OZU_PLAIN_GET_STATE_SIZE OZU_ENTRY(ParamController::GetStateSize)

// The macro takes its entries by position: place, size, init, put, message, message count,
// process, value, flags, trigger. Controllers without messages pair a reporting message slot with
// NoMessages.
VOS_GUEST_VTABLE(kFollowerControllerVTable,
                 OZU_CONTROLLER_SLOTS(OZU_ENTRY(FollowerController::PlaceData), OZU_PLAIN_GET_STATE_SIZE,
                                      OZU_ENTRY(FollowerController::InitInstance), OZU_CONTROLLER_REPORT,
                                      OZU_CONTROLLER_REPORT, OZU_ENTRY(ParamController::NoMessages),
                                      OZU_ENTRY(FollowerController::Process), OZU_ENTRY(FollowerController::GetValue),
                                      OZU_PERIODIC_FLAGS, OZU_CONTROLLER_REPORT_ZERO));
VOS_GUEST_VTABLE(kRampControllerVTable,
                 OZU_CONTROLLER_SLOTS(OZU_ENTRY(RampController::PlaceData), OZU_PLAIN_GET_STATE_SIZE,
                                      OZU_ENTRY(RampController::InitInstance), OZU_CONTROLLER_REPORT,
                                      OZU_ENTRY(RampController::HandleMessage),
                                      OZU_ENTRY(RampController::MessageCount), OZU_ENTRY(RampController::Process),
                                      OZU_ENTRY(RampController::GetValue), OZU_PERIODIC_FLAGS,
                                      OZU_CONTROLLER_REPORT_ZERO));
// The sequencer has no output of its own, so the value slot answers zero. It is the only table
// here with a real trigger entry, the one its message 0 calls through.
VOS_GUEST_VTABLE(kSequencerControllerVTable,
                 OZU_CONTROLLER_SLOTS(OZU_ENTRY(SequencerController::PlaceData),
                                      OZU_ENTRY(SequencerController::GetStateSize),
                                      OZU_ENTRY(SequencerController::InitInstance), OZU_CONTROLLER_REPORT,
                                      OZU_ENTRY(SequencerController::HandleMessage),
                                      OZU_ENTRY(SequencerController::MessageCount),
                                      OZU_ENTRY(SequencerController::Process), OZU_ENTRY(ParamController::ZeroValue),
                                      OZU_ENTRY(SequencerController::GetTypeFlags),
                                      OZU_ENTRY(SequencerController::Trigger)));
// The process slot only reports, because the value changes through messages alone; this goes with
// the base flags in place of the periodic ones. The weighted pick table is set up the same way.
VOS_GUEST_VTABLE(kRandomValueControllerVTable,
                 OZU_CONTROLLER_SLOTS(OZU_ENTRY(RandomValueController::PlaceData), OZU_PLAIN_GET_STATE_SIZE,
                                      OZU_ENTRY(RandomValueController::InitInstance), OZU_CONTROLLER_REPORT,
                                      OZU_ENTRY(RandomValueController::HandleMessage),
                                      OZU_ENTRY(RandomValueController::MessageCount), OZU_CONTROLLER_REPORT,
                                      OZU_ENTRY(RandomValueController::GetValue),
                                      OZU_ENTRY(ParamController::GetTypeFlags), OZU_CONTROLLER_REPORT_ZERO));
VOS_GUEST_VTABLE(kWeightedPickControllerVTable,
                 OZU_CONTROLLER_SLOTS(OZU_ENTRY(WeightedPickController::PlaceData),
                                      OZU_ENTRY(WeightedPickController::GetStateSize),
                                      OZU_ENTRY(WeightedPickController::InitInstance), OZU_CONTROLLER_REPORT,
                                      OZU_ENTRY(WeightedPickController::HandleMessage),
                                      OZU_ENTRY(WeightedPickController::MessageCount), OZU_CONTROLLER_REPORT,
                                      OZU_ENTRY(WeightedPickController::GetValue),
                                      OZU_ENTRY(ParamController::GetTypeFlags), OZU_CONTROLLER_REPORT_ZERO));
VOS_GUEST_VTABLE(kSpringFollowerControllerVTable,
                 OZU_CONTROLLER_SLOTS(OZU_ENTRY(SpringFollowerController::PlaceData), OZU_PLAIN_GET_STATE_SIZE,
                                      OZU_ENTRY(SpringFollowerController::InitInstance), OZU_CONTROLLER_REPORT,
                                      OZU_CONTROLLER_REPORT, OZU_ENTRY(ParamController::NoMessages),
                                      OZU_ENTRY(SpringFollowerController::Process),
                                      OZU_ENTRY(SpringFollowerController::GetValue), OZU_PERIODIC_FLAGS,
                                      OZU_CONTROLLER_REPORT_ZERO));
VOS_GUEST_VTABLE(kLowpassSmootherControllerVTable,
                 OZU_CONTROLLER_SLOTS(OZU_ENTRY(LowpassSmootherController::PlaceData),
                                      OZU_ENTRY(LowpassSmootherController::GetStateSize),
                                      OZU_ENTRY(LowpassSmootherController::InitInstance), OZU_CONTROLLER_REPORT,
                                      OZU_CONTROLLER_REPORT, OZU_ENTRY(ParamController::NoMessages),
                                      OZU_ENTRY(LowpassSmootherController::Process),
                                      OZU_ENTRY(LowpassSmootherController::GetValue), OZU_PERIODIC_FLAGS,
                                      OZU_CONTROLLER_REPORT_ZERO));
VOS_GUEST_VTABLE(kThresholdTriggerControllerVTable,
                 OZU_CONTROLLER_SLOTS(OZU_ENTRY(ThresholdTriggerController::PlaceData),
                                      OZU_ENTRY(ThresholdTriggerController::GetStateSize),
                                      OZU_ENTRY(ThresholdTriggerController::InitInstance), OZU_CONTROLLER_REPORT,
                                      OZU_CONTROLLER_REPORT, OZU_ENTRY(ParamController::NoMessages),
                                      OZU_ENTRY(ThresholdTriggerController::Process),
                                      OZU_ENTRY(ThresholdTriggerController::GetValue), OZU_PERIODIC_FLAGS,
                                      OZU_CONTROLLER_REPORT_ZERO));

// The list also holds functions that sit in no class table, such as RampController::Restart,
// SequencerController::Step and WeightedPickController::Pick, so it cannot be derived from the
// tables above.
VOS_GUEST_FUNCTION(PeriodicControllerFlags);
VOS_GUEST_FUNCTION(FollowerController::PlaceData);
VOS_GUEST_FUNCTION(FollowerController::InitInstance);
VOS_GUEST_FUNCTION(FollowerController::Process);
VOS_GUEST_FUNCTION(FollowerController::GetValue);
VOS_GUEST_FUNCTION(RampController::PlaceData);
VOS_GUEST_FUNCTION(RampController::InitInstance);
VOS_GUEST_FUNCTION(RampController::ResetValue);
VOS_GUEST_FUNCTION(RampController::Restart);
VOS_GUEST_FUNCTION(RampController::Process);
VOS_GUEST_FUNCTION(RampController::HandleMessage);
VOS_GUEST_FUNCTION(RampController::MessageCount);
VOS_GUEST_FUNCTION(RampController::GetValue);
VOS_GUEST_FUNCTION(SequencerController::PlaceData);
VOS_GUEST_FUNCTION(SequencerController::GetStateSize);
VOS_GUEST_FUNCTION(SequencerController::InitInstance);
VOS_GUEST_FUNCTION(SequencerController::HandleMessage);
VOS_GUEST_FUNCTION(SequencerController::MessageCount);
VOS_GUEST_FUNCTION(SequencerController::Trigger);
VOS_GUEST_FUNCTION(SequencerController::Stop);
VOS_GUEST_FUNCTION(SequencerController::Rewind);
VOS_GUEST_FUNCTION(SequencerController::Process);
VOS_GUEST_FUNCTION(SequencerController::Step);
VOS_GUEST_FUNCTION(SequencerController::GetTypeFlags);
VOS_GUEST_FUNCTION(RandomValueController::PlaceData);
VOS_GUEST_FUNCTION(RandomValueController::InitInstance);
VOS_GUEST_FUNCTION(RandomValueController::DrawUniform);
VOS_GUEST_FUNCTION(RandomValueController::DrawInteger);
VOS_GUEST_FUNCTION(RandomValueController::DrawStep);
VOS_GUEST_FUNCTION(RandomValueController::HandleMessage);
VOS_GUEST_FUNCTION(RandomValueController::MessageCount);
VOS_GUEST_FUNCTION(RandomValueController::GetValue);
VOS_GUEST_FUNCTION(WeightedPickController::PlaceData);
VOS_GUEST_FUNCTION(WeightedPickController::GetStateSize);
VOS_GUEST_FUNCTION(WeightedPickController::InitInstance);
VOS_GUEST_FUNCTION(WeightedPickController::RefillWeights);
VOS_GUEST_FUNCTION(WeightedPickController::Pick);
VOS_GUEST_FUNCTION(WeightedPickController::HandleMessage);
VOS_GUEST_FUNCTION(WeightedPickController::MessageCount);
VOS_GUEST_FUNCTION(WeightedPickController::GetValue);
VOS_GUEST_FUNCTION(SpringFollowerController::PlaceData);
VOS_GUEST_FUNCTION(SpringFollowerController::InitInstance);
VOS_GUEST_FUNCTION(SpringFollowerController::Process);
VOS_GUEST_FUNCTION(SpringFollowerController::GetValue);
VOS_GUEST_FUNCTION(LowpassSmootherController::PlaceData);
VOS_GUEST_FUNCTION(LowpassSmootherController::GetStateSize);
VOS_GUEST_FUNCTION(LowpassSmootherController::InitInstance);
VOS_GUEST_FUNCTION(LowpassSmootherController::Process);
VOS_GUEST_FUNCTION(LowpassSmootherController::GetValue);
VOS_GUEST_FUNCTION(ThresholdTriggerController::PlaceData);
VOS_GUEST_FUNCTION(ThresholdTriggerController::GetStateSize);
VOS_GUEST_FUNCTION(ThresholdTriggerController::InitInstance);
VOS_GUEST_FUNCTION(ThresholdTriggerController::Process);
VOS_GUEST_FUNCTION(ThresholdTriggerController::GetValue);

}  // namespace ozu
