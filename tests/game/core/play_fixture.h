// A machine that can run whole game frames headless: kernel state (the effect workers run), the game's static
// initialisers, a recording device, the particle system with its six workers, the cell tables, four connected
// pads at rest and the game flow in the front end; plus small builders for ships, victims and blasts.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/mode_presets.h"
#include "core/world_update.h"
#include "draw/video_mode.h"
#include "effects/particle_system.h"
#include "entities/spatial_cells.h"
#include "flow/flow_steps.h"
#include "foundation/random.h"
#include "online/sign_in.h"
#include "shaders/graphics_device_handle.h"
#include "state/game_flow.h"
#include "state/game_object.h"
#include "state/online_players.h"
#include "state/pad_input.h"
#include "support/cue_double.h"
#include "support/gpu_fixture.h"
#include "support/online_watch.h"
#include "support/scratch_folder.h"
#include "support/world_fixture.h"
#include "vos/crt/startup.h"
#include "vos/kernel/kernel_objects.h"
#include "vos/kernel/kernel_state.h"
#include "vos/memory/guest_heap.h"

namespace ozu::test {

class PlayTest : public DeviceTest {
 protected:
  void SetUp() override {
    kernel_ =
        std::make_unique<vos::kernel::KernelState>(nullptr, &machine.memory(), ozu::test::FreshScratchFolder("user"));
    kernel_->AllocateStackRegion(GuestMachine::kStackSize + 0x10000);
    vos::kernel::SetActiveKernelState(kernel_.get());
    vos::crt::RunStaticInitializers(ctx);
    MakeDevice(false);
    *g_graphics_device = device;
    *g_frame_delta = kTestFrameDelta;
    RandomGenerator::Seed(g_random.get(), 12345);
    AllocateCellTables();
    CreateParticleSystem();
    ASSERT_NE(*g_particle_system, 0u);
    PadInput::Init(g_pad_input.get());
    for (int i = 0; i < 4; ++i) PadInput::GetPad(g_pad_input.get(), i)->connected = 1;
    InitOnlineServices();
    InitGameFlow();
    CueDouble::Install();
    ClearRecordedCalls();
  }
  void TearDown() override {
    if (*g_particle_system != 0u) ParticleSystem::Delete(vos::GuestToHost<ParticleSystem>(*g_particle_system));
    *g_particle_system = 0u;
    DeviceTest::TearDown();
    vos::kernel::SetActiveKernelState(nullptr);
  }

  GameFlow& flow() { return *g_game_flow; }
  GameObject& game() { return *g_game_object; }

  // One pass of the main loop's game part; the cues it played, in order.
  std::vector<int64_t> Frame() {
    ClearRecordedCalls();
    StepGameFlow(ctx);
    WorldUpdate(ctx);
    return PlayedCues();
  }
  static std::vector<int64_t> PlayedCues() {
    return CueDouble::Cues();
  }
  // The online tasks posted since set-up, as their posting calls.
  static std::vector<PostedCall> CallsOf(const std::string& name) { return OnlinePosts(name); }

  // A round of mode `mode` started by pad 0 and run to play (the start's own frame included).
  void StartRound(int32_t mode) {
    SetPendingModeSetup(ModePresetAddress(mode));
    GameFlow::RequestStart(0);
    Frame();
    ASSERT_EQ(flow().state, kFlowPlaying);
  }

  // A world object of `kind` in a zeroed block big enough for every class field the scoring reads.
  WorldObject* NewVictim(int32_t kind, float x = 0.0f, float y = 0.0f) {
    auto* self = vos::GuestToHost<WorldObject>(machine.heap().AllocZeroed(256));
    const be<float> position[2] = {x, y};
    WorldObject::Construct(self, position, kind);
    return self;
  }
  template <typename T>
  static void Put(WorldObject* object, uint32_t offset, T value) {
    *reinterpret_cast<be<T>*>(reinterpret_cast<uint8_t*>(object) + offset) = value;
  }
  static void PutByte(WorldObject* object, uint32_t offset, uint8_t value) {
    reinterpret_cast<uint8_t*>(object)[offset] = value;
  }

  // A blast on list 6 as the camera shake reads it.
  void NewBlast(int32_t variant, float age, float lifetime) {
    auto* blast = vos::GuestToHost<WorldObject>(machine.heap().AllocZeroed(128));
    Put<int32_t>(blast, 104, variant);
    Put<float>(blast, 108, lifetime);
    Put<float>(blast, 116, age);
    auto* node = vos::GuestToHost<ListNode>(machine.heap().AllocZeroed(sizeof(ListNode)));
    node->owner = blast;
    ListNode::LinkAtTail(node, EntityListHead(kListBlasts));
  }

  static int32_t LiveParticles() {
    auto* system = vos::GuestToHost<ParticleSystem>(*g_particle_system);
    int32_t n = 0;
    for (int32_t b = 0; b < kParticleBlockCount; ++b) n += system->blocks.get()[b].count;
    return n;
  }

  std::unique_ptr<vos::kernel::KernelState> kernel_;
};

}  // namespace ozu::test
