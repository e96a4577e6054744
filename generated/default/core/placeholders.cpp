// PLACEHOLDERS: see placeholders.h. Every entry here is removed by the work that writes its subsystem.
#include "core/placeholders.h"

#include "draw/video_mode.h"
#include "shaders/shader_programs.h"
#include "vos/crt/startup.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

VOS_GUEST_GLOBAL(UiStyle, g_ui_style);
namespace {
void InitUiStyle() {
  for (ColourRecord& c : g_ui_style->colours) c.red = c.green = c.blue = c.alpha = 1.0f;
}
}  // namespace
VOS_GUEST_FUNCTION(InitUiStyle);
VOS_STATIC_INITIALIZER("12.ui.style", InitUiStyle);

void InitGraphics(vos::PPCContext& ctx) {
  SetupVideoMode(ctx);
  BuildBuiltinShaders(ctx);
}

void Starfield::Create() {}
void Starfield::Draw() {}
void CreateParticleSystem() {}
void EffectPool::Create() {}
void EffectPool::Draw() {}
void BackgroundGrid::Create() {}
void BackgroundGrid::Reset() {}
void BackgroundGrid::DrawPass(uint8_t in_game, uint32_t texture) {}
void BackgroundGrid::DrawSecondPass(uint32_t texture) {}
void DrawColourCycledShape() {}
void PopupTexts::DrawHistory() {}
VOS_GUEST_GLOBAL(ParticleBufferTable, g_particle_line_buffers);
VOS_GUEST_GLOBAL(ParticleCountTable, g_particle_quad_counts);
VOS_GUEST_GLOBAL(be<uint32_t>, g_frame_buffer_index);
void UpdateViewFromPad() {}
OZU_FLOAT_RANGE_VARIABLE("11.effects.glow_line_width", g_glow_line_width, "GlowLineWidth", 1.0f, 0.0f, 8.0f);
OZU_FLOAT_RANGE_VARIABLE("11.effects.glow_line_width_b", g_glow_line_width_layer_b, "GlowLineWidthB", 1.0f, 0.0f,
                         8.0f);

void OnlineServices::Init() {}
void OnlineServices::StartWorkers() {}
void OnlineServices::PumpNotifications() {}
void TaskWorker::PumpCompletions() {}
void LeaderboardScreen::ProcessRefresh() {}

void GameFlow::Init() {}
void GameFlow::Step() {}
bool GameFlow::IsInGame() { return false; }
void WorldUpdate() {}

void RenderTrailPass() {}

VOS_GUEST_GLOBAL(RenderSettings, g_render_settings);
namespace {
void InitRenderSettings() { g_render_settings->applied_present_interval = 1; }
}  // namespace
VOS_GUEST_FUNCTION(InitRenderSettings);
VOS_STATIC_INITIALIZER("06.render.settings", InitRenderSettings);

VOS_GUEST_GLOBAL(EntityListTable, g_entity_lists);
void Entity::Draw(WorldObject* self) {}
void EnemyType15::DrawAll() {}
void DrawPlayerLabels() {}
void DrawEdgeRunCells() {}
namespace {
void InitEntityLists() {
  for (ListNode& head : *g_entity_lists) {
    head.owner = 0u;
    head.next = vos::HostToGuest(&head);
    head.prev = vos::HostToGuest(&head);
  }
}
}  // namespace
VOS_GUEST_FUNCTION(InitEntityLists);
VOS_STATIC_INITIALIZER("07.entities.lists", InitEntityLists);

void DrawUiLayer(vos::PPCContext& ctx) {}
VOS_GUEST_GLOBAL(be<float>, g_bloom_level);
namespace {
void InitBloomLevel() { *g_bloom_level = 1.0f; }
}  // namespace
VOS_GUEST_FUNCTION(InitBloomLevel);
VOS_STATIC_INITIALIZER("13.frontend.bloom_level", InitBloomLevel);

void StartSound() {}
void TickSound() {}
uint32_t MusicPlayerStatusQuery(be<uint32_t>* status) {
  *status = 1u;
  return 0;
}

VOS_GUEST_FUNCTION(InitGraphics);
VOS_GUEST_FUNCTION(Starfield::Create);
VOS_GUEST_FUNCTION(CreateParticleSystem);
VOS_GUEST_FUNCTION(EffectPool::Create);
VOS_GUEST_FUNCTION(BackgroundGrid::Create);
VOS_GUEST_FUNCTION(BackgroundGrid::Reset);
VOS_GUEST_FUNCTION(UpdateViewFromPad);
VOS_GUEST_FUNCTION(OnlineServices::Init);
VOS_GUEST_FUNCTION(OnlineServices::StartWorkers);
VOS_GUEST_FUNCTION(OnlineServices::PumpNotifications);
VOS_GUEST_FUNCTION(TaskWorker::PumpCompletions);
VOS_GUEST_FUNCTION(LeaderboardScreen::ProcessRefresh);
VOS_GUEST_FUNCTION(GameFlow::Init);
VOS_GUEST_FUNCTION(GameFlow::Step);
VOS_GUEST_FUNCTION(WorldUpdate);
VOS_GUEST_FUNCTION(RenderTrailPass);
VOS_GUEST_FUNCTION(Starfield::Draw);
VOS_GUEST_FUNCTION(EffectPool::Draw);
VOS_GUEST_FUNCTION(BackgroundGrid::DrawPass);
VOS_GUEST_FUNCTION(BackgroundGrid::DrawSecondPass);
VOS_GUEST_FUNCTION(DrawColourCycledShape);
VOS_GUEST_FUNCTION(PopupTexts::DrawHistory);
VOS_GUEST_FUNCTION(GameFlow::IsInGame);
VOS_GUEST_FUNCTION(Entity::Draw);
VOS_GUEST_FUNCTION(EnemyType15::DrawAll);
VOS_GUEST_FUNCTION(DrawPlayerLabels);
VOS_GUEST_FUNCTION(DrawEdgeRunCells);
VOS_GUEST_FUNCTION(DrawUiLayer);
VOS_GUEST_FUNCTION(StartSound);
VOS_GUEST_FUNCTION(TickSound);
VOS_GUEST_FUNCTION(MusicPlayerStatusQuery);

}  // namespace ozu
