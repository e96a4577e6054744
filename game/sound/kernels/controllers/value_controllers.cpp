/*
 * Computes parameter values on demand from other controllers: arithmetic folds, one-input
 * functions, a shaped ramp and interpolated tables. A request resolves the inputs named in the
 * placed record, and most classes keep the result in the object's state slice under the stamp of
 * the current engine update, so later requests in that update read the stored value. The delta,
 * the sample-and-hold and the variable have no stamp; their value is set by the periodic step, a
 * message or an outside write. PlaceData binds the record first, InitInstance then prepares the
 * slice, and only after that may GetValue run. The tables at the end wire each class into its
 * slots.
 */
#include "sound/kernels/controllers/value_controllers.h"

#include <cmath>

#include "sound/common/diagnostics.h"
#include "sound/common/sound_numeric.h"
#include "sound/kernels/controllers/controller_constants.h"
#include "sound/kernels/controllers/controller_factory.h"
#include "sound/kernels/controllers/controller_table.h"
#include "vos/memory/guest_global.h"

namespace ozu {

using controller::CheckOutput;
using controller::Record;
using controller::Resolve;
using controller::Slice;

namespace {

// Truncation toward zero with saturation, back to a float.
float Trunc(float v) { return float(SaturatingFloatToInt32(double(v))); }

// Works in double and rounds once to float at the end. A negative base with a fractional exponent
// gives NaN, as std::pow does.
float PowF(float x, float y) { return float(std::pow(double(x), double(y))); }

// The common start of the cached classes: true when the cached value answers (stamp of this update). Otherwise
// the stamp is written first, so a request that comes back here while the value is computed reads the cache.
template <typename S>
bool Cached(S* slice) {
  // The stamp limits each instance to one evaluation per update. An input that changes later in
  // the same update is therefore seen in the next one.
  uint32_t now = EngineUpdateCounter();
  if (slice->stamp == now) return true;
  slice->stamp = now;
  return false;
}

// ---- Arithmetic folds ----

struct MultiplyStep {
  static float Fold(float r, float x) { return r * x; }
};
struct AddStep {
  static float Fold(float r, float x) { return r + x; }
};
// Select by the sign of a rounded difference: negative or NaN takes the new input.
struct MinimumStep {
  // Keeps r on a tie: r = 3, x = 5 gives d = 2 and keeps 3, while x = 1 gives d = -2 and takes 1.
  // A NaN in either operand makes d NaN, so a NaN among the earlier inputs is replaced by the next
  // one and only a NaN in the last input survives. std::min does not promise that.
  static float Fold(float r, float x) {
    float d = x - r;
    return d >= 0.0f ? r : x;
  }
};
struct MaximumStep {
  static float Fold(float r, float x) {
    // The mirrored difference: r = 3, x = 5 gives -2 and takes 5. NaN behaves as in the minimum.
    float d = r - x;
    return d >= 0.0f ? r : x;
  }
};

// The shared body of the four arithmetic classes; Step supplies only the operation. Inputs are
// folded strictly left to right, which matters for float rounding and for the order in which
// linked controllers are evaluated.
template <typename Step>
float FoldInputs(vos::PPCContext& ctx, ParamController* self, uint32_t object, int32_t output) {
  if (!CheckOutput(ctx, output)) return 0.0f;
  auto* slice = Slice<ValueFirstSlice>(self, object);
  if (Cached(slice)) return slice->value;
  auto* record = Record<ArithmeticRecord>(self);
  // A record with fewer than two inputs (reported when placed) folds only the inputs it has.
  if (record->input_count == 0u) {
    // The stamp is already written, so this zero also answers the other requests of the same
    // update.
    slice->value = 0.0f;
    return slice->value;
  }
  // The running result is kept in the slice and not in a local, so a link that loops back here
  // reads the fold so far. Multiplying 2, 3 and 4 stores 2, then 6, then 24; a loop through the
  // third input would read 6. A single input passes through unchanged.
  slice->value = Resolve(ctx, self, object, record->inputs[0]);
  for (uint32_t i = 1; i < uint32_t(record->input_count); ++i) {
    float x = Resolve(ctx, self, object, record->inputs[i]);
    slice->value = Step::Fold(slice->value, x);
  }
  return slice->value;
}

// ---- Shape ----

float Unsigned(float v) { return v < 0.0f ? v * -1.0f : v; }

// ---- Tables ----

bool AnyLinkedBreakpoint(const TableRecordHead* head) {
  // The entries lie directly behind the head in the record, so head + 1 is the address of the
  // first one. This holds only while TableRecordHead has exactly the size of the stored head.
  auto* points = reinterpret_cast<const Breakpoint*>(head + 1);
  for (uint32_t i = 0; i < uint32_t(head->count); ++i)
    if (points[i].source != kConstantSource) return true;
  return false;
}
// The same scan for tables whose entries are bare inputs; the strides differ, so the two cannot
// share a loop over one entry type.
bool AnyLinkedEntry(const TableRecordHead* head) {
  auto* entries = reinterpret_cast<const ControllerInput*>(head + 1);
  for (uint32_t i = 0; i < uint32_t(head->count); ++i)
    if (entries[i].source != kConstantSource) return true;
  return false;
}

// A breakpoint carries a location besides its source, argument and constant, so those three are
// copied into an ordinary input that Resolve accepts.
float BreakpointValue(vos::PPCContext& ctx, ParamController* self, uint32_t object, const Breakpoint& b) {
  ControllerInput as_input;
  as_input.source = int32_t(b.source);
  as_input.argument = int32_t(b.argument);
  as_input.constant = float(b.constant);
  return Resolve(ctx, self, object, as_input);
}

// Places the head and its entries for both table classes; entry_bytes is the only difference. The
// result is the address just past the last entry, so three entries of 12 bytes add 36 to the end
// of the head.
uint32_t PlaceTable(vos::PPCContext& ctx, ParamController* self, uint32_t record, uint32_t entry_bytes) {
  controller::PlaceCommon(self, record);
  auto* head = vos::GuestToHost<TableRecordHead>(record);
  // The checks report a constant x or fewer than two entries, but the code after them does not
  // depend on their outcome. GetValue therefore handles tables of zero and one entry itself.
  SoundCheck(ctx, head->x.source != kConstantSource);
  SoundCheck(ctx, uint32_t(head->count) >= 2u);
  self->table_offset = int32_t(self->record_offset) + int32_t(sizeof(TableRecordHead));
  return record + uint32_t(sizeof(TableRecordHead)) + entry_bytes * uint32_t(head->count);
}

// Whether any entry is linked is settled once here and stored, so GetValue need not scan the table
// at each request.
void InitTable(ParamController* self, uint32_t object, bool any_linked) {
  auto* slice = Slice<TableSlice>(self, object);
  slice->any_linked = any_linked ? 1 : 0;
  slice->stamp = kNeverComputed;
  // The last input starts at a placeholder, so a first x that differs from it goes through the
  // full lookup.
  slice->last_input = kReciprocalOfZero;
  slice->value = kReciprocalOfZero;
}

}  // namespace

// Wraps a phase with period 2 into -1..1 by subtracting an even whole number: 1.5 becomes -0.5,
// 2.5 becomes 0.5 and -1.5 becomes 0.5. Values already in the range, both ends included, come back
// untouched, and so does NaN because both comparisons fail. The range holds for inputs whose whole
// part fits well inside int32.
float ReducePhase(float x) {
  int32_t m;
  if (x < -1.0f) {
    // Stepping away from zero before the halving makes it round to the nearest even number. The
    // step is done in unsigned arithmetic because the conversion saturates, and a signed step from
    // the limit would overflow.
    m = int32_t(uint32_t(SaturatingFloatToInt32(double(x))) - 1u);
  } else if (x > 1.0f) {
    m = int32_t(uint32_t(SaturatingFloatToInt32(double(x))) + 1u);
  } else {
    return x;
  }
  // For x = 3.5, m is 4 and h is 2, giving 3.5 - 4 = -0.5. Division truncates toward zero, so
  // negative phases mirror positive ones.
  int32_t h = m / 2;
  return Fma(-2.0f, float(h), x);
}

// ---- Arithmetic ----

uint32_t ArithmeticController::PlaceData(vos::PPCContext& ctx, ParamController* self, uint32_t record) {
  // The record is 8 bytes of head and 12 bytes for each input, so three inputs end 44 bytes past
  // the start. A count below two is reported, and FoldInputs copes with it.
  controller::PlaceCommon(self, record);
  uint32_t count = vos::GuestToHost<ArithmeticRecord>(record)->input_count;
  SoundCheck(ctx, count >= 2u);
  self->table_offset = int32_t(self->record_offset) + 8;
  return record + 8 + 12 * count;
}
void ArithmeticController::InitInstance(ParamController* self, uint32_t object) {
  auto* slice = Slice<ValueFirstSlice>(self, object);
  // Normally replaced by the first request. It is seen only when the first input loops back to
  // this controller during that request, before anything has been stored.
  slice->value = -1.0f;
  slice->stamp = kNeverComputed;
}
float MultiplyController::GetValue(vos::PPCContext& ctx, ParamController* self, uint32_t object, int32_t output) {
  return FoldInputs<MultiplyStep>(ctx, self, object, output);
}
float AddController::GetValue(vos::PPCContext& ctx, ParamController* self, uint32_t object, int32_t output) {
  return FoldInputs<AddStep>(ctx, self, object, output);
}
float MinimumController::GetValue(vos::PPCContext& ctx, ParamController* self, uint32_t object, int32_t output) {
  return FoldInputs<MinimumStep>(ctx, self, object, output);
}
float MaximumController::GetValue(vos::PPCContext& ctx, ParamController* self, uint32_t object, int32_t output) {
  return FoldInputs<MaximumStep>(ctx, self, object, output);
}

// ---- One-input functions ----

void StampFirstController::InitInstance(ParamController* self, uint32_t object) {
  auto* slice = Slice<StampFirstSlice>(self, object);
  slice->stamp = kNeverComputed;
  slice->value = 0.0f;
}
// For the classes whose record is a LinkRecord12, a head with a single input. The 12 must match
// that struct, since the returned address is where this record ends.
uint32_t StampFirstController::PlaceData12(ParamController* self, uint32_t record) {
  controller::PlaceCommon(self, record);
  return record + 12;
}

// The input counts in half turns: 0.5 gives sin(pi/2) = 1, and 1.5 is wrapped to -0.5 and gives
// -1. Wrapping comes before the multiplication so that large phases do not lose precision in the
// sine argument.
float SineController::GetValue(vos::PPCContext& ctx, ParamController* self, uint32_t object, int32_t output) {
  if (!CheckOutput(ctx, output)) return 0.0f;
  auto* slice = Slice<StampFirstSlice>(self, object);
  if (Cached(slice)) return slice->value;
  float x = ReducePhase(Resolve(ctx, self, object, Record<LinkRecord12>(self)->input));
  slice->value = float(std::sin(double(kControllerPi * x)));
  return slice->value;
}

uint32_t StepController::PlaceData(ParamController* self, uint32_t record) {
  controller::PlaceCommon(self, record);
  return record + uint32_t(sizeof(StepRecord));
}
// Snaps x onto a grid of the given step, shifted by the grid offset. All three inputs are resolved
// before a branch is chosen, so linked controllers are evaluated even where their value goes
// unused.
float StepController::GetValue(vos::PPCContext& ctx, ParamController* self, uint32_t object, int32_t output) {
  if (!CheckOutput(ctx, output)) return 0.0f;
  auto* slice = Slice<StampFirstSlice>(self, object);
  if (Cached(slice)) return slice->value;
  auto* record = Record<StepRecord>(self);
  float x = Resolve(ctx, self, object, record->x);
  float b = Resolve(ctx, self, object, record->step);
  float g = Resolve(ctx, self, object, record->grid_offset);
  float value;
  if (b == 1.0f) {
    value = Trunc(0.5f + x);
  } else if (g == 0.0f) {
    // The half is added in units of x, before the division. With a step of 5, x = 9.4 gives 9.9 /
    // 5 = 1.98, cut to 1, so 5; x = 9.6 gives 10.1 / 5 = 2.02, so 10.
    float q = (0.5f + x) / b;
    value = Trunc(q) * b;
  } else {
    float d = x - g;
    float q = (0.5f + d) / b;
    // The offset is removed before the division and added back here: step 5, offset 2 and x = 11.6
    // give d = 9.6, a quotient cut to 2, and 2 * 5 + 2 = 12.
    value = Fma(Trunc(q), b, g);
  }
  slice->value = value;
  return value;
}

float ReciprocalController::GetValue(vos::PPCContext& ctx, ParamController* self, uint32_t object,
                                     int32_t output) {
  if (!CheckOutput(ctx, output)) return 0.0f;
  auto* slice = Slice<StampFirstSlice>(self, object);
  if (Cached(slice)) return slice->value;
  float x = Resolve(ctx, self, object, Record<LinkRecord12>(self)->input);
  slice->value = x == 0.0f ? kReciprocalOfZero : 1.0f / x;
  return slice->value;
}

uint32_t PowerController::PlaceData(ParamController* self, uint32_t record) {
  controller::PlaceCommon(self, record);
  return record + uint32_t(sizeof(PowerRecord));
}
// PowerSlice holds the last input besides the stamp and value, so this class reports its own size.
uint32_t PowerController::GetStateSize(ParamController*) { return sizeof(PowerSlice); }
void PowerController::InitInstance(ParamController* self, uint32_t object) {
  auto* slice = Slice<PowerSlice>(self, object);
  slice->stamp = kNeverComputed;
  slice->last_input = kReciprocalOfZero;
  slice->value = kReciprocalOfZero;
}
float PowerController::GetValue(vos::PPCContext& ctx, ParamController* self, uint32_t object, int32_t output) {
  if (!CheckOutput(ctx, output)) return 0.0f;
  auto* slice = Slice<PowerSlice>(self, object);
  if (Cached(slice)) return slice->value;
  auto* record = Record<PowerRecord>(self);
  float x = Resolve(ctx, self, object, record->x);
  // An unchanged base answers with the stored result and saves the call to pow. The exponent is
  // resolved only past this point, so it is read at the moments when the base moves. A NaN base
  // never compares equal and is recomputed at each update.
  if (x == float(slice->last_input)) return slice->value;
  float e = Resolve(ctx, self, object, record->exponent);
  slice->last_input = x;
  slice->value = PowF(x, e);
  return slice->value;
}

float FractionController::GetValue(vos::PPCContext& ctx, ParamController* self, uint32_t object, int32_t output) {
  if (!CheckOutput(ctx, output)) return 0.0f;
  auto* slice = Slice<StampFirstSlice>(self, object);
  if (Cached(slice)) return slice->value;
  float x = Resolve(ctx, self, object, Record<LinkRecord12>(self)->input);
  // Truncation goes toward zero, so the fraction keeps the sign of its input: 2.75 gives 0.75 and
  // -2.75 gives -0.75. The whole part must fit in int32, since Trunc saturates.
  slice->value = x - Trunc(x);
  return slice->value;
}

// ---- Delta and sample-and-hold ----

void DeltaController::InitInstance(ParamController* self, uint32_t object) {
  auto* slice = Slice<DeltaSlice>(self, object);
  // Starting from zero means the first Process measures its difference against 0 and reports the
  // whole first input as change.
  slice->previous_input = 0.0f;
  slice->value = 0.0f;
}
// Runs as per-update work and not on request, because the difference is meant to span one update.
// GetValue only reads the result, so any number of readers sees the same value and none of them
// moves previous_input.
void DeltaController::Process(vos::PPCContext& ctx, ParamController* self, uint32_t object) {
  auto* slice = Slice<DeltaSlice>(self, object);
  float x = Resolve(ctx, self, object, Record<LinkRecord12>(self)->input);
  float d = x - float(slice->previous_input);
  // The scale is applied in three separate float multiplications. Merging the constants could
  // change the last bits of the result.
  float t = UpdatePeriodOf(object) * d;
  t = kDeltaScaleA * t;
  slice->previous_input = x;
  slice->value = kDeltaScaleB * t;
}
float DeltaController::GetValue(vos::PPCContext& ctx, ParamController* self, uint32_t object, int32_t output) {
  if (!CheckOutput(ctx, output)) return 0.0f;
  return Slice<DeltaSlice>(self, object)->value;
}
// The periodic bit marks this class as having per-update work, which its Process slot supplies.
uint32_t DeltaController::GetTypeFlags(ParamController*) { return kTypeController | kTypeListPeriodic; }

void SampleHoldController::InitInstance(ParamController* self, uint32_t object) {
  *Slice<be<float>>(self, object) = 0.0f;
}
// The only place that reads the input. Between calls the stored float stays as it is, even while
// the input moves.
float SampleHoldController::Sample(vos::PPCContext& ctx, ParamController* self, uint32_t object) {
  float x = Resolve(ctx, self, object, Record<LinkRecord12>(self)->input);
  *Slice<be<float>>(self, object) = x;
  return x;
}
void SampleHoldController::HandleMessage(vos::PPCContext& ctx, ParamController* self, uint32_t object,
                                         uint32_t message) {
  // Message 0 is the single one this class knows, in step with MessageCount returning 1. Any other
  // number fails the check and leaves the held value alone.
  if (message == 0) {
    Sample(ctx, self, object);
    return;
  }
  SoundCheck(ctx, false);
}
uint32_t SampleHoldController::MessageCount(ParamController*) { return 1; }
float SampleHoldController::GetValue(vos::PPCContext& ctx, ParamController* self, uint32_t object,
                                     int32_t output) {
  // The input is deliberately not resolved here; before the first sample the answer is the zero
  // from InitInstance.
  if (!CheckOutput(ctx, output)) return 0.0f;
  return *Slice<be<float>>(self, object);
}

// ---- Variable and probe ----

uint32_t VariableController::PlaceData(ParamController* self, uint32_t record) {
  controller::PlaceCommon(self, record);
  return record + uint32_t(sizeof(VariableRecord));
}
void VariableController::InitInstance(ParamController* self, uint32_t object) {
  *Slice<be<float>>(self, object) = float(Record<VariableRecord>(self)->initial_value);
}
// Takes the state base and not the object, which is why it goes through SliceOfBase. With no stamp
// to renew, a written value is what the next GetValue returns, even within the same update.
void VariableController::PutValue(ParamController* self, uint32_t state_base, float value) {
  *controller::SliceOfBase<be<float>>(self, state_base) = value;
}
float VariableController::GetValue(vos::PPCContext& ctx, ParamController* self, uint32_t object, int32_t output) {
  if (!CheckOutput(ctx, output)) return 0.0f;
  return *Slice<be<float>>(self, object);
}
// The put-value bit goes with the PutValue slot filled in this class's table; the two should
// change together.
uint32_t VariableController::GetTypeFlags(ParamController*) { return kTypeController | kTypePutValue; }

uint32_t ProbeController::PlaceData(ParamController* self, uint32_t record) {
  controller::PlaceCommon(self, record);
  return record + uint32_t(sizeof(ProbeRecord));
}
// No state at all, so InitInstance has nothing to set and no function of this class may touch a
// slice.
uint32_t ProbeController::GetStateSize(ParamController*) { return 0; }
void ProbeController::InitInstance(ParamController*, uint32_t) {}
// The debug trace of the probed value is silent in this build; resolving the input is the lasting effect.
void ProbeController::Probe(vos::PPCContext& ctx, ParamController* self, uint32_t object) {
  // Resolving is not idle work: a linked controller computes its value and writes its stamp for
  // this update, just as for any other reader.
  Resolve(ctx, self, object, Record<ProbeRecord>(self)->input);
}
void ProbeController::HandleMessage(vos::PPCContext& ctx, ParamController* self, uint32_t object,
                                    uint32_t message) {
  if (message == 0) {
    Probe(ctx, self, object);
    return;
  }
  SoundCheck(ctx, false);
}
uint32_t ProbeController::MessageCount(ParamController*) { return 1; }

// ---- Shape ----

uint32_t ShapeController::PlaceData(vos::PPCContext& ctx, ParamController* self, uint32_t record) {
  controller::PlaceCommon(self, record);
  SoundCheck(ctx, vos::GuestToHost<ShapeRecord>(record)->phase.source != kConstantSource);
  return record + uint32_t(sizeof(ShapeRecord));
}
uint32_t ShapeController::GetStateSize(ParamController*) { return sizeof(ShapeSlice); }
void ShapeController::InitInstance(ParamController* self, uint32_t object) {
  auto* slice = Slice<ShapeSlice>(self, object);
  slice->value = 1.0f;
  slice->stamp = kNeverComputed;
  // The phase is compared after its sign has been dropped, so it is never negative and cannot
  // match -1. That alone makes the first request compute.
  slice->last_phase = -1.0f;
  slice->last_start_point = -1.0f;
  slice->last_start_level = -1.0f;
  slice->last_end_point = -1.0f;
  slice->last_end_level = -1.0f;
  slice->last_curve = -1.0f;
}
// Gives the start level up to the start point, the end level from the end point on, and a curved
// blend between them. The phase is wrapped and then folded to 0..1, so the shape is symmetric
// around zero: 1.5 wraps to -0.5 and reads as 0.5.
float ShapeController::GetValue(vos::PPCContext& ctx, ParamController* self, uint32_t object, int32_t output) {
  if (!CheckOutput(ctx, output)) return 0.0f;
  auto* slice = Slice<ShapeSlice>(self, object);
  if (Cached(slice)) return slice->value;
  auto* record = Record<ShapeRecord>(self);
  float x = Unsigned(ReducePhase(Resolve(ctx, self, object, record->phase)));
  float p1 = Unsigned(Resolve(ctx, self, object, record->start_point));
  float p2 = Resolve(ctx, self, object, record->start_level);
  float p3 = Unsigned(Resolve(ctx, self, object, record->end_point));
  float p4 = Resolve(ctx, self, object, record->end_level);
  float p5 = Resolve(ctx, self, object, record->curve);
  // A power of zero would turn every blend factor into 1 and hold the start level across the whole
  // span. The replacement happens before the comparison, so the remembered curve is the replaced
  // one.
  if (p5 == 0.0f) p5 = kDrawStepOffset;
  // All six inputs are compared, since any of them may be linked. They were resolved first, so the
  // saving is only the blend and the call to pow.
  if (x == float(slice->last_phase) && p2 == float(slice->last_start_level) &&
      p4 == float(slice->last_end_level) && p1 == float(slice->last_start_point) &&
      p3 == float(slice->last_end_point) && p5 == float(slice->last_curve))
    return slice->value;
  slice->last_phase = x;
  slice->last_start_level = p2;
  slice->last_end_level = p4;
  slice->last_start_point = p1;
  slice->last_end_point = p3;
  slice->last_curve = p5;
  float value;
  // Written as a negated comparison so that a NaN phase also lands on the start level.
  if (!(x > p1)) {
    value = p2;
  } else if (!(x < p3)) {
    value = p4;
  } else {
    // Reached only with p1 < x < p3, so the divisor cannot be zero. The factor runs from 1 at the
    // start point to 0 at the end point: points 0.2 and 0.8 with x = 0.65 give 0.25. With levels 1
    // and 0 the result is 0.25 for curve 1 and 0.0625 for curve 2.
    float t = (x - p3) / (p1 - p3);
    if (p5 != 1.0f) t = PowF(t, p5);
    value = Fma(p2 - p4, t, p4);
  }
  slice->value = value;
  return value;
}

// ---- Tables ----

uint32_t TableController::GetStateSize(ParamController*) { return sizeof(TableSlice); }

uint32_t BreakpointCurveController::PlaceData(vos::PPCContext& ctx, ParamController* self, uint32_t record) {
  return PlaceTable(ctx, self, record, sizeof(Breakpoint));
}
void BreakpointCurveController::InitInstance(ParamController* self, uint32_t object) {
  InitTable(self, object, AnyLinkedBreakpoint(Record<TableRecordHead>(self)));
}
// Finds the pair of breakpoints around x and blends their values; outside the table the first or
// last value holds. The search is linear and relies on locations in rising order.
float BreakpointCurveController::GetValue(vos::PPCContext& ctx, ParamController* self, uint32_t object,
                                          int32_t output) {
  if (!CheckOutput(ctx, output)) return 0.0f;
  auto* slice = Slice<TableSlice>(self, object);
  if (Cached(slice)) return slice->value;
  auto* head = Record<TableRecordHead>(self);
  float x = Resolve(ctx, self, object, head->x);
  // The same x is enough to reuse the result only if nothing else can move, so the entries and the
  // parameter must all be constants.
  if (x == float(slice->last_input) && !slice->any_linked && head->parameter.source == kConstantSource)
    return slice->value;
  float p = Resolve(ctx, self, object, head->parameter);
  slice->last_input = x;
  uint32_t n = head->count;
  auto* b = reinterpret_cast<const Breakpoint*>(head + 1);
  // An empty table (reported when placed) has nothing to answer with.
  if (n == 0) {
    slice->value = 0.0f;
    return 0.0f;
  }
  // The negated test sends a NaN x to the first breakpoint as well as any x at or before it.
  if (!(x > float(b[0].location))) {
    slice->value = BreakpointValue(ctx, self, object, b[0]);
    return slice->value;
  }
  // After this test x lies strictly between the first and last locations, which implies at least
  // two breakpoints. A table with one never gets further.
  if (float(b[n - 1].location) <= x) {
    slice->value = BreakpointValue(ctx, self, object, b[n - 1]);
    return slice->value;
  }
  uint32_t i = 1;
  while (i < n - 1 && x > float(b[i].location)) ++i;
  float y0 = BreakpointValue(ctx, self, object, b[i - 1]);
  float lo = b[i - 1].location;
  // The search leaves location[i - 1] < x <= location[i], so the divisor is positive.
  float t = (x - lo) / (float(b[i].location) - lo);
  float w0 = 1.0f - t;
  float w1 = t;
  // The power is applied to each weight on its own, so for p other than 1 they no longer sum to 1
  // in general. At the midpoint, p = 2 gives 0.25 and 0.25, and p = 0.5 gives about 0.707 each.
  if (p != 1.0f) {
    w0 = PowF(w0, p);
    w1 = PowF(t, p);
  }
  float y1 = BreakpointValue(ctx, self, object, b[i]);
  // With locations 0 and 10, values 2 and 6, p = 1 and x = 2.5, t is 0.25 and the result is 0.75 *
  // 2 + 0.25 * 6 = 3.
  slice->value = Fma(w1, y1, w0 * y0);
  return slice->value;
}

uint32_t TableLookupController::PlaceData(vos::PPCContext& ctx, ParamController* self, uint32_t record) {
  return PlaceTable(ctx, self, record, sizeof(ControllerInput));
}
void TableLookupController::InitInstance(ParamController* self, uint32_t object) {
  InitTable(self, object, AnyLinkedEntry(Record<TableRecordHead>(self)));
}
// Uses x minus the parameter as a fractional index into evenly spaced entries, so no search is
// needed. The caching rules are those of the breakpoint curve.
float TableLookupController::GetValue(vos::PPCContext& ctx, ParamController* self, uint32_t object,
                                      int32_t output) {
  if (!CheckOutput(ctx, output)) return 0.0f;
  auto* slice = Slice<TableSlice>(self, object);
  if (Cached(slice)) return slice->value;
  auto* head = Record<TableRecordHead>(self);
  float x = Resolve(ctx, self, object, head->x);
  if (x == float(slice->last_input) && !slice->any_linked && head->parameter.source == kConstantSource)
    return slice->value;
  float o = Resolve(ctx, self, object, head->parameter);
  float d = x - o;
  slice->last_input = x;
  uint32_t n = head->count;
  auto* e = reinterpret_cast<const ControllerInput*>(head + 1);
  if (n == 0) {
    slice->value = 0.0f;
    return 0.0f;
  }
  if (d < 0.0f) {
    slice->value = Resolve(ctx, self, object, e[0]);
    return slice->value;
  }
  // NaN goes to the last entry here, unlike the curve, and needs its own test because the
  // comparison is false for it. Both cases must leave before the conversion to an integer below,
  // which is undefined for NaN and for values out of range.
  if (std::isnan(d) || d >= float(n - 1)) {
    slice->value = Resolve(ctx, self, object, e[n - 1]);
    return slice->value;
  }
  // d is now at least 0 and below n - 1, so i is at most n - 2 and entry i + 1 exists.
  uint32_t i = uint32_t(d);
  float f = d - float(i);
  // On a whole index only one entry is resolved, so a controller linked from the next entry is not
  // evaluated.
  if (f == 0.0f) {
    slice->value = Resolve(ctx, self, object, e[i]);
    return slice->value;
  }
  float a = Resolve(ctx, self, object, e[i]);
  float b = Resolve(ctx, self, object, e[i + 1]);
  // For x = 3.25 and a parameter of 2, d is 1.25, i is 1 and f is 0.25. Entries 4 and 8 at places
  // 1 and 2 then give 0.75 * 4 + 0.25 * 8 = 5.
  slice->value = Fma(1.0f - f, a, b * f);
  return slice->value;
}

// ---- Class tables ----

#define OZU_PLAIN_GET_STATE_SIZE OZU_ENTRY(ParamController::GetStateSize)
#define OZU_PLAIN_FLAGS OZU_ENTRY(ParamController::GetTypeFlags)
#define OZU_NO_MESSAGES OZU_ENTRY(ParamController::NoMessages)

// The four arithmetic classes share placement, size and initialization; only the GetValue slot
// differs. The slots are positional, so their order must follow OZU_CONTROLLER_SLOTS, and
// operations a class lacks get a reporting entry.
#define OZU_ARITHMETIC_TABLE(Class)                                                                              \
  VOS_GUEST_VTABLE(k##Class##VTable,                                                                             \
                   OZU_CONTROLLER_SLOTS(OZU_ENTRY(ArithmeticController::PlaceData), OZU_PLAIN_GET_STATE_SIZE,    \
                                        OZU_ENTRY(ArithmeticController::InitInstance), OZU_CONTROLLER_REPORT,   \
                                        OZU_CONTROLLER_REPORT, OZU_NO_MESSAGES, OZU_CONTROLLER_REPORT,          \
                                        OZU_ENTRY(Class::GetValue), OZU_PLAIN_FLAGS, OZU_CONTROLLER_REPORT_ZERO))
OZU_ARITHMETIC_TABLE(MultiplyController);
OZU_ARITHMETIC_TABLE(AddController);
OZU_ARITHMETIC_TABLE(MinimumController);
OZU_ARITHMETIC_TABLE(MaximumController);

// For classes that compute on request and take no messages, writes or periodic work. Placement,
// size and initialization are passed in and must belong together: the size has to cover the slice
// that init writes.
#define OZU_CACHED_TABLE(Class, place, size, init)                                                               \
  VOS_GUEST_VTABLE(k##Class##VTable,                                                                             \
                   OZU_CONTROLLER_SLOTS(place, size, init, OZU_CONTROLLER_REPORT, OZU_CONTROLLER_REPORT,         \
                                        OZU_NO_MESSAGES, OZU_CONTROLLER_REPORT, OZU_ENTRY(Class::GetValue),     \
                                        OZU_PLAIN_FLAGS, OZU_CONTROLLER_REPORT_ZERO))
OZU_CACHED_TABLE(SineController, OZU_ENTRY(StampFirstController::PlaceData12), OZU_PLAIN_GET_STATE_SIZE,
                 OZU_ENTRY(StampFirstController::InitInstance));
// The record is larger than a LinkRecord12 and needs its own placement, while the state is still
// just a stamp and a value.
OZU_CACHED_TABLE(StepController, OZU_ENTRY(StepController::PlaceData), OZU_PLAIN_GET_STATE_SIZE,
                 OZU_ENTRY(StampFirstController::InitInstance));
OZU_CACHED_TABLE(ReciprocalController, OZU_ENTRY(StampFirstController::PlaceData12), OZU_PLAIN_GET_STATE_SIZE,
                 OZU_ENTRY(StampFirstController::InitInstance));
OZU_CACHED_TABLE(PowerController, OZU_ENTRY(PowerController::PlaceData), OZU_ENTRY(PowerController::GetStateSize),
                 OZU_ENTRY(PowerController::InitInstance));
OZU_CACHED_TABLE(FractionController, OZU_ENTRY(StampFirstController::PlaceData12), OZU_PLAIN_GET_STATE_SIZE,
                 OZU_ENTRY(StampFirstController::InitInstance));
OZU_CACHED_TABLE(ShapeController, OZU_ENTRY(ShapeController::PlaceData), OZU_ENTRY(ShapeController::GetStateSize),
                 OZU_ENTRY(ShapeController::InitInstance));
OZU_CACHED_TABLE(BreakpointCurveController, OZU_ENTRY(BreakpointCurveController::PlaceData),
                 OZU_ENTRY(TableController::GetStateSize), OZU_ENTRY(BreakpointCurveController::InitInstance));
OZU_CACHED_TABLE(TableLookupController, OZU_ENTRY(TableLookupController::PlaceData),
                 OZU_ENTRY(TableController::GetStateSize), OZU_ENTRY(TableLookupController::InitInstance));

// The one table here with a Process entry; its own GetTypeFlags goes with it, where the others use
// the plain flags or, for the variable, the put-value ones.
VOS_GUEST_VTABLE(kDeltaControllerVTable,
                 OZU_CONTROLLER_SLOTS(OZU_ENTRY(StampFirstController::PlaceData12), OZU_PLAIN_GET_STATE_SIZE,
                                      OZU_ENTRY(DeltaController::InitInstance), OZU_CONTROLLER_REPORT,
                                      OZU_CONTROLLER_REPORT, OZU_NO_MESSAGES, OZU_ENTRY(DeltaController::Process),
                                      OZU_ENTRY(DeltaController::GetValue), OZU_ENTRY(DeltaController::GetTypeFlags),
                                      OZU_CONTROLLER_REPORT_ZERO));
// Shares the 12-byte placement but not the stamped initialization, since its state is a single
// float at the start of the slice.
VOS_GUEST_VTABLE(kSampleHoldControllerVTable,
                 OZU_CONTROLLER_SLOTS(OZU_ENTRY(StampFirstController::PlaceData12), OZU_PLAIN_GET_STATE_SIZE,
                                      OZU_ENTRY(SampleHoldController::InitInstance), OZU_CONTROLLER_REPORT,
                                      OZU_ENTRY(SampleHoldController::HandleMessage),
                                      OZU_ENTRY(SampleHoldController::MessageCount), OZU_CONTROLLER_REPORT,
                                      OZU_ENTRY(SampleHoldController::GetValue), OZU_PLAIN_FLAGS,
                                      OZU_CONTROLLER_REPORT_ZERO));
VOS_GUEST_VTABLE(kVariableControllerVTable,
                 OZU_CONTROLLER_SLOTS(OZU_ENTRY(VariableController::PlaceData), OZU_PLAIN_GET_STATE_SIZE,
                                      OZU_ENTRY(VariableController::InitInstance),
                                      OZU_ENTRY(VariableController::PutValue), OZU_CONTROLLER_REPORT,
                                      OZU_NO_MESSAGES, OZU_CONTROLLER_REPORT, OZU_ENTRY(VariableController::GetValue),
                                      OZU_ENTRY(VariableController::GetTypeFlags), OZU_CONTROLLER_REPORT_ZERO));
// With no state there is nothing to read back, so the value slot is the shared zero function.
VOS_GUEST_VTABLE(kProbeControllerVTable,
                 OZU_CONTROLLER_SLOTS(OZU_ENTRY(ProbeController::PlaceData), OZU_ENTRY(ProbeController::GetStateSize),
                                      OZU_ENTRY(ProbeController::InitInstance), OZU_CONTROLLER_REPORT,
                                      OZU_ENTRY(ProbeController::HandleMessage),
                                      OZU_ENTRY(ProbeController::MessageCount), OZU_CONTROLLER_REPORT,
                                      OZU_ENTRY(ParamController::ZeroValue), OZU_PLAIN_FLAGS,
                                      OZU_CONTROLLER_REPORT_ZERO));

// Each controller function defined above has a line in this list, including Sample and Probe,
// which are in no table and are called from their HandleMessage. A newly added function belongs
// here too.
VOS_GUEST_FUNCTION(ArithmeticController::PlaceData);
VOS_GUEST_FUNCTION(ArithmeticController::InitInstance);
VOS_GUEST_FUNCTION(MultiplyController::GetValue);
VOS_GUEST_FUNCTION(AddController::GetValue);
VOS_GUEST_FUNCTION(MinimumController::GetValue);
VOS_GUEST_FUNCTION(MaximumController::GetValue);
VOS_GUEST_FUNCTION(StampFirstController::InitInstance);
VOS_GUEST_FUNCTION(StampFirstController::PlaceData12);
VOS_GUEST_FUNCTION(SineController::GetValue);
VOS_GUEST_FUNCTION(StepController::PlaceData);
VOS_GUEST_FUNCTION(StepController::GetValue);
VOS_GUEST_FUNCTION(ReciprocalController::GetValue);
VOS_GUEST_FUNCTION(PowerController::PlaceData);
VOS_GUEST_FUNCTION(PowerController::GetStateSize);
VOS_GUEST_FUNCTION(PowerController::InitInstance);
VOS_GUEST_FUNCTION(PowerController::GetValue);
VOS_GUEST_FUNCTION(FractionController::GetValue);
VOS_GUEST_FUNCTION(DeltaController::InitInstance);
VOS_GUEST_FUNCTION(DeltaController::Process);
VOS_GUEST_FUNCTION(DeltaController::GetValue);
VOS_GUEST_FUNCTION(DeltaController::GetTypeFlags);
VOS_GUEST_FUNCTION(SampleHoldController::InitInstance);
VOS_GUEST_FUNCTION(SampleHoldController::Sample);
VOS_GUEST_FUNCTION(SampleHoldController::HandleMessage);
VOS_GUEST_FUNCTION(SampleHoldController::MessageCount);
VOS_GUEST_FUNCTION(SampleHoldController::GetValue);
VOS_GUEST_FUNCTION(VariableController::PlaceData);
VOS_GUEST_FUNCTION(VariableController::InitInstance);
VOS_GUEST_FUNCTION(VariableController::PutValue);
VOS_GUEST_FUNCTION(VariableController::GetValue);
VOS_GUEST_FUNCTION(VariableController::GetTypeFlags);
VOS_GUEST_FUNCTION(ProbeController::PlaceData);
VOS_GUEST_FUNCTION(ProbeController::GetStateSize);
VOS_GUEST_FUNCTION(ProbeController::InitInstance);
VOS_GUEST_FUNCTION(ProbeController::Probe);
VOS_GUEST_FUNCTION(ProbeController::HandleMessage);
VOS_GUEST_FUNCTION(ProbeController::MessageCount);
VOS_GUEST_FUNCTION(ShapeController::PlaceData);
VOS_GUEST_FUNCTION(ShapeController::GetStateSize);
VOS_GUEST_FUNCTION(ShapeController::InitInstance);
VOS_GUEST_FUNCTION(ShapeController::GetValue);
VOS_GUEST_FUNCTION(TableController::GetStateSize);
VOS_GUEST_FUNCTION(BreakpointCurveController::PlaceData);
VOS_GUEST_FUNCTION(BreakpointCurveController::InitInstance);
VOS_GUEST_FUNCTION(BreakpointCurveController::GetValue);
VOS_GUEST_FUNCTION(TableLookupController::PlaceData);
VOS_GUEST_FUNCTION(TableLookupController::InitInstance);
VOS_GUEST_FUNCTION(TableLookupController::GetValue);

}  // namespace ozu
