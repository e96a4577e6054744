/*
 * Lays out, animates and draws the scripted mode's board of 20 stage panels, four rows of five.
 * Init gives each panel a side to slide in from and a random delay, Advance moves the springs by
 * the frame time, and DrawOverlay turns them into panels, progress bars and icons. DrawOverlay
 * also writes the board's offset and scale into the shared scripted state, and ToScreen reads them
 * back, so they must be set before anything is drawn.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "cue/cue_playback.h"
#include "draw/shape_models.h"
#include "draw/ui_palette.h"
#include "draw/video_mode.h"
#include "entities/spawner_constants.h"
#include "foundation/named_value_table.h"
#include "foundation/random.h"
#include "spawner/scripted_mode.h"
#include "state/game_flow.h"
#include "state/game_object.h"
#include "ui/panel_drawer.h"
#include "vos/crt/startup.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

VOS_GUEST_GLOBAL(StageBoard, g_stage_board);

OZU_FLOAT_RANGE_VARIABLE("08.spawner.board_spring_stiffness", g_board_spring_stiffness, "BoardSpringStiffness",
                         kBoardSpringStiffness, 0.0f, 1000.0f);
OZU_FLOAT_RANGE_VARIABLE("08.spawner.board_spring_damping", g_board_spring_damping, "BoardSpringDamping",
                         kBoardSpringDamping, 0.0f, 100.0f);
OZU_FLOAT_RANGE_VARIABLE("08.spawner.zoom_spring_stiffness", g_zoom_spring_stiffness, "ZoomSpringStiffness",
                         kZoomSpringStiffness, 0.0f, 1000.0f);
OZU_FLOAT_RANGE_VARIABLE("08.spawner.zoom_spring_damping", g_zoom_spring_damping, "ZoomSpringDamping",
                         kZoomSpringDamping, 0.0f, 100.0f);

namespace {
// Multiplies in double and narrows only the product, so the generator's integer is not first
// rounded to a float's 24 bits.
float Unit() { return float(double(RandomGenerator::Next(g_random.get())) * double(kUnitScale)); }
// Palette entries of the board: the highlight, then results 0 to 3 (style bytes +272 .. +336).
constexpr int kBoardHighlightColour = 17;
constexpr int kBoardResultColour = 18;
constexpr uint32_t kStyleFrame = 32;
}  // namespace

void StageBoard::Init(StageBoard* board) {
  // Zero is also the rest state: every spring target is 0, a panel's own grid place.
  std::memset(board, 0, sizeof(StageBoard));
  for (int32_t i = 0; i < kStageCount; ++i) {
    const int32_t row = i / 5, column = i % 5;
    // Columns 0 and 1 start left, 3 and 4 right, and column 2 left only in rows 0 and 2: entry 7
    // (row 1, column 2) starts right.
    const bool left = column < 2 || (column == 2 && (row == 0 || row == 2));
    board->entries[i].slide.value = left ? kSlideLeft : 1.0f;
  }
  for (int32_t row = 0; row < 4; ++row) {
    // Five draws are made whichever side the middle panel takes, so a layout always advances the
    // shared generator by twenty.
    const float u1 = Unit(), u2 = Unit(), u3 = Unit(), u4 = Unit(), u5 = Unit();
    const float a = std::fma(u1, kOuterStepRange, kOuterStepBase);
    const float b = std::fma(u2, kInnerStepRange, kOuterStepRange);
    const float c = u3 * kMiddleDelayRange;
    const float d = std::fma(u4, kInnerStepRange, kOuterStepRange);
    const float e = std::fma(u5, kOuterStepRange, kOuterStepBase);
    BoardEntry* r = &board->entries[row * 5];
    float delays[5];
    if (r[2].slide.value < 0.0f) {
      // Delays add up outward from the centre. The middle panel heads the chain of the side it
      // comes from, so its delay c is added to both panels there, while the other side's two
      // panels run on their own.
      delays[0] = (c + b) + a;
      delays[1] = b + c;
      delays[2] = c;
      delays[3] = d;
      delays[4] = e + d;
    } else {
      delays[0] = b + a;
      delays[1] = b;
      delays[2] = c;
      delays[3] = d + c;
      delays[4] = (e + d) + c;
    }
    for (int32_t k = 0; k < 5; ++k) r[k].slide.delay = delays[k];
  }
}

// Replaces the whole board, so springs in motion, the elapsed time and the zoom timer are lost
// along with the old delays.
void StageBoard::Rebuild() {
  StageBoard fresh;
  Init(&fresh);
  std::memcpy(g_stage_board.get(), &fresh, sizeof(StageBoard));
}

// Moves one spring by a frame. While a delay runs the value holds still; the frame that ends it
// plays the cue once and goes on to move the spring by the full frame time. A spring that starts
// with no delay plays no cue.
void SpringValue::Step(SpringValue* s, float k, float c) {
  if (s->delay > 0.0f) {
    s->delay = float(s->delay) - float(*g_frame_delta);
    if (s->delay > 0.0f) return;
    PlaySoundCue(kCuePanelSlide);
  }
  const float dt = *g_frame_delta;
  const float h = 0.5f * dt;
  float v = s->velocity, x = s->value;
  const float target = s->target;
  // Half a velocity step, a full position step, then a second half step from the new position.
  // With value 1, target 0, velocity 0, k 100, c 10 and dt 0.02, the velocity becomes -1, the
  // value 0.98, and the velocity -1.88.
  v = v + h * ((target - x) * k - v * c);
  x = x + v * dt;
  v = v + h * ((target - x) * k - v * c);
  s->value = x;
  s->velocity = v;
}

void StageBoard::Advance(int32_t phase) {
  StageBoard& board = *g_stage_board;
  board.elapsed = float(board.elapsed) + float(*g_frame_delta);
  for (BoardEntry& e : board.entries) {
    SpringValue::Step(&e.slide, g_board_spring_stiffness->value, g_board_spring_damping->value);
    // The x and y springs move only in phase 2; in other phases they keep their values, which
    // DrawOverlay still adds in.
    if (phase == 2) {
      SpringValue::Step(&e.x, g_zoom_spring_stiffness->value, g_zoom_spring_damping->value);
      SpringValue::Step(&e.y, g_zoom_spring_stiffness->value, g_zoom_spring_damping->value);
    }
  }
}

void StageBoard::GridPosition(be<float>* out, int32_t i) {
  out[0] = float(i % 5 - 2) * kGridColumnSpacing;
  out[1] = (float(i / 5) - kGridRowCentre) * kGridRowSpacing;
}

// The offset is added before scaling, so an offset that cancels a point's own position puts it at
// the board's screen centre at any scale.
void StageBoard::ToScreen(be<float>* out, float x, float y) {
  const ScriptedModeState& s = *g_scripted_state;
  out[0] = (float(s.board_offset_x) + x) * float(s.board_scale_x) + kBoardScreenX;
  out[1] = (float(s.board_offset_y) + y) * float(s.board_scale_y) + kBoardScreenY;
}

void StageBoard::PointToScreen(be<float>* out, const be<float>* point) { ToScreen(out, point[0], point[1]); }

void StageBoard::DrawPanel(const be<float>* rect, uint32_t filled, const ColourRecord* colour) {
  be<float> a[2], b[2];
  ToScreen(a, rect[0], rect[1]);
  ToScreen(b, rect[2], rect[3]);
  PanelDrawer::DrawPanel(a[0], a[1], b[0], b[1], colour, kStyleFrame + (filled ? 1 : 0));
}

void ScriptedMode::DrawOverlay() {
  if (!(GameFlow::IsInGame() || GameFlow::IsEnding())) return;
  if (g_game_object->rules.mode != 2) return;
  ScriptedModeState& s = *g_scripted_state;
  const int32_t phase = s.phase;
  if (!(phase == 0 || phase == 1 || phase == 2 || phase == 5 || phase == 6)) return;
  // Phases 5 and 6 still draw the board, but every panel then shows its result.
  const bool highlight_shown = phase <= 2;

  const StageBoard& board = *g_stage_board;
  float t = board.zoom_timer;
  // The zoom divides by the root of 1 - t * t, which is zero at t = 1.
  if (t <= 0.0f) t = kClampLow;
  if (t >= 1.0f) t = kClampHigh;
  be<float> grid[2];
  StageBoard::GridPosition(grid, s.run.stage_index);
  // As t grows, the current stage's panel moves to the screen centre while the board enlarges and
  // fades. At t = 0.6 the offset is 0.36 of the grid position, the zoom 1 / 0.8 = 1.25, f about
  // 0.63 and icon_fade about 0.80, so icons fade later than panels.
  s.board_offset_x = -float(grid[0]) * (t * t);
  s.board_offset_y = -float(grid[1]) * (t * t);
  const float zoom = 1.0f / std::sqrt(1.0f - t * t);
  const float scale = zoom < kZoomLimit ? zoom : kMaxZoom;
  s.board_scale_x = scale;
  s.board_scale_y = scale;
  const float f = std::sqrt(1.0f - t);
  const float icon_fade = std::sqrt(f);

  // The icons: shape 0 the highlight, 1 + result each result's.
  RecordHandle handle;
  NamedValueTable::Find(&handle, kStageBoardRecordName);
  // Stays null when either look-up fails, and the panels are then drawn without icons.
  const ShapeRecord* icons = nullptr;
  if (const uint32_t named = handle.Resolve()) {
    const uint32_t shapes = vos::GuestToHost<NamedRecord>(named)->model.Resolve();
    if (shapes) icons = vos::GuestToHost<ShapeRecord>(shapes);
  }

  const UiStyle& style = *g_ui_style;
  for (int32_t row = 0; row < 4; ++row) {
    for (int32_t column = 0; column < 5; ++column) {
      const int32_t i = row * 5 + column;
      const BoardEntry& e = board.entries[i];
      // Both springs count in slide distances from the grid place, so their sum is limited before
      // it is scaled.
      float h = float(e.slide.value) + float(e.x.value);
      float v = e.y.value;
      if (h <= kSlideLeft) h = kSlideMin;
      if (h >= 1.0f) h = kClampHigh;
      if (v <= kSlideLeft) v = kSlideMin;
      if (v >= 1.0f) v = kClampHigh;
      const float x = float(column - 2) * kGridColumnSpacing + h * kSlideDistanceX;
      const float y = (float(row) - kGridRowCentre) * kGridRowSpacing + v * kSlideDistanceY;
      const bool lit = i == s.run.stage_index && highlight_shown;
      const StageSlot& slot = (*g_scripted_slots)[i];
      // The result picks both a palette entry and an icon shape, so it is held to 0 to 3: a stored
      // 7 gives colour 21 and shape 4.
      const int32_t result = std::clamp<int32_t>(slot.result, 0, 3);
      const ColourRecord& base = style.colours[lit ? kBoardHighlightColour : kBoardResultColour + result];
      const ColourRecord colour{float(base.red) * f, float(base.green) * f, float(base.blue) * f,
                                float(base.alpha) * f};

      const be<float> frame[4] = {x - kPanelHalfWidth, y - kPanelHalfHeight, x + kPanelHalfWidth,
                                  y + kPanelHalfHeight};
      StageBoard::DrawPanel(frame, 0, &colour);
      // Skips stages with no yield, which would divide by zero. With 30 of 40 collected, the bar
      // covers 0.75 of its length, measured from kBarBase towards smaller y.
      if (slot.yield_total > 0) {
        float fill = float(int32_t(slot.collected)) / float(int32_t(slot.yield_total));
        if (fill <= 0.0f) fill = kClampLow;
        if (fill >= 1.0f) fill = kClampHigh;
        const be<float> bar[4] = {x + kBarX0, y + kBarBase, x + kBarX1, y + kBarBase - fill * kBarLength};
        StageBoard::DrawPanel(bar, 1, &colour);
      }
      if (lit) {
        const be<float> outer[4] = {x - kHighlightHalfWidth, y - kHighlightHalfHeight, x + kHighlightHalfWidth,
                                    y + kHighlightHalfHeight};
        StageBoard::DrawPanel(outer, 1, &colour);
      }
      if (icons) {
        be<float> at[2];
        StageBoard::ToScreen(at, x, y);
        const be<float> tint[4] = {float(base.red) * icon_fade, float(base.green) * icon_fade,
                                   float(base.blue) * icon_fade, float(base.alpha) * icon_fade};
        // ToScreen scales only the position, so the icon's size needs the zoom applied here.
        const float size = kIconSize * scale;
        DrawTransformedLinesOverlayWrapper(at, icons, size, size, tint, lit ? 0u : uint32_t(1 + result));
      }
    }
  }
}

void ScriptedMode::DrawOverlayEntry() { DrawOverlay(); }

namespace {
void InitStageBoard() { StageBoard::Init(g_stage_board.get()); }
}  // namespace

VOS_GUEST_FUNCTION(StageBoard::Init);
VOS_GUEST_FUNCTION(StageBoard::Rebuild);
VOS_GUEST_FUNCTION(StageBoard::Advance);
VOS_GUEST_FUNCTION(StageBoard::GridPosition);
VOS_GUEST_FUNCTION(StageBoard::ToScreen);
VOS_GUEST_FUNCTION(StageBoard::PointToScreen);
VOS_GUEST_FUNCTION(StageBoard::DrawPanel);
VOS_GUEST_FUNCTION(SpringValue::Step);
VOS_GUEST_FUNCTION(ScriptedMode::DrawOverlay);
VOS_GUEST_FUNCTION(ScriptedMode::DrawOverlayEntry);
VOS_GUEST_FUNCTION(InitStageBoard);
// After the random generator's own start-up, so the first layout draws from a seeded generator.
VOS_STATIC_INITIALIZER("08.spawner.stage_board", InitStageBoard);

}  // namespace ozu
