/*
 * Brings the game up once in a fixed order and then repeats the same sequence of frame steps
 * without end. Start-up and frame steps go through one macro, which tells an optional observer the
 * name of the step just before calling it. A separate thread, started during start-up, polls the
 * music player and publishes its status in one shared word. That thread runs beside the frame loop
 * and does not report to the observer.
 */
#include "core/main_loop.h"

#include "core/world_update.h"
#include "draw/frame.h"
#include "draw/graphics_startup.h"
#include "draw/vector_font.h"
#include "effects/background_grid.h"
#include "effects/effect_pool.h"
#include "effects/particle_system.h"
#include "effects/starfield.h"
#include "effects/view_from_pad.h"
#include "entities/spatial_cells.h"
#include "foundation/named_value_table.h"
#include "foundation/random.h"
#include "foundation/registered_variable.h"
#include "foundation/request_poll.h"
#include "online/online_tasks.h"
#include "online/results_screen.h"
#include "render/camera.h"
#include "render/render_targets.h"
#include "sound/core/sound_engine.h"
#include "sound/cue/cue_banks.h"
#include "sound/cue/sound_update.h"
#include "state/game_flow.h"
#include "state/online_players.h"
#include "state/pad_input.h"
#include "text/string_table.h"
#include "vos/kernel/system_library.h"
#include "vos/memory/guest_heap.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

namespace k = vos::kernel;

// Written by the music status thread alone in this code, with an atomic store, since its readers
// are on other threads.
VOS_GUEST_GLOBAL(be<uint32_t>, g_music_player_status);

// The switches of the world update and the tunables the game-core source file constructs.
OZU_FLAG_VARIABLE("03.core.main.00", g_camera_follow_flag, "CameraFollow", true);
OZU_FLAG_VARIABLE("03.core.main.01", g_ambient_spawn_flag, "AmbientSpawn", false);
OZU_FLAG_VARIABLE("03.core.main.02", g_ambient_bursts_flag, "AmbientBursts", false);
OZU_FLAG_VARIABLE("03.core.main.03", g_camera_debug_draw_flag, "CameraDebugDraw", false);
OZU_FLAG_VARIABLE("03.core.main.04", g_camera_shake_flag, "CameraShake", false);
OZU_FLOAT_RANGE_VARIABLE("03.core.main.05", g_core_time_scale, "TimeScale", 1.0f, 0.0f, 4.0f);
OZU_FLOAT_RANGE_VARIABLE("03.core.main.06", g_core_view_scale, "ViewScale", 1.0f, 0.25f, 4.0f);
OZU_INT_RANGE_VARIABLE("03.core.main.07", g_stage_select, "StageSelect", -1, -1, 19);
OZU_INT_RANGE_VARIABLE("03.core.main.08", g_stage_start, "StageStart", 0, 0, 19);

namespace {

constexpr uint32_t kDenormalControl = 0x1000000;
// Selects bits 24 and 25. With the value above, bit 24 is set and bit 25 cleared, while the other
// control bits keep their state.
constexpr uint32_t kDenormalControlMask = 0x3000000;
constexpr uint32_t kMusicStatusProcessor = 3;
constexpr uint32_t kMusicStatusPeriodMs = 20;

// While this is null, Note does nothing and the steps run unreported.
MainLoopObserver g_observer = nullptr;

inline void Note(const char* step) {
  if (g_observer) g_observer(step);
}

}  // namespace

// Steps that have already begun are not reported later, so an observer that wants the start-up
// must be set before MainLoop. Passing null ends the reports.
void SetMainLoopObserver(MainLoopObserver observer) { g_observer = observer; }

// A step is named by the very tokens of its call, so the order an observer sees is the order of the calls.
#define OZU_STEP(call, ...) (Note(#call), call(__VA_ARGS__))

namespace {

void StartMusicStatusThread() {
  uint32_t thread = k::CreateThreadWrapper(0, 0, vos::GuestAddressOf<&MusicStatusThread>(), 0, 0, nullptr);
  k::CloseHandleWrapper(thread);  // the thread keeps running
}

}  // namespace

// The order matters: the random generator is seeded before the effects and the starfield are
// created, and graphics start before the frame renderer.
void Startup(vos::PPCContext& ctx) {
  OZU_STEP(k::ControlFp, kDenormalControl, kDenormalControlMask);
  OZU_STEP(PadInput::Init, g_pad_input.get());
  OZU_STEP(StringTable::SelectLanguage, ctx);
  // Only the outer call is a step: the observer sees RandomGenerator::Seed, while the calls that
  // work out the seed run as its arguments, after the note.
  OZU_STEP(RandomGenerator::Seed, g_random.get(), StartupSeed(StartupTickOrSeedFlag()));
  OZU_STEP(InitGraphics, ctx);
  OZU_STEP(NamedValueTable::Load, ctx);
  OZU_STEP(VectorFont::BuildGlyphTables);
  OZU_STEP(CreateParticleSystem);
  OZU_STEP(EffectPool::Create);
  OZU_STEP(Starfield::Create, ctx);
  OZU_STEP(BackgroundGrid::Create);
  OZU_STEP(OnlineServices::Init);
  OZU_STEP(OnlineServices::StartWorkers);
  OZU_STEP(GameFlow::Init);
  // From here the status thread runs alongside the rest of the start-up, so the status may be
  // published before the first frame.
  OZU_STEP(StartMusicStatusThread);
  OZU_STEP(InitFrameRenderer, ctx);
  OZU_STEP(AllocateCellTables);
  OZU_STEP(BackgroundGrid::Reset);
  OZU_STEP(SetCameraTransform);
  OZU_STEP(StartSound, ctx);
}

// Does not return normally, because FrameLoop has no exit.
void MainLoop(vos::PPCContext& ctx) {
  Startup(ctx);
  FrameLoop(ctx);
}

// Input is polled before the game flow and world steps, and drawing follows them, so a presented
// frame is drawn after that frame's input has been through the update.
void FrameLoop(vos::PPCContext& ctx) {
  for (;;) {
    OZU_STEP(EmptyFunction);
    // The macro's comma expression has the value of the call, so a step can serve as a condition.
    // On a frame where PollRequests gives zero, Apply is neither run nor reported.
    if (OZU_STEP(PollRequests, ctx)) OZU_STEP(NamedValueTable::Apply, ctx);
    OZU_STEP(PadInput::Poll, g_pad_input.get());
    OZU_STEP(UpdateViewFromPad);
    OZU_STEP(EmptyFunction);
    OZU_STEP(OnlineServices::PumpNotifications);
    OZU_STEP(TaskWorker::PumpCompletions, ctx);
    OZU_STEP(LeaderboardScreen::ProcessRefresh);
    OZU_STEP(GameFlow::Step, ctx);
    OZU_STEP(WorldUpdate, ctx);
    OZU_STEP(TickSound, ctx);
    OZU_STEP(BeginFrame);
    OZU_STEP(RenderFrame, ctx);
    OZU_STEP(PresentFrame);
  }
}

#undef OZU_STEP

void MusicStatusThread(vos::PPCContext& ctx, uint32_t parameter) {
  k::SetThreadAffinityWrapper(k::kCurrentThreadHandle, kMusicStatusProcessor);
  vos::GuestLocal<be<uint32_t>> status(ctx);
  be<uint32_t>* published = g_music_player_status.get();  // the same word for the life of the process
  for (;;) {
    *status = 1u;
    // A failed query counts as status 1. The word is also set to 1 beforehand, which covers a
    // query that succeeds without writing it.
    if (MusicPlayerStatusQuery(ctx, status.get()) != 0) *status = 1u;
    // The status is worked out in a local word and stored once, so readers never see the
    // provisional 1 set at the top of each round.
    vos::AtomicStore<uint32_t>(*published, *status);  // the game reads it from other threads
    // Limits the polling to at most about 50 rounds a second.
    k::SleepWrapper(kMusicStatusPeriodMs);
  }
}

VOS_GUEST_FUNCTION(Startup);
VOS_GUEST_FUNCTION(FrameLoop);
VOS_GUEST_FUNCTION(MusicStatusThread);
// The guest C runtime start-up calls the function registered as "main".
VOS_RAW_FUNCTION("main", ::vos::GuestEntry<&MainLoop>, ::vos::FunctionKind::kGame);

}  // namespace ozu
