// Game mode 2: twenty scripted stages. A stage's script (a text of the named record table) becomes a list of
// command objects; the stage machine runs them while the player fights, and a board of twenty panels slides in
// between the stages and shows the results.
#pragma once

#include <cstddef>
#include <cstdint>

#include "draw/glow_lines.h"
#include "entities/world_object.h"
#include "foundation/key_value_record.h"
#include "foundation/registered_variable.h"
#include "spawner/stage_script_words.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;

// ---- Owned pointer array ----

// A growable array of object addresses that owns what it is given: an object it cannot store is released.
struct OwnedPointerArray {
  /* 0x0 */ be<uint32_t> data;  // capacity addresses; 0 while nothing was reserved
  /* 0x4 */ be<uint32_t> count;
  /* 0x8 */ be<uint32_t> capacity;

  static int32_t Reserve(OwnedPointerArray* self, uint32_t n);
  // item: where the object's address is held. The slot written, or 0 (the object released).
  static uint32_t PushBack(OwnedPointerArray* self, const be<uint32_t>* item);
  static uint32_t Append(OwnedPointerArray* self, const be<uint32_t>* item);
};
static_assert(offsetof(OwnedPointerArray, count) == 4);
static_assert(offsetof(OwnedPointerArray, capacity) == 8);
static_assert(sizeof(OwnedPointerArray) == 12);

// ---- Script commands ----

// The words from `stage_index` of the scripted state: what a command's Execute may change.
struct ScriptRunContext {
  /* 0x0 */ be<int32_t> stage_index;
  /* 0x4 */ be<int32_t> command_cursor;
  /* 0x8 */ be<float> wait_timer;
};
static_assert(sizeof(ScriptRunContext) == 12);

enum class ScriptSlot : uint32_t { kParse = 0, kExecute = 1, kGetCount = 2, kGetYield = 3 };

struct ScriptCommand {
  /* 0x0 */ be<uint32_t> vtable;

  // The command of that word (without regard to case) with its initial values, or 0.
  static uint32_t Create(const char* word);
  static int32_t GetCount(ScriptCommand* self);  // 0
  static int32_t GetYield(ScriptCommand* self);  // 0
  static void CallParse(vos::PPCContext& ctx, ScriptCommand* self, KeyValueRecord* line);
  static void CallExecute(vos::PPCContext& ctx, ScriptCommand* self, ScriptRunContext* run);
  static int32_t CallGetCount(vos::PPCContext& ctx, ScriptCommand* self);
  static int32_t CallGetYield(vos::PPCContext& ctx, ScriptCommand* self);
};

struct SpawnCommand {
  /* 0x00 */ ScriptCommand base;
  /* 0x04 */ be<int32_t> count;
  /* 0x08 */ be<int32_t> type;
  /* 0x0C */ be<float> min_distance;
  /* 0x10 */ be<float> max_distance;

  static void Parse(SpawnCommand* self, KeyValueRecord* line);
  static void Execute(vos::PPCContext& ctx, SpawnCommand* self, ScriptRunContext* run);
  static int32_t GetCount(SpawnCommand* self);
  static int32_t GetYield(SpawnCommand* self);
};
static_assert(sizeof(SpawnCommand) == 20);

struct WaitCommand {
  /* 0x00 */ ScriptCommand base;
  /* 0x04 */ be<float> time;

  static void Parse(WaitCommand* self, KeyValueRecord* line);
  static void Execute(WaitCommand* self, ScriptRunContext* run);
};
static_assert(sizeof(WaitCommand) == 8);

struct SideCommand {
  /* 0x00 */ ScriptCommand base;
  /* 0x04 */ be<int32_t> side;  // 0 "N", 1 "S", 2 "E", 3 "W", -1 none
  /* 0x08 */ be<int32_t> type;
  /* 0x0C */ be<int32_t> layout;

  static void Parse(SideCommand* self, KeyValueRecord* line);
  static void Execute(vos::PPCContext& ctx, SideCommand* self, ScriptRunContext* run);
  static int32_t GetCount(SideCommand* self);
  static int32_t GetYield(SideCommand* self);
};
static_assert(sizeof(SideCommand) == 16);

struct RingCommand {
  /* 0x00 */ ScriptCommand base;
  /* 0x04 */ be<int32_t> count;
  /* 0x08 */ be<float> radius;
  /* 0x0C */ be<int32_t> type;
  /* 0x10 */ be<int32_t> centre;  // 0 the earliest player ship, 1 the arena centre
  /* 0x14 */ be<float> angle;

  static void Parse(RingCommand* self, KeyValueRecord* line);
  static void Execute(vos::PPCContext& ctx, RingCommand* self, ScriptRunContext* run);
  static int32_t GetCount(RingCommand* self);
  static int32_t GetYield(RingCommand* self);
};
static_assert(sizeof(RingCommand) == 24);

struct ClusterCommand {
  /* 0x00 */ ScriptCommand base;
  /* 0x04 */ be<int32_t> type;
  /* 0x08 */ be<int32_t> anchor;  // index into the anchor table, -1 none
  /* 0x0C */ be<float> spread;
  /* 0x10 */ be<int32_t> count;

  static void Parse(ClusterCommand* self, KeyValueRecord* line);
  static void Execute(vos::PPCContext& ctx, ClusterCommand* self, ScriptRunContext* run);
  static int32_t GetCount(ClusterCommand* self);
  static int32_t GetYield(ClusterCommand* self);
};
static_assert(sizeof(ClusterCommand) == 20);

// The point of an anchor index (11 or -1: the origin).
void AnchorPoint(be<float>* out, int32_t anchor);
// A command's weighted count: count times the factor of the type.
int32_t PatternSpawnCount(int32_t type, int32_t count);

// ---- Spawn script loader ----

extern vos::GuestGlobal<OwnedPointerArray> g_script_commands;

// Waits end early once the arena is empty and nothing makes a player kill, so all a stage asks for over its life can
// be alive at once; each of those is updated, drawn and collided every frame. Our stages ask for at most 58.
constexpr int64_t kStageSpawnLimit = 1024;

struct SpawnScript {
  static void LoadForStage(vos::PPCContext& ctx, int32_t stage);
  // Appends the commands of a script text (ended by a zero byte; lines ended by CR, LF or both). A stage asking for
  // more than kStageSpawnLimit enemies in all ends the program through the disc-error path (exit code 1).
  static void LoadText(vos::PPCContext& ctx, const char* text, int32_t stage);
  // Parses one line into a command appended to the list; a refused line is logged with the stage's script
  // name and `line_number` (from 1).
  static void Load(vos::PPCContext& ctx, const char* start, const char* end, int32_t stage, int32_t line_number);
  static void FreeCommands(uint32_t storage, uint32_t count);
  static void FreeAtExit();
};

// ---- Stage board ----

struct SpringValue {
  /* 0x0 */ be<float> delay;
  /* 0x4 */ be<float> value;
  /* 0x8 */ be<float> target;
  /* 0xC */ be<float> velocity;

  static void Step(SpringValue* self, float stiffness, float damping);
};
static_assert(sizeof(SpringValue) == 16);

struct BoardEntry {
  /* 0x00 */ SpringValue slide;
  /* 0x10 */ SpringValue x;
  /* 0x20 */ SpringValue y;
};
static_assert(sizeof(BoardEntry) == 48);

constexpr int32_t kStageCount = 20;

struct StageBoard {
  /* 0x000 */ be<float> elapsed;
  /* 0x004 */ be<float> reserved;
  /* 0x008 */ be<float> zoom_timer;
  /* 0x00C */ be<float> finish_timer;
  /* 0x010 */ BoardEntry entries[kStageCount];

  static void Init(StageBoard* board);
  static void Rebuild();
  static void Advance(int32_t phase);
  static void GridPosition(be<float>* out, int32_t stage);
  static void ToScreen(be<float>* out, float x, float y);
  static void PointToScreen(be<float>* out, const be<float>* point);
  static void DrawPanel(const be<float>* rect, uint32_t filled, const ColourRecord* colour);
};
static_assert(offsetof(StageBoard, entries) == 16);
static_assert(sizeof(StageBoard) == 976);

extern vos::GuestGlobal<StageBoard> g_stage_board;
extern vos::GuestGlobal<FloatRangeVariable> g_board_spring_stiffness;
extern vos::GuestGlobal<FloatRangeVariable> g_board_spring_damping;
extern vos::GuestGlobal<FloatRangeVariable> g_zoom_spring_stiffness;
extern vos::GuestGlobal<FloatRangeVariable> g_zoom_spring_damping;

// ---- Stage machine ----

struct ScriptedModeState {
  /* 0x00 */ be<int32_t> music_stage;
  /* 0x04 */ be<int32_t> phase;
  /* 0x08 */ ScriptRunContext run;  // stage_index, command_cursor, wait_timer
  /* 0x14 */ be<float> board_offset_x;
  /* 0x18 */ be<float> board_offset_y;
  /* 0x1C */ be<float> board_scale_x;
  /* 0x20 */ be<float> board_scale_y;
};
static_assert(offsetof(ScriptedModeState, run) == 8);
static_assert(offsetof(ScriptedModeState, board_offset_x) == 20);
static_assert(sizeof(ScriptedModeState) == 36);

// Stage results.
enum StageResult : int32_t { kStageNotPlayed = 0, kStageCleared = 1, kStageFailed = 2, kStageTimedOut = 3 };

struct StageSlot {
  /* 0x00 */ be<int32_t> result;
  /* 0x04 */ be<int32_t> yield_total;
  /* 0x08 */ be<int32_t> spawn_total;
  /* 0x0C */ be<int32_t> collected;
  /* 0x10 */ be<int32_t> kills;
};
static_assert(sizeof(StageSlot) == 20);
using StageSlots = StageSlot[kStageCount];

extern vos::GuestGlobal<ScriptedModeState> g_scripted_state;
extern vos::GuestGlobal<StageSlots> g_scripted_slots;
extern vos::GuestGlobal<IntRangeVariable> g_first_stage;
extern vos::GuestGlobal<IntRangeVariable> g_stage_script_override;

struct ScriptedMode {
  static void Reset();
  static void Update(vos::PPCContext& ctx);
  static int32_t GetState();
  static uint8_t IsPhase5Or6();
  static void CountKill(WorldObject* victim);
  static int32_t AddToCurrentSlot(int32_t value);
  static void StartStage(vos::PPCContext& ctx);
  static void RunCommands(vos::PPCContext& ctx);
  static void EndStage(vos::PPCContext& ctx, int32_t result);
  static void AdvanceStage();
  static void ClearField(vos::PPCContext& ctx, uint32_t remove_blasts);
  static void DrawOverlay();
  static void DrawOverlayEntry();
  // Development commands (callback tunables; nothing in the game calls them).
  static void DebugRebuildBoard();
  static void DebugClearStage(vos::PPCContext& ctx);
  static void DebugFailStage(vos::PPCContext& ctx);
  static void DebugTimeOutStage(vos::PPCContext& ctx);
};

// Cues of the stage machine and the board.
constexpr uint32_t kCueStageTick = 66;
constexpr uint32_t kCueStageEnd = 67;
constexpr uint32_t kCueStageCleared = 68;
constexpr uint32_t kCueStageFailed = 69;
constexpr uint32_t kCueStageTimedOut = 70;
constexpr uint32_t kCuePanelSlide = 73;
constexpr uint32_t kCueStageStart = 76;

// Title constants of the scripts, the stage machine, the board and its drawing.
constexpr float kSpawnMaxDistance = 2000.0f;
constexpr float kAngleUnit = 0.017453292519943295f;  // script angles are degrees
constexpr float kIntroDelay = 1.5f;
constexpr float kAnnounceTimeout = 2.5f;
constexpr float kZoomRate = 1.25f;
constexpr float kFinishDelay = 6.0f;
constexpr float kSlideLeft = -1.0f;
constexpr float kOuterStepBase = 0.05f;
constexpr float kOuterStepRange = 0.08f;
constexpr float kInnerStepRange = 0.06f;
constexpr float kMiddleDelayRange = 0.1f;
constexpr float kGridColumnSpacing = 96.0f;
constexpr float kGridRowSpacing = 64.0f;
constexpr float kGridRowCentre = 1.5f;
constexpr float kSlideMin = -1.0f;
constexpr float kClampLow = 0.0f;
constexpr float kClampHigh = 1.0f;
constexpr float kSlideDistanceX = 560.0f;
constexpr float kSlideDistanceY = 400.0f;
constexpr float kZoomLimit = 40.0f;
constexpr float kMaxZoom = 40.0f;
constexpr float kBoardScreenX = 320.0f;
constexpr float kBoardScreenY = 180.0f;
constexpr float kPanelHalfWidth = 40.0f;
constexpr float kPanelHalfHeight = 26.0f;
constexpr float kHighlightHalfWidth = 44.0f;
constexpr float kHighlightHalfHeight = 30.0f;
constexpr float kBarX0 = 30.0f;
constexpr float kBarX1 = 35.0f;
constexpr float kBarBase = 22.0f;
constexpr float kBarLength = 44.0f;
constexpr float kIconSize = 12.0f;
// The board's icons: shape 0 the highlight, shape 1 + result the icon of each result.
constexpr const char* kStageBoardRecordName = "stage_board";
// Tunable defaults of the board's springs.
constexpr float kBoardSpringStiffness = 120.0f;
constexpr float kBoardSpringDamping = 14.0f;
constexpr float kZoomSpringStiffness = 60.0f;
constexpr float kZoomSpringDamping = 10.0f;

}  // namespace ozu
