// Controllers that change with time or on events: the follower, the ramp, the sequencer (a small stack machine
// run on a trigger), the random value and the weighted pick (on the engine-wide generator), the spring and the
// low-pass smoother, and the threshold trigger.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sound/kernels/controllers/controller_base.h"
#include "sound/kernels/controllers/controller_constants.h"

namespace ozu {

// ---- Definition records ----

struct FollowerRecord {
  /* 0x00 */ be<uint32_t> name_offset;
  /* 0x04 */ ControllerLink goal;
  /* 0x0C */ ControllerInput rise_time;
  /* 0x18 */ ControllerInput hold_time;
  /* 0x24 */ ControllerInput fall_time;
  /* 0x30 */ be<int32_t> on_reached_high;
  /* 0x34 */ be<int32_t> on_hold_end;
  /* 0x38 */ be<int32_t> on_reached_low;
};
// The size adds up as 4 bytes of name offset, an 8-byte link, three 12-byte inputs and three
// 4-byte targets. The offsets written beside the fields are a data layout, so inserting or
// reordering a field shifts everything after it.
static_assert(sizeof(FollowerRecord) == 60);

struct RampRecord {
  /* 0x00 */ be<uint32_t> name_offset;
  /* 0x04 */ ControllerInput start;
  /* 0x10 */ ControllerInput rate;
  /* 0x1C */ ControllerInput limit;
  /* 0x28 */ be<int32_t> target;
};
static_assert(sizeof(RampRecord) == 44);

// The program is a variable-length tail declared with one word, so sizeof counts one instruction
// word whatever program_length says. The real extent is 12 + 4 * program_length bytes; a program
// of 5 words takes 32.
struct SequencerRecord {
  /* 0x00 */ be<uint32_t> name_offset;
  /* 0x04 */ be<uint32_t> unused;
  /* 0x08 */ be<uint32_t> program_length;
  /* 0x0C */ be<uint32_t> program[1];  // program_length words
};
// The offset is checked instead of the size because the size of the whole record depends on
// program_length.
static_assert(offsetof(SequencerRecord, program) == 12);

struct RandomValueRecord {
  /* 0x00 */ be<uint32_t> name_offset;
  /* 0x04 */ ControllerInput low;
  /* 0x10 */ ControllerInput high;
};
static_assert(sizeof(RandomValueRecord) == 28);

// Four inputs of 12 bytes each give the 48-byte stride between entries, so the size of this struct
// decides where every entry after the first is found.
struct WeightedPickEntry {
  /* 0x00 */ ControllerInput value;
  /* 0x0C */ ControllerInput weight;
  /* 0x18 */ ControllerInput pick_factor;
  /* 0x24 */ ControllerInput recovery;
};
static_assert(sizeof(WeightedPickEntry) == 48);
// The entries form a variable-length tail: entry i starts at 20 + 48 * i, and a record with three
// entries spans 20 + 144 = 164 bytes. Taking sizeof here would count a single entry.
struct WeightedPickRecord {
  /* 0x00 */ be<uint32_t> name_offset;
  /* 0x04 */ be<uint32_t> entry_count;
  /* 0x08 */ ControllerInput refill_threshold;
  /* 0x14 */ WeightedPickEntry entries[1];  // entry_count of them
};
static_assert(offsetof(WeightedPickRecord, entries) == 20);

struct SpringFollowerRecord {
  /* 0x00 */ be<uint32_t> name_offset;
  /* 0x04 */ ControllerLink goal;
  /* 0x0C */ ControllerInput stiffness;
  /* 0x18 */ ControllerInput damping;
};
static_assert(sizeof(SpringFollowerRecord) == 36);

struct LowpassSmootherRecord {
  /* 0x00 */ be<uint32_t> name_offset;
  /* 0x04 */ ControllerLink input;
  /* 0x0C */ ControllerInput cutoff;
};
static_assert(sizeof(LowpassSmootherRecord) == 24);

struct ThresholdTriggerRecord {
  /* 0x00 */ be<uint32_t> name_offset;
  /* 0x04 */ ControllerLink level;
  /* 0x0C */ ControllerInput threshold;
  /* 0x18 */ ControllerInput hysteresis;
  /* 0x24 */ ControllerInput off_value;
  /* 0x30 */ ControllerInput on_value;
  /* 0x3C */ be<int32_t> rise_target;
  /* 0x40 */ be<int32_t> fall_target;
};
// 4 for the name, 8 for the link, four inputs of 12 and two 4-byte targets make 68.
static_assert(sizeof(ThresholdTriggerRecord) == 68);

// ---- State slices ----

struct FollowerSlice {
  /* 0x00 */ be<float> value;
  /* 0x04 */ be<float> hold_timer;
};
// Two flag bytes and two bytes of padding fill the first word, which keeps the float at offset 4.
struct RampSlice {
  /* 0x00 */ uint8_t running;
  /* 0x01 */ uint8_t armed;
  /* 0x02 */ uint8_t unused[2];
  /* 0x04 */ be<float> value;
};
static_assert(sizeof(RampSlice) == 8);
// Everything the machine needs to resume lies in the slice: stack, program position, depth, run
// flag and the three comparison flags. Nothing of a run is kept in the controller, which holds no
// per-object data here.
struct SequencerSlice {
  /* 0x000 */ be<float> stack[kSequencerStackRoom];
  /* 0x100 */ be<uint32_t> pc;
  /* 0x104 */ be<uint32_t> depth;
  /* 0x108 */ uint8_t running;
  /* 0x109 */ uint8_t equal_flag;
  /* 0x10A */ uint8_t greater_flag;
  /* 0x10B */ uint8_t less_flag;
};
// An offset of 256 fixes kSequencerStackRoom at 64 floats of 4 bytes. Changing that constant moves
// pc and all fields after it, and this check then fails.
static_assert(offsetof(SequencerSlice, pc) == 256);
static_assert(sizeof(SequencerSlice) == 268);
// The live weights are separate from the weights in the record, so they can differ between objects
// that use the same record.
struct WeightedPickSlice {
  /* 0x00 */ be<float> value;
  /* 0x04 */ be<float> weight[kWeightedPickMaxEntries];
};
// 100 bytes are one value and 24 weights, so kWeightedPickMaxEntries is 24 here. The record's
// entry_count is a full 32-bit number, and the slice has room for no more than those 24.
static_assert(sizeof(WeightedPickSlice) == 100);
struct SpringFollowerSlice {
  /* 0x00 */ be<float> position;
  /* 0x04 */ be<float> velocity;
};
struct LowpassSmootherSlice {
  /* 0x00 */ be<float> feed_gain;
  /* 0x04 */ be<float> feedback_gain;
  /* 0x08 */ be<float> previous_input;
  /* 0x0C */ be<float> value;
  /* 0x10 */ be<float> coefficient_cutoff;
};
static_assert(sizeof(LowpassSmootherSlice) == 20);
// The flag byte is padded to a full word so that last_level stays aligned at offset 8, which gives
// 12 bytes in all.
struct ThresholdTriggerSlice {
  /* 0x00 */ be<uint32_t> stamp;
  /* 0x04 */ uint8_t on;
  /* 0x05 */ uint8_t unused[3];
  /* 0x08 */ be<float> last_level;
};
static_assert(sizeof(ThresholdTriggerSlice) == 12);

// Instructions of the sequencer's program.
enum class SequencerOp : uint32_t {
  // These numbers are a data format, since the program is stored as 32-bit words in the record;
  // renumbering one changes what existing programs mean. The second hex digit groups them: 0 for
  // messages and stack moves, 1 for jumps, 2 for trigger and stop, 3 for compare and arithmetic.
  kMessage = 0x1000,
  kPushChild = 0x1001,
  kPopIntoChild = 0x1002,
  kPop = 0x1003,
  kPushConstant = 0x1004,
  kJump = 0x1100,
  // The conditional jumps come in pairs, a test and its negation, for the same three relations
  // that SequencerSlice keeps as flags.
  kJumpIfEqual = 0x1101,
  kJumpIfNotEqual = 0x1102,
  kJumpIfLess = 0x1103,
  kJumpIfNotLess = 0x1104,
  kJumpIfGreater = 0x1105,
  kJumpIfNotGreater = 0x1106,
  kTrigger = 0x1200,
  kStop = 0x1202,
  // A separate code from kStop, so a switch over the instructions has to name both. The value
  // 0x1201 between kTrigger and kStop is not assigned.
  kStopToo = 0x1203,
  kCompare = 0x1300,
  kAddChild = 0x1301,
  kSubtractChild = 0x1302,
  kMultiplyChild = 0x1303,
  kDivideChild = 0x1304,
  // Each constant form lies 4 above its child form: kAddChild 0x1301 pairs with kAddConstant
  // 0x1305, and kDivideChild 0x1304 with kDivideConstant 0x1308.
  kAddConstant = 0x1305,
  kSubtractConstant = 0x1306,
  kMultiplyConstant = 0x1307,
  kDivideConstant = 0x1308,
};

// ---- Classes ----

struct FollowerController {
  // The functions are static and take the controller as self, so they can serve as plain entries
  // of a guest function table instead of C++ virtual methods. The object argument selects whose
  // state slice is used.
  static uint32_t PlaceData(ParamController* self, uint32_t record);
  static void InitInstance(ParamController* self, uint32_t object);
  static void Process(vos::PPCContext& ctx, ParamController* self, uint32_t object);
  static float GetValue(vos::PPCContext& ctx, ParamController* self, uint32_t object, int32_t output);
};

struct RampController {
  static uint32_t PlaceData(ParamController* self, uint32_t record);
  static void InitInstance(vos::PPCContext& ctx, ParamController* self, uint32_t object);
  static void ResetValue(ParamController* self, uint32_t object);
  static void Restart(vos::PPCContext& ctx, ParamController* self, uint32_t object);
  static void Process(vos::PPCContext& ctx, ParamController* self, uint32_t object);
  static void HandleMessage(vos::PPCContext& ctx, ParamController* self, uint32_t object, uint32_t message);
  static uint32_t MessageCount(ParamController* self);
  static float GetValue(vos::PPCContext& ctx, ParamController* self, uint32_t object, int32_t output);
};

struct SequencerController {
  static uint32_t PlaceData(ParamController* self, uint32_t record);
  // Of the classes here with a slice declared above, those with more than 8 bytes of state declare
  // their own GetStateSize: 268 for this one, 100, 20 and 12 for the weighted pick, the smoother
  // and the trigger. A slice that grows past 8 bytes needs the same.
  static uint32_t GetStateSize(ParamController* self);
  static void InitInstance(ParamController* self, uint32_t object);
  static void HandleMessage(vos::PPCContext& ctx, ParamController* self, uint32_t object, uint32_t message);
  static uint32_t MessageCount(ParamController* self);
  // Trigger and Rewind take the state base, while Stop, Process and Step take the object. Both are
  // uint32_t, so the compiler accepts one in place of the other without a word.
  static void Trigger(ParamController* self, uint32_t state_base);
  static void Stop(ParamController* self, uint32_t object);
  static void Rewind(ParamController* self, uint32_t state_base);
  static void Process(vos::PPCContext& ctx, ParamController* self, uint32_t object);
  static void Step(vos::PPCContext& ctx, ParamController* self, uint32_t object);
  static uint32_t GetTypeFlags(ParamController* self);
};

struct RandomValueController {
  static uint32_t PlaceData(ParamController* self, uint32_t record);
  static void InitInstance(ParamController* self, uint32_t object);
  static void DrawUniform(vos::PPCContext& ctx, ParamController* self, uint32_t object);
  static void DrawInteger(vos::PPCContext& ctx, ParamController* self, uint32_t object);
  static void DrawStep(vos::PPCContext& ctx, ParamController* self, uint32_t object);
  static void HandleMessage(vos::PPCContext& ctx, ParamController* self, uint32_t object, uint32_t message);
  static uint32_t MessageCount(ParamController* self);
  static float GetValue(vos::PPCContext& ctx, ParamController* self, uint32_t object, int32_t output);
};

struct WeightedPickController {
  static uint32_t PlaceData(vos::PPCContext& ctx, ParamController* self, uint32_t record);
  static uint32_t GetStateSize(ParamController* self);
  static void InitInstance(vos::PPCContext& ctx, ParamController* self, uint32_t object);
  static void RefillWeights(vos::PPCContext& ctx, ParamController* self, uint32_t object);
  static void Pick(vos::PPCContext& ctx, ParamController* self, uint32_t object);
  static void HandleMessage(vos::PPCContext& ctx, ParamController* self, uint32_t object, uint32_t message);
  static uint32_t MessageCount(ParamController* self);
  static float GetValue(vos::PPCContext& ctx, ParamController* self, uint32_t object, int32_t output);
};

struct SpringFollowerController {
  static uint32_t PlaceData(ParamController* self, uint32_t record);
  static void InitInstance(ParamController* self, uint32_t object);
  static void Process(vos::PPCContext& ctx, ParamController* self, uint32_t object);
  static float GetValue(vos::PPCContext& ctx, ParamController* self, uint32_t object, int32_t output);
};

struct LowpassSmootherController {
  static uint32_t PlaceData(ParamController* self, uint32_t record);
  static uint32_t GetStateSize(ParamController* self);
  static void InitInstance(ParamController* self, uint32_t object);
  static void Process(vos::PPCContext& ctx, ParamController* self, uint32_t object);
  static float GetValue(vos::PPCContext& ctx, ParamController* self, uint32_t object, int32_t output);
};

struct ThresholdTriggerController {
  static uint32_t PlaceData(vos::PPCContext& ctx, ParamController* self, uint32_t record);
  static uint32_t GetStateSize(ParamController* self);
  static void InitInstance(ParamController* self, uint32_t object);
  static void Process(vos::PPCContext& ctx, ParamController* self, uint32_t object);
  static float GetValue(vos::PPCContext& ctx, ParamController* self, uint32_t object, int32_t output);
};

// The per-update classes answer this with their kind bits: controller, with per-update work.
uint32_t PeriodicControllerFlags(ParamController* self);

}  // namespace ozu
