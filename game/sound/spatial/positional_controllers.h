// The positional children around the spatial effect: a vector (position, velocity or direction) with its length,
// a distance-to-gain curve, a Doppler pitch ratio and shift, and the point of a segment closest to a point.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sound/kernels/controllers/controller_base.h"
#include "sound/spatial/spatial_math.h"
#include "vos/memory/guest_global.h"

namespace ozu {

// What every positional controller class answers alike: its record placed (the common head, then the record's
// end), its slice size and its type flags.
template <typename Record, typename Slice, uint32_t Flags>
struct PositionalClass {
  static uint32_t PlaceData(ParamController* self, uint32_t record) {
    controller::PlaceCommon(self, record);
    return record + uint32_t(sizeof(Record));
  }
  static uint32_t GetStateSize(ParamController*) { return sizeof(Slice); }
  static uint32_t GetTypeFlags(ParamController*) { return Flags; }
};

// ---- Vector ----
struct VectorControllerRecord {
  /* 0x00 */ be<uint32_t> name;
  /* 0x04 */ ControllerInput x_input;
  /* 0x10 */ ControllerInput y_input;
  /* 0x1C */ ControllerInput z_input;
  /* 0x28 */ be<int32_t> vector_source;  // a child whose vector read gives all three; -1 for none
};
static_assert(sizeof(VectorControllerRecord) == 44);
struct VectorControllerSlice {
  /* 0x00 */ be<float> x;       // output 1
  /* 0x04 */ be<float> y;       // output 2
  /* 0x08 */ be<float> z;       // output 3
  /* 0x0C */ be<float> length;  // output 0
};
static_assert(sizeof(VectorControllerSlice) == 16);

struct VectorController
    : PositionalClass<VectorControllerRecord, VectorControllerSlice, kTypeController | kTypeListPeriodic> {
  // The Euclidean length with two Newton steps on the reciprocal square root; exactly 0.0 for a zero vector.
  static float Length(float x, float y, float z);
  static void InitInstance(ParamController* self, uint32_t object);
  static float GetValue(vos::PPCContext& ctx, ParamController* self, uint32_t object, uint32_t output);
  static void GetVector(vos::PPCContext& ctx, ParamController* self, uint32_t state_base, uint32_t buffer);
  static void Process(vos::PPCContext& ctx, ParamController* self, uint32_t object);
};

// ---- Distance gain ----
struct DistanceGainRecord {
  /* 0x00 */ be<uint32_t> name;
  /* 0x04 */ ControllerLink distance;
  /* 0x0C */ ControllerInput rolloff;
  /* 0x18 */ ControllerInput max_gain;
  /* 0x24 */ ControllerInput scale;               // the gain at the reference distance
  /* 0x30 */ ControllerInput reference_distance;
  /* 0x3C */ ControllerInput max_distance;        // kReciprocalOfZero or more: none
};
static_assert(sizeof(DistanceGainRecord) == 72);
struct DistanceGainSlice {
  /* 0x00 */ be<float> value;
  /* 0x04 */ be<uint32_t> stamp;
};
static_assert(sizeof(DistanceGainSlice) == 8);

// Computed on request (with the per-update cache), so no per-update work.
struct DistanceGainController : PositionalClass<DistanceGainRecord, DistanceGainSlice, kTypeController> {
  static void InitInstance(ParamController* self, uint32_t object);
  static float GetValue(vos::PPCContext& ctx, ParamController* self, uint32_t object, uint32_t output);
};

// ---- Doppler ----
struct DopplerRecord {
  /* 0x00 */ be<uint32_t> name;
  /* 0x04 */ ControllerInput speed;  // of sound, in the velocities' unit
  /* 0x10 */ be<int32_t> first_velocity_source;
  /* 0x14 */ be<int32_t> second_velocity_source;
  /* 0x18 */ be<int32_t> first_position_source;
  /* 0x1C */ be<int32_t> second_position_source;
};
static_assert(sizeof(DopplerRecord) == 32);
struct DopplerSlice {
  /* 0x00 */ be<float> ratio;  // output 1
  /* 0x04 */ be<float> shift;  // output 0
  /* 0x08 */ be<float> vector_words[3];
  /* 0x14 */ be<uint32_t> unused;
};
static_assert(sizeof(DopplerSlice) == 24);

struct DopplerController : PositionalClass<DopplerRecord, DopplerSlice, kTypeController | kTypeListPeriodic> {
  static void InitInstance(ParamController* self, uint32_t object);
  static float GetValue(vos::PPCContext& ctx, ParamController* self, uint32_t object, uint32_t output);
  static void GetVector(vos::PPCContext& ctx, ParamController* self, uint32_t state_base, uint32_t buffer);
  static void Process(vos::PPCContext& ctx, ParamController* self, uint32_t object);
};

// ---- Closest point on a segment ----
struct SegmentClosestPointRecord {
  /* 0x00 */ be<uint32_t> name;
  /* 0x04 */ be<int32_t> start_source;
  /* 0x08 */ be<int32_t> end_source;
  /* 0x0C */ be<int32_t> point_source;
};
static_assert(sizeof(SegmentClosestPointRecord) == 16);
struct SegmentClosestPointSlice {
  /* 0x00 */ Vec4 closest_point;
};
static_assert(sizeof(SegmentClosestPointSlice) == 16);

struct SegmentClosestPoint
    : PositionalClass<SegmentClosestPointRecord, SegmentClosestPointSlice, kTypeController | kTypeListPeriodic> {
  static void InitInstance(ParamController* self, uint32_t object);
  static float GetValue(vos::PPCContext& ctx, ParamController* self, uint32_t object, uint32_t output);
  static void GetVector(vos::PPCContext& ctx, ParamController* self, uint32_t state_base, uint32_t buffer);
  static void Process(vos::PPCContext& ctx, ParamController* self, uint32_t object);
};

extern vos::GuestVTable kVectorControllerVTable;
extern vos::GuestVTable kDistanceGainControllerVTable;
extern vos::GuestVTable kDopplerControllerVTable;
extern vos::GuestVTable kSegmentClosestPointVTable;

// Files the spatial family's classes under their record codes (done at start-up; tests that lend a code to a
// class of their own call it again afterwards).
void RegisterSpatialClasses();

}  // namespace ozu
