/*
 * Advances the game by one frame and holds the rules for respawning, ending a round, framing the
 * camera and awarding placings. WorldUpdate drives the rest in a fixed order: clocks and spawning,
 * removal of the dead, movement, camera, board clearing, respawns and round end. The steps
 * communicate through the shared game object, whose flags carry requests from one frame to the
 * next, and through the entity lists. While paused, only the single-player award check runs.
 * WorldReset prepares a round, and ComputeStateHash condenses the game object and the world's
 * objects into one number.
 */
#include "core/world_update.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/kill_scoring.h"
#include "core/sound_update.h"
#include "cue/cue_playback.h"
#include "draw/screen_queues.h"
#include "draw/video_mode.h"
#include "effects/arena_bounds.h"
#include "effects/background_grid.h"
#include "effects/bursts.h"
#include "effects/colour_cycle.h"
#include "effects/particle_system.h"
#include "enemies_a/linked_pair_enemy.h"
#include "enemies_a/vortex_enemy.h"
#include "entities/blast.h"
#include "entities/bullet.h"
#include "entities/death_marker.h"
#include "entities/entity_lists.h"
#include "entities/player_ship.h"
#include "entities/round_end.h"
#include "entities/spawn_placement.h"
#include "foundation/random.h"
#include "pickups/collectible.h"
#include "pickups/power_up.h"
#include "pickups/zone_entity.h"
#include "render/camera.h"
#include "spawner/spawn_director.h"
#include "state/game_flow.h"
#include "state/game_object.h"
#include "state/lobby_state.h"
#include "vos/logging/state_hash.h"
#include "vos/memory/guest_heap.h"

namespace ozu {

// The switches of the world update and the tunables of the game core.
OZU_FLAG_VARIABLE("03.core.main.00", g_camera_follow_flag, "CameraFollow", true);
// Has an effect only together with AmbientBursts, since AmbientBursts() is the place that reads
// it.
OZU_FLAG_VARIABLE("03.core.main.01", g_ambient_spawn_flag, "AmbientSpawn", false);
OZU_FLAG_VARIABLE("03.core.main.02", g_ambient_bursts_flag, "AmbientBursts", false);
OZU_FLAG_VARIABLE("03.core.main.03", g_camera_debug_draw_flag, "CameraDebugDraw", false);
OZU_FLAG_VARIABLE("03.core.main.04", g_camera_shake_flag, "CameraShake", false);
OZU_FLOAT_RANGE_VARIABLE("03.core.main.05", g_core_time_scale, "TimeScale", 1.0f, 0.0f, 4.0f);
OZU_FLOAT_RANGE_VARIABLE("03.core.main.06", g_core_view_scale, "ViewScale", 1.0f, 0.25f, 4.0f);
OZU_INT_RANGE_VARIABLE("03.core.main.07", g_stage_select, "StageSelect", -1, -1, 19);
OZU_INT_RANGE_VARIABLE("03.core.main.08", g_stage_start, "StageStart", 0, 0, 19);

// Runs from 0 to 299 and starts over.
VOS_GUEST_GLOBAL(be<int32_t>, g_ambient_frame_counter);
VOS_GUEST_GLOBAL(uint8_t, g_ship_active_last_frame);
// Time spent outside play. UpdateCamera puts it back to 0 while a game runs, so the drift to the
// centre starts afresh each time.
VOS_GUEST_GLOBAL(be<float>, g_front_end_camera_clock);
VOS_GUEST_GLOBAL(be<float>, g_camera_shake_rate);
VOS_GUEST_GLOBAL(be<float>, g_shake_phase);
VOS_GUEST_GLOBAL(be<float>, g_shake_phase_b);
// Four rows of four. AwardPlacingPoints reads entry row * 4 + placing, so second place among four
// scores is entry 13, worth 2 points.
VOS_GUEST_GLOBAL(PlacingPointsTable, g_placing_points);

namespace {

GameObject& Game() { return *g_game_object; }

void InitWorldUpdateData() {
  *g_camera_shake_rate = 30.0f;
  // Row r: the points of placings 0..3 when r + 1 score records played.
  static constexpr int32_t kPoints[16] = {1, 0, 0, 0, 2, 0, 0, 0, 3, 1, 0, 0, 4, 2, 1, 0};
  for (int i = 0; i < 16; ++i) (*g_placing_points)[i] = kPoints[i];
}

// Truncation toward zero that saturates, NaN giving the most negative value.
int32_t TruncateSaturating(float value) {
  // The range is tested before the cast because converting a NaN or an out-of-range float to an
  // integer is undefined in C++. 2147483648 is the first float too large, while -2147483648 still
  // fits, hence >= on one side and < on the other.
  if (std::isnan(value)) return INT32_MIN;
  if (value >= 2147483648.0f) return INT32_MAX;
  if (value < -2147483648.0f) return INT32_MIN;
  return int32_t(value);
}

bool InGame() { return GameFlow::IsInGame() != 0; }

bool Multiplayer() { return Game().rules.multiplayer != 0; }

int32_t LiveShipsWithScoreIndex(int32_t index, bool any) {
  int32_t count = 0;
  ForEachInList(kListPlayerShips, [&](WorldObject* object) {
    if (object->Has(kFlagDead)) return;
    // With any set, the index is ignored and the count covers every live ship.
    if (any || reinterpret_cast<PlayerShip*>(object)->slot == index) ++count;
  });
  return count;
}

void ArrivalBurst() {
  uint8_t active = 0;
  ForEachInList(kListPlayerShips, [&](WorldObject* object) {
    if (object->Has(kFlagActiveShip) && !object->Has(kFlagDead)) active = 1;
  });
  // The burst belongs to the first frame with an active live ship. The comparison must come before
  // the flag is overwritten, and the flag is kept up to date in multiplayer too, where no burst is
  // shown.
  bool edge = active && !*g_ship_active_last_frame;
  *g_ship_active_last_frame = active;
  if (!edge || Multiplayer()) return;
  WorldObject* ship = FindEarliestPlayer();
  if (!ship) return;
  const be<float> position[4] = {float(ship->x), float(ship->y), 0.0f, 1.0f};
  const be<float> colour_a[4] = {kArrivalColourA, kArrivalColourA, kArrivalColourB, 1.0f};
  const be<float> colour_b[4] = {kArrivalColourB, kArrivalColourA, kArrivalColourA, 1.0f};
  for (int round = 0; round < kArrivalBurstRounds; ++round) {
    for (int i = 0; i < 64; ++i) {
      be<float> v[4];
      RandomPointInBall(v, g_random.get(), kArrivalBurstRadiusA);
      // The z speed is scaled by the same constant that fades the score flashes, so tuning that
      // constant also changes the shape of this burst.
      const be<float> velocity[4] = {float(v[0]), float(v[1]), float(v[2]) * kScoreFlashDecay, 0.0f};
      SpawnParticle(position, velocity, colour_a);
    }
    for (int i = 0; i < 8; ++i) {
      be<float> v[4];
      RandomPointInBall(v, g_random.get(), kArrivalBurstRadiusB);
      SpawnParticle(position, v, colour_b);
    }
  }
}

void AmbientBursts(vos::PPCContext& ctx) {
  int32_t counter = *g_ambient_frame_counter;
  // The counter is 0 once in 300 calls, which makes that the rate of new enemies.
  if (counter == 0 && g_ambient_spawn_flag->value) {
    if (uint32_t memory = vos::GuestNew(kEnemyType4Size)) {
      // y is drawn before x. Both take the next number of the shared generator, so swapping them
      // would change what a given random sequence produces.
      float u = float(RandomGenerator::Next(g_random.get())) * kRandomUnitScale - 1.0f;
      float y = u * kAmbientSpawnFraction * float(*g_arena_bounds);
      u = float(RandomGenerator::Next(g_random.get())) * kRandomUnitScale - 1.0f;
      float x = u * kAmbientSpawnFraction * float(*g_arena_extent);
      const be<float> point[2] = {x, y};
      auto* enemy = vos::GuestToHost<EnemyType4>(memory);
      EnemyType4::Construct(ctx, enemy, point);
      EnemyType4::InitWorldSpawned(enemy);
    }
  }
  if (counter % 150 == 0) {
    be<float> unused[4];
    RandomUnitVector(unused, 1.0f);
  }
  // Ten bursts on every second call, at points picked by the spawn placement.
  if (counter % 2 == 0) {
    static const ColourRecord kStart{0.3f, 0.6f, 1.0f, 1.0f};
    static const ColourRecord kEnd{0.1f, 0.2f, 0.6f, 1.0f};
    for (int i = 0; i < 10; ++i) {
      be<float> p[2];
      PickSpawnPointAwayFromPlayers(p, 0.0f);
      Vector4 at{float(p[0]), float(p[1]), 0.0f, 0.0f};
      EmitBurst(&at, 20, &kStart, &kEnd, kAmbientBurstSpeed);
    }
  }
  *g_ambient_frame_counter = (counter + 1) % 300;
}

void LeaderAndOrder() {
  GameObject& game = Game();
  int32_t n = game.score_count;
  if (n >= 2) {
    // Scores 50, 80, 80 leave leader at -1, since the two 80s tie. A fourth score of 90 would then
    // make leader 3. With fewer than two scores the leader is left as it was.
    int32_t leader = 0;
    int64_t best = game.scores[0].score;
    for (int32_t i = 1; i < n && i < kMaxPlayers; ++i) {
      int64_t score = game.scores[i].score;
      // A shared lead clears only until a higher score follows: the lead is the sole top score.
      if (score > best) {
        leader = i;
        best = score;
      } else if (score == best) {
        leader = -1;
      }
    }
    if (leader != game.leader) {
      game.leader = leader;
      int32_t voice = -1;
      for (int32_t j = 0; j < game.record_count && j < kMaxPlayers; ++j) {
        // The first record that plays for the leading score lends its voice to the cue.
        if (game.records[j].score_index == leader) {
          voice = game.records[j].voice_index;
          break;
        }
      }
      // The four leader cues are numbered consecutively by voice; an index outside 0..3 would play
      // an unrelated cue.
      if (voice >= 0 && voice <= 3) PlaySoundCue(kCueNewLeader + uint32_t(voice));
    }
  }
  SortPlayerShips();
}

void SinglePlayerAwards() {
  GameObject& game = Game();
  if (!InGame() || Multiplayer()) return;
  int32_t s_index = game.records[0].score_index;
  // A record without a score has an index outside the score table and earns nothing.
  if (s_index < 0 || s_index >= kMaxPlayers) return;
  const ScoreRecord& s = game.scores[s_index];
  // These conditions stay true once met, so AnnounceAward may be called with the same bits on many
  // frames. Where flags_clear is tested, either award flag on the score stops that.
  bool flags_clear = !s.award_flag_a && !s.award_flag_b;
  switch (int32_t(game.rules.mode)) {
    case 5:
      if (flags_clear && s.award_counter >= 30) AnnounceAward(0, 0x2, 0);
      break;
    case 3:
      if (flags_clear && game.mode_counter >= 8) AnnounceAward(0, 0x40, 0);
      // Needs 1000 points with the multiplier still at 1.
      if (s.score >= 1000 && s.multiplier == 1) AnnounceAward(0, 0x100, 0);
      break;
    case 0:
      if (game.records[0].bonus_shot_kills >= 75) AnnounceAward(0, 0x200, 0);
      break;
    default:
      break;
  }
  // Stands outside the switch, so it applies to every mode.
  if (s.multiplier >= 500) AnnounceAward(0, 0x80, 0);
}

}  // namespace

VOS_GUEST_FUNCTION(InitWorldUpdateData);
VOS_STATIC_INITIALIZER("03.core.world_update", InitWorldUpdateData);

void WorldUpdate(vos::PPCContext& ctx) {
  GameObject& game = Game();
  if (!GameFlow::IsPaused()) {
    // Emptied before UpdateCamera, which adds this frame's debug boxes again.
    WorldShapeQueue::Clear();
    *g_blast_hit_count = 0;
    SpawnDirector::Update(ctx);

    float clock = game.play_clock;
    // The cue sounds when the whole second changes: from 4.99 to 5.01 the truncated clock goes
    // from 4 to 5, while from 5.01 to 5.03 nothing is heard.
    int32_t t0 = TruncateSaturating(clock);
    clock = clock + float(*g_frame_delta);
    game.play_clock = clock;
    if (game.rules.mode == 0 && InGame() && TruncateSaturating(clock) != t0) PlaySoundCue(kCueSecondTick);

    EntityKind25::KillAll();
    // Dead objects are removed before anything moves. Objects that die later in the frame stay in
    // the lists, marked dead, which is why the loops below test the flag.
    EntityManager::FlushDead(ctx);
    ForEachInList(kListPlayerShips, [&](WorldObject* object) {
      if (!object->Has(kFlagDead)) Entity::Tick(ctx, object);
    });
    ForEachInList(kListWorldObjects, [&](WorldObject* object) {
      // Ships are in this list as well. They have already moved in the loop above, and without the
      // second flag they would tick twice a frame.
      if (!object->Has(kFlagDead | kFlagPlayerShip)) Entity::Tick(ctx, object);
    });
    UpdateBullets(ctx);
    EnemyType15::UpdateAll(ctx);
    CollectNearPlayers(ctx);
    PowerUp::UpdateAll(ctx);

    for (int32_t i = 0; i < game.score_count && i < kMaxPlayers; ++i) {
      // The flashes fade by a factor per frame, not per second, so the frame rate affects how long
      // they last.
      game.scores[i].bomb_flash = float(game.scores[i].bomb_flash) * kScoreFlashDecay;
      game.scores[i].life_flash = float(game.scores[i].life_flash) * kScoreFlashDecay;
    }
    ArrivalBurst();
    UpdateCueSlots();
    UpdateCamera();
    if (!InGame() && g_ambient_bursts_flag->value) AmbientBursts(ctx);

    // The request is set when a ship spawns and waits here until no player is alive. The test
    // stands before RespawnAndRoundEnd, so the board is emptied before new ships appear.
    if (game.clear_board_request && !AnyPlayerAlive()) {
      PlaySoundCue(kCueBoardCleared);
      ClearBoard(ctx);
      game.clear_board_request = 0;
    }
    if (Multiplayer()) LeaderAndOrder();
    // Skipped once the game is ending, so no ships return and the round is not ended again during
    // that time.
    if (InGame() && !GameFlow::IsEnding()) RespawnAndRoundEnd(ctx);
    for (int32_t i = 0; i < game.record_count && i < kMaxPlayers; ++i) {
      float timer = float(game.records[i].bonus_timer) - float(*g_frame_delta);
      game.records[i].bonus_timer = timer > 0.0f ? timer : 0.0f;
    }
    UpdatePlayerStatusFlags();
    AdvanceColourPhase();
    // The worker's frame is started between the grid's begin and end.
    BackgroundGrid::BeginFrame();
    StartWorkerFrame();
    BackgroundGrid::EndFrame();
  }
  SinglePlayerAwards();
}

namespace {

// The lives of a record's score, none for a record without one.
be<int32_t>* LivesOf(GameObject& game, const PlayerRecord& record) {
  // Records may share a score, in which case they get the same pointer and draw on the same lives.
  int32_t s = record.score_index;
  return s >= 0 && s < kMaxPlayers ? &game.scores[s].lives : nullptr;
}

int32_t SlotUser(const GameObject& game, int32_t slot) {
  // An index outside the slot table falls back to user 0.
  return slot >= 0 && slot < kMaxPlayers ? int32_t(game.slots[slot].user) : 0;
}

// Under the lives rule a record spawns on its free spawn or a life left; under the others always.
bool MaySpawn(GameObject& game, int32_t rule, const PlayerRecord& record) {
  be<int32_t>* lives = LivesOf(game, record);
  // Lives are not consulted under the other rules, so a record with no lives left still returns
  // there.
  return rule != kLifeRuleLives || record.free_spawn || (lives && *lives > 0);
}

// With every ship down, once each record that may spawn has waited the all-down wait, all come back together.
void RespawnTogetherWhenAllDown(GameObject& game, int32_t rule) {
  if (AnyPlayerAlive()) return;
  bool all_waiting = true;
  for (int32_t j = 0; j < game.record_count && j < kMaxPlayers; ++j) {
    PlayerRecord& r = game.records[j];
    // respawn_timer is the time left, so this asks whether a record is already closer to its
    // return than the all-down wait. If none is, the longer waits are cut to that wait: records
    // with one and three seconds more than it both drop to it and then run down together in
    // RespawnShips. Records that may not spawn do not hold the others up.
    if (MaySpawn(game, rule, r) && r.respawn_timer < kAllDownWait) all_waiting = false;
  }
  if (all_waiting)
    for (int32_t j = 0; j < game.record_count && j < kMaxPlayers; ++j) game.records[j].respawn_timer = kAllDownWait;
}

// The free spawn or the life is spent only on a ship that is made: a failed allocation tries again next frame at
// no cost.
void SpawnShip(GameObject& game, int32_t rule, PlayerRecord& r, int32_t j) {
  uint32_t memory = vos::GuestNew(sizeof(PlayerShip));
  if (!memory) return;
  // A free spawn is used before a life. Under the other rules neither is touched.
  if (rule == kLifeRuleLives) {
    if (r.free_spawn)
      r.free_spawn = 0;
    else if (be<int32_t>* lives = LivesOf(game, r))
      *lives = *lives - 1;
  }
  PlayerShip::Construct(vos::GuestToHost<PlayerShip>(memory), &r.spawn_point.x, SlotUser(game, r.slot_a),
                        SlotUser(game, r.slot_b), r.score_index, j, r.group_plus_one, r.voice_index);
}

struct Respawns {
  bool any = false;
  bool plain_cue = false;  // the one spawn cue for all; in a game of several records each voice has its own
};

// Each record without a ship counts down its respawn timer and, at its end, spawns a ship if it may.
Respawns RespawnShips(GameObject& game, int32_t rule) {
  Respawns made;
  for (int32_t j = 0; j < game.record_count && j < kMaxPlayers; ++j) {
    PlayerRecord& r = game.records[j];
    // The timer stands still while the record has a ship.
    if (r.ship) continue;
    float timer = float(r.respawn_timer) - float(*g_frame_delta);
    if (timer < 0.0f) timer = 0.0f;
    r.respawn_timer = timer;
    if (timer > 0.0f) continue;
    // The timer stays at 0 for a record that may not spawn, so a life gained later brings its ship
    // back on the next call. With one shared life and two records waiting, the lower index takes
    // it, because SpawnShip lowers the count before the next record is tested.
    if (!MaySpawn(game, rule, r)) continue;
    SpawnShip(game, rule, r, j);
    // A single player or a single record uses the plain cue, which the caller plays once however
    // many ships were made.
    if (!Multiplayer() || game.record_count < 2)
      made.plain_cue = true;
    else if (r.voice_index >= 0 && r.voice_index <= 3)
      PlaySoundCue(kCuePlayerSpawn + uint32_t(int32_t(r.voice_index)));
    made.any = true;
  }
  return made;
}

// Zones wait for the round's first ship: mode 5 places its three, the first at the centre.
void PlacePendingZones(GameObject& game) {
  if (game.rules.mode == 5) {
    for (int i = 0; i < 3; ++i) {
      be<float> scratch[2] = {0.0f, 0.0f};
      const be<float>* at = scratch;
      // Zone 0 keeps the (0, 0) of scratch; the other two ask ZoneEntity for a place. A zone that
      // gets no memory is left out and not tried again.
      if (i > 0) at = ZoneEntity::Place(scratch);
      if (uint32_t memory = vos::GuestNew(kZoneBytes)) ZoneEntity::Construct(vos::GuestToHost<ZoneEntity>(memory), at);
    }
  }
  // Cleared in every mode, so this runs once until something sets the flag again.
  game.zones_pending = 0;
}

// Under the lives rule the round ends with no ship, free spawn or life left; under the time limit, at the limit.
bool OutOfLivesOrTime(const GameObject& game, int32_t rule) {
  if (rule == kLifeRuleLives) {
    // Live ships, free spawns and lives are added up. The last ship flying with no lives left
    // gives 1 and play goes on; when it dies the sum is 0 and the round ends.
    int64_t total = LiveShipsWithScoreIndex(0, true);
    for (int32_t j = 0; j < game.record_count && j < kMaxPlayers; ++j) total += game.records[j].free_spawn ? 1 : 0;
    for (int32_t i = 0; i < game.score_count && i < kMaxPlayers; ++i) total += game.scores[i].lives;
    return total < 1;
  }
  // The limit itself counts as over: at a limit of 120 the round ends as soon as the clock is no
  // longer below 120.
  if (rule == kLifeRuleTimeLimit) return !(float(game.rules.time_limit) > float(game.play_clock));
  // Under any other rule the round ends through end_request alone, as LastOneInLeads also applies
  // only to the lives rule.
  return false;
}

// Whether a score still has a life, a live ship or a free spawn.
bool StillIn(const GameObject& game, int32_t i) {
  // The loop over the records runs only while nothing has been found, so a life or a live ship
  // settles the answer at once.
  bool in = game.scores[i].lives > 0 || LiveShipsWithScoreIndex(i, false) > 0;
  for (int32_t j = 0; !in && j < game.record_count && j < kMaxPlayers; ++j)
    in = game.records[j].score_index == i && game.records[j].free_spawn;
  return in;
}

// In a game of several scores under the lives rule, the one score still in ends the round when it leads every
// other; behind, it hears the last stand cue, once.
bool LastOneInLeads(GameObject& game, int32_t rule) {
  const int32_t n = game.score_count;
  if (!Multiplayer() || n < 2 || rule != kLifeRuleLives) return false;
  int32_t still_in = 0, last = -1;
  for (int32_t i = 0; i < n && i < kMaxPlayers; ++i) {
    if (StillIn(game, i)) {
      ++still_in;
      last = i;
    }
  }
  // With nobody left in, OutOfLivesOrTime ends the round instead.
  if (still_in != 1) return false;
  // The lead must be strict. At 500 against 500 the survivor has not won, hears the cue and plays
  // on until it scores more or is out.
  bool winner = true;
  for (int32_t i = 0; i < n && i < kMaxPlayers; ++i)
    if (i != last && !(game.scores[last].score > game.scores[i].score)) winner = false;
  if (winner) return true;
  if (!game.last_stand_cue_played) {
    PlaySoundCue(kCueLastStand);
    game.last_stand_cue_played = 1;
  }
  return false;
}

// The round over: its cues once; with the end countdown, the board cleared, the placings' points given and the
// countdown started.
void EndRound(vos::PPCContext& ctx, GameObject& game, bool leader_ended) {
  game.round_over = 1;
  // The end condition can hold over several frames, above all in a mode without the countdown, and
  // the cues must not start again on each of them.
  if (!game.end_cues_played) {
    if (leader_ended) PlaySoundCue(kCueLeaderWins);
    PlaySoundCue(kCueRoundEnd);
    PlaySoundCue(kCueRoundEndSecond);
    game.end_cues_played = 1;
  }
  if (game.end_countdown_enabled) {
    ClearBoard(ctx);
    // Each call adds to the series totals, so a round must come through here just once.
    AwardPlacingPoints();
    StartEndCountdown(2);
  }
}

}  // namespace

// Carries out respawning first and the end tests second, so the tests count the ships made in this
// call. Expects to run once per frame, since it lowers the respawn timers by a frame's time.
void RespawnAndRoundEnd(vos::PPCContext& ctx) {
  GameObject& game = Game();
  const int32_t rule = game.rules.life_rule;
  RespawnTogetherWhenAllDown(game, rule);
  const Respawns made = RespawnShips(game, rule);
  // WorldUpdate acts on this in a later frame, when the ships made now are down again.
  if (made.any) game.clear_board_request = 1;
  if (made.plain_cue) PlaySoundCue(kCueSpawn);
  if (made.any && game.zones_pending) PlacePendingZones(game);

  const bool out = OutOfLivesOrTime(game, rule);
  // Evaluated even when out is already true, because the result also chooses the extra cue in
  // EndRound.
  const bool leader_ended = LastOneInLeads(game, rule);
  if (out || leader_ended || game.end_request) EndRound(ctx, game, leader_ended);
}

namespace {

// Starts out reversed, with the minimum at the arena's far edge and the maximum at the near one,
// so the first point added sets both sides.
struct FramedBox {
  float min_x, min_y, max_x, max_y;
};

// Out of play the camera drifts back to the arena's centre, faster as the front end's clock runs, and its zoom
// back to 1.
void DriftToCentre(ScreenRect& rect, float dt, float zoom) {
  using namespace camera;
  float clock = float(*g_front_end_camera_clock) + dt;
  *g_front_end_camera_clock = clock;
  *g_camera_zoom = zoom + (1.0f - zoom) * kCz;
  float t = clock <= 0.0f ? kL : clock >= 1.0f ? kU : clock;
  float k = 1.0f - t * kCb1;
  // Scaling the centre each frame makes it approach 0 in ever smaller steps: with a k of 0.9 a
  // centre at 100 moves to 90, then 81.
  rect.centre_x = float(rect.centre_x) * k;
  rect.centre_y = float(rect.centre_y) * k;
}

// Each record's trail of three points follows its ship (its spawn point while it has none): at once with one
// player, each point lagging the one before with several. The box takes in every point.
void FollowTrails(GameObject& game, FramedBox& box) {
  using namespace camera;
  static const ColourRecord kYellow{1.0f, 1.0f, 0.0f, 1.0f};
  for (int32_t j = 0; j < game.record_count && j < kMaxPlayers; ++j) {
    PlayerRecord& r = game.records[j];
    float tx = r.spawn_point.x, ty = r.spawn_point.y;
    if (r.ship) {
      // The record holds the ship's guest address, which must be turned into a host pointer before
      // it is read.
      auto* ship = vos::GuestToHost<WorldObject>(r.ship);
      tx = ship->x;
      ty = ship->y;
    }
    Vector2* p = r.camera_trail;
    if (!Multiplayer()) {
      // The three points coincide, so a single record gives a box of no size at the ship.
      for (int i = 0; i < 3; ++i) p[i].x = tx, p[i].y = ty;
    } else {
      // Order matters: each point follows the new position of the one before it. With factors of
      // one half and a ship jumping from 0 to 100, the points move to 50, 25 and 12.5 in the first
      // frame.
      p[0].x = float(p[0].x) + (tx - float(p[0].x)) * kK1;
      p[0].y = float(p[0].y) + (ty - float(p[0].y)) * kK1;
      p[1].x = float(p[1].x) + (float(p[0].x) - float(p[1].x)) * kK2;
      p[1].y = float(p[1].y) + (float(p[0].y) - float(p[1].y)) * kK2;
      p[2].x = float(p[2].x) + (float(p[1].x) - float(p[2].x)) * kK3;
      p[2].y = float(p[2].y) + (float(p[1].y) - float(p[2].y)) * kK3;
    }
    for (int i = 0; i < 3; ++i) {
      float x = p[i].x, y = p[i].y;
      if (g_camera_debug_draw_flag->value) {
        const be<float> a[2] = {x - kS, y - kS}, b[2] = {x + kS, y + kS};
        WorldShapeQueue::Add(a, b, &kYellow);
      }
      box.min_x = std::fmin(box.min_x, x), box.min_y = std::fmin(box.min_y, y);
      box.max_x = std::fmax(box.max_x, x), box.max_y = std::fmax(box.max_y, y);
    }
  }
}

// One player: the camera eases toward the box's centre at zoom 1.
void FrameOnePlayer(ScreenRect& rect, const FramedBox& box, float zoom) {
  using namespace camera;
  float cx = (box.min_x + box.max_x) * kH, cy = (box.min_y + box.max_y) * kH;
  *g_camera_zoom = zoom + (1.0f - zoom) * kCz;
  // Covers a fixed share of the remaining distance per frame, so the camera slows as it gets near.
  rect.centre_x = float(rect.centre_x) + (cx - float(rect.centre_x)) * kCb1;
  rect.centre_y = float(rect.centre_y) + (cy - float(rect.centre_y)) * kCb1;
}

// Several players: the camera eases toward the box's centre and zooms out as the box grows wider or taller, up to
// a fixed share of the arena; the debug draw shows the centre, the box and the view.
void FrameAllPlayers(ScreenRect& rect, const FramedBox& box, float zoom, float ex, float ey) {
  using namespace camera;
  auto clamp = [](float v) { return v <= 0.0f ? kL : v >= 1.0f ? kU : v; };
  // The part of the box's width beyond a margin, as a share of what the arena allows, kept within
  // limits. h does the same for the height, and the larger of the two sets the zoom.
  float w = clamp((box.max_x - box.min_x - kMw) / ((ex - kEw) * kS));
  float h = clamp((box.max_y - box.min_y - kMh) / ((ey - kEh) * kS));
  float mx = kFx * kS * ex, my = kFy * kS * ey;
  float m = mx >= my ? mx : my;
  // The second factor of 0.5 puts the target halfway between the arena's centre and the middle of
  // the box: sides at 100 and 300 have their middle at 200, and the camera aims for 100.
  float ax = (box.min_x + box.max_x) * 0.5f * 0.5f, ay = (box.min_y + box.max_y) * 0.5f * 0.5f;
  rect.centre_x = float(rect.centre_x) + (ax - float(rect.centre_x)) * kCb2;
  rect.centre_y = float(rect.centre_y) + (ay - float(rect.centre_y)) * kCb2;
  float r = w >= h ? w : h;
  // Blends from 1 to m: with m at 1.5 and r at 0.5 the target is 1.25. The zoom then eases toward
  // it and does not jump.
  float target = 1.0f + (m - 1.0f) * r;
  float new_zoom = zoom + (target - zoom) * kCz;
  *g_camera_zoom = new_zoom;
  if (!g_camera_debug_draw_flag->value) return;
  static const ColourRecord kWhite{1, 1, 1, 1}, kGreen{0, 1, 0, 1}, kRed{1, 0, 0, 1};
  const be<float> a1[2] = {ax - kS, ay - kS}, b1[2] = {ax + kS, ay + kS};
  WorldShapeQueue::Add(a1, b1, &kWhite);
  const be<float> a2[2] = {box.min_x, box.min_y}, b2[2] = {box.max_x, box.max_y};
  WorldShapeQueue::Add(a2, b2, &kGreen);
  // The drawn view is cut off at the arena's size.
  float vx = std::fmin(kVa * new_zoom, ex), vy = std::fmin(kVb * new_zoom, ey);
  float bx = rect.centre_x, by = rect.centre_y;
  const be<float> a3[2] = {bx - vx, by - vy}, b3[2] = {bx + vx, by + vy};
  WorldShapeQueue::Add(a3, b3, &kRed);
}

// The shake's two phases turn on; its size follows the furthest grown of the large blasts.
void Shake(ScreenRect& rect, float dt) {
  using namespace camera;
  float d = float(*g_camera_shake_rate) * dt;
  float phase_b = float(*g_shake_phase_b) + d;
  float phase_a = float(*g_shake_phase) + d * kRa;
  // Subtracting the nearest whole number leaves a value from -0.5 to 0.5, so 2.75 becomes -0.25.
  // Keeping the phases small stops them from losing precision as floats over a long session.
  auto wrap = [](float phase) {
    double x = double(phase) * kPk;
    return float((x - std::nearbyint(x)) * kP);
  };
  phase_a = wrap(phase_a);
  phase_b = wrap(phase_b);
  *g_shake_phase = phase_a;
  *g_shake_phase_b = phase_b;
  float intensity = 0.0f;
  ForEachInList(kListBlasts, [&](WorldObject* object) {
    const auto* blast = reinterpret_cast<const Blast*>(object);
    // Other variants of blast do not shake the camera.
    if (blast->variant != 0) return;
    // How far the blast has grown: the envelope rises to its peak, then falls.
    float q = float(blast->current_radius) / float(blast->max_radius);
    float e = q < kH ? q * kE1 : 1.0f - (q - kH) * kE2;
    // The strongest blast counts; several at once do not add up.
    if (e > intensity) intensity = e;
  });
  // The intensity is squared, so half the intensity shakes a quarter as far. With no such blast
  // the size is 0 and both offsets are written as 0.
  float a = float(double(kQ * intensity * intensity) * std::cos(double(phase_a)));
  // The offset is replaced, not added to, and kept apart from the centre, so the shake never moves
  // the framed position.
  rect.offset_x = float(double(a) * std::cos(double(phase_b)));
  rect.offset_y = float(double(a) * std::sin(double(phase_b)));
}

}  // namespace

void UpdateCamera() {
  GameObject& game = Game();
  ScreenRect& rect = *g_screen_rect;
  const float dt = *g_frame_delta;
  float zoom = *g_camera_zoom;
  if (!InGame()) {
    DriftToCentre(rect, dt, zoom);
  } else if (!g_camera_follow_flag->value) {
    *g_front_end_camera_clock = 0.0f;
  } else {
    const float ex = *g_arena_extent, ey = *g_arena_bounds;
    // If the trails are not updated the box stays reversed. Its sides still add up to 0, so both
    // framing functions then steer toward the arena's centre.
    FramedBox box{ex, ey, -ex, -ey};
    if (game.rules.trail_update_flag) FollowTrails(game, box);
    if (!Multiplayer())
      FrameOnePlayer(rect, box, zoom);
    else
      FrameAllPlayers(rect, box, zoom, ex, ey);
    *g_front_end_camera_clock = 0.0f;
  }
  if (g_camera_shake_flag->value) Shake(rect, dt);
}

void WorldReset(vos::PPCContext& ctx) {
  // Empties the entity lists first and then resets the systems that go with them. The arena gets
  // its standard size back, so a change made during play does not outlast the reset.
  EntityManager::ClearAll(ctx);
  *g_player_died = 0u;
  *g_arena_extent = kArenaExtent;
  *g_arena_bounds = kArenaBounds;
  BackgroundGrid::Reset();
  SpawnDirector::Reset();
  PlayerShip::ResetStatics();
}

void ClearBoard(vos::PPCContext& ctx) {
  ForEachInList(kListEntities, [&](WorldObject* object) {
    if (object->Has(kFlagDead | kFlagPlayerShip)) return;
    // Each entity gets the kill message with itself as source and instigator, so no player is
    // named as the cause. The virtual call lets every type run its own reaction to being killed.
    vos::GuestLocal<EntityMessage> message(ctx);
    message->source = object;
    message->instigator = object;
    message->code = 0;
    vos::CallGuest<void>(ctx, VirtualFunction(object, EntitySlot::kOnKilled), vos::HostToGuest(object),
                         vos::HostToGuest(message.get()));
  });
  for (uint32_t list : {uint32_t(kListBullets), uint32_t(kListPowerUps), uint32_t(kListCollectibles),
                        uint32_t(kListBlasts)}) {
    ForEachInList(list, [](WorldObject* object) {
      // These lists are killed directly, without a message. Objects already dead are skipped so
      // that they are not killed twice.
      if (!object->Has(kFlagDead)) EntityManager::Kill(object);
    });
  }
}

// Sorts higher scores first. Equal scores fall back to the record index, because qsort promises no
// order for equal elements and the result would otherwise be unpredictable. The 64-bit scores are
// compared and not subtracted, as their difference may not fit the int that is returned.
int32_t CompareScoreRecords(const be<int32_t>* a, const be<int32_t>* b) {
  const GameObject& game = Game();
  int64_t sa = game.scores[*a].score, sb = game.scores[*b].score;
  if (sa < sb) return 1;
  if (sa > sb) return -1;
  return int32_t(*a) - int32_t(*b);
}

void RecordPlacing(int32_t slot_index, int32_t placing, int32_t points) {
  const GameObject& game = Game();
  if (slot_index < 0 || slot_index >= game.slot_count || slot_index >= kMaxPlayers) return;
  uint32_t user = uint32_t(int32_t(game.slots[slot_index].user));
  // The user is unsigned here, so a negative one fails this test too. The lobby keeps tallies for
  // users 0 to 3.
  if (user > 3) return;
  LobbyPlayer& tally = g_lobby_state->players[user];
  tally.last_value = placing;
  tally.last_increment = points;
  // The placing and its points replace the last round's; the total grows over the series.
  tally.series_total = tally.series_total + points;
}

void AwardPlacingPoints() {
  const GameObject& game = Game();
  be<int32_t> ids[4] = {0, 1, 2, 3};
  int32_t n = game.score_count;
  if (n <= 0) return;
  // Both ids and a row of the points table hold four entries.
  if (n > 4) n = 4;
  std::qsort(ids, size_t(n), sizeof(ids[0]), [](const void* a, const void* b) {
    return CompareScoreRecords(static_cast<const be<int32_t>*>(a), static_cast<const be<int32_t>*>(b));
  });
  int32_t row = n - 1;
  int64_t group_score = game.scores[ids[0]].score;
  int32_t placing = 0;
  for (int32_t i = 0; i < n; ++i) {
    const ScoreRecord& record = game.scores[ids[i]];
    // Placing moves to i only when the score drops, so ties share a place and the next place is
    // skipped. Scores 900, 700, 700, 100 give placings 0, 1, 1, 3 and, from the row for four, 4,
    // 2, 2 and 0 points.
    if (record.score < group_score) {
      group_score = record.score;
      placing = i;
    }
    int32_t points = (*g_placing_points)[row * 4 + placing];
    // Every record that played for this score receives the full points; they are not divided.
    for (int32_t k = 0; k < record.member_count && k < kMaxPlayers; ++k) {
      int32_t m = record.members[k];
      if (m < 0 || m >= kMaxPlayers) continue;
      int32_t a = game.records[m].slot_a, b = game.records[m].slot_b;
      RecordPlacing(a, placing, points);
      // A record with two different slots credits both users, while one whose slots are equal is
      // credited once.
      if (b != a) RecordPlacing(b, placing, points);
    }
  }
}

uint64_t ComputeStateHash() {
  // The hash covers the raw bytes of the game object, and each further object is hashed onto the
  // result so far. The order of the list therefore matters as much as its contents.
  uint64_t hash = vos::HashBytes(vos::kStateHashSeed, g_game_object.get(), sizeof(GameObject));
  vos::GuestHeap* heap = vos::ActiveGuestHeap();
  ForEachInList(kListWorldObjects, [&](WorldObject* object) {
    // Asks the heap for the size of the block, which takes in the fields of the derived type. If
    // the heap does not know it, the common base part is hashed alone.
    uint32_t size = heap ? heap->SizeOf(vos::HostToGuest(object)) : 0;
    if (size == 0) size = sizeof(WorldObject);
    hash = vos::HashBytes(hash, object, size);
  });
  return hash;
}

namespace {
// The comma expression registers the hash source during static initialisation and gives the
// constant its value.
const bool kStateHashRegistered = (vos::SetStateHashSource(&ComputeStateHash), true);
}  // namespace

VOS_GUEST_FUNCTION(WorldUpdate);
VOS_GUEST_FUNCTION(WorldReset);
VOS_GUEST_FUNCTION(ClearBoard);
VOS_GUEST_FUNCTION(AwardPlacingPoints);
VOS_GUEST_FUNCTION(RecordPlacing);
VOS_GUEST_FUNCTION(CompareScoreRecords);

}  // namespace ozu
