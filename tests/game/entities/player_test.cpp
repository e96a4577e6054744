// The player ship: construction, the stick filter and update, volleys and bombs, contact and death.
#include <gtest/gtest.h>

#include <cmath>

#include "draw/video_mode.h"
#include "effects/particle_system.h"
#include "entities/bullet.h"
#include "entities/player_constants.h"
#include "entities/player_records.h"
#include "entities/player_ship.h"
#include "entities/spawner_constants.h"
#include "online/profile_tasks.h"
#include "pickups/zone_entity.h"
#include "render/camera.h"
#include "state/game_flow.h"
#include "spawner/spawn_pacing.h"
#include "state/game_object.h"
#include "state/pad_input.h"
#include "support/world_fixture.h"
#include "vos/chrono/clock.h"

namespace ozu::test {
namespace {

// Starts each test with one side of one player holding three bombs, at 60 frames a second and with
// an identity camera. Tests drive the ship by calling PlayerShip's methods directly, by SetPad
// followed by Update, or by Step() for a contact found in the world's tick, then read cues,
// particles and object lists back.
class PlayerTest : public WorldTest {
 protected:
  PlayerTest() {
    g_frame_rate_and_screen->frame_rate = 60;
    GameObject& game = *g_game_object;
    // A ship made with slot 0 and user 0 keeps its score in scores[0] and its per-user data in
    // records[0]. The slot and the user are separate indices: user 2 registers its ship in
    // records[2] whatever its slot.
    game.score_count = 1;
    game.record_count = 1;
    game.scores[0].member_count = 1;
    game.scores[0].members[0] = 0;
    game.scores[0].bombs = 3;
    // Needed besides the stock above: with start_bombs at 0 and kRuleNoExtraBombs set, the trigger
    // is dead however many bombs are left.
    game.rules.start_bombs = 3;
    // Saved options as a fresh profile has them (the right stick aims), as the online start-up leaves them.
    for (int32_t player = 0; player < 4; ++player) PlayerSlots::Reset(player);
    // The arena camera: up is +y.
    for (int i = 0; i < 16; ++i) g_camera_frame->m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    // The source counts in nanoseconds, so now_ms = 1000 becomes 1,000,000,000. Time stands still
    // until a test adds to now_ms, which lets two events share one instant.
    vos::chrono::Clock::SetSourceForTesting([this] { return now_ms * 1'000'000ull; });
    // Set-up may have left recorded calls behind; clearing last means a test's first cue check
    // covers its own actions.
    ClearRecordedCalls();
    CollectParticles();
  }
  int32_t Particles() const { return CollectedParticles(); }
  // The clock source captures this fixture, so it must be taken out before the object is gone; a
  // later clock read would otherwise go through a dangling pointer.
  ~PlayerTest() override { vos::chrono::Clock::SetSourceForTesting(nullptr); }

  // Allocates the ship in guest memory and runs its constructor by hand, because tests compare its
  // guest address with the one stored in the player record. The ship registers itself on the
  // world's lists, so it is removed with Kill and Flush, not deleted here. Number 0 means an
  // unnumbered player.
  PlayerShip* NewShip(float x = 0.0f, float y = 0.0f, int32_t slot = 0, int32_t user = 0, int32_t number = 0,
                      int32_t style = 0) {
    auto* ship = vos::GuestToHost<PlayerShip>(vos::GuestNew(sizeof(PlayerShip)));
    const be<float> position[2] = {x, y};
    PlayerShip::Construct(ship, position, 0, 0, slot, user, number, style);
    return ship;
  }
  // A ship past its spawn: materialised, unshielded.
  PlayerShip* ReadyShip(float x = 0.0f, float y = 0.0f, int32_t slot = 0, int32_t user = 0) {
    // A new ship carries its spawn shield, and under a shield a contact kills the other object
    // instead of the ship. Tests that need a vulnerable ship depend on the timer being 0.
    PlayerShip* ship = NewShip(x, y, slot, user);
    ship->Object()->flags &= ~uint32_t(kFlagMaterialising);
    ship->shield_timer = 0.0f;
    return ship;
  }
  std::vector<int64_t> Cues() const {
    return CueDouble::Cues();
  }
  // Killed objects stay on their list until the flush, so dead bullets are skipped to give the
  // number in flight. The cast relies on a Bullet starting with its WorldObject base.
  std::vector<Bullet*> Bullets() const {
    std::vector<Bullet*> out;
    for (WorldObject* o : OnList(kListBullets))
      if (!o->Has(kFlagDead)) out.push_back(reinterpret_cast<Bullet*>(o));
    return out;
  }
  // Pad 0 with the given sticks (-1..1, up positive as the controller reports it) and triggers (0..1).
  void SetPad(float lx, float ly, float rx = 0.0f, float ry = 0.0f, float lt = 0.0f, float rt = 0.0f) {
    // The pad is made on the first call and reused, so later calls change the state the game
    // already points at. A test that never calls this leaves g_pad_input untouched.
    if (!pad_) {
      pad_ = machine.New<PadState>();
      g_pad_input->count = 1;
      g_pad_input->pads = vos::HostToGuest(pad_);
    }
    pad_->connected = 1;
    // Maps 1 to 32767 and -1 to -32767. Inputs must stay within -1..1: 1.5 would give 49151, which
    // does not fit int16_t.
    auto raw = [](float v) { return int16_t(std::lround(v * 32767.0f)); };
    pad_->state.thumb_lx = raw(lx);
    pad_->state.thumb_ly = raw(ly);
    pad_->state.thumb_rx = raw(rx);
    pad_->state.thumb_ry = raw(ry);
    // The cast cuts off the fraction: 1 gives 255, 0.5 gives 127.
    pad_->state.left_trigger = uint8_t(lt * 255.0f);
    pad_->state.right_trigger = uint8_t(rt * 255.0f);
  }

  uint64_t now_ms = 1000;
  // Null until the first SetPad; the memory belongs to machine.
  PadState* pad_ = nullptr;
};

TEST_F(PlayerTest, ConstructionPicksShapeAndColourByPlayerAndStyle) {
  EntityClassRecord* base = AddClassRecord("ship", true);
  base->line_colour[0] = 0.5f;
  base->line_brightness = 1.0f;
  EntityClassRecord* styles[4];
  for (int i = 0; i < 4; ++i) {
    styles[i] = AddClassRecord(kShipStyleNames[i], true);
    // Brightness times first component gives 0.2, 0.4, 0.6 and 0.8 for the four styles and 0.5 for
    // the class record, so the first colour component alone tells which record was used.
    styles[i]->line_colour[0] = 0.1f * float(i + 1);
    styles[i]->line_colour[1] = 1.0f;
    styles[i]->line_brightness = 2.0f;
  }
  // The style indexes the shape directly, while player number n takes its colour from style n - 1.
  // Number 2 with style 3 therefore has the shape of styles[3] and the colour of styles[1], whose
  // first component comes out as 2.0 x 0.2 = 0.4.
  struct Case {
    int32_t number, style;
    const EntityClassRecord* shape;
    const EntityClassRecord* colour;
  } cases[] = {
      {0, 2, base, base},            // unnumbered: the class shape and its colour
      {2, 3, styles[3], styles[1]},  // the style's shape, the player's colour
      {1, 4, base, styles[0]},       // a style past 3 keeps the class shape
      {1, -1, base, styles[0]},
      {5, 0, styles[0], styles[0]},  // a number past 4 takes the colour from the shape
  };
  for (const Case& c : cases) {
    PlayerShip* ship = NewShip(0, 0, 0, 0, c.number, c.style);
    EXPECT_EQ(ship->base.shape.Resolve(), vos::HostToGuest(c.shape)) << c.number << " " << c.style;
    EXPECT_EQ(ship->colour_ref.Resolve(), vos::HostToGuest(c.colour)) << c.number << " " << c.style;
    EXPECT_EQ(float(ship->Object()->colour[0]), c.colour->line_brightness * c.colour->line_colour[0]);
  }
  // No records at all: the colour stays white and nothing fails.
}

TEST_F(PlayerTest, ConstructionStateListsAndTheSharedOutline) {
  g_game_object->play_clock = 5.0f;
  PlayerShip* first = NewShip(10.0f, 20.0f, 1, 2, 0, 0);
  WorldObject* o = first->Object();
  EXPECT_EQ(uint32_t(o->flags) & 0x4012u, 0x4012u);
  EXPECT_EQ(o->kind, kKindPlayerShip);
  EXPECT_EQ(float(first->shield_timer), kSpawnShieldTime);
  EXPECT_EQ(first->shield_ring, 1);
  // 16 points of hull plus 40 ring segments of two ends each: 16 + 80 = 96.
  EXPECT_EQ(uint32_t(o->line_count), 96u);
  EXPECT_EQ(o->line_points, g_ship_outline.guest());
  EXPECT_EQ(float(o->colour[0]), 1.0f);  // no record resolves
  // The spawn order is the play clock plus less than one frame. FindEarliestPlayer picks the live
  // ship with the lowest value, so it decides who counts as the earliest player.
  EXPECT_GE(float(first->spawn_order), 5.0f);
  EXPECT_LT(float(first->spawn_order), 5.0f + kTestFrameDelta);
  EXPECT_EQ(g_game_object->records[2].ship, vos::HostToGuest(first));
  EXPECT_EQ(OnList(kListPlayerShips), std::vector<WorldObject*>{o});
  // The ring: 40 segments of radius R; point 16 is at angle 0.
  EXPECT_FLOAT_EQ(float((*g_ship_outline)[32]), kShieldRingRadius);
  // Points are x, y pairs, so index 2 x 95 is the x of the last point. It closes the ring back at
  // angle 0, within a tolerance because a full turn computed in floats need not land exactly on
  // the start.
  EXPECT_NEAR(float((*g_ship_outline)[2 * 95]), kShieldRingRadius, 1e-3f);
  EXPECT_EQ(float((*g_ship_outline)[0]), float((*g_ship_outline_template)[0]));

  // Built once: a changed unit does not rebuild it for later ships.
  const float ring_point = (*g_ship_outline)[34];
  *g_ring_angle_unit = 1.0f;
  NewShip();
  EXPECT_EQ(float((*g_ship_outline)[34]), ring_point);

  // The destructor clears the record's ship word and leaves list 2.
  EntityManager::Kill(o);
  // Kill just queues the ship; the destructor that clears the record and unlinks the list node
  // runs here. The ship left on the list is the second one, made above with user 0.
  Flush();
  EXPECT_EQ(g_game_object->records[2].ship, 0u);
  EXPECT_EQ(OnList(kListPlayerShips).size(), 1u);
}

TEST_F(PlayerTest, StickDeadZoneAndFullDeflection) {
  // A deflection of exactly the radius passes through unscaled, so the output jumps from 0 to
  // kDeadZoneRadius with no ramp between. (3, 4) has length 5 and is divided down to (0.6, 0.8).
  struct Case {
    float x, y, ox, oy;
  } cases[] = {
      {0.0f, 0.0f, 0.0f, 0.0f},
      {kDeadZoneRadius * 0.99f, 0.0f, 0.0f, 0.0f},  // just inside: nothing
      {0.0f, -kDeadZoneRadius, 0.0f, -kDeadZoneRadius},
      {0.6f, 0.8f, 0.6f, 0.8f},
      {3.0f, 4.0f, 0.6f, 0.8f},  // never longer than 1
  };
  for (const Case& c : cases) {
    be<float> out[2];
    PlayerShip::ApplyStickDeadZone(out, c.x, c.y);
    EXPECT_FLOAT_EQ(float(out[0]), c.ox) << c.x << "," << c.y;
    EXPECT_FLOAT_EQ(float(out[1]), c.oy) << c.x << "," << c.y;
  }
}

TEST_F(PlayerTest, TheStickMovesTheShipAsSeenByTheCamera) {
  PlayerShip* ship = ReadyShip();
  SetPad(1.0f, 0.0f);  // right
  PlayerShip::Update(ctx, ship);
  EXPECT_GT(float(ship->Object()->vx), 0.0f);
  EXPECT_NEAR(float(ship->Object()->vy), 0.0f, 1e-3f);
  EXPECT_NEAR(float(ship->thrust), 1.0f, 1e-4f);
  EXPECT_EQ(Particles(), 4);  // the exhaust of one steering frame
  EXPECT_EQ(Bullets().size(), 0u);
  SetPad(1.0f, 1.0f);  // past full deflection: the thrust is clamped to 1
  PlayerShip::Update(ctx, ship);
  EXPECT_NEAR(float(ship->thrust), 1.0f, 1e-6f);
  SetPad(0.0f, 1.0f);  // up
  // The ship was facing right after the earlier steps and turns over several frames, so one update
  // would not be enough for the heading check.
  for (int i = 0; i < 30; ++i) PlayerShip::Update(ctx, ship);
  EXPECT_GT(float(ship->Object()->vy), 0.0f);
  EXPECT_NEAR(float(ship->Object()->angle), kShipStartAngle, 0.01f);  // turned to face up

  // Just inside the dead zone: no thrust, the ship coasts and does not turn.
  SetPad(kDeadZoneRadius * 0.9f, 0.0f);
  const float angle = ship->Object()->angle;
  const int32_t particles = Particles();
  PlayerShip::Update(ctx, ship);
  EXPECT_EQ(float(ship->thrust), 0.0f);
  EXPECT_EQ(float(ship->Object()->angle), angle);
  EXPECT_EQ(Particles(), particles);  // drifting emits nothing
}

TEST_F(PlayerTest, TheAimStickFiresAVolleyAndTheFreeViewTakesTheSticks) {
  PlayerShip* ship = ReadyShip();
  SetPad(0.0f, 0.0f, 1.0f, 0.0f);  // aim right
  PlayerShip::Update(ctx, ship);
  ASSERT_EQ(Bullets().size(), 3u);
  for (Bullet* b : Bullets()) EXPECT_GT(float(b->base.vx), 0.0f);
  EXPECT_FLOAT_EQ(float(ship->fire_timer), kNormalInterval);

  // Free view on: no stick input, but the bomb still goes off.
  g_view_state->value = 1;
  // Clears the wait left by the first volley; otherwise the missing bullets could be put down to
  // the fire interval instead of the free view.
  ship->fire_timer = 0.0f;
  SetPad(1.0f, 0.0f, 1.0f, 0.0f, 1.0f);
  PlayerShip::Update(ctx, ship);
  EXPECT_EQ(Bullets().size(), 3u);
  EXPECT_EQ(float(ship->thrust), 0.0f);
  EXPECT_EQ(int32_t(g_game_object->scores[0].bombs), 2);
}

TEST_F(PlayerTest, PowerUpsExpiringTogetherPlayOneCue) {
  PlayerShip* ship = ReadyShip();
  // Half a frame on both timers makes them run out within the same update. The clock does not move
  // between the two expiries, so the second cue is held back, though its timer still reaches 0.
  ship->speed_timer = kTestFrameDelta * 0.5f;
  ship->power_timer = kTestFrameDelta * 0.5f;
  PlayerShip::Update(ctx, ship);
  EXPECT_EQ(Cues(), std::vector<int64_t>{kCueSpeedExpired});
  EXPECT_EQ(float(ship->power_timer), 0.0f);
  // 35 ms later another expiry plays.
  ClearRecordedCalls();
  now_ms += 35;
  ship->slow_timer = kTestFrameDelta;
  PlayerShip::Update(ctx, ship);
  EXPECT_EQ(Cues(), std::vector<int64_t>{kCueSlowExpired});
  // A timer already at 0 does nothing.
  ClearRecordedCalls();
  // Moves well past the gap that mutes a second cue, so the silence below can come from nothing
  // but the timer being 0 already.
  now_ms += 100;
  be<float> timer = 0.0f;
  TickCueTimer(&timer, 1);
  EXPECT_TRUE(Cues().empty());
}

TEST_F(PlayerTest, ShieldWarningAndBlinkAtSixtyHertz) {
  // The value after is what the timer holds once Update has taken its frame off, hence the added
  // kTestFrameDelta. At 1.5 the ring is steady; at 0.95 and 0.91 it blinks, first hidden, then
  // shown, and of these the warning cue sounds at 0.91 alone.
  struct Case {
    float after;
    bool cue, ring;
  } cases[] = {{0.95f, false, false}, {0.91f, true, true}, {1.5f, false, true}};
  for (const Case& c : cases) {
    PlayerShip* ship = ReadyShip();
    ship->shield_timer = c.after + kTestFrameDelta;
    ClearRecordedCalls();
    PlayerShip::Update(ctx, ship);
    EXPECT_EQ(Cues() == std::vector<int64_t>{kCueShieldEnding}, c.cue) << c.after;
    EXPECT_EQ(ship->shield_ring != 0, c.ring) << c.after;
    // Hiding the ring merely shortens the line count to the 16 hull points. The outline is shared
    // by the ships, so a blink must not touch the points themselves.
    EXPECT_EQ(uint32_t(ship->Object()->line_count), c.ring ? 96u : 16u);
  }
}

TEST_F(PlayerTest, AllShipsFrozenCutTheFreeze) {
  PlayerShip* a = ReadyShip();
  PlayerShip* b = ReadyShip(100.0f, 0.0f);
  a->freeze_timer = 5.0f;
  b->freeze_timer = 5.0f;
  PlayerShip::Update(ctx, a);
  // With no unfrozen ship left, the remaining 5 is cut to one frame's delta times kHoldConstant.
  EXPECT_FLOAT_EQ(float(a->freeze_timer), kTestFrameDelta * kHoldConstant);
  EXPECT_FLOAT_EQ(float(a->shield_timer), kHoldConstant - kTestFrameDelta);  // held, then this frame's step
  // One unfrozen ship is enough to leave the freeze alone: it then counts down normally, from 5 by
  // one frame.
  b->freeze_timer = 0.0f;
  a->freeze_timer = 5.0f;
  PlayerShip::Update(ctx, a);
  EXPECT_FLOAT_EQ(float(a->freeze_timer), 5.0f - kTestFrameDelta);
}

TEST_F(PlayerTest, VolleysByModeAndPower) {
  // A numbered ship plays kCueNumberedVolley plus its record's voice_index, here sound; an
  // unnumbered one plays the plain or power cue. A refused volley leaves the fire timer at 0,
  // which is why those rows expect interval 0, whereas the silent row with sound 4 still fires and
  // starts its interval.
  struct Case {
    int32_t mode;
    float power;
    int32_t number, sound;
    size_t bullets;
    float interval;
    std::vector<int64_t> cues;
    bool in_zone = false;
  } cases[] = {
      {0, 0.0f, 0, 0, 3, kNormalInterval, {kCueVolley}},  // power exactly 0: three bullets
      {0, 1.0f, 0, 0, 7, kPowerInterval, {kCuePowerVolley}},
      {0, 0.0f, 2, 3, 3, kNormalInterval, {kCueNumberedVolley + 3}},
      {0, 0.0f, 2, 4, 3, kNormalInterval, {}},  // a volley sound past 3 is silent
      {4, 0.0f, 0, 0, 0, 0.0f, {}},             // mode 4 never fires
      {5, 0.0f, 0, 0, 0, 0.0f, {}},             // mode 5 only inside a zone (there is none)
      {5, 0.0f, 0, 0, 3, kNormalInterval, {kCueVolley}, true},
  };
  for (const Case& c : cases) {
    // Bullets from the previous case would otherwise be counted in this one.
    EntityManager::ClearAll(ctx);
    ClearRecordedCalls();
    g_game_object->rules.mode = c.mode;
    g_game_object->records[0].voice_index = c.sound;
    g_game_object->scores[0].award_flag_a = 0;
    PlayerShip* ship = ReadyShip();
    if (c.in_zone) {
      auto* zone = vos::GuestToHost<ZoneEntity>(vos::GuestNew(kZoneBytes));
      // Built at the ship's own position, so the ship is inside it and mode 5 allows the volley.
      // The calls recorded while building it are dropped next, leaving the volley's cue alone.
      ZoneEntity::Construct(zone, &ship->Object()->x);
      ClearRecordedCalls();
    }
    ship->power_timer = c.power;
    ship->player_number = c.number;
    const be<float> aim[2] = {0.0f, 2.0f};
    PlayerShip::FireVolley(ctx, ship, aim);
    EXPECT_EQ(Bullets().size(), c.bullets) << c.mode << " " << c.power;
    EXPECT_FLOAT_EQ(float(ship->fire_timer), c.interval);
    EXPECT_EQ(Cues(), c.cues);
    EXPECT_EQ(WeaponUsed(g_game_object->scores[0]), c.bullets ? 1 : 0);
    for (Bullet* b : Bullets()) EXPECT_EQ(b->base.owner_player.get(), ship->Object());
  }
}

TEST_F(PlayerTest, BombLatchCooldownAndEmptyStock) {
  PlayerShip* ship = ReadyShip();
  auto press = [&](float v) { PlayerShip::TriggerBomb(ctx, ship, v, 0.0f); };
  press(1.0f);
  EXPECT_EQ(int32_t(g_game_object->scores[0].bombs), 2);
  EXPECT_EQ(Cues(), std::vector<int64_t>{kCueBomb});
  ASSERT_EQ(OnList(kListBlasts).size(), 1u);  // the bomb's blast, credited to the ship
  EXPECT_EQ(OnList(kListBlasts)[0]->owner_player.get(), ship->Object());
  // The bomb does not call the spawner itself: the game library installs SpawnDirector::EaseOff as
  // the handler of g_bomb_pacing_hook when it loads, so no start-up is needed here.
  EXPECT_EQ(float(g_spawner_pacing->start_delay), kEaseOffDelay);  // the spawner eases off
  press(1.0f);  // held: one bomb per press
  press(0.4f);  // released
  // Setting the latch on a refused press means a trigger held through the cool-down does not set
  // off a bomb when it ends; it has to be released first.
  press(1.0f);  // cool-down runs: nothing spent, latch set
  EXPECT_EQ(int32_t(g_game_object->scores[0].bombs), 2);
  EXPECT_EQ(ship->bomb_latch, 1);
  EXPECT_EQ(Cues().size(), 1u);

  // An empty stock: cue 53 once per press, the cool-down restarts, the stock stays 0.
  g_game_object->scores[0].bombs = 0;
  ship->bomb_cooldown = 0.0f;
  // Both the zeroed cool-down and this release are needed: with either missing, the next press is
  // turned away before the empty stock is noticed.
  press(0.0f);
  ClearRecordedCalls();
  press(1.0f);
  press(1.0f);
  EXPECT_EQ(Cues(), std::vector<int64_t>{kCueNoBomb});
  EXPECT_EQ(float(ship->bomb_cooldown), kBombCooldownTime);
  EXPECT_EQ(int32_t(g_game_object->scores[0].bombs), 0);

  // No preset bombs and the no-bombs rule: the trigger does nothing at all.
  g_game_object->rules.start_bombs = 0;
  g_game_object->rules.rule_flags = kRuleNoExtraBombs;
  ship->bomb_cooldown = 0.0f;
  press(0.0f);
  // The latch is left from the presses above. Under this rule the call returns before it looks at
  // the trigger, so even a release does not clear it.
  EXPECT_EQ(ship->bomb_latch, 1);
  ClearRecordedCalls();
  press(1.0f);
  EXPECT_TRUE(Cues().empty());
}

TEST_F(PlayerTest, ShieldedContactKillsEntitiesAndRemovesBullets) {
  PlayerShip* ship = ReadyShip();
  ship->shield_timer = 1.0f;
  TestEntity* entity = NewTestEntity(ctx, 5.0f, 0.0f);
  WorldObject* shot = NewWorldObject(5.0f, 0.0f);
  // The shot is a plain object, not an entity; this flag is what lets the shield remove it. The
  // third object has neither trait and survives, though its contact still plays the cue.
  shot->flags |= kFlagKeptInArena;
  WorldObject* neither = NewWorldObject(5.0f, 0.0f);
  for (WorldObject* source : {&entity->base.base, shot, neither}) Message(ship->Object(), source, 2, EntitySlot::kOnHit);
  EXPECT_TRUE(entity->base.base.Has(kFlagDead));  // the entity got a killed message
  EXPECT_TRUE(shot->Has(kFlagDead));
  EXPECT_FALSE(neither->Has(kFlagDead));
  // In order: the entity's contact and its death sound 2, then one contact cue each for the shot
  // and the plain object. Only the entity adds to the shield kills.
  EXPECT_EQ(Cues(), (std::vector<int64_t>{kCueShieldContact, 2, kCueShieldContact, kCueShieldContact}));
  EXPECT_EQ(int32_t(ShieldKills(g_game_object->scores[0])), 1);
  EXPECT_EQ(ShieldContact(g_game_object->scores[0]), 1);
  EXPECT_FALSE(ship->Object()->Has(kFlagDead));

  // Invulnerable or in the bomb's cool-down: nothing at all, even when shielded.
  ClearRecordedCalls();
  // The shield is still running from above, so the silence that follows is due to the invulnerable
  // switch and then to the bomb's cool-down.
  g_player_invulnerable->value = 1;
  Message(ship->Object(), neither, 2, EntitySlot::kOnHit);
  g_player_invulnerable->value = 0;
  ship->bomb_cooldown = 0.5f;
  Message(ship->Object(), neither, 2, EntitySlot::kOnHit);
  EXPECT_TRUE(Cues().empty());
}

TEST_F(PlayerTest, ContactThroughTheTickKillsAnUnshieldedShip) {
  PlayerShip* ship = ReadyShip();
  g_game_object->records[0].ship = vos::HostToGuest(ship);
  // 11 is the lowest count that starts the progress timer on death; the window runs to 74.
  g_game_object->records[0].bonus_shot_kills = 11;
  TestEntity* enemy = NewTestEntity(ctx, 10.0f, 0.0f);
  enemy->base.base.flags |= kFlagHostile;
  Step();
  EXPECT_TRUE(ship->Object()->Has(kFlagDead));
  EXPECT_EQ(*g_player_died, 1u);
  EXPECT_EQ(int32_t(Deaths(g_game_object->scores[0])), 1);
  EXPECT_EQ(float(DeathPosition(g_game_object->records[0]).x), float(ship->Object()->x));
  EXPECT_EQ(float(ProgressTimer(g_game_object->records[0])), kProgressTimerStart);
  // The killer shatters into debris and is gone.
  EXPECT_TRUE(enemy->base.base.Has(kFlagDead));
  EXPECT_EQ(OnList(kListKind7).size(), 1u);
  EXPECT_EQ(float(g_spawner_pacing->start_delay), kRecoveryDelay);  // mode 0: the spawner backs off
  // Just the first cue is pinned, as the killer's own death can add others after the ship's.
  EXPECT_EQ(Cues().front(), kCuePlayerDeath);

  // Mode 7 lets kinds 19 and 3 through.
  PlayerShip* other = ReadyShip(300.0f, 0.0f);
  g_game_object->rules.mode = 7;
  TestEntity* passer = NewTestEntity(ctx, 300.0f, 0.0f, 19);
  PlayerShip::OnContact(ctx, other, &passer->base.base);
  EXPECT_FALSE(other->Object()->Has(kFlagDead));
}

// Mode 7 alone lets the entities of kinds 19 and 3 through the ship; anything else, or any mode else, kills it.
TEST_F(PlayerTest, OnlyModeSevenLetsKindsNineteenAndThreeThrough) {
  // Kinds 2, 4 and 18 sit next to the two exempt ones, so a range test in place of an exact match
  // would fail here. Mode 6 does the same for the mode.
  struct Case {
    int32_t mode;
    uint32_t kind;
    bool dies;
  } cases[] = {{7, 19, false}, {7, 3, false}, {7, 4, true}, {7, 2, true}, {7, 18, true},
               {6, 19, true},  {6, 3, true},  {0, 19, true}, {1, 3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.kind));
    g_game_object->rules.mode = c.mode;
    PlayerShip* ship = ReadyShip(300.0f, 0.0f);
    TestEntity* touching = NewTestEntity(ctx, 300.0f, 0.0f, c.kind);
    // Called directly with no tick in between, so the ships and entities that earlier cases left
    // at this spot do not interfere.
    PlayerShip::OnContact(ctx, ship, &touching->base.base);
    EXPECT_EQ(ship->Object()->Has(kFlagDead), c.dies);
  }
}

TEST_F(PlayerTest, ADeathWithoutSourceAndTheLastShipRule) {
  GameObject& game = *g_game_object;
  game.record_count = 2;
  PlayerShip* a = ReadyShip(0, 0, 0, 0);
  // Both ships share score slot 0, but user 1 gives this one its own record, hence the record
  // count of 2.
  PlayerShip* b = ReadyShip(100, 0, 0, 1);
  game.records[0].bonus_shot_kills = 75;  // outside 11..74: no progress timer
  ClearRecordedCalls();
  // With no source there is nothing to shatter, so the death plays its cue and leaves no debris on
  // kListKind7.
  SendEntityMessage(ctx, EntitySlot::kOnKilled, a->Object(), nullptr, nullptr, 1);
  EXPECT_TRUE(a->Object()->Has(kFlagDead));
  EXPECT_EQ(Cues(), std::vector<int64_t>{kCuePlayerDeath});
  EXPECT_TRUE(OnList(kListKind7).empty());
  EXPECT_EQ(float(ProgressTimer(game.records[0])), 0.0f);
  EXPECT_EQ(*g_player_died, 0u);  // the second ship lives
  SendEntityMessage(ctx, EntitySlot::kOnKilled, b->Object(), nullptr, nullptr, 1);
  EXPECT_EQ(*g_player_died, 1u);
}

TEST_F(PlayerTest, ADeathFilesItsStampPositionProgressWindowAndLabelByTheRules) {
  // The stamp is filed in every case. The position needs a game outside the lobby; the timer also
  // needs mode 0 and a count in 11..74, so 30 in mode 1 starts nothing. The label request is the
  // reverse: a lobby game with two sides.
  struct Case {
    const char* name;
    uint8_t lobby;  // no awards
    int32_t mode, sides, progress;
    bool position;
    float timer;
    uint8_t label;
  } cases[] = {
      {"below the progress window", 0, 0, 1, 10, true, 0.0f, 0},
      {"its first count", 0, 0, 1, 11, true, kProgressTimerStart, 0},
      {"its last count", 0, 0, 1, 74, true, kProgressTimerStart, 0},
      {"past it", 0, 0, 1, 75, true, 0.0f, 0},
      {"another mode", 0, 1, 1, 30, true, 0.0f, 0},
      {"a lobby game of two sides", 1, 0, 2, 30, false, 0.0f, 1},
      {"a lobby game of one side", 1, 0, 1, 30, false, 0.0f, 0},
  };
  GameObject& game = *g_game_object;
  float clock = 10.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game.rules.multiplayer = c.lobby;
    game.rules.mode = c.mode;
    game.score_count = c.sides;
    // The clock moves on by 1.5 per case, 11.5 for the first and 13 for the second, so a stamp
    // left by an earlier case cannot pass.
    game.play_clock = clock += 1.5f;
    PlayerRecord& r = game.records[0];
    ProgressCounter(r) = c.progress;
    ProgressTimer(r) = 0.0f;
    LabelRequest(r) = 0;
    // The cases share one record, so its fields are set back first. -1 differs from the ship's 40
    // and -30 and from the clock, which shows whether the death wrote them.
    DeathStamp(r) = -1.0f;
    DeathPosition(r).x = DeathPosition(r).y = -1.0f;
    PlayerShip* ship = ReadyShip(40.0f, -30.0f);
    SendEntityMessage(ctx, EntitySlot::kOnKilled, ship->Object(), nullptr, nullptr, 1);
    ASSERT_TRUE(ship->Object()->Has(kFlagDead));
    EXPECT_EQ(float(DeathStamp(r)), clock);
    EXPECT_EQ(float(DeathPosition(r).x), c.position ? 40.0f : -1.0f);
    EXPECT_EQ(float(DeathPosition(r).y), c.position ? -30.0f : -1.0f);
    EXPECT_EQ(float(ProgressTimer(r)), c.timer);
    EXPECT_EQ(LabelRequest(r), c.label);
  }
}

TEST_F(PlayerTest, SlidingAlongTheBorderAndItsCue) {
  PlayerShip* ship = ReadyShip();
  WorldObject* o = ship->Object();
  // The correction points back into the arena. Just the speed into the wall is removed, so (5, 3)
  // becomes (0, 3) and the ship slides on along the border.
  const be<float> correction[2] = {-1.0f, 0.0f};  // the right-hand border
  o->vx = 5.0f;
  o->vy = 3.0f;
  PlayerShip::OnArenaEdge(ship, correction);
  EXPECT_EQ(float(o->vx), 0.0f);
  EXPECT_EQ(float(o->vy), 3.0f);
  PlayerShip::OnArenaEdge(ship, correction);
  EXPECT_EQ(Cues(), std::vector<int64_t>{kCueArenaBorder});  // once while it stays
  EXPECT_EQ(int32_t(ship->wall_contact), 2);
}

TEST_F(PlayerTest, DebugCommandsGrantToTheFirstSlotAndShieldTheEarliestShip) {
  // Both grants go to scores[0] and work with no ship in play, since none has been made yet. The
  // bomb adds to the fixture's stock: 3 + 1 = 4.
  GiveExtraLife();
  GiveExtraBomb();
  EXPECT_EQ(int32_t(g_game_object->scores[0].lives), 1);
  EXPECT_EQ(int32_t(g_game_object->scores[0].bombs), 4);
  EXPECT_EQ(float(g_game_object->scores[0].life_flash), 1.0f);
  EXPECT_EQ(Cues(), (std::vector<int64_t>{kCueExtraLife, kCueExtraBomb}));
  DebugShieldEarliestPlayer();  // no ship: nothing
  PlayerShip* ship = ReadyShip();
  DebugShieldEarliestPlayer();
  EXPECT_EQ(float(ship->shield_timer), kDebugShieldTime);
}

}  // namespace
}  // namespace ozu::test
