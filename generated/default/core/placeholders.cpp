// PLACEHOLDERS: see placeholders.h. Every entry here is removed by the work that writes its subsystem.
#include "core/placeholders.h"

#include "draw/video_mode.h"
#include "sound/common/diagnostics.h"
#include "sound/core/sound_memory.h"
#include "shaders/shader_programs.h"
#include "vos/crt/startup.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

void StringTable::SelectLanguage() {}

void InitGraphics(vos::PPCContext& ctx) {
  SetupVideoMode(ctx);
  BuildBuiltinShaders(ctx);
}

void Starfield::FillTables() {}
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

void DrawStringCentred(vos::PPCContext& ctx, float x, float y, float width_scale, float height_scale,
                       const ColourRecord* colour, uint32_t format) {}

void StartSound() {}
void TickSound() {}

VOS_GUEST_GLOBAL(be<uint32_t>, g_render_scratch);
void SoundObjectManager::Construct(vos::PPCContext& ctx, SoundObjectManager* self) {
  vos::kernel::RtlInitializeCriticalSection(&self->release_lock);
  vos::kernel::RtlInitializeCriticalSection(&self->state_lock);
  self->current_update_object = 0u;
  self->current_release_object = 0u;
}
void SoundObjectManager::Destruct(vos::PPCContext& ctx, SoundObjectManager* self) {
  if (uint32_t scratch = *g_render_scratch) {
    SoundFree(ctx, scratch, 0);
    *g_render_scratch = 0u;
  }
}
void SoundObjectManager::InitRenderState(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t block_size) {
  SoundCheck(ctx, (block_size & 1023) == 0);
  if (!*g_render_scratch) *g_render_scratch = SoundAlloc(ctx, block_size, 128, 0);
  self->render_block_size = block_size;
  self->current_update_object = 0u;
  self->current_release_object = 0u;
}
void SoundObjectManager::TickObjects(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t tick) {}
void SoundObjectManager::UpdateActiveObjects(vos::PPCContext& ctx, SoundObjectManager* self) {}
void SoundObjectManager::ReleaseStoppedObjects(vos::PPCContext& ctx, SoundObjectManager* self) {}
void SoundObjectManager::ProcessReleaseQueue(vos::PPCContext& ctx, SoundObjectManager* self) {}
void SoundObjectManager::ExecuteObjectCommand(vos::PPCContext& ctx, SoundObjectManager* self, uint32_t payload,
                                              uint32_t size) {}
void ExecuteSetFloatCommand(vos::PPCContext& ctx, uint32_t first, uint32_t payload, uint32_t size) {}
void ExecuteSetVectorCommand(vos::PPCContext& ctx, uint32_t first, uint32_t payload, uint32_t size) {}
void ExecuteModuleCommand(vos::PPCContext& ctx, uint32_t first, uint32_t payload, uint32_t size) {}
void GetCounterSnapshot(vos::PPCContext& ctx, uint32_t report, uint32_t unused) {}
uint32_t SoundApi::PostParameterCommand(vos::PPCContext& ctx, uint32_t handle, uint32_t instance, float value) {
  return 0;
}
float SoundApi::ReadObjectValue(vos::PPCContext& ctx, uint32_t handle, uint32_t instance) { return 0.0f; }
uint32_t SoundApi::PostTriggerCommand(vos::PPCContext& ctx, uint32_t handle, uint32_t instance) { return 0; }
uint32_t SoundApi::ReadCounter(vos::PPCContext& ctx, uint32_t object, uint32_t descriptor, uint32_t clear) {
  return 0;
}

void VoiceManager::Construct(vos::PPCContext& ctx, VoiceManager* self) {
  SoundThread::ConstructWithStack(&self->stream_thread, 16);
}
void VoiceManager::DestroyThread(vos::PPCContext& ctx, VoiceManager* self) {
  SoundThread::Destruct(&self->stream_thread);
}
void VoiceManager::Update(vos::PPCContext& ctx, VoiceManager* self) {}
void XmaVoicePool::CreateVoicePool(vos::PPCContext& ctx) {}
void XmaVoicePool::DrainReleaseQueue(vos::PPCContext& ctx) {}

void MixNode::PrepareState(vos::PPCContext& ctx, uint32_t module, uint32_t instance, uint32_t source) {}

VOS_GUEST_VTABLE(kSoundOutputVTable, &vos::GuestEntry<&SoundOutput::DeletingDestructor>,
                 &vos::GuestEntry<&SoundThread::Begin>, &vos::GuestEntry<&SoundThread::Run>,
                 &vos::GuestEntry<&SoundThread::End>);
void SoundOutput::Construct(vos::PPCContext& ctx, SoundOutput* self, uint32_t ring_length) {
  SoundThread::ConstructFull(&self->thread, 64, 2, 5);
  self->ring_length = ring_length;
  self->thread.table = kSoundOutputVTable.guest();
  self->read_count = 0xFFFFFFFFu;
  for (auto& count : self->aux_read_count) count = 0xFFFFFFFFu;
}
SoundOutput* SoundOutput::DeletingDestructor(vos::PPCContext& ctx, SoundOutput* self, uint32_t flags) {
  SoundThread::Destruct(&self->thread);
  if (flags & 1) SoundOperatorDelete(ctx, vos::HostToGuest(self));
  return self;
}
uint32_t SoundOutput::StartAudio(vos::PPCContext& ctx, SoundOutput* self, uint32_t engine, uint32_t update_entry,
                                 uint32_t post_update_invoker, uint32_t aux_count, uint32_t front_only) {
  self->engine = engine;
  self->update_entry = update_entry;
  self->post_update_invoker = post_update_invoker;
  return 1;
}
void SoundOutput::Signal(vos::PPCContext& ctx, SoundOutput* self) {}
void SoundOutput::SetAuxReverb(vos::PPCContext& ctx, SoundOutput* self, uint32_t settings, uint32_t index) {}
void SoundOutput::SetSubmixFloat(vos::PPCContext& ctx, SoundOutput* self, float value) {}
void SoundOutput::SetSubmixWord(vos::PPCContext& ctx, SoundOutput* self, uint32_t value) {}

VOS_GUEST_FUNCTION(StringTable::SelectLanguage);
VOS_GUEST_FUNCTION(InitGraphics);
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
VOS_GUEST_FUNCTION(DrawStringCentred);
VOS_GUEST_FUNCTION(StartSound);
VOS_GUEST_FUNCTION(TickSound);
VOS_GUEST_FUNCTION(SoundObjectManager::Construct);
VOS_GUEST_FUNCTION(SoundObjectManager::Destruct);
VOS_GUEST_FUNCTION(SoundObjectManager::InitRenderState);
VOS_GUEST_FUNCTION(SoundObjectManager::TickObjects);
VOS_GUEST_FUNCTION(SoundObjectManager::UpdateActiveObjects);
VOS_GUEST_FUNCTION(SoundObjectManager::ReleaseStoppedObjects);
VOS_GUEST_FUNCTION(SoundObjectManager::ProcessReleaseQueue);
VOS_GUEST_FUNCTION(SoundObjectManager::ExecuteObjectCommand);
VOS_GUEST_FUNCTION(ExecuteSetFloatCommand);
VOS_GUEST_FUNCTION(ExecuteSetVectorCommand);
VOS_GUEST_FUNCTION(ExecuteModuleCommand);
VOS_GUEST_FUNCTION(GetCounterSnapshot);
VOS_GUEST_FUNCTION(SoundApi::PostParameterCommand);
VOS_GUEST_FUNCTION(SoundApi::ReadObjectValue);
VOS_GUEST_FUNCTION(SoundApi::PostTriggerCommand);
VOS_GUEST_FUNCTION(SoundApi::ReadCounter);
VOS_GUEST_FUNCTION(VoiceManager::Construct);
VOS_GUEST_FUNCTION(VoiceManager::DestroyThread);
VOS_GUEST_FUNCTION(VoiceManager::Update);
VOS_GUEST_FUNCTION(XmaVoicePool::CreateVoicePool);
VOS_GUEST_FUNCTION(XmaVoicePool::DrainReleaseQueue);
VOS_GUEST_FUNCTION(MixNode::PrepareState);
VOS_GUEST_FUNCTION(SoundOutput::Construct);
VOS_GUEST_FUNCTION(SoundOutput::DeletingDestructor);
VOS_GUEST_FUNCTION(SoundOutput::StartAudio);
VOS_GUEST_FUNCTION(SoundOutput::Signal);
VOS_GUEST_FUNCTION(SoundOutput::SetAuxReverb);
VOS_GUEST_FUNCTION(SoundOutput::SetSubmixFloat);
VOS_GUEST_FUNCTION(SoundOutput::SetSubmixWord);

}  // namespace ozu
