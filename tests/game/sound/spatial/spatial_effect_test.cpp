// The spatial effect: its record and value read, the guarded vector operations, the slice set-up from the
// record's constants, and the per-update work (linked inputs and their change test, frames, outputs).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "sound/spatial/spatial_effect.h"
#include "tests/game/sound/spatial/spatial_fixture.h"

namespace ozu::test {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr uint32_t kSpatialCode = uint32_t(ModuleRecordCode::kSpatialEffect);

struct VIn {
  int32_t link = -1;
  F4 constant;
};
struct SpatialSpec {
  float size = 0.0f;
  VIn offset;
  VIn direction{-1, {0, 0, 1, 0}};
  VIn frame_position;
  VIn frame_front{-1, {0, 0, 1, 0}};
  VIn frame_up{-1, {0, 1, 0, 0}};
  VIn listener_position;
  VIn listener_front{-1, {0, 0, 1, 0}};
  VIn listener_up{-1, {0, 1, 0, 0}};
};

void Write(RecordWriter& w, const VIn& in) {
  w.I(in.link).F(in.constant.x).F(in.constant.y).F(in.constant.z);
}
RecordWriter SpatialRecord(const SpatialSpec& s) {
  RecordWriter w;
  w.Begin(kSpatialCode).Const(s.size);
  Write(w, s.offset);
  Write(w, s.direction);
  Reserved16(w);
  Write(w, s.frame_position);
  Write(w, s.frame_front);
  Write(w, s.frame_up);
  Reserved16(w);
  Write(w, s.listener_position);
  Write(w, s.listener_front);
  Write(w, s.listener_up);
  Reserved16(w);
  return w;
}

float Out(const SpatialEffectState* s, SpatialOutput o) { return s->outputs[uint32_t(o)]; }
F4 V(const Vec4& v) { return spatial::LoadVec(v); }
F4 Col(const FrameMatrix& m, FrameColumn c) { return spatial::Column(m, c); }

class SpatialEffectTest : public SpatialTest {
 protected:
  // Builds the effect after the vector children; returns its child index.
  int32_t BuildEffect(const SpatialSpec& spec) {
    int32_t index = int32_t(children_.size());
    EXPECT_EQ(Build(SpatialRecord(spec)), 0u);
    return index;
  }
  SpatialEffectState* State(int32_t effect) { return SliceOf<SpatialEffectState>(effect); }
};

TEST_F(SpatialEffectTest, PlacesItsRecordAndAnswersSixOutputsFromTheSlice) {
  int32_t e = BuildEffect({});
  // The fixture checks that the record stream went on exactly 192 bytes further.
  EXPECT_EQ(uint32_t(Controller(e)->name), uint32_t(view_->section_a));
  EXPECT_EQ(CallVirtual<uint32_t>(ctx, Child(e), ControllerSlot::kGetStateSize), 312u);
  EXPECT_EQ(TypeFlags(e), kTypeController | kTypeListPeriodic);
  State(e)->outputs[5] = 7.5f;
  EXPECT_EQ(Value(e, 5), 7.5f);
  EXPECT_EQ(Value(e, 3), 0.0f);
  Update();
  EXPECT_EQ(Value(e, 3), 0.0f);
  EXPECT_EQ(TakeAssertions(), 0u);
  for (int32_t bad : {6, -1}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(Value(e, bad), 0.0f);
    EXPECT_EQ(TakeAssertions(), 1u);
  }
}

TEST_F(SpatialEffectTest, GuardedVectorOperations) {
  using namespace spatial;
  EXPECT_TRUE(Near4(GuardedNormalise({0, 0, 0, 0}), {0, 0, 0, 0}, 0.0f));
  EXPECT_EQ(GuardedLength({0, 0, 0, 0}), 0.0f);
  F4 huge{1e16f, 0, 0, 0};  // squared length 1e32, past the window
  EXPECT_TRUE(Near4(GuardedNormalise(huge), {0, 0, 0, 0}, 0.0f));
  EXPECT_EQ(GuardedLength(huge), 0.0f);
  F4 tiny{1e-7f, 0, 0, 0};  // squared length below the window
  EXPECT_EQ(GuardedLength(tiny), 0.0f);
  EXPECT_TRUE(Near4(GuardedNormalise({0, 3, 4, 0}), {0, 0.6f, 0.8f, 0}, 1e-6f));
  EXPECT_NEAR(GuardedLength({0, 3, 4, 0}), 5.0f, 1e-5f);
  EXPECT_TRUE(Near4(Cross({0, 1, 0, 0}, {0, 0, 1, 0}), {1, 0, 0, 0}, 0.0f));
  EXPECT_EQ(GuardedReciprocal(4.0f), 0.25f);
  EXPECT_EQ(GuardedReciprocal(0.0f), 0.0f);
  EXPECT_EQ(GuardedReciprocal(-4.0f), -0.25f);
  // Lane results too small to be normal are flushed, as the vector unit does.
  F4 flushed = F4{1e-20f, -1e-20f, 1.0f, 0.0f} * 1e-20f;
  EXPECT_EQ(flushed.x, 0.0f);
  EXPECT_TRUE(std::signbit(flushed.y));
  EXPECT_EQ(flushed.y, 0.0f);
  EXPECT_EQ(Dot3({1e-20f, 0, 0, 0}, {1e-20f, 0, 0, 0}), 0.0f);
}

// Listener at the origin looking along +z with +y up; source frame front +z, up +y (its set-up right is -x).
TEST_F(SpatialEffectTest, SetUpFillsTheSliceFromTheConstants) {
  struct Case {
    const char* name;
    SpatialSpec spec;
    F4 world_position;
    F4 rel;
  };
  SpatialSpec moved;
  moved.frame_position.constant = {1, 2, 3, 0};
  moved.offset.constant = {1, 0, 0, 0};
  SpatialSpec ahead;
  ahead.offset.constant = {3, 0, 4, 0};
  ahead.size = 1.0f;
  SpatialSpec behind;
  behind.offset.constant = {1, 0, -1, 0};
  const Case cases[] = {
      {"moved origin", moved, {0, 2, 3, 0}, {0, 2, 3, 0}},
      {"ahead", ahead, {-3, 0, 4, 0}, {-3, 0, 4, 0}},
      {"behind", behind, {-1, 0, -1, 0}, {-1, 0, -1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    children_.clear();
    test_children_ = 0;
    int32_t e = BuildEffect(c.spec);
    SpatialEffectState* s = State(e);
    EXPECT_TRUE(Near4(Col(s->source_frame, FrameColumn::kRight), {-1, 0, 0, 0}));
    EXPECT_TRUE(Near4(V(s->world_source_position), c.world_position));
    EXPECT_TRUE(Near4(V(s->listener_source_position), c.rel));
    // Unscaled angles, the whole size subtracted without a floor, the listener angle the scaled azimuth.
    float azimuth = float(std::atan2(double(c.rel.x), double(c.rel.z)));
    EXPECT_FLOAT_EQ(Out(s, SpatialOutput::kAzimuth), azimuth);
    EXPECT_FLOAT_EQ(Out(s, SpatialOutput::kListenerAngle), azimuth * kAngleScale);
    EXPECT_FLOAT_EQ(Out(s, SpatialOutput::kElevation), float(std::atan2(double(c.rel.y), double(c.rel.z))));
    EXPECT_EQ(Out(s, SpatialOutput::kReserved), 0.0f);
    EXPECT_NEAR(Out(s, SpatialOutput::kDistance), spatial::GuardedLength(c.rel) - c.spec.size, 1e-5f);
  }
  EXPECT_NEAR(Out(State(0), SpatialOutput::kAzimuth), -2.3562f, 1e-4f);

  // A size bigger than the distance gives a negative distance; a source on the listener gives -size.
  SpatialSpec big = ahead;
  big.size = 10.0f;
  children_.clear();
  EXPECT_NEAR(Out(State(BuildEffect(big)), SpatialOutput::kDistance), -5.0f, 1e-5f);
  SpatialSpec on_listener;
  on_listener.size = 3.0f;
  children_.clear();
  EXPECT_EQ(Out(State(BuildEffect(on_listener)), SpatialOutput::kDistance), -3.0f);
}

TEST_F(SpatialEffectTest, SetUpKeepsDirectionLengthsAndDegenerateColumns) {
  SpatialSpec forward;
  forward.direction.constant = {0, 0, 2, 0};
  int32_t e = BuildEffect(forward);
  EXPECT_TRUE(Near4(V(State(e)->source_direction), {0, 0, 2, 0}, 0.0f));
  EXPECT_TRUE(Near4(V(State(e)->listener_source_direction), {0, 0, 2, 0}));
  EXPECT_EQ(Out(State(e), SpatialOutput::kSourceAngle), 0.0f);

  SpatialSpec sideways;
  sideways.direction.constant = {1, 0, 0, 0};
  children_.clear();
  e = BuildEffect(sideways);
  EXPECT_TRUE(Near4(V(State(e)->world_source_direction), {-1, 0, 0, 0}));
  EXPECT_FLOAT_EQ(Out(State(e), SpatialOutput::kSourceAngle), float(-kPi / 2) * kAngleScale);

  // No default vectors at set-up: a zero front gives zero front and right columns.
  SpatialSpec no_front;
  no_front.frame_front.constant = {};
  no_front.frame_position.constant = {1, 1, 1, 0};
  no_front.offset.constant = {5, 2, 7, 0};
  children_.clear();
  e = BuildEffect(no_front);
  EXPECT_TRUE(Near4(Col(State(e)->source_frame, FrameColumn::kFront), {}, 0.0f));
  EXPECT_TRUE(Near4(Col(State(e)->source_frame, FrameColumn::kRight), {}, 0.0f));
  EXPECT_TRUE(Near4(V(State(e)->world_source_position), {1, 3, 1, 0}));

  // An up along the front: no right column, the up column stays the normalised constant.
  SpatialSpec parallel;
  parallel.listener_up.constant = {0, 0, 5, 0};
  children_.clear();
  e = BuildEffect(parallel);
  EXPECT_TRUE(Near4(Col(State(e)->listener_frame, FrameColumn::kRight), {}, 0.0f));
  EXPECT_TRUE(Near4(Col(State(e)->listener_frame, FrameColumn::kUp), {0, 0, 1, 0}));
}

TEST_F(SpatialEffectTest, ConstantInputsAreNeverReadAndKeepTheSetUpSlice) {
  int32_t unused = AddVectorChild({9, 9, 9, 0});
  SpatialSpec spec;
  spec.offset.constant = {3, 0, 4, 0};
  spec.size = 2.0f;
  int32_t e = BuildEffect(spec);
  uint8_t before[288];
  std::memcpy(before, State(e), sizeof(before));
  Update();
  Update();
  EXPECT_EQ(Vector(unused).reads, 0u);
  EXPECT_EQ(std::memcmp(before, State(e), sizeof(before)), 0);
  // The outputs are the per-update forms: half the size, scaled angles (with the set-up's right column still).
  EXPECT_NEAR(Out(State(e), SpatialOutput::kDistance), 4.0f, 1e-5f);
  EXPECT_FLOAT_EQ(Out(State(e), SpatialOutput::kAzimuth), float(std::atan2(-3.0, 4.0)) * kAngleScale);
}

TEST_F(SpatialEffectTest, LinkedInputsAreReadEveryUpdateAndStoredOnlyBeyondTheTolerance) {
  int32_t offset = AddVectorChild({1, 2, 3, 0});
  SpatialSpec spec;
  spec.offset = {offset, {1, 2, 3, 0}};
  int32_t e = BuildEffect(spec);
  SpatialEffectState* s = State(e);
  F4 world = V(s->world_source_position);

  SetVector(offset, {1 + 0.5f * kChangeTolerance, 2, 3, 7});
  Update();
  EXPECT_EQ(Vector(offset).reads, 1u);
  EXPECT_EQ(Vector(offset).last_state_base, StateBase());
  EXPECT_TRUE(Near4(V(s->source_offset), {1, 2, 3, 0}, 0.0f)) << "half a tolerance is no change";
  EXPECT_TRUE(Near4(V(s->world_source_position), world, 0.0f));

  SetVector(offset, {4, 2, 3, 7});
  Update();
  EXPECT_EQ(Vector(offset).reads, 2u);
  EXPECT_TRUE(Near4(V(s->source_offset), {4, 2, 3, 7}, 0.0f)) << "stored whole, w included";
  // The set-up's source frame (right -x) is still in use: no frame input changed.
  EXPECT_TRUE(Near4(V(s->world_source_position), {-4, 2, 3, 0}));

  // A NaN lane is a change on every update: a y that moved by half a tolerance is taken with it.
  SetVector(offset, {NAN, 2, 3, 0});
  Update();
  SetVector(offset, {NAN, 2 + 0.5f * kChangeTolerance, 3, 0});
  Update();
  EXPECT_EQ(float(s->source_offset.y), 2 + 0.5f * kChangeTolerance);
  EXPECT_EQ(TakeAssertions(), 0u);
}

TEST_F(SpatialEffectTest, DirectionInputsAreNormalisedOrDefaulted) {
  int32_t front = AddVectorChild({0, 0, 0, 0});
  SpatialSpec spec;
  spec.listener_front = {front, {1, 0, 0, 0}};
  int32_t e = BuildEffect(spec);
  SpatialEffectState* s = State(e);
  EXPECT_TRUE(Near4(Col(s->listener_frame, FrameColumn::kFront), {1, 0, 0, 0}));
  Update();  // a zero front becomes the default front, which differs from the held one
  EXPECT_TRUE(Near4(Col(s->listener_frame, FrameColumn::kFront), {0, 0, 1, 0}, 0.0f));
  SetVector(front, {0, 0, 0, 0});
  SetVector(front, {2, 0, 0, 0});
  Update();
  EXPECT_TRUE(Near4(Col(s->listener_frame, FrameColumn::kFront), {1, 0, 0, 0}, 1e-6f));
  SetVector(front, {0, 0, 2, 0});
  Update();
  EXPECT_TRUE(Near4(Col(s->listener_frame, FrameColumn::kFront), {0, 0, 1, 0}, 1e-6f));
}

TEST_F(SpatialEffectTest, ChangedFramesAreOrthonormalisedAndCarryTheSource) {
  int32_t lfront = AddVectorChild({1, 0, 0, 0});
  int32_t lup = AddVectorChild({0, 1, 0, 0});
  int32_t sup = AddVectorChild({0, 1, 0, 0});
  int32_t spos = AddVectorChild({5, 0, 0, 0});
  SpatialSpec spec;
  spec.listener_front = {lfront, {0, 0, 1, 0}};
  spec.listener_up = {lup, {0, 1, 0, 0}};
  spec.frame_up = {sup, {0, 1, 0, 0}};
  spec.frame_position = {spos, {0, 0, 0, 0}};
  int32_t e = BuildEffect(spec);
  SpatialEffectState* s = State(e);
  Update();
  // Right = up x front for the listener looking along +x; the source (frame origin) lies straight ahead.
  EXPECT_TRUE(Near4(Col(s->listener_frame, FrameColumn::kRight), {0, 0, -1, 0}));
  EXPECT_TRUE(Near4(V(s->listener_source_position), {0, 0, 5, 0}));
  // The source frame was rebuilt by the per-update rule: right is now +x.
  EXPECT_TRUE(Near4(Col(s->source_frame, FrameColumn::kRight), {1, 0, 0, 0}));
  EXPECT_EQ(Out(s, SpatialOutput::kListenerAngle), 0.0f);
  EXPECT_NEAR(Out(s, SpatialOutput::kDistance), 5.0f, 1e-5f);

  // An up of another length counts as a change (compared raw) and gives the same frame.
  SetVector(sup, {0, 2, 0, 0});
  Update();
  EXPECT_TRUE(Near4(Col(s->source_frame, FrameColumn::kRight), {1, 0, 0, 0}));
  EXPECT_TRUE(Near4(Col(s->source_frame, FrameColumn::kUp), {0, 1, 0, 0}));

  // A tilted listener up is straightened against the front.
  SetVector(lfront, {0, 0, 1, 0});
  SetVector(lup, {0, 1, 1, 0});
  Update();
  EXPECT_TRUE(Near4(Col(s->listener_frame, FrameColumn::kUp), {0, 1, 0, 0}, 1e-6f));
  EXPECT_TRUE(Near4(Col(s->listener_frame, FrameColumn::kRight), {1, 0, 0, 0}, 1e-6f));

  // An up along the front: no right and no up, the front component survives and the outputs stay finite.
  SetVector(spos, {2, 3, 7, 0});
  SetVector(lup, {0, 0, 4, 0});
  Update();
  EXPECT_TRUE(Near4(Col(s->listener_frame, FrameColumn::kRight), {}, 0.0f));
  EXPECT_TRUE(Near4(Col(s->listener_frame, FrameColumn::kUp), {}, 0.0f));
  EXPECT_TRUE(Near4(V(s->listener_source_position), {0, 0, 7, 0}));
  for (float v : s->outputs) EXPECT_TRUE(std::isfinite(v));
}

TEST_F(SpatialEffectTest, AListenerMoveRecomputesOnlyTheListenerSide) {
  int32_t lpos = AddVectorChild({0, 0, 0, 0});
  SpatialSpec spec;
  spec.listener_position = {lpos, {0, 0, 0, 0}};
  spec.offset.constant = {1, 2, 3, 0};
  spec.direction.constant = {0, 1, 0, 0};
  int32_t e = BuildEffect(spec);
  SpatialEffectState* s = State(e);
  uint8_t source_side[144 - 96 + 48];
  std::memcpy(source_side, reinterpret_cast<uint8_t*>(s) + 96, 32);
  std::memcpy(source_side + 32, &s->source_frame, 48);
  SetVector(lpos, {0, 0, -10, 0});
  Update();
  EXPECT_EQ(std::memcmp(source_side, reinterpret_cast<uint8_t*>(s) + 96, 32), 0);
  EXPECT_EQ(std::memcmp(source_side + 32, &s->source_frame, 48), 0);
  // The listener frame was rebuilt (right +x now) and the source seen from 10 units behind.
  EXPECT_TRUE(Near4(V(s->listener_source_position), {-1, 2, 13, 0}));
  EXPECT_TRUE(Near4(V(s->listener_source_direction), {0, 1, 0, 0}));
  EXPECT_FLOAT_EQ(float(s->listener_inverse.rows[2].w), 10.0f);
}

TEST_F(SpatialEffectTest, OutputsFollowTheSourceSeenFromTheListener) {
  int32_t spos = AddVectorChild({3, 0, 4, 0});
  int32_t sdir = AddVectorChild({0, 0, 1, 0});
  int32_t size = AddTestChild(0.0f);
  SpatialSpec spec;
  spec.frame_position = {spos, {}};
  spec.direction = {sdir, {0, 0, 1, 0}};
  int32_t e = int32_t(children_.size());
  RecordWriter w = SpatialRecord(spec);
  // Input 0 linked to the test child: its word sits right after the record's name.
  RecordWriter linked;
  linked.Begin(kSpatialCode).Input(size);
  for (size_t i = 5; i < w.words().size(); ++i) linked.U(w.words()[i]);
  ASSERT_EQ(Build(linked), 0u);
  SpatialEffectState* s = State(e);
  auto distance_for = [&](float d) {
    Log(size).value = d;
    Update();
    return Out(s, SpatialOutput::kDistance);
  };
  EXPECT_NEAR(distance_for(0.0f), 5.0f, 1e-5f);
  EXPECT_FLOAT_EQ(Out(s, SpatialOutput::kAzimuth), float(std::atan2(3.0, 4.0)) * kAngleScale);
  EXPECT_EQ(Out(s, SpatialOutput::kElevation), 0.0f);
  EXPECT_FLOAT_EQ(Out(s, SpatialOutput::kListenerAngle), float(std::acos(0.8)) * kAngleScale);
  EXPECT_FLOAT_EQ(Out(s, SpatialOutput::kSourceAngle), float(std::acos(0.8)) * kAngleScale);
  EXPECT_NEAR(distance_for(4.0f), 3.0f, 1e-5f);
  EXPECT_EQ(distance_for(10.0f), 0.0f);
  EXPECT_NEAR(distance_for(-4.0f), 7.0f, 1e-5f);
  EXPECT_EQ(Log(size).reads, 4u);

  // Facing straight away from the listener, then back at it.
  SetVector(sdir, {3, 0, 4, 0});
  Update();
  EXPECT_EQ(Out(s, SpatialOutput::kSourceAngle), 0.0f);
  SetVector(sdir, {-3, 0, -4, 0});
  Update();
  EXPECT_FLOAT_EQ(Out(s, SpatialOutput::kSourceAngle), kAngleAtCosMin * kAngleScale);

  // Behind the listener.
  SetVector(spos, {0, 0, -2, 0});
  Update();
  EXPECT_FLOAT_EQ(Out(s, SpatialOutput::kAzimuth), float(std::atan2(0.0, -2.0)) * kAngleScale);
  EXPECT_FLOAT_EQ(Out(s, SpatialOutput::kListenerAngle), kAngleAtCosMin * kAngleScale);

  // Straight ahead: the angle is exactly 0 whatever the rounding of the cosine.
  SetVector(spos, {0, 0, 3, 0});
  Update();
  EXPECT_EQ(Out(s, SpatialOutput::kListenerAngle), 0.0f);

  // On the listener.
  SetVector(spos, {0, 0, 0, 0});
  EXPECT_EQ(distance_for(0.0f), 0.0f);
  EXPECT_EQ(distance_for(4.0f), 0.0f);
  EXPECT_NEAR(distance_for(-4.0f), 2.0f, 1e-6f);
  EXPECT_EQ(Out(s, SpatialOutput::kListenerAngle), 0.0f);
  EXPECT_EQ(Out(s, SpatialOutput::kSourceAngle), 0.0f);
}

TEST_F(SpatialEffectTest, ALinkPastTheChildrenIsReportedAndReadsNothing) {
  SpatialSpec spec;
  spec.offset = {40, {3, 0, 4, 0}};
  int32_t e = BuildEffect(spec);
  Update();
  EXPECT_EQ(TakeAssertions(), 1u);
  EXPECT_TRUE(Near4(V(State(e)->source_offset), {3, 0, 4, 0}, 0.0f));
}

}  // namespace
}  // namespace ozu::test
