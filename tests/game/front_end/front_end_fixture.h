// The headless screen harness: a machine with the game's globals constructed, the recording device and the test
// font, four connected pads at rest driven frame by frame through the game flow (as an input script would), and
// the local console user services reset to one signed-in player on pad 0 with the title-exit action replaced.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/mode_presets.h"
#include "tests/game/draw/font_fixture.h"
#include "draw/graphics_startup.h"
#include "draw/line_batch.h"
#include "draw/screen_queues.h"
#include "draw/video_mode.h"
#include "effects/starfield.h"
#include "flow/flow_steps.h"
#include "front_end/boot_screens.h"
#include "front_end/front_end.h"
#include "front_end/pause_menu.h"
#include "front_end/start_menu.h"
#include "online/profile_tasks.h"
#include "front_end/profile_prompt.h"
#include "online/sign_in.h"
#include "state/game_flow.h"
#include "state/game_object.h"
#include "state/online_players.h"
#include "state/pad_input.h"
#include "support/cue_double.h"
#include "support/online_watch.h"
#include "text/string_table.h"
#include "ui/menu_system.h"
#include "ui/panel_drawer.h"
#include "vos/crt/startup.h"
#include "vos/gpu/graphics_device.h"
#include "vos/input/input_system.h"
#include "vos/kernel/xam_user.h"
#include "vos/ppc/guest_call.h"
#include "vos/profile/console_users.h"

namespace ozu::test {

using vos::system::xam::ConsoleUsers;

class FrontEndTest : public FontTest {
 protected:
  void SetUp() override {
    vos::crt::ClearAtexit();
    vos::crt::RunStaticInitializers(ctx);
    FontTest::SetUp();
    PadInput::Init(g_pad_input.get());
    for (int i = 0; i < 4; ++i) {
      Pad(i)->state = vos::input::XInputState{};
      Pad(i)->connected = 1;
    }
    *g_frame_delta = 0.25f;
    SetString(kDefaultPlayerNameString, "Player");
    users().Reset();
    users().SignIn(0, "Alice");
    users().SetExitAction([this] { ++exits_; });
    *g_profile_prompt = ProfilePromptState{};
    InitOnlineServices();
    InitGameFlow();
    CueDouble::Install();
    ClearRecordedCalls();
    ClearOnlineTasks();
  }
  void TearDown() override {
    users().Reset();
    vos::crt::ClearAtexit();
    FontTest::TearDown();
  }

  static ConsoleUsers& users() { return ConsoleUsers::Get(); }
  // For tests that read drawn text back from the strokes: character i of `coded` gets one flat stroke at height
  // (i + 1) / 40, and UI colour k a red of (k + 1) / 32 against a green of 1, so a stroke names its character and
  // its colour entry.
  static void CodeGlyphsAndColours(const std::string& coded) {
    int n = 20;
    for (size_t i = 0; i < coded.size(); ++i) {
      float h = float(i + 1) / 40.0f;
      FontTest::Glyph(n++, uint8_t(coded[i]), 1.0f, {{0, h, 1, h}});
    }
    VectorFont::BuildGlyphTables();
    for (int k = 0; k < kUiColourCount; ++k) g_ui_style->colours[k] = {float(k + 1) / 32.0f, 1.0f, 0.5f, 1.0f};
  }
  // The online tasks waiting on the workers (nothing pumps them here) are dropped unrun.
  void ClearOnlineTasks() {
    TaskList::DeleteAll(ctx, &g_task_worker_a->pending);
    TaskList::DeleteAll(ctx, &g_task_worker_b->pending);
  }
  // The controllers whose profile reads wait on worker B, in posting order.
  static std::vector<int64_t> ProfileReads() {
    std::vector<int64_t> players;
    for (uint32_t task : WorkerTasks(g_task_worker_b.get()))
      if (TaskKind(task) == "ProfileReadTask") players.push_back(TaskAs<ProfileReadTask>(task)->player);
    return players;
  }
  // Marks every slot; ResetSlots() then lists those reset since.
  static void MarkSlots() {
    for (int i = 0; i < 4; ++i) PlayerSlots::Get(i)->badges = 0xDEADu;
  }
  static std::vector<int64_t> ResetSlots() {
    std::vector<int64_t> players;
    for (int i = 0; i < 4; ++i)
      if (PlayerSlots::Get(i)->badges != 0xDEADu) players.push_back(i);
    return players;
  }
  PadState* Pad(int i) { return PadInput::GetPad(g_pad_input.get(), i); }
  GameFlow& flow() { return *g_game_flow; }
  MenuState& menu() { return *g_menu_state; }

  // One frame of the main loop's front-end steps.
  void Frame() {
    PumpOnlineNotifications();
    StepGameFlow(ctx);
    users().Tick();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Presses and releases buttons on a pad: two frames.
  void Press(int pad, uint16_t buttons) {
    Pad(pad)->state.buttons = buttons;
    Frame();
    Pad(pad)->state.buttons = 0;
    Frame();
  }
  // Runs the boot splash out with A presses and lands on the start menu.
  void SkipSplash() {
    for (int i = 0; i < 100 && menu().slot != kSlotStartMenu; ++i) Press(0, vos::input::kA);
    ASSERT_EQ(int32_t(menu().slot), kSlotStartMenu);
    ClearRecordedCalls();
  }
  // From the start menu into play of mode 0 for pad 0, as the mode select would start it.
  void StartGame(int32_t pad = 0) {
    StartGameFromFrontEnd(ModePresetAddress(0), pad);
    Frame();
    ASSERT_EQ(int32_t(flow().state), kFlowPlaying);
    ClearRecordedCalls();
  }
  // Moves the cursor of the current screen down to item n with pad presses.
  void CursorTo(int32_t n, int pad = 0) {
    while (MenuSystem::GetCursor() < n) Press(pad, vos::input::kDpadDown);
  }

  void Draw() {
    for (int k : {kOverlayCoreBatch, kOverlayCapBatch, kPanelBatch}) Batch(k)->used = 0;
    ScreenItemQueue::Clear();
    DrawUiLayer(ctx);
  }
  static std::vector<ScreenItem> ScreenItems() {
    const ScreenItem* first = &(*g_screen_items)[0];
    return {first, first + int32_t(*g_screen_item_count)};
  }

  struct Stroke {
    float x, y;
    int entry;
    float scale;  // the entry's factor
  };
  // A frame of the UI layer from empty batches, for Strokes().
  void DrawFrame() {
    EmptyLineBatches();
    OpenAll();
    DrawUiLayer(ctx);
  }
  // Every stroke of the overlay's core batch this frame: the full buffers it recorded, then the open one.
  static std::vector<Stroke> Strokes() {
    std::vector<Stroke> out;
    const LineBatch* batch = Batch(kOverlayCoreBatch);
    for (int32_t e = 0; e < batch->entry_count; ++e) {
      const bool open = e == batch->entry_count - 1;
      const uint32_t buffer = batch->entries[e].vertex_buffer;
      const uint32_t base = open ? uint32_t(batch->write_base) : vos::gpu::GraphicsVertexBuffer::Lock(buffer, 0, 0, 0);
      const int32_t count = open ? int32_t(batch->used) : int32_t(batch->entries[e].vertex_count);
      const auto* f = vos::GuestToHost<vos::be<float>>(base);
      for (int32_t i = 0; i + 3 < count; i += 4) {
        const auto* q = f + size_t(i) * (kGlowVertexStride / 4);
        const size_t n = kGlowVertexStride / 4;
        float mx = (q[0] + q[n] + q[2 * n] + q[3 * n]) / 4.0f;
        float my = (q[1] + q[n + 1] + q[2 * n + 1] + q[3 * n + 1]) / 4.0f;
        out.push_back({mx, my, int(std::lround(q[4] / q[5] * 32.0f)) - 1, q[5]});
      }
      if (!open) vos::gpu::GraphicsVertexBuffer::Unlock(buffer);
    }
    return out;
  }
  // Strokes of an entry whose middle lies in the box.
  static int Count(int entry, float x0, float x1, float y0, float y1) {
    int n = 0;
    for (const Stroke& s : Strokes())
      if (s.entry == entry && s.x >= x0 && s.x <= x1 && s.y >= y0 && s.y <= y1) ++n;
    return n;
  }
  static size_t QuadCount(int batch) { return Written(batch).size() / 4; }
  static std::vector<int64_t> Cues() { return CueDouble::Cues(); }
  static void SetString(int32_t id, const char* text) {
    std::memset((*g_string_slots)[size_t(id)].text, 0, kStringSlotTextSize);
    std::strncpy((*g_string_slots)[size_t(id)].text, text, kStringSlotTextSize - 1);
  }
  // The label ids of the current screen's items.
  static std::vector<int32_t> Items() {
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < MenuSystem::GetItemCount(); ++i) ids.push_back(MenuSystem::GetItemId(i));
    return ids;
  }
  template <auto Fn>
  static uint32_t At() {
    return vos::GuestAddressOf<Fn>();
  }

  int exits_ = 0;
};

}  // namespace ozu::test
