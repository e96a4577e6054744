// The world's frame: the spawner, the entity ticks, deferred deletion, the per-player effects, the camera, the
// respawns and round-end rules, the leader, the single-player awards and the start of the effect workers' frame;
// and the round's world reset, the board clearing and the placing points.
#pragma once

#include <array>
#include <cstdint>

#include "effects/arena_bounds.h"
#include "foundation/registered_variable.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;

// Flags word bit of a player ship in play (read by the arrival burst).
constexpr uint32_t kFlagActiveShip = 0x10;

// The arena half-sizes the world reset stores.
constexpr float kArenaExtent = kArenaResetHalfWidth;
constexpr float kArenaBounds = kArenaResetHalfHeight;

// Cues of the world update.
constexpr uint32_t kCueSpawn = 3;
constexpr uint32_t kCueRoundEnd = 1;
constexpr uint32_t kCueRoundEndSecond = 37;
constexpr uint32_t kCueSecondTick = 75;
constexpr uint32_t kCueBoardCleared = 80;
constexpr uint32_t kCueLeaderWins = 81;
constexpr uint32_t kCueNewLeader = 82;  // + voice index
constexpr uint32_t kCuePlayerSpawn = 86;  // + voice index
constexpr uint32_t kCueLastStand = 90;

// Data of the world update.
constexpr float kScoreFlashDecay = 0.9f;  // per frame; also scales the burst's z velocity
constexpr int kArrivalBurstRounds = 40;
constexpr float kArrivalBurstRadiusA = 8.0f;
constexpr float kArrivalBurstRadiusB = 4.0f;
constexpr float kArrivalColourA = 1.0f;
constexpr float kArrivalColourB = 0.5f;
constexpr float kAmbientSpawnFraction = 0.8f;
constexpr float kAmbientBurstSpeed = 4.0f;
constexpr float kAllDownWait = 1.0f;
constexpr uint32_t kZoneSize = 148;
constexpr uint32_t kEnemyType4Size = 172;

// Camera data (scale, easing, margins, zoom limits, shake).
namespace camera {
constexpr float kS = 1.0f;
constexpr float kK1 = 0.2f, kK2 = 0.2f, kK3 = 0.2f;
constexpr float kH = 0.5f;
constexpr float kCz = 0.05f;
constexpr float kCb1 = 0.1f;
constexpr float kCb2 = 0.05f;
constexpr float kMw = 200.0f, kMh = 120.0f;
constexpr float kEw = 100.0f, kEh = 60.0f;
constexpr float kFx = 0.0016f, kFy = 0.0028f;
constexpr float kL = 0.0f, kU = 1.0f;
constexpr float kVa = 640.0f, kVb = 360.0f;
constexpr float kRa = 0.37f;
constexpr double kP = 6.283185307179586;
constexpr double kPk = 1.0 / kP;
constexpr float kE1 = 2.0f, kE2 = 2.0f;
constexpr float kQ = 12.0f;
}  // namespace camera

extern vos::GuestGlobal<FlagVariable> g_camera_follow_flag;
extern vos::GuestGlobal<FlagVariable> g_ambient_spawn_flag;
extern vos::GuestGlobal<FlagVariable> g_ambient_bursts_flag;
extern vos::GuestGlobal<FlagVariable> g_camera_debug_draw_flag;
extern vos::GuestGlobal<FlagVariable> g_camera_shake_flag;

extern vos::GuestGlobal<be<int32_t>> g_ambient_frame_counter;
extern vos::GuestGlobal<uint8_t> g_ship_active_last_frame;
extern vos::GuestGlobal<be<float>> g_front_end_camera_clock;
extern vos::GuestGlobal<be<float>> g_camera_shake_rate;
extern vos::GuestGlobal<be<float>> g_shake_phase;  // A
extern vos::GuestGlobal<be<float>> g_shake_phase_b;
// Points for placings 0..3 (columns) when row + 1 score records took part.
using PlacingPointsTable = std::array<be<int32_t>, 16>;
extern vos::GuestGlobal<PlacingPointsTable> g_placing_points;  // 4 x 4

void WorldUpdate(vos::PPCContext& ctx);
// The in-play respawns, zones and round-end rules (one pass).
void RespawnAndRoundEnd(vos::PPCContext& ctx);
// The camera's framing or drift back, then the optional shake.
void UpdateCamera();

void WorldReset(vos::PPCContext& ctx);
void ClearBoard(vos::PPCContext& ctx);
void AwardPlacingPoints();
void RecordPlacing(int32_t slot_index, int32_t placing, int32_t points);
int32_t CompareScoreRecords(const be<int32_t>* a, const be<int32_t>* b);

// The replay hash: the game object and the guest bytes of every live object of list 0.
uint64_t ComputeStateHash();

}  // namespace ozu
