#include "render/world_pass.h"

#include "enemies_a/enemy_type15.h"
#include "draw/line_batch.h"
#include "draw/screen_queues.h"
#include "entities/entity_lists.h"
#include "entities/player_ship.h"
#include "effects/colour_cycle.h"
#include "effects/effect_pool.h"
#include "render/camera.h"
#include "render/render_tunables.h"
#include "shaders/graphics_device_handle.h"
#include "vos/gpu/graphics_device.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

namespace {

constexpr uint32_t kDeadFlag = 0x1;
constexpr uint32_t kPlayerShipFlag = 0x2;

// Calls Entity::Draw on every object of list k whose flags share no bit with `skip`. The next node is read
// before the object draws.
void DrawList(vos::PPCContext& ctx, int k, uint32_t skip) {
  ListNode* head = &(*g_entity_lists)[size_t(k)];
  for (ListNode* node = head->next.get(); node->owner != 0u;) {
    ListNode* next = node->next.get();
    WorldObject* object = node->owner.get();
    if ((object->flags & skip) == 0) Entity::Draw(ctx, object);
    node = next;
  }
}

void Open(int k) { LineBatch::BeginImmediate(LineBatchNumber(k)); }
void Close(int k) { LineBatch::Close(LineBatchNumber(k)); }

}  // namespace

void DrawWorld(vos::PPCContext& ctx) {
  vos::gpu::GraphicsDevice::SetStreamSource(GraphicsDeviceHandle(), 0, 0, 0, 0, 1);
  SetCameraTransform();
  Open(kGlowSpriteBatch);
  Open(kWorldCoreBatch);
  Open(kWorldCapBatch);
  DrawList(ctx, 5, kDeadFlag);                     // power-ups
  DrawList(ctx, 1, kDeadFlag | kPlayerShipFlag);   // every entity; ships are drawn from list 2
  EnemyType15::DrawAll();
  DrawList(ctx, 6, kDeadFlag);  // blasts
  DrawList(ctx, 3, kDeadFlag);  // bullets
  DrawList(ctx, 4, kDeadFlag);
  DrawList(ctx, 2, kDeadFlag);  // player ships
  DrawColourCycledShape();
  if (g_draw_world_shapes->value != 0) DrawWorldShapeQueue();
  DrawPlayerLabels(ctx);
  DrawEdgeRunCells();
  Close(kWorldCapBatch);
  Close(kWorldCoreBatch);

  Open(kLayerBCoreBatch);
  Open(kLayerBCapBatch);
  DrawList(ctx, 16, kDeadFlag);  // collectible drops
  Close(kLayerBCapBatch);
  Close(kLayerBCoreBatch);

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

}  // namespace ozu
