/*
 * Turns linked or constant source and listener vectors into distance and angle values, one state
 * slice per sound instance. InitInstance fills the slice from the record's constants and must run
 * before Process, which re-reads only linked inputs and rebuilds only what their changes affect.
 * Data flows from the source frame to world space, then through the inverse listener frame to
 * listener space, and ComputeOutputs derives the outputs from these held vectors. GetValue just
 * returns the last stored output.
 */
#include "sound/spatial/spatial_effect.h"

#include <cmath>

#include "sound/common/diagnostics.h"
#include "sound/common/guest_virtual.h"
#include "sound/objects/sound_module.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using controller::Record;
using controller::Slice;
using spatial::Column;
using spatial::Cross;
using spatial::GuardedLength;
using spatial::GuardedNormalise;
using spatial::LoadVec;
using spatial::SetColumn;
using spatial::SquaredLength;
using spatial::StoreVec;
using spatial::TransformPoint;

namespace {

// What a changed input invalidates.
enum ChangeFlag : uint32_t {
  // Bits, so that several changed inputs can be merged into one mask before anything is
  // recomputed.
  kSourcePositionChanged = 1,
  kSourceDirectionChanged = 2,
  kSourceFrameChanged = 4,
  kListenerFrameChanged = 8,
};
// A moved source frame also sets the position and direction bits, because the listener-space steps
// in Process test those and not kSourceFrameChanged. Without them the world vectors would update
// while the listener-space ones stayed stale.
constexpr uint32_t kSourceFrameFlags = kSourcePositionChanged | kSourceDirectionChanged | kSourceFrameChanged;
constexpr uint32_t kListenerFrameFlags = kSourcePositionChanged | kSourceDirectionChanged | kListenerFrameChanged;

// kRaw is stored as read; kDirection is normalised first, or replaced by the row's fallback when
// its length is 0.
enum class InputForm { kRaw, kDirection };
enum class Target { kSourceOffset, kSourceDirection, kSourceFrame, kListenerFrame };

// One row per linked vector: where its input sits in the record, how to condition it, where it is
// held and what it invalidates. `column` matters only for the two frame targets; the offset and
// direction rows carry kOrigin as a filler.
struct VectorInputSpec {
  size_t record_offset;
  InputForm form;
  F4 fallback;  // a direction whose length is 0
  Target target;
  FrameColumn column;
  uint32_t flags;
};

// Inputs 1 to 8, in reading order.
constexpr VectorInputSpec kVectorInputs[] = {
    {offsetof(SpatialEffectRecord, source_offset_input), InputForm::kRaw, {}, Target::kSourceOffset,
     FrameColumn::kOrigin, kSourcePositionChanged},
    {offsetof(SpatialEffectRecord, source_direction_input), InputForm::kDirection, kDefaultFront,
     Target::kSourceDirection, FrameColumn::kOrigin, kSourceDirectionChanged},
    {offsetof(SpatialEffectRecord, source_frame_position_input), InputForm::kRaw, {}, Target::kSourceFrame,
     FrameColumn::kOrigin, kSourceFrameFlags},
    {offsetof(SpatialEffectRecord, source_frame_front_input), InputForm::kDirection, kDefaultFront,
     Target::kSourceFrame, FrameColumn::kFront, kSourceFrameFlags},
    // The source frame's up is taken as it comes: the orthonormalisation only needs its direction.
    {offsetof(SpatialEffectRecord, source_frame_up_input), InputForm::kRaw, {}, Target::kSourceFrame,
     FrameColumn::kUp, kSourceFrameFlags},
    {offsetof(SpatialEffectRecord, listener_position_input), InputForm::kRaw, {}, Target::kListenerFrame,
     FrameColumn::kOrigin, kListenerFrameFlags},
    {offsetof(SpatialEffectRecord, listener_front_input), InputForm::kDirection, kDefaultFront,
     Target::kListenerFrame, FrameColumn::kFront, kListenerFrameFlags},
    {offsetof(SpatialEffectRecord, listener_up_input), InputForm::kDirection, kDefaultUp, Target::kListenerFrame,
     FrameColumn::kUp, kListenerFrameFlags},
};

// Within the tolerance in every lane; a NaN anywhere is a change.
bool Unchanged(F4 held, F4 incoming) {
  // The fourth lane is forced to 0 on both sides, so whatever w a child writes can't count as a
  // change.
  F4 a{held.x, held.y, held.z, 0.0f};
  F4 b{incoming.x, incoming.y, incoming.z, 0.0f};
  F4 d = a - b;
  // The comparison is with the value last held, not the last one read, so slow drift adds up: a
  // lane creeping by 0.6 of the tolerance per update passes once, then reaches 1.2 and counts as
  // changed.
  for (int i = 0; i < 4; ++i)
    if (!(std::fabs(d[i]) <= kChangeTolerance)) return false;
  return true;
}

// Gives the value an incoming vector is compared with. For an up column of a rebuilt frame this is
// the result of Orthonormalise, not the raw input.
F4 Held(const SpatialEffectState* state, const VectorInputSpec& spec) {
  switch (spec.target) {
    case Target::kSourceOffset:
      return LoadVec(state->source_offset);
    case Target::kSourceDirection:
      return LoadVec(state->source_direction);
    case Target::kSourceFrame:
      return Column(state->source_frame, spec.column);
    case Target::kListenerFrame:
      return Column(state->listener_frame, spec.column);
  }
  return {};
}

// Must pick the same storage as Held for each target, or changes would be judged against the wrong
// vector.
void Hold(SpatialEffectState* state, const VectorInputSpec& spec, F4 v) {
  switch (spec.target) {
    case Target::kSourceOffset:
      StoreVec(state->source_offset, v);
      break;
    case Target::kSourceDirection:
      StoreVec(state->source_direction, v);
      break;
    case Target::kSourceFrame:
      SetColumn(state->source_frame, spec.column, v);
      break;
    case Target::kListenerFrame:
      SetColumn(state->listener_frame, spec.column, v);
      break;
  }
}

// Right = up x front and up = front x right, from the held front and up.
void Orthonormalise(FrameMatrix& frame) {
  // Front is kept as it is and up gives way: front (0,0,1) with up (0,1,1) yields right (1,0,0)
  // and up (0,1,0).
  F4 f = Column(frame, FrameColumn::kFront);
  F4 u = Column(frame, FrameColumn::kUp);
  F4 r = GuardedNormalise(Cross(u, f));
  SetColumn(frame, FrameColumn::kRight, r);
  SetColumn(frame, FrameColumn::kUp, GuardedNormalise(Cross(f, r)));
}

// Goes through stored vectors because TransformDirection works on Vec4 pointers, not on F4 values.
F4 Rotate(const FrameMatrix& m, F4 d) {
  Vec4 in, out;
  StoreVec(in, d);
  Matrix34::TransformDirection(&out, &m, &in);
  return LoadVec(out);
}

float Atan2(float y, float x) { return float(std::atan2(double(y), double(x))); }
float Scaled(float radians) { return radians * kAngleScale; }

// Rounding can push the dot product of two unit vectors slightly past 1, where acos would return
// NaN; 0 is the angle at exactly 1. Values under kCosMin get a fixed angle in the same way.
float ClampedAcos(float t) {
  if (t > 1.0f) return 0.0f;
  if (t < kCosMin) return kAngleAtCosMin;
  return float(std::acos(double(t)));
}

void ComputeOutputs(SpatialEffectState* state, float size) {
  F4 rel = LoadVec(state->listener_source_position);
  be<float>* out = state->outputs;

  float distance = GuardedLength(rel);
  // Size is a diameter, so half of it comes off and the result stops at 0 inside the source: with
  // size 4, a distance of 10 becomes 8 and a distance of 1 becomes 0.
  if (size != 0.0f) {
    float h = 0.5f * size;
    distance = distance > h ? distance - h : 0.0f;
  }
  out[uint32_t(SpatialOutput::kDistance)] = distance;
  out[uint32_t(SpatialOutput::kAzimuth)] = Scaled(Atan2(rel.x, rel.z));
  // Elevation is taken in the y-z plane and ignores x, so a source above and behind goes past a
  // quarter turn: y 1 with z -1 gives three quarters of pi before scaling.
  out[uint32_t(SpatialOutput::kElevation)] = Scaled(Atan2(rel.y, rel.z));

  // World-space vector from listener to source. The angle against the source's direction is
  // therefore 0 when the source points directly away from the listener.
  F4 v = LoadVec(state->world_source_position) - Column(state->listener_frame, FrameColumn::kOrigin);
  float source_angle = 0.0f;
  // With source and listener at the same point there is no direction to normalise, so the angle
  // stays 0.
  if (SquaredLength(v) != 0.0f)
    source_angle = Scaled(ClampedAcos(Dot3(GuardedNormalise(v), LoadVec(state->world_source_direction))));
  out[uint32_t(SpatialOutput::kSourceAngle)] = source_angle;

  float listener_angle = 0.0f;
  // In listener space the front is a fixed axis, so no listener column is needed here.
  if (SquaredLength(rel) != 0.0f) listener_angle = Scaled(ClampedAcos(Dot3(GuardedNormalise(rel), kDefaultFront)));
  out[uint32_t(SpatialOutput::kListenerAngle)] = listener_angle;
}

F4 Constant(const VectorInput& input) { return {input.x, input.y, input.z, 0.0f}; }

}  // namespace

namespace spatial {

F4 ReadChildVector(vos::PPCContext& ctx, uint32_t owner, int32_t source, uint32_t state_base, F4 fallback) {
  // The unsigned cast makes a negative index huge, -1 becoming 4294967295, so one comparison
  // rejects both ends. Callers must filter out kConstantSource first, or it would be reported as a
  // bad index.
  bool inside = uint32_t(source) < DspModule::ChildCount(owner);
  SoundCheck(ctx, inside);
  if (!inside) return fallback;
  uint32_t child = DspModule::GetChild(ctx, owner, uint32_t(source));
  if (!child) return fallback;
  // The child writes into this temporary guest buffer; the result is copied out before the buffer
  // goes out of scope.
  vos::GuestLocal<Vec4> buffer(ctx);
  CallVirtual(ctx, child, ControllerSlot::kGetVector, state_base, buffer.guest());
  return LoadVec(*buffer);
}

}  // namespace spatial

uint32_t SpatialEffect::PlaceData(vos::PPCContext& ctx, ParamController* self, uint32_t record) {
  controller::PlaceCommon(self, record);
  return record + uint32_t(sizeof(SpatialEffectRecord));
}

uint32_t SpatialEffect::GetStateSize(ParamController* self) { return sizeof(SpatialEffectState); }

// Linked inputs also start from their constants, until Process reads the child. Everything derived
// must be computed here too, because with all inputs constant Process never rebuilds the frames or
// positions.
void SpatialEffect::InitInstance(vos::PPCContext& ctx, ParamController* self, uint32_t object) {
  const auto* record = Record<SpatialEffectRecord>(self);
  auto* state = Slice<SpatialEffectState>(self, object);
  // Takes the constant even when size is linked; Process resolves the link.
  float size = record->size_input.constant;
  F4 a = Constant(record->source_offset_input);
  F4 b = Constant(record->source_direction_input);
  F4 e = Constant(record->source_frame_position_input);
  F4 cf = Constant(record->source_frame_front_input);
  F4 cu = Constant(record->source_frame_up_input);
  F4 p = Constant(record->listener_position_input);
  F4 lf = Constant(record->listener_front_input);
  F4 lu = Constant(record->listener_up_input);

  StoreVec(state->source_offset, a);
  StoreVec(state->source_direction, b);

  // Each column normalised on its own; the source frame's right is front x up, the listener's up x front.
  SetColumn(state->source_frame, FrameColumn::kRight, GuardedNormalise(Cross(cf, cu)));
  SetColumn(state->source_frame, FrameColumn::kUp, GuardedNormalise(cu));
  SetColumn(state->source_frame, FrameColumn::kFront, GuardedNormalise(cf));
  SetColumn(state->source_frame, FrameColumn::kOrigin, e);
  SetColumn(state->listener_frame, FrameColumn::kRight, GuardedNormalise(Cross(lu, lf)));
  SetColumn(state->listener_frame, FrameColumn::kUp, GuardedNormalise(lu));
  SetColumn(state->listener_frame, FrameColumn::kFront, GuardedNormalise(lf));
  SetColumn(state->listener_frame, FrameColumn::kOrigin, p);
  // Needs all four listener columns in place, and must precede the listener-space transforms
  // below.
  Matrix34::InverseRigid(&state->listener_inverse, &state->listener_frame);

  F4 world_position = TransformPoint(state->source_frame, a);
  F4 world_direction = Rotate(state->source_frame, b);
  StoreVec(state->world_source_position, world_position);
  StoreVec(state->world_source_direction, world_direction);
  F4 rel = TransformPoint(state->listener_inverse, world_position);
  F4 dir = Rotate(state->listener_inverse, world_direction);
  StoreVec(state->listener_source_position, rel);
  StoreVec(state->listener_source_direction, dir);

  be<float>* out = state->outputs;
  out[uint32_t(SpatialOutput::kDistance)] = GuardedLength(rel) - size;
  out[uint32_t(SpatialOutput::kAzimuth)] = Atan2(rel.x, rel.z);
  out[uint32_t(SpatialOutput::kElevation)] = Atan2(rel.y, rel.z);
  out[uint32_t(SpatialOutput::kSourceAngle)] = Scaled(Atan2(dir.x, dir.z));
  out[uint32_t(SpatialOutput::kReserved)] = 0.0f;
  out[uint32_t(SpatialOutput::kListenerAngle)] = Scaled(Atan2(rel.x, rel.z));
}

float SpatialEffect::GetValue(vos::PPCContext& ctx, ParamController* self, uint32_t object, uint32_t output) {
  // Valid indexes are 0 to 5; anything else is reported and reads as 0.0 instead of running past
  // the array.
  bool known = output < kSpatialOutputCount;
  SoundCheck(ctx, known);
  if (!known) return 0.0f;
  return Slice<SpatialEffectState>(self, object)->outputs[output];
}

void SpatialEffect::Process(vos::PPCContext& ctx, ParamController* self, uint32_t object) {
  const auto* record = Record<SpatialEffectRecord>(self);
  auto* state = Slice<SpatialEffectState>(self, object);
  uint32_t state_base = StateBlockOf(object);
  uint32_t owner = self->owner;

  float size = controller::Resolve(ctx, self, object, record->size_input);

  uint32_t changed = 0;
  for (const VectorInputSpec& spec : kVectorInputs) {
    const auto& input = *reinterpret_cast<const VectorInput*>(reinterpret_cast<const uint8_t*>(record) +
                                                              spec.record_offset);
    int32_t source = input.source;
    if (source == kConstantSource) continue;  // constants live in the slice from the set-up on
    // The input's own constants serve as the fallback when the child can't be read.
    F4 v = spatial::ReadChildVector(ctx, owner, source, state_base, Constant(input));
    if (spec.form == InputForm::kDirection) v = GuardedLength(v) == 0.0f ? spec.fallback : GuardedNormalise(v);
    // Skipping the store as well as the flag keeps the held value as the reference for the next
    // comparison.
    if (Unchanged(Held(state, spec), v)) continue;
    changed |= spec.flags;
    Hold(state, spec, v);
  }

  Vec4 scratch;
  // The steps from here on depend on their order: frames before the transforms that use them, and
  // world vectors before listener-space ones.
  if (changed & kSourceFrameChanged) Orthonormalise(state->source_frame);
  if (changed & (kSourcePositionChanged | kSourceFrameChanged))
    StoreVec(state->world_source_position, TransformPoint(state->source_frame, LoadVec(state->source_offset)));
  if (changed & (kSourceDirectionChanged | kSourceFrameChanged)) {
    Matrix34::TransformDirection(&scratch, &state->source_frame, &state->source_direction);
    state->world_source_direction = scratch;
  }
  // The inverse is rebuilt only here, so any other code that alters listener_frame must refresh it
  // too.
  if (changed & kListenerFrameChanged) {
    Orthonormalise(state->listener_frame);
    FrameMatrix inverse;
    Matrix34::InverseRigid(&inverse, &state->listener_frame);
    state->listener_inverse = inverse;
  }
  if (changed & (kSourcePositionChanged | kListenerFrameChanged))
    StoreVec(state->listener_source_position,
             TransformPoint(state->listener_inverse, LoadVec(state->world_source_position)));
  if (changed & (kSourceDirectionChanged | kListenerFrameChanged)) {
    Matrix34::TransformDirection(&scratch, &state->listener_inverse, &state->world_source_direction);
    state->listener_source_direction = scratch;
  }

  // Runs even when no vector changed, since size has no change flag and may differ on any update.
  ComputeOutputs(state, size);
}

uint32_t SpatialEffect::GetTypeFlags(ParamController* self) { return kTypeController | kTypeListPeriodic; }

VOS_GUEST_FUNCTION(SpatialEffect::PlaceData);
VOS_GUEST_FUNCTION(SpatialEffect::GetStateSize);
VOS_GUEST_FUNCTION(SpatialEffect::InitInstance);
VOS_GUEST_FUNCTION(SpatialEffect::GetValue);
VOS_GUEST_FUNCTION(SpatialEffect::Process);
VOS_GUEST_FUNCTION(SpatialEffect::GetTypeFlags);

using S = SoundModuleSlot;
using vos::GuestEntry;
// Binds the static methods to the module slots: PlaceData answers Parse, InitInstance
// SetUpInstance and Process Periodic.
vos::GuestVTable kSpatialEffectVTable(
    "kSpatialEffectVTable",
    ModuleTable({{S::DeletingDestructor, &GuestEntry<&ParamController::DeletingDestructor>},
                 {S::Parse, &GuestEntry<&SpatialEffect::PlaceData>},
                 {S::SlotSize, &GuestEntry<&SpatialEffect::GetStateSize>},
                 {S::SetUpInstance, &GuestEntry<&SpatialEffect::InitInstance>},
                 {S::Connect, &GuestEntry<&ParamController::NoMessages>},
                 {S::Periodic, &GuestEntry<&SpatialEffect::Process>},
                 {S::GetValue, &GuestEntry<&SpatialEffect::GetValue>},
                 {S::TypeFlags, &GuestEntry<&SpatialEffect::GetTypeFlags>}}));

}  // namespace ozu
