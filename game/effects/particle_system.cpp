#include "effects/particle_system.h"

#include <algorithm>
#include <cmath>

#include "draw/video_mode.h"
#include "effects/arena_bounds.h"
#include "effects/force_hooks.h"
#include "vos/gpu/graphics_device.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using vos::gpu::GraphicsVertexBuffer;

OZU_FLOAT_RANGE_VARIABLE("11.effects.particles.0", g_particle_damping, "ParticleDamping", kParticleDampingDefault,
                         kParticleSpeedFactor, 1.0f);
OZU_FLOAT_RANGE_VARIABLE("11.effects.particles.1", g_particle_streak_width, "ParticleStreakWidth", 0.5f, 0.0f,
                         kParticleStartLife);
OZU_FLOAT_RANGE_VARIABLE("11.effects.particles.2", g_particle_streak_length, "ParticleStreakLength", 0.5f, 0.0f,
                         kParticleStartLife);
OZU_FLAG_VARIABLE("11.effects.particles.3", g_particle_spare_flag, "ParticleSpare", false);

namespace {

ParticleSystem* System() { return vos::GuestToHost<ParticleSystem>(*g_particle_system); }

// The smaller of the two; a NaN first operand gives the second, as min does.
float Min(float a, float b) { return a < b ? a : b; }

float Length3(float x, float y, float z) { return std::sqrt(std::fmaf(z, z, std::fmaf(y, y, x * x))); }

void WriteStreak(ParticleStreakVertex* v, float x, float y, float z, float u, float tv, const float* c) {
  v->x = x;
  v->y = y;
  v->z = z;
  v->u = u;
  v->r = c[0];
  v->g = c[1];
  v->b = c[2];
  v->v = tv;
}

void WriteSprite(ParticleSpriteVertex* v, float x, float y, float u, float tv, const float* c) {
  v->x = x;
  v->y = y;
  v->u = u;
  v->v = tv;
  v->r = c[0];
  v->g = c[1];
  v->b = c[2];
}

}  // namespace

void ParticleForceSet::Construct(ParticleForceSet* self) {
  for (int i = 0; i < kMaxParticleForces; ++i)
    for (int j = 0; j < 3; ++j) {
      self->attractors[i][j] = 0.0f;
      self->repulsors[i][j] = 0.0f;
    }
  self->attractor_count = 0;
  self->repulsor_count = 0;
}

void ParticleSystem::Add(ParticleSystem* self, const be<float>* position, const be<float>* velocity,
                         const be<float>* colour) {
  int32_t n = self->block_count;
  be<int32_t>* order = self->order.get();
  ParticleBlock* blk = &self->blocks.get()[int32_t(order[self->last_active])];
  if (blk->count >= kParticlesPerBlock) {
    int32_t next = self->last_active + 1;
    if (next >= n) return;
    int32_t b = order[next] - n;
    self->last_active = next;
    order[next] = b;
    blk = &self->blocks.get()[b];
  }
  int32_t i = blk->count;
  blk->count = i + 1;
  Particle* p = &blk->particles[i];
  for (int j = 0; j < 3; ++j) {
    p->position[j].raw = position[j].raw;
    p->velocity[j].raw = velocity[j].raw;
    p->colour[j].raw = colour[j].raw;
  }
  p->life = kParticleStartLife;
  p->speed = Length3(velocity[0], velocity[1], velocity[2]);
}

bool ParticleSystem::IsFull(const ParticleSystem* self) {
  const ParticleBlock* blk = &self->blocks.get()[int32_t(self->order.get()[self->last_active])];
  return blk->count >= kParticlesPerBlock && self->last_active + 1 >= self->block_count;
}

void ParticleSystem::Update(ParticleSystem* self, ParticleWorkerRecord* record) {
  int32_t worker = record->index;
  uint32_t slot = uint32_t(*g_frame_buffer_index) * kEffectWorkerCount + uint32_t(worker);
  uint32_t streak_buffer = (**g_particle_streak_buffers)[slot];
  uint32_t sprite_buffer = (**g_particle_sprite_buffers)[slot];
  uint32_t streak = GraphicsVertexBuffer::Lock(streak_buffer, 0, 0, 0);
  uint32_t sprite = GraphicsVertexBuffer::Lock(sprite_buffer, 0, 0, 0);

  int32_t n = self->block_count;
  be<int32_t>* order = self->order.get();
  ParticleBlock* blocks = self->blocks.get();
  ParticleBlock* dest = nullptr;
  int32_t dest_count = 0;
  int32_t written = 0;
  // A fixed share of the order entries per worker, not claims: with claims, which worker packs which blocks (so the
  // storage and each worker's vertex buffer, drawn in worker order) followed the threads' timing.
  int32_t active = self->last_active + 1;
  int32_t share = std::max(kMinParticleShare, (active + int32_t(kEffectWorkerCount) - 1) / int32_t(kEffectWorkerCount));
  int32_t first = std::min(active, worker * share), end = std::min(active, first + share);
  for (int32_t k = first; k < end; ++k) {
    int32_t b = order[k];
    ParticleBlock* blk = &blocks[b];
    if (!dest) {
      dest = blk;
      dest_count = 0;
    }
    int32_t count = blk->count;
    for (int32_t i = 0; i < count; ++i) {
      const Particle* p = &blk->particles[i];
      if (std::signbit(float(p->life))) continue;  // dead, -0.0 included
      if (dest_count >= kParticlesPerBlock) {
        dest->count = kParticlesPerBlock;
        dest = blk;
        dest_count = 0;
      }
      UpdateParticle(self, p, &dest->particles[dest_count], streak, sprite);
      ++dest_count;
      streak += 4 * sizeof(ParticleStreakVertex);
      sprite += 4 * sizeof(ParticleSpriteVertex);
      ++written;
    }
    if (blk != dest) {
      blk->count = 0;
      order[k] = b + n;
    }
  }
  if (dest) dest->count = dest_count;
  (*g_particle_vertex_counts)[worker] = written;
  GraphicsVertexBuffer::Unlock(sprite_buffer);
  GraphicsVertexBuffer::Unlock(streak_buffer);
}

namespace {

// A particle's place and velocity through its step; the steps below are inlined into the workers' loop.
struct ParticleMotion {
  float px, py, pz;
  float vx, vy, vz;
};

// A particle past an arena edge is reflected back inside, its velocity slowed hard along each axis it crossed and
// a little along the other.
void BounceOffArenaEdges(ParticleMotion& m, float w_extent, float h_extent) {
  bool cross_x = false, cross_y = false;
  if (m.px > w_extent) {
    m.px = 2.0f * w_extent - m.px;
    cross_x = true;
  } else if (m.px < -w_extent) {
    m.px = -2.0f * w_extent - m.px;
    cross_x = true;
  }
  if (m.py > h_extent) {
    m.py = 2.0f * h_extent - m.py;
    cross_y = true;
  } else if (m.py < -h_extent) {
    m.py = -2.0f * h_extent - m.py;
    cross_y = true;
  }
  if (cross_x || cross_y) {
    m.vx *= cross_x ? kParticleBounceFactor : kParticleSoftFactor;
    m.vy *= cross_y ? kParticleBounceFactor : kParticleSoftFactor;
  }
}

// Each attractor pulls the particle toward itself, the pull turned aside into a swirl, harder the nearer; at less
// than a unit's distance it does not pull.
void PullTowardAttractors(const ParticleForceSet& forces, ParticleMotion& m) {
  int32_t attractors = forces.attractor_count;
  for (int32_t i = 0; i < attractors; ++i) {
    float dx = forces.attractors[i][0] - m.px, dy = forces.attractors[i][1] - m.py, dz = forces.attractors[i][2] - m.pz;
    float d2 = std::fmaf(dz, dz, std::fmaf(dy, dy, dx * dx));
    float s = Min(kAttractorPull / d2, 0.5f);
    float rx = dx + (dy - dx) * s, ry = dy - (dx + dy) * s, rz = dz;
    if (d2 >= 1.0f) {
      float inv = 1.0f / std::sqrt(std::fmaf(rz, rz, std::fmaf(ry, ry, rx * rx)) + kAttractorSoftening);
      m.vx += s * rx * inv;
      m.vy += s * ry * inv;
      m.vz += s * rz * inv;
    }
  }
}

// Each repulsor pushes the particle away, harder the nearer and in the plane by its strength; at less than a unit's
// distance it does not push.
void PushFromRepulsors(const ParticleForceSet& forces, ParticleMotion& m) {
  int32_t repulsors = forces.repulsor_count;
  for (int32_t j = 0; j < repulsors; ++j) {
    float dx = forces.repulsors[j][0] - m.px, dy = forces.repulsors[j][1] - m.py, dz = forces.repulsors[j][2] - m.pz;
    float dist = Length3(dx, dy, dz);
    float s = Min(kRepulsorPush / dist, 0.5f);
    float q = forces.repulsor_strengths[j];
    if (dist >= 1.0f) {
      m.vx -= q * s * dx / dist;
      m.vy -= q * s * dy / dist;
      m.vz -= s * dz / dist;
    }
  }
}

struct ParticleGlow {
  float speed;        // eased toward the new velocity's length
  float alpha;        // the brightness of its quads
  float life_factor;  // a dim particle's life runs out faster
};

// The particle glows with its speed and with its remaining life, the life's share capped.
ParticleGlow GlowOf(const ParticleMotion& m, float old_speed, float life) {
  float speed = old_speed + (Length3(m.vx, m.vy, m.vz) - old_speed) * kParticleSpeedFactor;
  float u = kParticleSpeedFactor * speed;
  float t = Min(u, 1.0f);
  float w = (u - 2.0f) * 0.5f;
  float c = w >= 1.0f ? kParticleClampHigh : (w > 0.0f ? w : kParticleClampLow);
  float glow = 1.0f + kParticleGlowGain * (c * c * c);
  float bright = Min(kParticleLifeBrightness * life, kParticleBrightnessCap);
  float alpha = bright * glow * (t * t);
  return {speed, alpha, alpha < kParticleDimThreshold ? kParticleSoftFactor : kParticleClampHigh};
}

// The streak: a quad from behind the old place to beyond the new one, `half_width` to each side of the step.
void WriteStreakQuad(uint32_t streak, float sx, float sy, float sz, const ParticleMotion& m, const float* colour,
                     float alpha, float half_width, float extend) {
  // A particle that did not move in the plane keeps a fixed streak direction, so its quad stays finite.
  float mx = m.px - sx, my = m.py - sy;
  float planar = std::sqrt(std::fmaf(my, my, mx * mx));
  float nx = 1.0f, ny = 0.0f;
  if (planar > 0.0f) {
    nx = mx / planar;
    ny = my / planar;
  }
  float ex = -ny, ey = nx;
  float tail_x = sx - extend * nx, tail_y = sy - extend * ny;
  float head_x = m.px + extend * nx, head_y = m.py + extend * ny;
  float streak_colour[3] = {colour[0] * alpha, colour[1] * alpha, colour[2] * alpha};
  auto* sv = vos::GuestToHost<ParticleStreakVertex>(streak);
  float lx = half_width * ex, ly = half_width * ey;
  WriteStreak(&sv[0], tail_x + lx, tail_y + ly, sz, kParticleStreakTexLow, kParticleStreakTexLow, streak_colour);
  WriteStreak(&sv[1], tail_x - lx, tail_y - ly, sz, 1.0f, kParticleStreakTexLow, streak_colour);
  WriteStreak(&sv[2], head_x - lx, head_y - ly, m.pz, 1.0f, 1.0f, streak_colour);
  WriteStreak(&sv[3], head_x + lx, head_y + ly, m.pz, kParticleStreakTexLow, 1.0f, streak_colour);
}

// The sprite: a fixed-size square at the step's middle.
void WriteSpriteQuad(uint32_t sprite, float sx, float sy, const ParticleMotion& m, const float* colour, float alpha) {
  float cx = (sx + m.px) * 0.5f, cy = (sy + m.py) * 0.5f, h = kParticleSpriteHalfSize;
  float sprite_colour[3];
  for (int j = 0; j < 3; ++j) sprite_colour[j] = colour[j] * alpha * kParticleGlowGain;
  auto* pv = vos::GuestToHost<ParticleSpriteVertex>(sprite);
  WriteSprite(&pv[0], cx - h, cy - h, 0.0f, 0.0f, sprite_colour);
  WriteSprite(&pv[1], cx + h, cy - h, 1.0f, 0.0f, sprite_colour);
  WriteSprite(&pv[2], cx + h, cy + h, 1.0f, 1.0f, sprite_colour);
  WriteSprite(&pv[3], cx - h, cy + h, 0.0f, 1.0f, sprite_colour);
}

}  // namespace

// `dst` may be `src`: the source is read whole before the destination is written.
void ParticleSystem::UpdateParticle(ParticleSystem* self, const Particle* src, Particle* dst, uint32_t streak,
                                    uint32_t sprite) {
  float k = g_particle_damping->value;
  float half_width = g_particle_streak_width->value;
  float extend = g_particle_streak_length->value;
  float w_extent = *g_arena_extent, h_extent = *g_arena_bounds;

  float sx = src->position[0], sy = src->position[1], sz = src->position[2];
  float colour[3] = {src->colour[0], src->colour[1], src->colour[2]};
  float life = src->life, old_speed = src->speed;

  ParticleMotion m;
  m.vx = k * src->velocity[0], m.vy = k * src->velocity[1], m.vz = k * src->velocity[2];
  m.px = sx + m.vx, m.py = sy + m.vy, m.pz = sz + m.vz;
  BounceOffArenaEdges(m, w_extent, h_extent);
  PullTowardAttractors(self->forces, m);
  PushFromRepulsors(self->forces, m);
  const ParticleGlow glow = GlowOf(m, old_speed, life);

  dst->position[0] = m.px;
  dst->position[1] = m.py;
  dst->position[2] = m.pz;
  dst->velocity[0] = m.vx;
  dst->velocity[1] = m.vy;
  dst->velocity[2] = m.vz;
  for (int j = 0; j < 3; ++j) dst->colour[j] = colour[j];
  dst->speed = glow.speed;
  dst->life = glow.life_factor * life - *g_frame_delta;

  WriteStreakQuad(streak, sx, sy, sz, m, colour, glow.alpha, half_width, extend);
  WriteSpriteQuad(sprite, sx, sy, m, colour, glow.alpha);
}

void ParticleSystem::CollectForces(ParticleForceSet* forces) { g_particle_force_hook.Handler()(forces); }

void ParticleSystem::SiftDown(be<int32_t>* a, int32_t i, int32_t size) {
  int32_t c = 2 * i + 1;
  while (c < size) {
    if (c < size - 1 && int32_t(a[c]) < int32_t(a[c + 1])) ++c;
    if (int32_t(a[c]) <= int32_t(a[i])) return;
    be<int32_t> t = a[i];
    a[i] = a[c];
    a[c] = t;
    i = c;
    c = 2 * i + 1;
  }
}

void ParticleSystem::SortOrder(be<int32_t>* a, int32_t n) {
  for (int32_t i = n / 2 - 1; i >= 0; --i) SiftDown(a, i, n);
  for (int32_t m = n - 1; m >= 1; --m) {
    be<int32_t> t = a[0];
    a[0] = a[m];
    a[m] = t;
    SiftDown(a, 0, m);
  }
}

int32_t ParticleSystem::FindLastActive(const ParticleSystem* self) {
  const be<int32_t>* order = self->order.get();
  int32_t n = self->block_count;
  int32_t lo = 0, hi = self->last_active;
  while (lo < hi) {
    int32_t mid = (lo + hi + 1) / 2;
    int32_t entry = order[mid];
    if (entry < n)
      lo = mid;
    else if (entry == n)
      return mid - 1;
    else
      hi = mid - 1;
  }
  return lo;
}

void SpawnParticle(const be<float>* position, const be<float>* velocity, const be<float>* colour) {
  ParticleSystem::Add(System(), position, velocity, colour);
}

bool IsParticleSystemFull() { return ParticleSystem::IsFull(System()); }

VOS_GUEST_FUNCTION(ParticleForceSet::Construct);
VOS_GUEST_FUNCTION(ParticleSystem::Add);
VOS_GUEST_FUNCTION(ParticleSystem::IsFull);
VOS_GUEST_FUNCTION(ParticleSystem::Update);
VOS_GUEST_FUNCTION(ParticleSystem::UpdateParticle);
VOS_GUEST_FUNCTION(ParticleSystem::CollectForces);
VOS_GUEST_FUNCTION(ParticleSystem::SortOrder);
VOS_GUEST_FUNCTION(ParticleSystem::SiftDown);
VOS_GUEST_FUNCTION(ParticleSystem::FindLastActive);
VOS_GUEST_FUNCTION(SpawnParticle);
VOS_GUEST_FUNCTION(IsParticleSystemFull);

}  // namespace ozu
