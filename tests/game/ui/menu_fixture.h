// A machine with the game's globals constructed, the recording device, the small test font and a screen built by
// the test as a front-end screen would build it; handlers and predicates note how the framework called them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "tests/game/draw/font_fixture.h"
#include "draw/line_batch.h"
#include "draw/ui_palette.h"
#include "draw/video_mode.h"
#include "state/game_flow.h"
#include "support/cue_double.h"
#include "text/string_table.h"
#include "ui/menu_system.h"
#include "vos/crt/startup.h"

namespace ozu::test {

// What the test callbacks saw, in call order: "<name> <index> <label>" (handlers add the pressed mask).
std::vector<std::string>& MenuCalls();
// Answers of the test predicate by item index.
std::array<bool, kMenuMaxItems>& MenuEnabled();

// Guest addresses of the test callbacks.
uint32_t HandlerA();      // "A"
uint32_t HandlerB();      // "B"
uint32_t BackHandler();   // "Back"
uint32_t AltHandler();    // "Alt"
uint32_t Predicate();     // "Pred", answers MenuEnabled()[index]
uint32_t UpdateHook();    // "Update" with the pressed mask, and runs the default runner
uint32_t ItemDrawer();    // "Drawer <index> <label> <selected> <disabled>"
uint32_t PromptFiller();  // one line "X" in palette entry 2
uint32_t ScreenDraw();    // "Screen" with the layout_y it sees

// A core quad of an emitted line: its extent and the colour of its first vertex. The test font's strokes are
// diagonal, the panels' lines axis-aligned.
struct Quad {
  float min_x, max_x, min_y, max_y;
  std::array<float, 4> colour;
  float mid_x() const { return (min_x + max_x) / 2; }
  float mid_y() const { return (min_y + max_y) / 2; }
  bool diagonal() const { return max_x - min_x > 4.0f && max_y - min_y > 4.0f; }
};

class MenuTest : public FontTest {
 protected:
  static std::vector<Quad> Quads(int batch = kOverlayCoreBatch) {
    std::vector<Vertex> v = Written(batch);
    std::vector<Quad> out;
    for (size_t i = 0; i + 3 < v.size(); i += 4) {
      Quad q{v[i][0], v[i][0], v[i][1], v[i][1], {v[i][4], v[i][5], v[i][6], v[i][7]}};
      for (size_t k = i; k < i + 4; ++k) {
        q.min_x = std::min(q.min_x, v[k][0]), q.max_x = std::max(q.max_x, v[k][0]);
        q.min_y = std::min(q.min_y, v[k][1]), q.max_y = std::max(q.max_y, v[k][1]);
      }
      out.push_back(q);
    }
    return out;
  }
  static std::vector<Quad> Strokes() {
    std::vector<Quad> out;
    for (const Quad& q : Quads())
      if (q.diagonal()) out.push_back(q);
    return out;
  }
  static size_t QuadCount(int batch) { return Written(batch).size() / 4; }
  static void EmptyBatches() {
    for (int k : {kOverlayCoreBatch, kOverlayCapBatch, kPanelBatch}) Batch(k)->used = 0;
  }
  static void SetPalette(int entry, float r, float g, float b, float a = 1.0f) {
    g_ui_style->colours[entry] = UiColour{r, g, b, a};
  }

  void SetUp() override {
    vos::crt::ClearAtexit();
    vos::crt::RunStaticInitializers(ctx);
    FontTest::SetUp();
    *g_frame_delta = 1.0f / 60.0f;
    g_game_flow->fade_level = 1.0f;
    g_game_flow->menu_user = -1;
    MenuCalls().clear();
    MenuEnabled().fill(true);
    CueDouble::Install();
    ClearRecordedCalls();
    input_ = machine.New<MenuInput>();
  }
  void TearDown() override {
    vos::crt::ClearAtexit();
    FontTest::TearDown();
  }

  // A screen of n items with the given handler (A unless noted), all under the test predicate.
  void Screen(int32_t n, int32_t slot = 1, uint32_t handler = 0) {
    MenuSystem::GoToScreen(slot, BackHandler(), 0, 0, 0, 0);
    for (int32_t i = 0; i < n; ++i)
      MenuSystem::AddItem(100 + i, handler ? handler : HandlerA(), 0, 0, Predicate(), 0, 0);
  }
  // One frame of the default runner with these new presses.
  void Press(uint32_t pressed) {
    input_->pressed = pressed;
    MenuSystem::Run(ctx, input_);
  }
  void Update(uint32_t pressed = 0) {
    input_->pressed = pressed;
    MenuSystem::Update(ctx, input_);
  }
  static std::vector<int64_t> Cues() {
    return CueDouble::Cues();
  }
  // Replaces the text of a string slot.
  static void SetString(int32_t id, const char* text) {
    std::strncpy((*g_string_slots)[size_t(id)].text, text, kStringSlotTextSize - 1);
  }

  MenuInput* input_ = nullptr;
};

}  // namespace ozu::test
