/*
 * Walks the entity lists in a fixed order and lets each live object write its lines and sprites
 * into the open batches. DrawWorld opens and closes the batches in groups, so the group open at
 * the time decides which layer an object ends up in. DrawCollisionCircles is a separate debug pass
 * that sets up its own shader, camera and blending and flushes its batch itself. Both are
 * installed as frame hooks when the program starts.
 */
#include "core/world_pass.h"

#include <cmath>

#include "draw/glow_lines.h"
#include "draw/line_batch.h"
#include "draw/screen_queues.h"
#include "draw/video_mode.h"
#include "effects/colour_cycle.h"
#include "effects/effect_pool.h"
#include "enemies_a/linked_pair_enemy.h"
#include "entities/entity_lists.h"
#include "entities/player_ship.h"
#include "render/blend.h"
#include "render/camera.h"
#include "render/frame_hooks.h"
#include "render/layers.h"
#include "render/render_targets.h"
#include "render/render_tunables.h"
#include "shaders/graphics_device_handle.h"
#include "shaders/shader_programs.h"
#include "vos/gpu/graphics_device.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

namespace {

constexpr uint32_t kDeadFlag = 0x1;
constexpr uint32_t kPlayerShipFlag = 0x2;
constexpr int32_t kBulletKind = 5;

// Calls Entity::Draw on every object of list k whose flags share no bit with `skip`. The next node is read
// before the object draws.
void DrawList(vos::PPCContext& ctx, int k, uint32_t skip) {
  ListNode* head = &(*g_entity_lists)[size_t(k)];
  // The walk starts behind the head and stops at a node without an owner, so an empty list draws
  // nothing. A linked node must therefore have an owner, or the objects after it are left out.
  for (ListNode* node = head->next.get(); node->owner != 0u;) {
    ListNode* next = node->next.get();
    WorldObject* object = node->owner.get();
    if ((object->flags & skip) == 0) Entity::Draw(ctx, object);
    node = next;
  }
}

void Open(int k) { LineBatch::BeginImmediate(LineBatchNumber(k)); }
void Close(int k) { LineBatch::Close(LineBatchNumber(k)); }

void CirclePoint(be<float>* out, float x, float y, float r, int j, float step) {
  float angle = float(j) * step;
  // Point 0 lies at (x + r, y), and the angle grows by step from there.
  out[0] = x + r * float(std::cos(double(angle)));
  out[1] = y + r * float(std::sin(double(angle)));
}

void DrawCircle(float x, float y, float r, const ColourRecord* colour, float step) {
  be<float> p[2], q[2];
  // Sixteen chords, each starting where the one before ended. The circle closes only if 16 steps
  // make a full turn.
  for (int j = 0; j < 16; ++j) {
    CirclePoint(p, x, y, r, j, step);
    CirclePoint(q, x, y, r, j + 1, step);
    DrawImmediateLine(p[0], p[1], q[0], q[1], colour, kCircleLineWidth, 0.0f);
  }
}

}  // namespace

void DrawCollisionCircles() {
  SelectShaderProgram(BuiltinProgram(kProgramCoreLines));
  SetCameraTransform();
  SetBlendAdditive();
  LineBatch* batch = LineBatchNumber(kImmediateBatch);
  LineBatch::BeginImmediate(batch);
  // Dead objects get no green; live ones have the same red and alpha with green added.
  ColourRecord dead{kCircleDeadLevel, 0.0f, 0.0f, kCircleDeadLevel};
  ColourRecord live{kCircleDeadLevel, kCircleLiveGreen, 0.0f, kCircleDeadLevel};
  float step = kCircleAngleStep * g_render_sizes->circle_step;
  ListNode* head = &(*g_entity_lists)[0];
  // Dead objects are not skipped, unlike in DrawWorld, so one not yet removed can still be seen.
  for (ListNode* node = head->next.get(); node->owner != 0u; node = node->next.get()) {
    WorldObject* o = node->owner.get();
    const ColourRecord* colour = (o->flags & kDeadFlag) ? &dead : &live;
    DrawCircle(o->x, o->y, o->radius, colour, step);
    if (o->kind == kBulletKind) {
      float d = *g_frame_delta;
      // Steps back by one frame of movement: at a speed of 600 and a frame of 1/60 second the
      // second circle lies 10 units behind the first.
      DrawCircle(o->x - o->vx * d, o->y - o->vy * d, o->radius, colour, step);
    }
  }
  // Submits the lines now, while the shader and blending chosen above are in effect.
  LineBatch::Flush(batch);
}


void DrawWorld(vos::PPCContext& ctx) {
  vos::gpu::GraphicsDevice::SetStreamSource(GraphicsDeviceHandle(), 0, 0, 0, 0, 1);
  SetCameraTransform();
  Open(kGlowSpriteBatch);
  Open(kWorldCoreBatch);
  Open(kWorldCapBatch);
  // List 5 comes first. The order of these calls is the order in which lines enter the shared
  // batches.
  DrawList(ctx, 5, kDeadFlag);                     // power-ups
  DrawList(ctx, 1, kDeadFlag | kPlayerShipFlag);   // every entity; ships are drawn from list 2
  EnemyType15::DrawAll();
  DrawList(ctx, 6, kDeadFlag);  // blasts
  DrawList(ctx, 3, kDeadFlag);  // bullets
  DrawList(ctx, 4, kDeadFlag);
  DrawList(ctx, 2, kDeadFlag);  // player ships
  DrawColourCycledShape();
  // The queue is emptied by WorldUpdate on unpaused frames only, so its shapes stay visible during
  // a pause.
  if (g_draw_world_shapes->value != 0) DrawWorldShapeQueue();
  DrawPlayerLabels(ctx);
  DrawEdgeRunCells();
  Close(kWorldCapBatch);
  Close(kWorldCoreBatch);

  // The world's core and cap batches are closed by now, so the drops go into layer B and not among
  // the entities.
  Open(kLayerBCoreBatch);
  Open(kLayerBCapBatch);
  DrawList(ctx, 16, kDeadFlag);  // collectible drops
  Close(kLayerBCapBatch);
  Close(kLayerBCoreBatch);

  // The effect pool is drawn with two pairs open at once, layer C's and its own. They are closed
  // in reverse order.
  Open(kLayerCCoreBatch);
  Open(kLayerCCapBatch);
  Open(kEffectCoreBatch);
  Open(kEffectCapBatch);
  EffectPool::Draw();
  Close(kEffectCapBatch);
  Close(kEffectCoreBatch);
  Close(kLayerCCapBatch);
  Close(kLayerCCoreBatch);
  Close(kGlowSpriteBatch);  // open since the start, so the effect pool's sprites join the entities'
}

VOS_GUEST_FUNCTION(DrawWorld);

namespace {
// The constant exists for its initialiser, which installs the hook during static initialisation.
const bool kWorldPassInstalled = g_world_pass_hook.Install(&DrawWorld);
const bool kCollisionCirclesInstalled = g_collision_circles_hook.Install(&DrawCollisionCircles);
}  // namespace

}  // namespace ozu
