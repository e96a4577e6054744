// PLACEHOLDERS: see placeholders.h. Every entry here is removed by the work that writes its subsystem.
#include "core/placeholders.h"

#include "draw/video_mode.h"
#include "shaders/shader_programs.h"
#include "vos/crt/startup.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

void StringTable::SelectLanguage() {}

void InitGraphics(vos::PPCContext& ctx) {
  SetupVideoMode(ctx);
  BuildBuiltinShaders(ctx);
}

void NamedValueTable::Load(vos::PPCContext& ctx) {}
uint32_t PollRequests() { return 0; }

void Starfield::FillTables() {}
void Starfield::Create() {}
void CreateParticleSystem() {}
void EffectPool::Create() {}
void BackgroundGrid::Create() {}
void BackgroundGrid::Reset() {}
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
void WorldUpdate() {}

void InitFrameRenderer() {}
void SetCameraTransform() {}
void RenderFrame() {}

VOS_GUEST_GLOBAL(RenderSettings, g_render_settings);
namespace {
void InitRenderSettings() { g_render_settings->applied_present_interval = 1; }
}  // namespace
VOS_GUEST_FUNCTION(InitRenderSettings);
VOS_STATIC_INITIALIZER("06.render.settings", InitRenderSettings);

void StartSound() {}
void TickSound() {}
uint32_t MusicPlayerStatusQuery(be<uint32_t>* status) {
  *status = 1u;
  return 0;
}

VOS_GUEST_FUNCTION(StringTable::SelectLanguage);
VOS_GUEST_FUNCTION(InitGraphics);
VOS_GUEST_FUNCTION(NamedValueTable::Load);
VOS_GUEST_FUNCTION(PollRequests);
VOS_GUEST_FUNCTION(Starfield::FillTables);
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
VOS_GUEST_FUNCTION(InitFrameRenderer);
VOS_GUEST_FUNCTION(SetCameraTransform);
VOS_GUEST_FUNCTION(RenderFrame);
VOS_GUEST_FUNCTION(StartSound);
VOS_GUEST_FUNCTION(TickSound);
VOS_GUEST_FUNCTION(MusicPlayerStatusQuery);

}  // namespace ozu
