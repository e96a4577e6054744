// Controllers that compute a value from their inputs: the arithmetic folds, sine, step, reciprocal, power,
// fraction, shape and the two tables (at most once per engine update, from a stamped cache); delta and
// sample-and-hold (prepared by a per-update step or a message); the variable and the probe.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sound/kernels/controllers/controller_base.h"

namespace ozu {

// ---- Definition records (each starts with the name offset in the string pool) ----

struct ArithmeticRecord {
  /* 0x00 */ be<uint32_t> name_offset;
  /* 0x04 */ be<uint32_t> input_count;
  /* 0x08 */ ControllerInput inputs[1];  // input_count of them
};
static_assert(offsetof(ArithmeticRecord, inputs) == 8);

struct LinkRecord12 {
  /* 0x00 */ be<uint32_t> name_offset;
  /* 0x04 */ ControllerLink input;
};
static_assert(sizeof(LinkRecord12) == 12);

struct StepRecord {
  /* 0x00 */ be<uint32_t> name_offset;
  /* 0x04 */ ControllerLink x;
  /* 0x0C */ ControllerInput step;
  /* 0x18 */ ControllerInput grid_offset;
};
static_assert(sizeof(StepRecord) == 36);

struct PowerRecord {
  /* 0x00 */ be<uint32_t> name_offset;
  /* 0x04 */ ControllerLink x;
  /* 0x0C */ ControllerInput exponent;
};
static_assert(sizeof(PowerRecord) == 24);

struct VariableRecord {
  /* 0x00 */ be<uint32_t> name_offset;
  /* 0x04 */ be<float> initial_value;
};
static_assert(sizeof(VariableRecord) == 8);

struct ProbeRecord {
  /* 0x00 */ be<uint32_t> name_offset;
  /* 0x04 */ be<uint32_t> unused;
  /* 0x08 */ ControllerLink input;
};
static_assert(sizeof(ProbeRecord) == 16);

struct ShapeRecord {
  /* 0x00 */ be<uint32_t> name_offset;
  /* 0x04 */ ControllerLink phase;
  /* 0x0C */ ControllerInput start_point;
  /* 0x18 */ ControllerInput unused_a;
  /* 0x24 */ ControllerInput start_level;
  /* 0x30 */ ControllerInput end_point;
  /* 0x3C */ ControllerInput unused_b;
  /* 0x48 */ ControllerInput end_level;
  /* 0x54 */ ControllerInput curve;
};
static_assert(sizeof(ShapeRecord) == 96);

struct Breakpoint {
  /* 0x00 */ be<float> location;
  /* 0x04 */ be<float> constant;
  /* 0x08 */ be<int32_t> source;
  /* 0x0C */ be<int32_t> argument;
};
static_assert(sizeof(Breakpoint) == 16);

// Head of both table records; the breakpoints or entries follow at +28.
struct TableRecordHead {
  /* 0x00 */ be<uint32_t> name_offset;
  /* 0x04 */ ControllerLink x;
  /* 0x0C */ ControllerInput parameter;  // the curve exponent, or the position offset
  /* 0x18 */ be<uint32_t> count;
};
static_assert(sizeof(TableRecordHead) == 28);

// ---- State slices ----

struct ValueFirstSlice {
  /* 0x00 */ be<float> value;
  /* 0x04 */ be<uint32_t> stamp;
};
struct StampFirstSlice {
  /* 0x00 */ be<uint32_t> stamp;
  /* 0x04 */ be<float> value;
};
struct PowerSlice {
  /* 0x00 */ be<uint32_t> stamp;
  /* 0x04 */ be<float> last_input;
  /* 0x08 */ be<float> value;
};
struct DeltaSlice {
  /* 0x00 */ be<float> previous_input;
  /* 0x04 */ be<float> value;
};
struct ShapeSlice {
  /* 0x00 */ be<float> value;
  /* 0x04 */ be<uint32_t> stamp;
  /* 0x08 */ be<float> last_phase;
  /* 0x0C */ be<float> last_start_point;
  /* 0x10 */ be<float> last_start_level;
  /* 0x14 */ be<float> last_end_point;
  /* 0x18 */ be<float> last_end_level;
  /* 0x1C */ be<float> last_curve;
};
static_assert(sizeof(ShapeSlice) == 32);
struct TableSlice {
  /* 0x00 */ uint8_t any_linked;
  /* 0x01 */ uint8_t unused[3];
  /* 0x04 */ be<uint32_t> stamp;
  /* 0x08 */ be<float> last_input;
  /* 0x0C */ be<float> value;
};
static_assert(sizeof(TableSlice) == 16);

// A phase brought into [-1, 1] by whole periods of 2; inside the range (or NaN) it stays as it is.
float ReducePhase(float x);

// ---- Classes: operations by slot (1 PlaceData, 2 GetStateSize, 3 InitInstance, 13 GetValue, ...) ----

struct ArithmeticController {
  static uint32_t PlaceData(vos::PPCContext& ctx, ParamController* self, uint32_t record);
  static void InitInstance(ParamController* self, uint32_t object);
};
struct MultiplyController {
  static float GetValue(vos::PPCContext& ctx, ParamController* self, uint32_t object, int32_t output);
};
struct AddController {
  static float GetValue(vos::PPCContext& ctx, ParamController* self, uint32_t object, int32_t output);
};
struct MinimumController {
  static float GetValue(vos::PPCContext& ctx, ParamController* self, uint32_t object, int32_t output);
};
struct MaximumController {
  static float GetValue(vos::PPCContext& ctx, ParamController* self, uint32_t object, int32_t output);
};

// The stamp-first one-input classes share their placement sizes and InitInstance.
struct StampFirstController {
  static void InitInstance(ParamController* self, uint32_t object);
  static uint32_t PlaceData12(ParamController* self, uint32_t record);
};
struct SineController {
  static float GetValue(vos::PPCContext& ctx, ParamController* self, uint32_t object, int32_t output);
};
struct StepController {
  static uint32_t PlaceData(ParamController* self, uint32_t record);
  static float GetValue(vos::PPCContext& ctx, ParamController* self, uint32_t object, int32_t output);
};
struct ReciprocalController {
  static float GetValue(vos::PPCContext& ctx, ParamController* self, uint32_t object, int32_t output);
};
struct PowerController {
  static uint32_t PlaceData(ParamController* self, uint32_t record);
  static uint32_t GetStateSize(ParamController* self);
  static void InitInstance(ParamController* self, uint32_t object);
  static float GetValue(vos::PPCContext& ctx, ParamController* self, uint32_t object, int32_t output);
};
struct FractionController {
  static float GetValue(vos::PPCContext& ctx, ParamController* self, uint32_t object, int32_t output);
};

struct DeltaController {
  static void InitInstance(ParamController* self, uint32_t object);
  static void Process(vos::PPCContext& ctx, ParamController* self, uint32_t object);
  static float GetValue(vos::PPCContext& ctx, ParamController* self, uint32_t object, int32_t output);
  static uint32_t GetTypeFlags(ParamController* self);
};
struct SampleHoldController {
  static void InitInstance(ParamController* self, uint32_t object);
  static float Sample(vos::PPCContext& ctx, ParamController* self, uint32_t object);
  static void HandleMessage(vos::PPCContext& ctx, ParamController* self, uint32_t object, uint32_t message);
  static uint32_t MessageCount(ParamController* self);
  static float GetValue(vos::PPCContext& ctx, ParamController* self, uint32_t object, int32_t output);
};

struct VariableController {
  static uint32_t PlaceData(ParamController* self, uint32_t record);
  static void InitInstance(ParamController* self, uint32_t object);
  static void PutValue(ParamController* self, uint32_t state_base, float value);
  static float GetValue(vos::PPCContext& ctx, ParamController* self, uint32_t object, int32_t output);
  static uint32_t GetTypeFlags(ParamController* self);
};
struct ProbeController {
  static uint32_t PlaceData(ParamController* self, uint32_t record);
  static uint32_t GetStateSize(ParamController* self);
  static void InitInstance(ParamController* self, uint32_t object);
  static void Probe(vos::PPCContext& ctx, ParamController* self, uint32_t object);
  static void HandleMessage(vos::PPCContext& ctx, ParamController* self, uint32_t object, uint32_t message);
  static uint32_t MessageCount(ParamController* self);
};

struct ShapeController {
  static uint32_t PlaceData(vos::PPCContext& ctx, ParamController* self, uint32_t record);
  static uint32_t GetStateSize(ParamController* self);
  static void InitInstance(ParamController* self, uint32_t object);
  static float GetValue(vos::PPCContext& ctx, ParamController* self, uint32_t object, int32_t output);
};

struct TableController {
  static uint32_t GetStateSize(ParamController* self);
};
struct BreakpointCurveController {
  static uint32_t PlaceData(vos::PPCContext& ctx, ParamController* self, uint32_t record);
  static void InitInstance(ParamController* self, uint32_t object);
  static float GetValue(vos::PPCContext& ctx, ParamController* self, uint32_t object, int32_t output);
};
struct TableLookupController {
  static uint32_t PlaceData(vos::PPCContext& ctx, ParamController* self, uint32_t record);
  static void InitInstance(ParamController* self, uint32_t object);
  static float GetValue(vos::PPCContext& ctx, ParamController* self, uint32_t object, int32_t output);
};

}  // namespace ozu
