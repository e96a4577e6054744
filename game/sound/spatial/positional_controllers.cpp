/*
 * Computes positional sound parameters for module instances: a vector and its length, a gain that
 * falls with distance, a Doppler ratio and shift, and the point of a segment nearest to another
 * point. Each controller reads its settings from a shared record and keeps its results in a
 * per-instance slice, which InitInstance must fill first. Three of them compute in Process, and
 * GetValue and GetVector then answer from the slice. The distance gain has no Process and computes
 * on the first GetValue of each engine update. The class tables at the end are registered by
 * record code during static initialisation.
 */
#include "sound/spatial/positional_controllers.h"

#include <cmath>

#include "sound/common/diagnostics.h"
#include "sound/common/sound_kinds.h"
#include "sound/kernels/controllers/controller_constants.h"
#include "sound/objects/sound_module.h"
#include "sound/spatial/spatial_effect.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using controller::Record;
using controller::Resolve;
using controller::Slice;
using controller::SliceOfBase;
using spatial::GuardedLength;
using spatial::GuardedNormalise;
using spatial::ReadChildVector;

namespace {

// An output index the class does not have: reported, and the answer is 0.0.
bool KnownOutput(vos::PPCContext& ctx, uint32_t output, uint32_t count) {
  // The index is unsigned, so a negative one wraps to a huge value and fails the same test.
  bool known = output < count;
  SoundCheck(ctx, known);
  return known;
}

// The vector read's destination: a null one is reported and nothing is written.
bool WritableBuffer(vos::PPCContext& ctx, uint32_t buffer) {
  SoundCheck(ctx, buffer != 0);
  return buffer != 0;
}
// Does no null test of its own; callers go through WritableBuffer first.
void WriteVector(uint32_t buffer, F4 v) { v.Store(vos::GuestToHost<be<float>>(buffer)); }

}  // namespace

// ---- Vector ----

float VectorController::Length(float x, float y, float z) {
  // Finds the length as q x (1 / sqrt(q)), where q is the sum of squares. For (3, 4, 0), q = 25, r
  // = 0.2 and the result is 5.
  float s = y * y;
  s = Fma(x, x, s);
  float q = Fma(z, z, s);
  float r = float(1.0 / std::sqrt(double(q)));
  for (int i = 0; i < 2; ++i) {
    // A Newton step: e is the relative error of r squared against 1 / q, and r is corrected by
    // half of it. The fused form keeps the small difference that a separately rounded product
    // would lose.
    float e = float(std::fma(double(r * r), double(q), -1.0));
    r = Fma(-r * e, 0.5f, r);
  }
  // A zero vector makes r infinite, and infinity times 0 in the refinement turns it into NaN. The
  // negated comparison catches NaN as well as negative values, which r < 0 would not.
  if (!(r >= 0.0f)) r = 0.0f;
  if (-q >= 0.0f) return 0.0f;
  return r * q;
}

void VectorController::InitInstance(ParamController* self, uint32_t object) {
  const auto* record = Record<VectorControllerRecord>(self);
  auto* slice = Slice<VectorControllerSlice>(self, object);
  // Takes the record's constants without resolving any input, so a read before the first Process
  // sees these values. The length is stored with them because GetValue returns it without
  // recomputing.
  float x = record->x_input.constant, y = record->y_input.constant, z = record->z_input.constant;
  slice->x = x;
  slice->y = y;
  slice->z = z;
  slice->length = Length(x, y, z);
}

float VectorController::GetValue(vos::PPCContext& ctx, ParamController* self, uint32_t object, uint32_t output) {
  if (!KnownOutput(ctx, output, 4)) return 0.0f;
  const auto* slice = Slice<VectorControllerSlice>(self, object);
  switch (output) {
    case 0:
      return slice->length;
    case 1:
      return slice->x;
    case 2:
      return slice->y;
    // KnownOutput has already limited the index to 0..3, so only 3 arrives here.
    default:
      return slice->z;
  }
}

void VectorController::GetVector(vos::PPCContext& ctx, ParamController* self, uint32_t state_base,
                                 uint32_t buffer) {
  if (!WritableBuffer(ctx, buffer)) return;
  // This read is given the state block, not the instance object that GetValue receives, hence
  // SliceOfBase in place of Slice.
  const auto* slice = SliceOfBase<VectorControllerSlice>(self, state_base);
  WriteVector(buffer, {slice->x, slice->y, slice->z, 0.0f});
}

void VectorController::Process(vos::PPCContext& ctx, ParamController* self, uint32_t object) {
  const auto* record = Record<VectorControllerRecord>(self);
  auto* slice = Slice<VectorControllerSlice>(self, object);
  // One child can deliver the whole vector; only when the source is kConstantSource are the three
  // coordinate inputs used.
  int32_t source = record->vector_source;
  float x, y, z;
  if (source != kConstantSource) {
    // A source past the children keeps the vector the slice holds.
    F4 held{slice->x, slice->y, slice->z, 0.0f};
    F4 v = ReadChildVector(ctx, self->owner, source, StateBlockOf(object), held);
    x = v.x;
    y = v.y;
    z = v.z;
  } else {
    x = Resolve(ctx, self, object, record->x_input);
    y = Resolve(ctx, self, object, record->y_input);
    z = Resolve(ctx, self, object, record->z_input);
  }
  // Written only after every input has been read, so a read that loops back here meanwhile finds
  // the previous vector whole, with its matching length.
  slice->x = x;
  slice->y = y;
  slice->z = z;
  slice->length = Length(x, y, z);
}

// ---- Distance gain ----

void DistanceGainController::InitInstance(ParamController* self, uint32_t object) {
  auto* slice = Slice<DistanceGainSlice>(self, object);
  // The gain of 1.0 is what a looped read returns during the very first computation; the stamp
  // makes that first GetValue compute.
  slice->value = 1.0f;
  slice->stamp = kNeverComputed;
}

float DistanceGainController::GetValue(vos::PPCContext& ctx, ParamController* self, uint32_t object,
                                       uint32_t output) {
  if (!KnownOutput(ctx, output, 1)) return 0.0f;
  auto* slice = Slice<DistanceGainSlice>(self, object);
  uint32_t now = EngineUpdateCounter();
  // At most one computation per engine update: further reads in the same update return the held
  // gain, even if an input has changed since.
  if (slice->stamp == now) return slice->value;
  // Stamped before the inputs are read, so a loop back into this controller reads the held value.
  slice->stamp = now;

  const auto* record = Record<DistanceGainRecord>(self);
  float d = Resolve(ctx, self, object, record->distance);
  float r = Resolve(ctx, self, object, record->rolloff);
  float gmax = Resolve(ctx, self, object, record->max_gain);
  float s = Resolve(ctx, self, object, record->scale);
  float d0 = Resolve(ctx, self, object, record->reference_distance);
  float dmax = Resolve(ctx, self, object, record->max_distance);

  // The curve is s / (1 + r (d - d0) / d0). With d = 3, d0 = 1, r = 1 and s = 1, u is 2 and the
  // gain is 1/3. Below the reference distance the gain rises above s: d = 0.5 gives 2s.
  float e = d - d0;
  float k = 1.0f / d0;
  float u = k * e;
  float w = u * r;
  // w = -1 would make the denominator 0, as with d = 0 and r = 1, so a fixed constant replaces the
  // division. The cap at the end still applies to it.
  float value = w == -1.0f ? kReciprocalOfZero : s / Fma(u, r, 1.0f);
  slice->value = value;

  // A maximum distance at or above this constant means no limit, and the plain curve stands.
  if (dmax < kReciprocalOfZero) {
    // Both strict comparisons together ensure dmax - d0 is positive, so the division by m below
    // cannot be by 0.
    if (d0 < d && d < dmax) {
      // Pulled down by t times the curve's value at the maximum distance for a scale of 1.
      float m = dmax - d0;
      float um = k * m;
      float den = Fma(um, r, 1.0f);
      float t = e / m;
      // Equals value - t / den. Continuing the example with dmax = 11: den = 11, t = 0.2, and 1/3
      // drops to about 0.315. As d nears dmax, t nears 1 and the gain reaches 0 without a step
      // when the scale is 1.
      value = -Fma(1.0f / den, t, -value);
      slice->value = value;
    } else if (d >= dmax) {
      value = 0.0f;
      slice->value = value;
    }
  }
  // The cap comes last, so it limits the result of whichever branch ran. The slice is updated
  // along with the local value, so later reads in this update get the same gain.
  if (value > gmax) {
    value = gmax;
    slice->value = value;
  }
  return value;
}

// ---- Doppler ----

void DopplerController::InitInstance(ParamController* self, uint32_t object) {
  // A ratio of 1.0 means no pitch change until Process has run.
  Slice<DopplerSlice>(self, object)->ratio = 1.0f;
}

float DopplerController::GetValue(vos::PPCContext& ctx, ParamController* self, uint32_t object, uint32_t output) {
  if (!KnownOutput(ctx, output, 2)) return 0.0f;
  auto* slice = Slice<DopplerSlice>(self, object);
  // Output 0 is the shift and output 1 the ratio. Process stores both unbounded; the limits are
  // applied here on reading, and the bounded value is written back to the slice.
  if (output == 0) {
    float shift = slice->shift;
    if (shift > 2.0f) shift = 2.0f;
    if (shift < -1.0f) shift = -1.0f;
    slice->shift = shift;
    return shift;
  }
  float ratio = slice->ratio;
  // Process yields an infinite ratio when the closing speed reaches the speed setting, and this
  // bound makes it finite. For a positive speed the ratio is otherwise at least 0.5.
  if (ratio > kDopplerRatioMax) {
    ratio = kDopplerRatioMax;
  } else if (ratio < -2.0f) {
    ratio = -2.0f;
  }
  slice->ratio = ratio;
  return ratio;
}

void DopplerController::GetVector(vos::PPCContext& ctx, ParamController* self, uint32_t state_base,
                                  uint32_t buffer) {
  // Nothing of this class ever writes a vector: the read answers zeros rather than stale slot-area bytes.
  if (!WritableBuffer(ctx, buffer)) return;
  WriteVector(buffer, {});
}

void DopplerController::Process(vos::PPCContext& ctx, ParamController* self, uint32_t object) {
  const auto* record = Record<DopplerRecord>(self);
  auto* slice = Slice<DopplerSlice>(self, object);
  uint32_t state_base = StateBlockOf(object);
  uint32_t owner = self->owner;
  // The last argument is the fallback, so a source past the children counts as a zero vector here,
  // unlike in VectorController, which keeps its held one.
  F4 a = ReadChildVector(ctx, owner, record->first_velocity_source, state_base, {});
  F4 b = ReadChildVector(ctx, owner, record->second_velocity_source, state_base, {});
  F4 c = ReadChildVector(ctx, owner, record->first_position_source, state_base, {});
  F4 d = ReadChildVector(ctx, owner, record->second_position_source, state_base, {});
  float s = Resolve(ctx, self, object, record->speed);

  // Only relative motion counts: both differences are first minus second, and they must keep the
  // same order, or approaching and receding would swap.
  F4 dv = a - b;
  F4 dp = c - d;
  float dist = GuardedLength(dv);
  F4 u = GuardedNormalise(dp);
  F4 n = GuardedNormalise(dv);
  float cosine = Dot3(u, n);
  // The part of the relative velocity along the line between the two positions: positive when they
  // move apart, negative when they close in. Sideways motion has cosine 0 and gives no shift.
  float p = dist * cosine;
  // A NaN difference selects the bound.
  if (!(p + s >= 0.0f)) p = -s;
  if (!(s - p >= 0.0f)) p = s;
  // With s = 340, moving apart at 34 gives 340 / 374 = 0.909, and closing at 34 gives 340 / 306 =
  // 1.111. The bounds above keep p within -s..s, so for a positive speed the denominator never
  // turns negative.
  float ratio = s / (p + s);
  slice->ratio = ratio;
  // The logarithm makes equal pitch intervals equal steps: ratio 1 gives 0, and a ratio and its
  // reciprocal give opposite shifts.
  slice->shift = kDopplerShiftScale * float(std::log(double(ratio)));
}

// ---- Closest point on a segment ----

void SegmentClosestPoint::InitInstance(ParamController* self, uint32_t object) {
  spatial::StoreVec(Slice<SegmentClosestPointSlice>(self, object)->closest_point, {});
}

float SegmentClosestPoint::GetValue(vos::PPCContext& ctx, ParamController* self, uint32_t object,
                                    uint32_t output) {
  if (!KnownOutput(ctx, output, 4)) return 0.0f;
  F4 p = spatial::LoadVec(Slice<SegmentClosestPointSlice>(self, object)->closest_point);
  // Output 0 is the point's distance from the origin, not from the segment or the tested point;
  // outputs 1..3 are lanes 0..2, hence the minus 1.
  return output == 0 ? GuardedLength(p) : p[int(output) - 1];
}

void SegmentClosestPoint::GetVector(vos::PPCContext& ctx, ParamController* self, uint32_t state_base,
                                    uint32_t buffer) {
  if (!WritableBuffer(ctx, buffer)) return;
  WriteVector(buffer, spatial::LoadVec(SliceOfBase<SegmentClosestPointSlice>(self, state_base)->closest_point));
}

void SegmentClosestPoint::Process(vos::PPCContext& ctx, ParamController* self, uint32_t object) {
  const auto* record = Record<SegmentClosestPointRecord>(self);
  uint32_t state_base = StateBlockOf(object);
  uint32_t owner = self->owner;
  F4 s = ReadChildVector(ctx, owner, record->start_source, state_base, {});
  F4 e = ReadChildVector(ctx, owner, record->end_source, state_base, {});
  F4 q = ReadChildVector(ctx, owner, record->point_source, state_base, {});

  // Both differences start at the segment's start, so the projection below measures from there.
  F4 d1 = e - s;
  F4 d2 = q - s;
  F4 u1 = GuardedNormalise(d1);
  F4 u2 = GuardedNormalise(d2);
  float l2 = GuardedLength(d2);
  float l1 = GuardedLength(d1);
  float k1 = spatial::GuardedReciprocal(l1);
  // The cosine times l2 is the distance along the segment, and k1 turns it into a fraction of its
  // length. With start (0, 0, 0), end (10, 0, 0) and point (3, 4, 0): 0.6 x 5 x 0.1 = 0.3, giving
  // (3, 0, 0).
  float t = Lane(Lane(Dot3(u1, u2) * l2) * k1);
  // Points beyond an end snap to that end: t = -0.2 becomes 0, the start. fmax returns the other
  // operand for a NaN, so t is always a number in 0..1, and a segment of zero length yields its
  // start point.
  t = std::fmin(std::fmax(t, 0.0f), 1.0f);
  spatial::StoreVec(Slice<SegmentClosestPointSlice>(self, object)->closest_point,
                    MulAdd(F4::Splat(t), d1, s));
}

// These lines cover the four classes' methods that the tables below enter; keep the two lists in
// step.
VOS_GUEST_FUNCTION(VectorController::PlaceData);
VOS_GUEST_FUNCTION(VectorController::GetStateSize);
VOS_GUEST_FUNCTION(VectorController::InitInstance);
VOS_GUEST_FUNCTION(VectorController::GetValue);
VOS_GUEST_FUNCTION(VectorController::GetVector);
VOS_GUEST_FUNCTION(VectorController::Process);
VOS_GUEST_FUNCTION(VectorController::GetTypeFlags);
VOS_GUEST_FUNCTION(DistanceGainController::PlaceData);
VOS_GUEST_FUNCTION(DistanceGainController::GetStateSize);
VOS_GUEST_FUNCTION(DistanceGainController::InitInstance);
VOS_GUEST_FUNCTION(DistanceGainController::GetValue);
VOS_GUEST_FUNCTION(DistanceGainController::GetTypeFlags);
VOS_GUEST_FUNCTION(DopplerController::PlaceData);
VOS_GUEST_FUNCTION(DopplerController::GetStateSize);
VOS_GUEST_FUNCTION(DopplerController::InitInstance);
VOS_GUEST_FUNCTION(DopplerController::GetValue);
VOS_GUEST_FUNCTION(DopplerController::GetVector);
VOS_GUEST_FUNCTION(DopplerController::Process);
VOS_GUEST_FUNCTION(DopplerController::GetTypeFlags);
VOS_GUEST_FUNCTION(SegmentClosestPoint::PlaceData);
VOS_GUEST_FUNCTION(SegmentClosestPoint::GetStateSize);
VOS_GUEST_FUNCTION(SegmentClosestPoint::InitInstance);
VOS_GUEST_FUNCTION(SegmentClosestPoint::GetValue);
VOS_GUEST_FUNCTION(SegmentClosestPoint::GetVector);
VOS_GUEST_FUNCTION(SegmentClosestPoint::Process);
VOS_GUEST_FUNCTION(SegmentClosestPoint::GetTypeFlags);

using S = SoundModuleSlot;
using vos::GuestEntry;

// The controllers' layout: their own destructor and message count, the module base's answers elsewhere.
#define OZU_POSITIONAL_TABLE(name, Class, ...)                                                    \
  vos::GuestVTable name(#name, ModuleTable({{S::DeletingDestructor,                               \
                                             &GuestEntry<&ParamController::DeletingDestructor>}, \
                                            {S::Parse, &GuestEntry<&Class::PlaceData>},           \
                                            {S::SlotSize, &GuestEntry<&Class::GetStateSize>},     \
                                            {S::SetUpInstance, &GuestEntry<&Class::InitInstance>}, \
                                            {S::Connect, &GuestEntry<&ParamController::NoMessages>}, \
                                            {S::GetValue, &GuestEntry<&Class::GetValue>},         \
                                            {S::TypeFlags, &GuestEntry<&Class::GetTypeFlags>},    \
                                            __VA_ARGS__}))

// Periodic is the slot that leads to Process, and GetVector the one other modules' vector reads
// can use; the macro adds both to the common entries.
OZU_POSITIONAL_TABLE(kVectorControllerVTable, VectorController,
                     {S::Periodic, &GuestEntry<&VectorController::Process>},
                     {S::GetVector, &GuestEntry<&VectorController::GetVector>});
OZU_POSITIONAL_TABLE(kDopplerControllerVTable, DopplerController,
                     {S::Periodic, &GuestEntry<&DopplerController::Process>},
                     {S::GetVector, &GuestEntry<&DopplerController::GetVector>});
OZU_POSITIONAL_TABLE(kSegmentClosestPointVTable, SegmentClosestPoint,
                     {S::Periodic, &GuestEntry<&SegmentClosestPoint::Process>},
                     {S::GetVector, &GuestEntry<&SegmentClosestPoint::GetVector>});
// Names no Periodic or GetVector slot, since this gain is computed on demand and has no vector;
// those slots keep the module base's answers.
vos::GuestVTable kDistanceGainControllerVTable(
    "kDistanceGainControllerVTable",
    ModuleTable({{S::DeletingDestructor, &GuestEntry<&ParamController::DeletingDestructor>},
                 {S::Parse, &GuestEntry<&DistanceGainController::PlaceData>},
                 {S::SlotSize, &GuestEntry<&DistanceGainController::GetStateSize>},
                 {S::SetUpInstance, &GuestEntry<&DistanceGainController::InitInstance>},
                 {S::Connect, &GuestEntry<&ParamController::NoMessages>},
                 {S::GetValue, &GuestEntry<&DistanceGainController::GetValue>},
                 {S::TypeFlags, &GuestEntry<&DistanceGainController::GetTypeFlags>}}));
#undef OZU_POSITIONAL_TABLE

// Ties each record code to the table of the class that handles it; a new controller needs a line
// here as well as a table.
void RegisterSpatialClasses() {
  RegisterModuleClass(uint32_t(ModuleRecordCode::kSpatialEffect), &kSpatialEffectVTable);
  RegisterModuleClass(uint32_t(ModuleRecordCode::kDistanceGainController), &kDistanceGainControllerVTable);
  RegisterModuleClass(uint32_t(ModuleRecordCode::kVectorController), &kVectorControllerVTable);
  RegisterModuleClass(uint32_t(ModuleRecordCode::kSegmentClosestPoint), &kSegmentClosestPointVTable);
  RegisterModuleClass(uint32_t(ModuleRecordCode::kDopplerController), &kDopplerControllerVTable);
}

namespace {
// The constant exists for its initialiser, which registers the classes before main code runs.
// Dynamic initialisation within a source file follows definition order, so this must stay below
// the tables it registers.
const bool kSpatialClassesRegistered = [] {
  RegisterSpatialClasses();
  return true;
}();
}  // namespace

}  // namespace ozu
