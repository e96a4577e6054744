/*
 * Breaks a model's lines into flying pieces, each a pair of moving ends held at a fixed length,
 * and keeps them in one array of fixed capacity. EffectPool::Create has to run first; while there
 * is no pool, spawning, updating and drawing return at once. Spawn works out the end velocities
 * and AddRecord appends the piece; each update then ages, removes and moves pieces, and drawing
 * fades them by the life left. Live records fill the first count slots without gaps, so removal
 * moves the last record and their order is not kept.
 */
#include "effects/effect_pool.h"

#include <cmath>

#include "draw/glow_lines.h"
#include "draw/video_mode.h"
#include "effects/arena_bounds.h"
#include "effects/particle_system.h"
#include "foundation/random.h"
#include "vos/memory/guest_heap.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

VOS_GUEST_GLOBAL(vos::gptr<EffectPool>, g_effect_pool);
OZU_FLOAT_RANGE_VARIABLE("11.effects.pool.0", g_effect_damping, "EffectDamping", kEffectDampingDefault,
                         kEffectDampingMin, 1.0f);
OZU_FLOAT_RANGE_VARIABLE("11.effects.pool.1", g_effect_spring, "EffectSpring", kEffectSpringDefault, 0.0f,
                         kEffectSpringMax);

namespace {

struct V4 {
  float v[4];
  float& operator[](int i) { return v[i]; }
  float operator[](int i) const { return v[i]; }
};

V4 Load(const Vector4& p) { return {{p.x, p.y, p.z, p.w}}; }
void Store(Vector4& p, const V4& v) {
  p.x = v[0];
  p.y = v[1];
  p.z = v[2];
  p.w = v[3];
}
float Length4(const V4& v) { return std::sqrt(((v[0] * v[0] + v[1] * v[1]) + v[2] * v[2]) + v[3] * v[3]); }

// The break-up's speed curve: the speed grows with its square; depth moves once more by the curve.
void SpeedCurve(V4& v, float scale) {
  float k = (Length4(v) * scale) * kEffectSpeedCurve;
  for (int i = 0; i < 4; ++i) v[i] = k * v[i];
  v[2] = v[2] * kEffectSpeedCurve;
}

// An end that left the arena is mirrored back in; its velocity bounces on the crossed axis and softens on the
// other.
void Bounce(V4& p, V4& v) {
  float w = *g_arena_extent, h = *g_arena_bounds;
  // Both flags are taken before the mirroring below, which brings the position back inside and
  // would hide the crossing from the velocity step. With w = 100 an end at 103 returns to 97.
  bool out_x = p[0] > w || p[0] < -w;
  bool out_y = p[1] > h || p[1] < -h;
  if (p[0] > w)
    p[0] = 2.0f * w - p[0];
  else if (p[0] < -w)
    p[0] = -2.0f * w - p[0];
  if (p[1] > h)
    p[1] = 2.0f * h - p[1];
  else if (p[1] < -h)
    p[1] = -2.0f * h - p[1];
  if (out_x || out_y) {
    // An end that leaves through a corner has both flags set and takes the bounce factor on both
    // axes. Depth is left alone.
    v[0] = v[0] * (out_x ? kParticleBounceFactor : kParticleSoftFactor);
    v[1] = v[1] * (out_y ? kParticleBounceFactor : kParticleSoftFactor);
  }
}

// Works on copies and stores them at the end. The order matters: the ends move and bounce first,
// the spring then measures the distance that resulted, and only after that are the ends put back
// at the rest length.
void UpdatePiece(EffectRecord* r, float dt) {
  V4 a = Load(r->a), av = Load(r->a_velocity), b = Load(r->b), bv = Load(r->b_velocity);
  for (int i = 0; i < 4; ++i) {
    a[i] = a[i] + av[i] * dt;
    b[i] = b[i] + bv[i] * dt;
  }
  Bounce(a, av);
  Bounce(b, bv);
  // Damping is a factor per update, not per unit of time: 0.9 would leave 0.81 of the velocity
  // after two updates.
  float damping = g_effect_damping->value;
  for (int i = 0; i < 4; ++i) {
    av[i] = av[i] * damping;
    bv[i] = bv[i] * damping;
  }
  V4 d;
  for (int i = 0; i < 4; ++i) d[i] = b[i] - a[i];
  float length = Length4(d);
  // Ends that meet have no direction: the piece collapses onto their mid-point instead of turning into NaN.
  V4 u{{0.0f, 0.0f, 0.0f, 0.0f}};
  if (length > 0.0f)
    for (int i = 0; i < 4; ++i) u[i] = d[i] / length;
  float rest = r->rest_length;
  // The pull is positive when the piece is too short, and u points from a to b, so the ends are
  // driven apart. A rest length of 10, a length of 8 and a spring of 0.5 give 1: a gains -u and b
  // gains +u, which leaves their summed velocity unchanged.
  float pull = (rest - length) * g_effect_spring->value;
  for (int i = 0; i < 4; ++i) {
    av[i] = av[i] - pull * u[i];
    bv[i] = bv[i] + pull * u[i];
  }
  // Both ends are set half the rest length from their mid-point, so a stretch lives on only in the
  // velocities, not in the positions.
  float half = 0.5f * rest;
  for (int i = 0; i < 4; ++i) {
    float m = (a[i] + b[i]) * 0.5f;
    a[i] = m - half * u[i];
    b[i] = m + half * u[i];
  }
  Store(r->a, a);
  Store(r->a_velocity, av);
  Store(r->b, b);
  Store(r->b_velocity, bv);
}

}  // namespace

// Rest length and life are left to AddRecord, which writes them when a slot is taken.
void EffectRecord::Construct(EffectRecord* self) {
  for (Vector4* v : {&self->a, &self->a_velocity, &self->b, &self->b_velocity}) Store(*v, V4{{0, 0, 0, 0}});
  for (be<float>& c : self->colour) c = 1.0f;
}

void EffectRecord::Assign(EffectRecord* dst, const EffectRecord* src) {
  // Update passes the same record twice when the expired piece is the last live one.
  if (dst != src) *dst = *src;
}

void EffectPool::Create() { *g_effect_pool = Allocate(kEffectPoolCapacity); }

EffectPool* EffectPool::Allocate(int32_t capacity) {
  uint32_t address = vos::GuestNew(sizeof(EffectPool));
  if (!address) return nullptr;
  // A capacity of zero or less asks for no block and takes the same path as a failed allocation:
  // the header is released and the caller gets null, so a pool never exists without its records.
  uint32_t records = capacity > 0 ? vos::GuestNew(uint32_t(capacity) * sizeof(EffectRecord)) : 0u;
  if (!records) {
    vos::GuestDelete(address);
    return nullptr;
  }
  auto* array = vos::GuestToHost<EffectRecord>(records);
  for (int32_t i = 0; i < capacity; ++i) EffectRecord::Construct(&array[i]);
  auto* pool = vos::GuestToHost<EffectPool>(address);
  pool->records = records;
  pool->count = 0;
  pool->capacity = capacity;
  return pool;
}

void EffectPool::Spawn(const Matrix* matrix, const ShapeRecord* model, const be<float>* position,
                       const be<float>* velocity, float scale, const be<float>* tint) {
  if (!*g_effect_pool || !model || !model->cache) return;
  const ShapeCache* cache = model->cache.get();
  if (cache->count == 0u || !cache->lists) return;
  EffectPool* pool = g_effect_pool->get();
  // Only the first line list is broken up; the test above ensures that there is one.
  const ShapeLineList* shape = &cache->lists.get()[0];

  float px = position[0], py = position[1];
  V4 v0{{kEffectHitVelocityScale * velocity[0], kEffectHitVelocityScale * velocity[1], 0.0f, 0.0f}};
  if (std::sqrt(v0[0] * v0[0] + v0[1] * v0[1]) < kEffectLimit) {
    // A hitter that barely moves: the pieces fly from the hit point through the model's centre.
    const be<float>* t = &matrix->m[12];
    // Elements 12 to 15 hold the matrix's translation, so this is the vector from the hit point to
    // the model's origin. The hit has z = 0 and w = 1, hence t[2] alone and t[3] - 1.
    v0 = V4{{kEffectSpreadScale * (t[0] - px), kEffectSpreadScale * (t[1] - py), kEffectSpreadScale * t[2],
             kEffectSpreadScale * (t[3] - 1.0f)}};
  }
  const V4 hit{{px, py, 0.0f, 1.0f}};
  uint32_t count = shape->count;
  for (uint32_t i = 0; i < count; ++i) {
    const ShapeLine& line = shape->lines.get()[i];
    Vector4 a, b;
    TransformVector4(&a, &line.p0, matrix);
    TransformVector4(&b, &line.p1, matrix);
    be<float> r1[4], r2[4];
    RandomVector(r1, g_random.get(), 0.5f);
    V4 va, vb;
    V4 pa = Load(a), pb = Load(b);
    // Each end flies away from the hit point with some random scatter. End a also gains the hit
    // velocity while b loses kEffectLifeBase times it, so the two ends get different velocities
    // and the piece can tumble.
    for (int k = 0; k < 4; ++k) va[k] = kEffectSpreadScale * ((pa[k] - hit[k]) + r1[k]) + v0[k];
    RandomVector(r2, g_random.get(), 0.5f);
    for (int k = 0; k < 4; ++k) vb[k] = kEffectSpreadScale * ((pb[k] - hit[k]) + r2[k]) - kEffectLifeBase * v0[k];
    SpeedCurve(va, scale);
    SpeedCurve(vb, scale);
    be<float> colour[4];
    for (int k = 0; k < 4; ++k) colour[k] = line.colour[k] * tint[k];
    Vector4 a_velocity, b_velocity;
    Store(a_velocity, va);
    Store(b_velocity, vb);
    AddRecord(pool, &a, &a_velocity, &b, &b_velocity, colour);
  }
}

void EffectPool::AddRecord(EffectPool* pool, const Vector4* a, const Vector4* a_velocity, const Vector4* b,
                           const Vector4* b_velocity, const be<float>* colour) {
  // A full pool drops the new piece and keeps the older ones. The life draw below is skipped then,
  // although Spawn has already made its scatter draws for both ends.
  if (pool->count >= pool->capacity) return;
  EffectRecord* r = &pool->records.get()[int32_t(pool->count)];
  pool->count = pool->count + 1;
  r->a = *a;
  r->a_velocity = *a_velocity;
  r->b = *b;
  r->b_velocity = *b_velocity;
  V4 d;
  V4 pa = Load(*a), pb = Load(*b);
  for (int k = 0; k < 4; ++k) d[k] = pb[k] - pa[k];
  // The length at spawn, after the model's transform, becomes the length UpdatePiece restores from
  // then on.
  r->rest_length = Length4(d);
  float n = float(RandomGenerator::Next(g_random.get()));
  // The random part gives pieces of one model different lives, so they do not all vanish in the
  // same update.
  float life = std::fma(0.5f, n * kRandomFloatScale, kEffectLifeBase);
  r->life = life;
  r->start_life = life;
  for (int k = 0; k < 4; ++k) r->colour[k] = colour[k];
}

void UpdateEffectPool() { EffectPool::Update(g_effect_pool->get()); }

void EffectPool::Update(EffectPool* pool) {
  if (!pool) return;
  const float dt = *g_frame_delta;
  int32_t removed = 0;
  EffectRecord* s = pool->records.get();
  EffectRecord* end = s + int32_t(pool->count);
  // With five pieces of which slots 1 and 3 expire, slot 4 moves into 1 and end drops to 4; at
  // slot 3 end drops to 3 and the record is assigned to itself. The loop stops there, and the
  // count becomes 5 - 2 = 3.
  for (; s < end; ++s) {
    s->life = s->life - dt;
    // The negated test also removes a piece whose life has become NaN.
    if (!(s->life > 0.0f)) {
      // The last piece takes the slot and waits for the next update.
      --end;
      EffectRecord::Assign(s, end);
      ++removed;
      continue;
    }
    UpdatePiece(s, dt);
  }
  pool->count = pool->count - removed;
}

void EffectPool::Draw() { DrawRecords(g_effect_pool->get()); }

void EffectPool::DrawRecords(EffectPool* pool) {
  if (!pool) return;
  int32_t count = pool->count;
  for (int32_t i = 0; i < count; ++i) {
    const EffectRecord& r = pool->records.get()[i];
    float life = r.life;
    // A piece keeps its full brightness until its life falls below 1, then fades in step with it:
    // a life of 0.25 gives a fade of 0.25.
    float fade = life >= 1.0f ? kParticleClampHigh : life <= 0.0f ? kParticleClampLow : life;
    float h = 0.5f * fade;
    float dz = r.b.z - r.a.z;
    // The depth difference is capped by size and given its sign back below. As c is taken from one
    // end and added to the other, the two factors keep the same sum.
    float c = kEffectDepthShade * std::fmin(std::fabs(dz), kEffectLimit);
    if (dz < 0.0f) c = -c;
    float ka = kEffectEndBrightness - c, kb = kEffectEndBrightness + c;
    ColourRecord colour_a, colour_b, sprite;
    // Indexing from red relies on the record holding red, green, blue and alpha as four
    // consecutive floats.
    be<float>* ca = &colour_a.red;
    be<float>* cb = &colour_b.red;
    for (int k = 0; k < 4; ++k) {
      float base = r.colour[k] * h;
      ca[k] = base * ka;
      cb[k] = base * kb;
    }
    float s = h * kEffectSpriteBrightness;
    sprite.red = r.colour[0] * s;
    sprite.green = r.colour[1] * s;
    sprite.blue = r.colour[2] * s;
    // The sprite's alpha is not faded, unlike that of the line's two colours.
    sprite.alpha = r.colour[3];
    DrawGlowLine3DEffect(&r.a.x, &r.b.x, &colour_a, &colour_b);
    be<float> centre[4];
    centre[0] = (r.a.x + r.b.x) * 0.5f;
    centre[1] = (r.a.y + r.b.y) * 0.5f;
    centre[2] = (r.a.z + r.b.z) * 0.5f;
    centre[3] = (r.a.w + r.b.w) * 0.5f;
    // The size follows the rest length, so the sprite does not shrink as the piece fades.
    DrawGlowSprite(centre, 0, &sprite, r.rest_length * kEffectSpreadScale);
  }
}

VOS_GUEST_FUNCTION(EffectRecord::Construct);
VOS_GUEST_FUNCTION(EffectRecord::Assign);
VOS_GUEST_FUNCTION(EffectPool::Create);
VOS_GUEST_FUNCTION(EffectPool::Allocate);
VOS_GUEST_FUNCTION(EffectPool::Spawn);
VOS_GUEST_FUNCTION(EffectPool::AddRecord);
VOS_GUEST_FUNCTION(EffectPool::Update);
VOS_GUEST_FUNCTION(EffectPool::Draw);
VOS_GUEST_FUNCTION(EffectPool::DrawRecords);
VOS_GUEST_FUNCTION(UpdateEffectPool);

}  // namespace ozu
