// The spatial effect: a control-rate child of a sound definition that turns a listener frame and a source placed
// in its own frame into distance, azimuth, elevation and facing angles, for the other children to read as values.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sound/kernels/controllers/controller_base.h"
#include "sound/spatial/spatial_math.h"
#include "vos/memory/guest_global.h"

namespace ozu {

// {source child or -1, constant x, y, z}: a linked vector has no output index.
struct VectorInput {
  /* 0x00 */ be<int32_t> source;
  /* 0x04 */ be<float> x;
  /* 0x08 */ be<float> y;
  /* 0x0C */ be<float> z;
};
static_assert(sizeof(VectorInput) == 16);

struct SpatialEffectRecord {
  /* 0x00 */ be<uint32_t> name;
  /* 0x04 */ ControllerInput size_input;  // diameter of the source
  /* 0x10 */ VectorInput source_offset_input;     // in the source frame
  /* 0x20 */ VectorInput source_direction_input;  // in the source frame
  /* 0x30 */ uint8_t reserved0[16];
  /* 0x40 */ VectorInput source_frame_position_input;
  /* 0x50 */ VectorInput source_frame_front_input;
  /* 0x60 */ VectorInput source_frame_up_input;
  /* 0x70 */ uint8_t reserved1[16];
  /* 0x80 */ VectorInput listener_position_input;
  /* 0x90 */ VectorInput listener_front_input;
  /* 0xA0 */ VectorInput listener_up_input;
  /* 0xB0 */ uint8_t reserved2[16];
};
static_assert(offsetof(SpatialEffectRecord, size_input) == 4);
static_assert(offsetof(SpatialEffectRecord, source_frame_position_input) == 64);
static_assert(offsetof(SpatialEffectRecord, listener_position_input) == 128);
static_assert(sizeof(SpatialEffectRecord) == 192);

// Outputs, by index.
enum class SpatialOutput : uint32_t {
  kAzimuth = 0,
  kElevation = 1,
  kDistance = 2,
  kReserved = 3,  // 0.0 for good
  kSourceAngle = 4,
  kListenerAngle = 5,
};
constexpr uint32_t kSpatialOutputCount = 6;

// The effect's slice of an instance's slot area.
struct SpatialEffectState {
  /* 0x000 */ Vec4 source_offset;
  /* 0x010 */ Vec4 source_direction;  // normalised once a linked value arrived
  /* 0x020 */ uint8_t gap0[16];
  /* 0x030 */ Vec4 listener_source_position;
  /* 0x040 */ Vec4 listener_source_direction;
  /* 0x050 */ uint8_t gap1[16];
  /* 0x060 */ Vec4 world_source_position;
  /* 0x070 */ Vec4 world_source_direction;
  /* 0x080 */ uint8_t gap2[16];
  /* 0x090 */ FrameMatrix source_frame;
  /* 0x0C0 */ FrameMatrix listener_frame;
  /* 0x0F0 */ FrameMatrix listener_inverse;  // world to listener
  /* 0x120 */ be<float> outputs[kSpatialOutputCount];
};
static_assert(offsetof(SpatialEffectState, source_frame) == 144);
static_assert(offsetof(SpatialEffectState, listener_inverse) == 240);
static_assert(offsetof(SpatialEffectState, outputs) == 288);
static_assert(sizeof(SpatialEffectState) == 312);

struct SpatialEffect {
  static uint32_t PlaceData(vos::PPCContext& ctx, ParamController* self, uint32_t record);
  static uint32_t GetStateSize(ParamController* self);
  static void InitInstance(vos::PPCContext& ctx, ParamController* self, uint32_t object);
  static float GetValue(vos::PPCContext& ctx, ParamController* self, uint32_t object, uint32_t output);
  static void Process(vos::PPCContext& ctx, ParamController* self, uint32_t object);
  static uint32_t GetTypeFlags(ParamController* self);
};

extern vos::GuestVTable kSpatialEffectVTable;

namespace spatial {
// A linked child's vector (x, y, z, w) through its vector read, given the instance's slot area. A child index
// at or beyond the owner's children is reported and gives `fallback` without reading past the child table.
F4 ReadChildVector(vos::PPCContext& ctx, uint32_t owner, int32_t source, uint32_t state_base, F4 fallback);
}  // namespace spatial

}  // namespace ozu
