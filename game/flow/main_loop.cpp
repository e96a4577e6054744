#include "flow/main_loop.h"

#include "core/sound_update.h"
#include "core/world_update.h"
#include "cue/cue_banks.h"
#include "draw/frame.h"
#include "draw/graphics_startup.h"
#include "draw/ui_palette.h"
#include "draw/vector_font.h"
#include "effects/background_grid.h"
#include "effects/effect_pool.h"
#include "effects/particle_system.h"
#include "effects/starfield.h"
#include "effects/view_from_pad.h"
#include "entities/spatial_cells.h"
#include "flow/flow_steps.h"
#include "foundation/named_value_table.h"
#include "foundation/random.h"
#include "foundation/registered_variable.h"
#include "foundation/request_poll.h"
#include "front_end/results_screen.h"
#include "online/leaderboard_cache.h"
#include "online/online_tasks.h"
#include "online/sign_in.h"
#include "render/camera.h"
#include "render/render_targets.h"
#include "sound/core/sound_engine.h"
#include "state/game_flow.h"
#include "state/online_players.h"
#include "state/pad_input.h"
#include "text/string_table.h"
#include "vos/kernel/system_library.h"
#include "vos/memory/guest_heap.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

namespace k = vos::kernel;

namespace {

constexpr uint32_t kDenormalControl = 0x1000000;
constexpr uint32_t kDenormalControlMask = 0x3000000;

MainLoopObserver g_observer = nullptr;

inline void Note(const char* step) {
  if (g_observer) g_observer(step);
}

}  // namespace

void SetMainLoopObserver(MainLoopObserver observer) { g_observer = observer; }

// A step is named by the very tokens of its call, so the order an observer sees is the order of the calls.
#define OZU_STEP(call, ...) (Note(#call), call(__VA_ARGS__))

void Startup(vos::PPCContext& ctx) {
  OZU_STEP(k::ControlFp, kDenormalControl, kDenormalControlMask);
  OZU_STEP(PadInput::Init, g_pad_input.get());
  OZU_STEP(StringTable::SelectLanguage, ctx);
  OZU_STEP(RandomGenerator::Seed, g_random.get(), StartupSeed(StartupTickOrSeedFlag()));
  OZU_STEP(InitGraphics, ctx);
  OZU_STEP(NamedValueTable::Load, ctx);
  OZU_STEP(VectorFont::BuildGlyphTables);
  OZU_STEP(CreateParticleSystem);
  OZU_STEP(EffectPool::Create);
  OZU_STEP(Starfield::Create, ctx);
  OZU_STEP(BackgroundGrid::Create);
  OZU_STEP(InitOnlineServices);
  OZU_STEP(StartOnlineWorkers);
  OZU_STEP(InitGameFlow);
  OZU_STEP(StartMusicStatusThread);
  OZU_STEP(InitFrameRenderer, ctx);
  OZU_STEP(AllocateCellTables);
  OZU_STEP(BackgroundGrid::Reset);
  OZU_STEP(SetCameraTransform);
  OZU_STEP(StartSound, ctx);
}

void MainLoop(vos::PPCContext& ctx) {
  Startup(ctx);
  FrameLoop(ctx);
}

void FrameLoop(vos::PPCContext& ctx) {
  for (;;) {
    OZU_STEP(EmptyFunction);
    if (OZU_STEP(PollRequests, ctx)) OZU_STEP(NamedValueTable::Apply, ctx);
    OZU_STEP(PadInput::Poll, g_pad_input.get());
    OZU_STEP(UpdateViewFromPad);
    OZU_STEP(EmptyFunction);
    OZU_STEP(PumpOnlineNotifications);
    OZU_STEP(TaskWorker::PumpCompletions, ctx);
    OZU_STEP(LeaderboardScreen::ProcessRefresh);
    OZU_STEP(StepGameFlow, ctx);
    // The colour pass and the leaderboard cache's retry open the world update's part of the frame; the cache sits
    // above the world, so the loop makes both calls.
    OZU_STEP(UiStyleTable::RefreshColours);
    OZU_STEP(LeaderboardCache::RetryPendingRequest, g_leaderboard_cache.get());
    OZU_STEP(WorldUpdate, ctx);
    OZU_STEP(TickSound, ctx);
    OZU_STEP(BeginFrame);
    OZU_STEP(RenderFrame, ctx);
    OZU_STEP(PresentFrame);
  }
}

#undef OZU_STEP

VOS_GUEST_FUNCTION(Startup);
VOS_GUEST_FUNCTION(FrameLoop);
// The guest C runtime start-up calls the function registered as "main".
VOS_RAW_FUNCTION("main", ::vos::GuestEntry<&MainLoop>, ::vos::FunctionKind::kGame);

}  // namespace ozu
