// The effect pool: when an entity dies or a pickup goes, every line of its shape becomes a loose piece that
// flies off, tumbles, bounces off the arena walls, fades and disappears. A spring keeps each piece at the length
// it had when it broke off. Pieces are added on the main thread, moved by worker 0 and drawn by the world pass.
#pragma once

#include <cstddef>
#include <cstdint>

#include "draw/shape_tree.h"
#include "foundation/matrix.h"
#include "foundation/registered_variable.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/memory/guest_ptr.h"

namespace ozu {

using vos::be;

constexpr int32_t kEffectPoolCapacity = 1024;

// Title constants of the break-up, the piece update and the draw. kEffectLifeBase is the particle kernel's speed
// factor (one value of the image serves both).
constexpr float kEffectHitVelocityScale = 0.01f;
constexpr float kEffectLimit = 1.0f;  // smallest base speed used as it is; also the cap of the depth difference
constexpr float kEffectSpreadScale = 0.3f;
constexpr float kEffectLifeBase = 0.1f;
constexpr float kEffectSpeedCurve = 4.0f;
constexpr float kEffectEndBrightness = 4.0f;
constexpr float kEffectDepthShade = 0.5f;
constexpr float kEffectSpriteBrightness = 0.5f;
constexpr float kEffectDampingMin = 0.5f;
constexpr float kEffectDampingDefault = 0.97f;
constexpr float kEffectSpringMax = 4.0f;
constexpr float kEffectSpringDefault = 0.5f;

struct EffectRecord {
  /* 0x00 */ Vector4 a;
  /* 0x10 */ Vector4 a_velocity;  // per time unit of g_frame_delta
  /* 0x20 */ Vector4 b;
  /* 0x30 */ Vector4 b_velocity;
  /* 0x40 */ be<float> rest_length;
  /* 0x44 */ be<float> life;  // removed once it is not above 0
  /* 0x48 */ be<float> start_life;
  /* 0x4C */ be<float> colour[4];

  // EffectRecord::EffectRecord: ends and velocities 0, colour white; the lengths and lives are left alone.
  static void Construct(EffectRecord* self);
  static void Assign(EffectRecord* dst, const EffectRecord* src);
};
static_assert(offsetof(EffectRecord, a_velocity) == 0x10);
static_assert(offsetof(EffectRecord, b) == 0x20);
static_assert(offsetof(EffectRecord, b_velocity) == 0x30);
static_assert(offsetof(EffectRecord, rest_length) == 0x40);
static_assert(offsetof(EffectRecord, life) == 0x44);
static_assert(offsetof(EffectRecord, start_life) == 0x48);
static_assert(offsetof(EffectRecord, colour) == 0x4C);
static_assert(sizeof(EffectRecord) == 0x5C);

struct EffectPool {
  /* 0x0 */ vos::gptr<EffectRecord> records;
  /* 0x4 */ be<int32_t> count;  // records[0 .. count - 1] are in use
  /* 0x8 */ be<int32_t> capacity;

  // Start-up: the one pool of 1,024 pieces into g_effect_pool (left null when memory runs out).
  static void Create();
  static EffectPool* Allocate(int32_t capacity);
  // Breaks shape 0 of the model, placed by the matrix, into pieces thrown from the hit point.
  static void Spawn(const Matrix* matrix, const ShapeRecord* model, const be<float>* position,
                    const be<float>* velocity, float scale, const be<float>* tint);
  // Appends one piece with a random life; a full pool drops it.
  static void AddRecord(EffectPool* pool, const Vector4* a, const Vector4* a_velocity, const Vector4* b,
                        const Vector4* b_velocity, const be<float>* colour);
  static void Update(EffectPool* pool);
  // Into the effect line batches 11/12 and the glow sprite batch, which the world pass holds open.
  static void Draw();
  static void DrawRecords(EffectPool* pool);
};
static_assert(offsetof(EffectPool, count) == 4);
static_assert(offsetof(EffectPool, capacity) == 8);
static_assert(sizeof(EffectPool) == 12);

// Worker 0's step, before the popup ring and the starfield.
void UpdateEffectPool();

extern vos::GuestGlobal<vos::gptr<EffectPool>> g_effect_pool;
extern vos::GuestGlobal<FloatRangeVariable> g_effect_damping;
extern vos::GuestGlobal<FloatRangeVariable> g_effect_spring;

}  // namespace ozu
