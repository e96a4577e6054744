/*
 * Runs a player's ship from construction to death: steering, firing, bombs, power-up timers,
 * shield, exhaust and label. Each update reads the pads into a ShipControls, lets the power-up
 * step alter the movement, then thrusts, fires and counts down the shield before choosing which
 * outline to draw. Contacts arrive through the vtable: OnContact sends a hit message to the ship
 * itself, and OnHit either spends it on the shield or passes it on to Die. The ship reaches its
 * score record through `slot` and its player record through `user`, and both lookups may give
 * null. The outline arrays, the cue tick and the edge run state are shared by all ships.
 */
#include "entities/player_ship.h"

#include <cmath>

#include "cue/cue_playback.h"
#include "draw/video_mode.h"
#include "effects/colour_cycle.h"
#include "effects/particle_system.h"
#include "entities/blast.h"
#include "entities/bullet.h"
#include "entities/debris.h"
#include "entities/entity_lists.h"
#include "entities/game_events.h"
#include "entities/player_constants.h"
#include "entities/player_records.h"
#include "entities/round_end.h"
#include "foundation/random.h"
#include "foundation/shared_routines.h"
#include "render/camera.h"
#include "state/game_flow.h"
#include "state/pad_input.h"
#include "state/player_slots.h"
#include "vos/crt/startup.h"
#include "vos/kernel/system_library.h"
#include "vos/memory/guest_heap.h"

namespace ozu {

using vos::GuestEntry;
using EdgeRunRows = std::array<uint8_t, 40>;
using EdgeRunColumns = std::array<uint8_t, 60>;

VOS_GUEST_VTABLE(kPlayerShipVTable,
                 &GuestEntry<&PlayerShip::DeletingDestructor>,  // 0
                 &GuestEntry<&PlayerShip::DrawGlow>,            // 1
                 &GuestEntry<&PlayerShip::DrawCustom>,          // 2
                 &GuestEntry<&PlayerShip::Update>,              // 3
                 &GuestEntry<&Entity::UpdateCell>,              // 4
                 &GuestEntry<&PlayerShip::OnArenaEdge>,         // 5
                 &GuestEntry<&Entity::GetCustomMatrix>,         // 6
                 &GuestEntry<&PlayerShip::OnHit>,               // 7
                 &GuestEntry<&EmptyFunction>,                   // 8 OnDamaged
                 &GuestEntry<&PlayerShip::Die>,                 // 9 OnKilled
                 &GuestEntry<&Entity::ClaimByPlayer>,           // 10
                 &GuestEntry<&EmptyFunction>,                   // 11 OnBulletContact
                 &GuestEntry<&PlayerShip::OnContact>);          // 12

// Hull points alone. Ships without a visible ring draw straight from this array, and the first
// ship constructed copies it to the front of the shared outline.
VOS_GUEST_GLOBAL(ShipOutlineTemplate, g_ship_outline_template);
VOS_GUEST_GLOBAL(uint8_t, g_ship_outline_built);
VOS_GUEST_GLOBAL(be<float>, g_ring_angle_unit);
// One tick for all timers of all ships, so two power-ups running out together sound a single cue.
VOS_GUEST_GLOBAL(be<uint32_t>, g_last_timer_cue_tick);
// Counts both passes of the edge run without a reset between them, so the second pass ends at
// twice the target.
VOS_GUEST_GLOBAL(be<int32_t>, g_edge_run_count);
VOS_GUEST_GLOBAL(EdgeRunRows, g_edge_run_rows);
VOS_GUEST_GLOBAL(EdgeRunColumns, g_edge_run_columns);
VOS_GUEST_GLOBAL(be<int32_t>, g_edge_run_target);
// Set by Die once no recorded ship is left alive.
VOS_GUEST_GLOBAL(be<uint32_t>, g_player_died);

namespace {

// The hull: eight segments, a dart pointing along +x with a notched tail.
constexpr float kHullTemplate[2 * kShipHullPoints] = {
    12.0f, 0.0f,  -8.0f, 9.0f,  -8.0f, 9.0f,  -4.0f, 0.0f,  -4.0f, 0.0f,  -8.0f, -9.0f, -8.0f, -9.0f, 12.0f, 0.0f,
    2.0f,  3.0f,  -4.0f, 0.0f,  2.0f,  -3.0f, -4.0f, 0.0f,  -8.0f, 9.0f,  -10.0f, 6.0f, -8.0f, -9.0f, -10.0f, -6.0f};

// The image's initialised data of the module.
void InitPlayerShipData() {
  for (uint32_t i = 0; i < 2 * kShipHullPoints; ++i) (*g_ship_outline_template)[i] = kHullTemplate[i];
  *g_ring_angle_unit = kRingAngleUnit;
  *g_edge_run_target = kEdgeRunTarget;
}

ColourRecord Colour(float r, float g, float b, float a) {
  ColourRecord c;
  c.red = r;
  c.green = g;
  c.blue = b;
  c.alpha = a;
  return c;
}

// A missing pad reads every control as 0.
float Control(PadState* pad, uint32_t control) { return pad ? PadState::GetControl(pad, control) : 0.0f; }

// The larger of a and b as the game compares them: b when a - b is negative.
float Larger(float a, float b) { return a - b < 0.0f ? b : a; }

// A NaN fails both tests and is returned unchanged.
float ClampUnit(float v) {
  if (v - 1.0f >= 0.0f) return float(kUpperClamp);
  if (v <= 0.0f) return float(kLowerClamp);
  return v;
}

// Compares the squared length, so kStickThreshold is in squared stick units.
bool Steering(const be<float>* v) {
  const float x = v[0], y = v[1];
  return x * x + y * y > kStickThreshold;
}

}  // namespace

// ---- Construction ----

void PlayerShip::Construct(PlayerShip* self, const be<float>* position, int32_t move_pad, int32_t aim_pad,
                           int32_t slot, int32_t user, int32_t player_number, int32_t style) {
  WorldObject* o = self->Object();
  Entity::Construct(&self->base, position, kKindPlayerShip, kShipClassName);
  self->move_pad = move_pad;
  self->aim_pad = aim_pad;
  self->player_number = player_number;
  self->slot = slot;
  self->user = user;
  self->fire_timer = 0.0f;
  self->thrust = 0.0f;
  self->label_fade = 0.0f;
  self->label_timer = 0.0f;
  for (be<uint32_t>& word : self->reserved_c4) word = 0u;
  for (be<float>* timer : {&self->speed_timer, &self->power_timer, &self->shield_grant_timer, &self->slow_timer,
                           &self->pickup_timer, &self->freeze_timer})
    *timer = 0.0f;
  // Stored after Entity::Construct, so that the player's table is the one left in place.
  o->vtable = kPlayerShipVTable.guest();
  self->node_ships.owner = o;
  ListNode::LinkAtTail(&self->node_ships, EntityListHead(kListPlayerShips));

  // Below one frame time: ships made in one frame are ordered at random, later frames always come after.
  const float jitter = (float(RandomGenerator::Next(g_random.get())) * kRandomToUnit) * float(*g_frame_delta);
  self->spawn_order = float(g_game_object->play_clock) + jitter;

  // The unsigned comparison also rejects a negative style. Without a player number the shape stays
  // as the base constructor left it.
  if (player_number > 0 && uint32_t(style) <= 3) NamedValueTable::Find(&self->base.shape, kShipStyleNames[style]);
  o->flags |= kFlagOwnerReferences | kFlagMaterialising | kFlagPlayerShip;
  if (PlayerRecord* record = PlayerRecordOf(user)) record->ship = vos::HostToGuest(self);

  // Starts as the ship's own shape and is replaced only for player numbers 1 to 4. Number 0 wraps
  // to a huge unsigned value, fails the test and keeps the shape's colour.
  self->colour_ref = self->base.shape;
  if (uint32_t(player_number - 1) <= 3) NamedValueTable::Find(&self->colour_ref, kShipStyleNames[player_number - 1]);
  if (const auto* record = vos::GuestToHost<const EntityClassRecord>(self->colour_ref.Resolve())) {
    const float brightness = record->line_brightness;
    for (int i = 0; i < 3; ++i) o->colour[i] = brightness * record->line_colour[i];
    o->colour[3] = 1.0f;
  }

  // A new ship starts shielded, with the ring flag matching the outline chosen below.
  self->shield_timer = kSpawnShieldTime;
  self->bomb_cooldown = 0.0f;
  self->bomb_latch = 0;
  self->wall_contact = 0;
  self->shield_ring = 1;
  o->radius = kShipRadius;
  o->angle = kShipStartAngle;
  self->prev_x = position[0];
  self->prev_y = position[1];

  // The outline is built once and shared. Sixteen hull points come first, then 40 ring segments of
  // two points each, so the ring fills points 16 to 95; segment 39 starts at float 188 and ends at
  // 191. Each segment ends at the angle where the next begins, which closes the circle without
  // gaps.
  if (*g_ship_outline_built == 0) {
    ShipOutline& outline = *g_ship_outline;
    for (uint32_t i = 0; i < 2 * kShipHullPoints; ++i) outline[i] = (*g_ship_outline_template)[i];
    const float unit = *g_ring_angle_unit;
    auto angle = [&](int k) { return (float(k) * unit) * kRingStep; };
    for (int i = 0; i < 40; ++i) {
      const float a0 = angle(i), a1 = angle(i + 1);
      be<float>* p = &outline[2 * (16 + 2 * i)];
      p[0] = kShieldRingRadius * float(std::cos(double(a0)));
      p[1] = kShieldRingRadius * float(std::sin(double(a0)));
      p[2] = kShieldRingRadius * float(std::cos(double(a1)));
      p[3] = kShieldRingRadius * float(std::sin(double(a1)));
    }
    *g_ship_outline_built = 1;
  }
  o->line_points = g_ship_outline.guest();
  o->line_count = kShipOutlinePoints;
}

void PlayerShip::Destruct(PlayerShip* self) {
  self->Object()->vtable = kPlayerShipVTable.guest();
  // AllPlayersDown follows this address, so it is cleared before the ship's memory can be
  // released.
  if (PlayerRecord* record = PlayerRecordOf(self->user)) record->ship = 0u;
  ListNode::Unlink(&self->node_ships);
  Entity::Destruct(&self->base);
}

// Bit 0 of options frees the memory as well. The address is taken beforehand and returned either
// way, so after a free it serves only as a value.
uint32_t PlayerShip::DeletingDestructor(PlayerShip* self, uint32_t options) {
  Destruct(self);
  const uint32_t address = vos::HostToGuest(self);
  if (options & 1) vos::GuestDelete(address);
  return address;
}

// Clearing the count together with the cells puts the tracker back in its first pass; the target
// is left alone.
void PlayerShip::ResetStatics() {
  g_edge_run_rows->fill(0);
  g_edge_run_columns->fill(0);
  *g_edge_run_count = 0;
}

void DebugShieldEarliestPlayer() {
  if (WorldObject* ship = FindEarliestPlayer()) AsPlayerShip(ship)->shield_timer = kDebugShieldTime;
}

// ---- Update ----

void PlayerShip::ApplyStickDeadZone(be<float>* out, float x, float y) {
  // The length is clamped but not rescaled past the dead zone: (0.3, 0.4) has length 0.5 and, if
  // that clears the radius, comes out unchanged. Longer input keeps its direction and is cut to
  // kUpperClamp.
  const float len = float(std::sqrt(double(x * x + y * y)));
  float m = len;
  if (len <= 0.0f)
    m = float(kLowerClamp);
  else if (len - 1.0f >= 0.0f)
    m = float(kUpperClamp);
  // This return also keeps a centred stick from dividing by a zero length, which relies on
  // kLowerClamp being below the dead zone radius.
  if (m < kDeadZoneRadius) {
    out[0] = 0.0f;
    out[1] = 0.0f;
    return;
  }
  out[0] = m * x / len;
  out[1] = m * y / len;
}

// Acts on the update in which the timer crosses zero; a timer already at zero does nothing, so the
// cue is tried once per run.
void TickCueTimer(be<float>* timer, uint32_t cue) {
  if (!(*timer > 0.0f)) return;
  const float left = float(*timer) - float(*g_frame_delta);
  *timer = left;
  if (left > 0.0f) return;
  *timer = 0.0f;
  const uint32_t now = vos::kernel::ReadTickCount();
  // Unsigned subtraction stays right when the tick counter wraps: now 5 and last 0xFFFFFFFB give
  // 10. A cue inside the limit is dropped, not postponed.
  if (now - uint32_t(*g_last_timer_cue_tick) >= kCueRateLimitMs) {
    PlaySoundCue(cue);
    *g_last_timer_cue_tick = now;
  }
}

namespace {

// The stick turned into a world direction that follows the camera's up. The pad layer reads a stick pushed right
// as positive while the camera's right row points to the screen's right, so x enters negated; up reads negative.
void AlignToCamera(be<float>* out, const be<float>* stick, const Matrix& basis) {
  // With an identity basis, stick (1, 0) gives (1, 0), and a stick pushed up, (0, -1), gives (0,
  // 1).
  const float mx = -float(stick[0]), my = stick[1];
  out[0] = -(float(basis.m[0]) * mx + float(basis.m[4]) * my);
  out[1] = -(float(basis.m[1]) * mx + float(basis.m[5]) * my);
}

struct ExhaustColours {
  ColourRecord c0, c1;
};

// Constants named for turning, labels and the dead zone double as colour levels here, so tuning
// one of them for its other use also changes these colours. Player 1 and numbers outside 2 to 4
// take the default.
ExhaustColours PlayerExhaustColours(const PlayerShip* ship) {
  const float k1 = kTurnFraction, k2 = kColourK2, k3 = kLabelTime, k4 = kDeadZoneRadius, k5 = kColourK5,
              k6 = kColourK6;
  switch (int32_t(ship->player_number)) {
    case 2: return {Colour(k1, k2, k3, 1), Colour(k4, k4, k5, 1)};
    case 3: return {Colour(k6, k2, k1, 1), Colour(k3, k5, k4, 1)};
    case 4: return {Colour(k1, k3, k2, 1), Colour(k4, k5, k4, 1)};
    default: return {Colour(k3, k2, k1, 1), Colour(k5, k4, k4, 1)};
  }
}

void EmitExhaust(PlayerShip* self) {
  WorldObject* o = self->Object();
  const float dt = *g_frame_delta;
  const float vx = o->vx, vy = o->vy;
  const float speed = std::sqrt(vx * vx + vy * vy);
  const float dist = dt * speed;
  const float s = float(std::sin(double(float(o->angle)))), c = float(std::cos(double(float(o->angle))));
  // Particles start behind where the ship will be after this frame's movement, not where it is
  // now.
  const float ex = o->x + vx * dt - c * kExhaustOffset;
  const float ey = o->y + vy * dt - s * kExhaustOffset;
  // Scaled by the distance covered this frame, so a slow ship leaves a short, weak trail and a
  // ship at rest gives its particles no speed.
  const float k = float(g_exhaust_speed->value) * dist;
  const float bx = -c * k, by = -s * k;
  const float spread = dist * kTurnFraction;

  ExhaustColours colours;
  // Outside multiplayer the colour cycles with the ship's position, and the second colour is a
  // dimmed copy. The indexing from `red` depends on ColourRecord keeping its four channels
  // consecutive, in the order red, green, blue, alpha.
  if (NoAwards() == 0) {
    const Vector4 position{o->x, o->y, 0.0f, 1.0f};
    CycleColour(&colours.c1, &position, kColourPhaseOffset);
    for (int i = 0; i < 4; ++i) (&colours.c0.red)[i] = (&colours.c1.red)[i] * kDimFactor;
  } else {
    colours = PlayerExhaustColours(self);
  }

  // Emits four particles, each starting half a step further back and moving faster than the one
  // before: offsets 0, 0.5, 1 and 1.5 times the exhaust vector. One random t per particle blends
  // all channels, so its colour lies between start and end.
  auto group = [&](const ColourRecord& start, const ColourRecord& end, float factor, bool scaled) {
    for (int i = 0; i < 4; ++i) {
      const float g = scaled ? (1.0f + float(i) * kTurnFraction) * factor : 1.0f + float(i) * kTurnFraction;
      const float t = float(RandomGenerator::Next(g_random.get())) * kRandomToUnit;
      be<float> colour[4];
      for (int j = 0; j < 4; ++j) {
        const float a = (&start.red)[j], b = (&end.red)[j];
        colour[j] = a + (b - a) * t;
      }
      be<float> r[4];
      RandomVector(r, g_random.get(), spread);
      const float half = 0.5f * float(i);
      const be<float> position[4] = {ex + half * bx, ey + half * by, 0.0f, 0.0f};
      const be<float> velocity[4] = {(bx + r[0]) * g, (by + r[1]) * g, r[2] * g, 0.0f};
      SpawnParticle(position, velocity, colour);
    }
  };
  // The speed group is added to the normal exhaust, while the slow group takes its place, so a
  // frame emits four or eight particles.
  if (self->speed_timer > 0.0f) {
    const ColourRecord white = Colour(kWhiteLevel, kWhiteLevel, kWhiteLevel, 1.0f);
    group(white, colours.c0, kHoldConstant, true);
  }
  if (self->slow_timer > 0.0f)
    group(colours.c1, Colour(1, 1, 1, 1), kSlowExhaustFactor, true);
  else
    group(colours.c1, colours.c0, 1.0f, false);
}

// The pads that steer and aim a ship, which of their controls fire the bomb, and the stick directions read this
// frame (world directions; zero where the view does not steer by the camera).
struct ShipControls {
  PadState* move_pad;
  PadState* aim_pad;
  // Each is the first of two adjacent controls; FireAndBomb also reads the one after it.
  uint32_t move_bomb, aim_bomb;
  be<float> move[2], aim[2];
};

// The player options choose each pad's sticks and bomb control; the sticks pass their dead zones and, where the
// view steers by the camera, turn to follow it.
ShipControls ReadControls(const PlayerShip* self) {
  const uint32_t move_options = PlayerSlots::Get(self->move_pad)->option_flags;
  const uint32_t aim_options = PlayerSlots::Get(self->aim_pad)->option_flags;
  ShipControls c;
  c.move_pad = PadInput::GetPad(g_pad_input.get(), self->move_pad);
  c.aim_pad = PadInput::GetPad(g_pad_input.get(), self->aim_pad);
  // Each role tests its own stick bit: bit 0 moves with the right stick, bit 1 aims with it. Flags
  // of 2 on both pads therefore move with the left stick and aim with the right. Bit 2 picks the
  // bomb control on either pad.
  const uint32_t move_x = (move_options & 1) ? kPadRightStickX : kPadLeftStickX;
  const uint32_t aim_x = (aim_options & 2) ? kPadRightStickX : kPadLeftStickX;
  c.move_bomb = (move_options & 4) ? kPadLeftShoulder : kPadLeftTrigger;
  c.aim_bomb = (aim_options & 4) ? kPadLeftShoulder : kPadLeftTrigger;

  be<float> stick[2];
  c.move[0] = 0.0f, c.move[1] = 0.0f, c.aim[0] = 0.0f, c.aim[1] = 0.0f;
  {
    // The y axis is the control numbered directly after x.
    const float y = Control(c.move_pad, move_x + 1), x = Control(c.move_pad, move_x);
    PlayerShip::ApplyStickDeadZone(stick, x, y);
  }
  be<float> aim_stick[2];
  {
    const float y = Control(c.aim_pad, aim_x + 1), x = Control(c.aim_pad, aim_x);
    PlayerShip::ApplyStickDeadZone(aim_stick, x, y);
  }
  // When this is skipped both directions stay zero, so the ship neither steers nor fires, though
  // its bomb controls still work.
  if (g_view_state->value == 0 || g_steer_in_free_view->value != 0) {
    const Vector4 origin{0.0f, 0.0f, 0.0f, 1.0f};
    const Vector4 forward{0.0f, 0.0f, 1.0f, 0.0f};
    const Matrix& frame = *g_camera_frame;
    const Vector4 up{frame.m[4], frame.m[5], frame.m[6], frame.m[7]};
    Matrix basis;
    Matrix::Orthonormalize(&basis, &origin, &forward, &up);
    AlignToCamera(c.move, stick, basis);
    AlignToCamera(c.aim, aim_stick, basis);
  }
  return c;
}

// The power-ups' timers run out with their cues; a shield grant holds the shield up, and a frozen ship holds its
// shield and does not move.
void CountDownPowerUps(PlayerShip* self, be<float>* move, float dt) {
  TickCueTimer(&self->speed_timer, kCueSpeedExpired);
  TickCueTimer(&self->power_timer, kCuePowerExpired);
  TickCueTimer(&self->slow_timer, kCueSlowExpired);
  TickCueTimer(&self->pickup_timer, kCuePickupExpired);
  TickCueTimer(&self->freeze_timer, kCueFreezeExpired);
  float grant = float(self->shield_grant_timer) - dt;
  if (grant < 0.0f) grant = 0.0f;
  self->shield_grant_timer = grant;
  // While the grant is above kHoldConstant the shield is set to that value each update, then runs
  // down by itself, so both end at about the same time. The assignment also shortens a shield that
  // had longer left.
  if (grant > kHoldConstant) self->shield_timer = kHoldConstant;
  if (self->freeze_timer > 0.0f) {
    self->shield_timer = kHoldConstant;
    // Clears the caller's movement in place, which is why this step comes before ThrustAndTurn.
    move[0] = 0.0f;
    move[1] = 0.0f;
    // The ship itself is in the list, so a lone player who freezes counts as all frozen. The
    // limits below are multiples of dt and so measure frames, not seconds.
    bool all_frozen = true;
    ForEachInList(kListPlayerShips, [&](WorldObject* ship) {
      if (!(AsPlayerShip(ship)->freeze_timer > 0.0f)) all_frozen = false;
    });
    // Players who froze each other are released within a few frames.
    if (all_frozen && self->freeze_timer > dt * kLabelTime) self->freeze_timer = dt * kHoldConstant;
  }
}

// A stick pushed past its threshold thrusts (faster with speed, slower when slowed) and turns the ship toward it,
// leaving exhaust; the ship's drift is damped either way.
void ThrustAndTurn(PlayerShip* self, const be<float>* move) {
  WorldObject* o = self->Object();
  const float s2 = float(move[0]) * float(move[0]) + float(move[1]) * float(move[1]);
  const bool steering = s2 > kStickThreshold;
  if (steering) {
    // Thrust is added per update without dt, and so is the damping below; together they set the
    // top speed, which therefore depends on the update rate.
    float accel = self->speed_timer > 0.0f ? kBoostedThrust : kNormalThrust;
    if (self->slow_timer > 0.0f) accel *= kSlowFactor;
    o->vx = o->vx + accel * move[0];
    o->vy = o->vy + accel * move[1];
    self->thrust = ClampUnit(std::sqrt(s2));
  } else {
    self->thrust = 0.0f;
  }
  o->vx = o->vx * kDamping;
  o->vy = o->vy * kDamping;
  if (steering) {
    const float target = float(std::atan2(double(float(move[1])), double(float(move[0]))));
    const float d = target - float(o->angle);
    // Subtracting the nearest whole number leaves a fraction from -0.5 to 0.5, so the ship turns
    // the shorter way: a scaled difference of 0.75 becomes -0.25. The angle moves only part of the
    // way each update, and it is not wrapped itself.
    const double scaled = double(d) * kWrapScale;
    const double w = scaled - std::nearbyint(scaled);
    o->angle = std::fma(float(kTurnLength * w), kTurnFraction, float(o->angle));
    EmitExhaust(self);
  }
}

// A volley once the fire timer has run down and the aim stick is pushed; the bomb from the larger of each of the
// two pads' bomb controls.
void FireAndBomb(vos::PPCContext& ctx, PlayerShip* self, const ShipControls& c, float dt) {
  // An update either runs the timer down or may fire, not both.
  if (self->fire_timer > kFireThreshold) {
    self->fire_timer = float(self->fire_timer) - dt;
  } else if (Steering(c.aim)) {
    PlayerShip::FireVolley(ctx, self, c.aim);
  }
  const float aim_second = Control(c.aim_pad, c.aim_bomb + 1);
  const float move_second = Control(c.move_pad, c.move_bomb + 1);
  const float aim_first = Control(c.aim_pad, c.aim_bomb);
  const float move_first = Control(c.move_pad, c.move_bomb);
  PlayerShip::TriggerBomb(ctx, self, Larger(aim_first, move_first), Larger(aim_second, move_second));
}

// The shield runs down, its cue sounding once every ten frames in its last second.
void CountDownShield(PlayerShip* self, float dt, float refresh) {
  if (!(self->shield_timer > 0.0f)) return;
  const float left = float(self->shield_timer) - dt;
  self->shield_timer = left;
  if (left > 0.0f && left < 1.0f) {
    // The time left becomes whole frames: at 60 frames a second 0.575 s is 34.5, cut to 34, and 34
    // % 10 is 4, so the cue sounds.
    const int32_t n = vos::GuestFctiwz(left * refresh);
    if (n % 10 == 4) PlaySoundCue(kCueShieldEnding);
  }
}

// The outline with the shield's ring while the shield is up (blinking in its last second), else the hull alone.
void ShowShieldRing(PlayerShip* self, float refresh) {
  WorldObject* o = self->Object();
  const float shield = self->shield_timer;
  // Shown for five frames and hidden for five: at 60 frames a second 0.375 s gives 22 and shows
  // the ring, 0.4375 s gives 26 and hides it. Pointer and count must change together, since the
  // two arrays differ in length.
  const bool ring = shield > 0.0f && (shield > 1.0f || vos::GuestFctiwz(shield * refresh) % 10 < 5);
  if (ring) {
    o->line_points = g_ship_outline.guest();
    o->line_count = kShipOutlinePoints;
    self->shield_ring = 1;
  } else {
    o->line_points = g_ship_outline_template.guest();
    o->line_count = kShipHullPoints;
    self->shield_ring = 0;
  }
}

// The player's label shows for a while when its record asks for it, fading in while it shows and out after.
void FadeLabel(PlayerShip* self, float dt) {
  if (PlayerRecord* record = PlayerRecordOf(self->user); record && LabelRequest(*record)) {
    // The request is consumed here, and a fresh one while the label shows restarts its full time.
    LabelRequest(*record) = 0;
    self->label_timer = kLabelTime;
  }
  float fade = self->label_fade;
  if (self->label_timer > 0.0f) {
    self->label_timer = float(self->label_timer) - dt;
    fade = std::fma(dt, kHoldConstant, fade);
  } else {
    fade = fade - dt * kHoldConstant;
  }
  if (fade - 1.0f >= 0.0f)
    fade = float(kUpperClamp);
  else if (fade <= 0.0f)
    fade = float(kLowerClamp);
  self->label_fade = fade;
}

}  // namespace

void PlayerShip::Update(vos::PPCContext& ctx, PlayerShip* self) {
  WorldObject* o = self->Object();
  const float dt = *g_frame_delta;
  self->prev_x = o->x;
  self->prev_y = o->y;
  ShipControls controls = ReadControls(self);
  CountDownPowerUps(self, controls.move, dt);
  ThrustAndTurn(self, controls.move);
  // A frozen ship skips this whole step, so its fire timer and bomb latch stand still as well.
  if (!(self->freeze_timer > 0.0f)) FireAndBomb(ctx, self, controls, dt);
  const float refresh = float(int32_t(g_frame_rate_and_screen->frame_rate));
  // Runs after the power-ups so that a held shield is renewed before it is reduced, and before
  // ShowShieldRing so that the ring matches the new time.
  CountDownShield(self, dt, refresh);
  if (self->bomb_cooldown > 0.0f) self->bomb_cooldown = float(self->bomb_cooldown) - dt;
  ShowShieldRing(self, refresh);
  // OnArenaEdge sets this to 2, so a ship pressed against the border on successive updates never
  // reaches 0 and the border cue sounds only at first touch.
  if (self->wall_contact > 0) self->wall_contact = int32_t(self->wall_contact) - 1;
  FadeLabel(self, dt);
}

// ---- Volley and bomb ----

void PlayerShip::FireVolley(vos::PPCContext& ctx, PlayerShip* self, const be<float>* aim) {
  WorldObject* o = self->Object();
  const int32_t mode = GameMode();
  // These returns leave the fire timer alone, so in mode 5 a ship can fire as soon as it enters a
  // zone.
  if (mode == 4) return;
  if (mode == 5 && IsInsideAnyZone(&o->x, o->radius) == 0) return;
  const float angle = float(std::atan2(double(float(aim[1])), double(float(aim[0]))));
  auto bullet = [&](float a, int32_t bullet_mode, float speed) {
    SpawnBullet(ctx, self, &o->x, &o->vx, a, speed, bullet_mode, self->player_number);
  };
  float interval;
  // Seven bullets with power and three without, symmetrical about the aim angle.
  if (self->power_timer > 0.0f) {
    bullet(angle - kSpread1, kBulletModeStraight, kBulletSpeedA);
    bullet(angle, kBulletModeStraightB, kBulletSpeedB);
    bullet(angle + kSpread1, kBulletModeStraight, kBulletSpeedA);
    bullet(angle - kSpread2, kBulletModeStraightB, kBulletSpeedB);
    bullet(angle + kSpread2, kBulletModeStraightB, kBulletSpeedB);
    bullet(angle - kSpread3, kBulletModeStraight, kBulletSpeedA);
    bullet(angle + kSpread3, kBulletModeStraight, kBulletSpeedA);
    interval = kPowerInterval;
  } else {
    bullet(angle - kSpread1, kBulletModeStraight, kBulletSpeedA);
    bullet(angle, kBulletModeStraightB, kBulletSpeedB);
    bullet(angle + kSpread1, kBulletModeStraight, kBulletSpeedA);
    interval = kNormalInterval;
  }
  // Added rather than assigned, so what was left on the timer carries into the next interval and
  // the average rate of fire holds.
  self->fire_timer = float(self->fire_timer) + interval;
  if (self->power_timer > 0.0f) {
    PlaySoundCue(kCuePowerVolley);
  } else if (self->player_number <= 0) {
    PlaySoundCue(kCueVolley);
  } else if (PlayerRecord* record = PlayerRecordOf(self->user)) {
    const int32_t sound = VolleySound(*record);
    if (uint32_t(sound) <= 3) PlaySoundCue(kCueNumberedVolley + uint32_t(sound));
  }
  if (ScoreRecord* stats = PlayerStatsOf(self->slot)) WeaponUsed(*stats) = 1;
}

void PlayerShip::SpawnBullet(vos::PPCContext&, PlayerShip* self, const be<float>* position,
                             const be<float>* velocity, float angle, float speed, int32_t mode, int32_t style) {
  const uint32_t memory = vos::GuestNew(sizeof(Bullet));
  // Without memory this one bullet is left out; the rest of the volley, its cue and its interval
  // go ahead.
  if (!memory) return;
  auto* bullet = vos::GuestToHost<Bullet>(memory);
  Bullet::Construct(bullet, position, velocity, angle, speed * kBulletSpeedFactor, mode, style);
  bullet->base.owner_player = self->Object();
}

void PlayerShip::TriggerBomb(vos::PPCContext& ctx, PlayerShip* self, float a, float b) {
  const float value = Larger(a, b);
  const GameRules& rules = g_game_object->rules;
  if (rules.start_bombs <= 0 && (rules.rule_flags & kRuleNoExtraBombs)) return;
  if (!(value > kTriggerThreshold)) {
    self->bomb_latch = 0;
    return;
  }
  // The latch clears only when the control falls back to the threshold or below. Presses refused
  // for cooldown or an empty stock latch too, so holding the control does not drop a bomb once one
  // becomes possible.
  if (self->bomb_latch == 1) return;  // one bomb per press
  if (self->bomb_cooldown > 0.0f) {
    self->bomb_latch = 1;
    return;
  }
  self->bomb_cooldown = kBombCooldownTime;
  ScoreRecord* stats = PlayerStatsOf(self->slot);
  if (!stats || stats->bombs <= 0) {
    PlaySoundCue(kCueNoBomb);
    self->bomb_latch = 1;
    return;
  }
  stats->bombs = int32_t(stats->bombs) - 1;
  WeaponUsed(*stats) = 1;
  PlaySoundCue(kCueBomb);
  if (const uint32_t memory = vos::GuestNew(kBlastBytes))
    Blast::Construct(ctx, vos::GuestToHost<Blast>(memory), &self->Object()->x, self->Object(), 0, kBulletSpeedFactor,
                     kBlastSize);
  AnnounceBomb();
  self->bomb_latch = 1;
}

// Acts on score record 0 whichever ship is playing, as GiveExtraBomb does.
void GiveExtraLife() {
  ScoreRecord& stats = g_game_object->scores[0];
  stats.life_flash = 1.0f;
  stats.lives = int32_t(stats.lives) + 1;
  PlaySoundCue(kCueExtraLife);
}

void GiveExtraBomb() {
  ScoreRecord& stats = g_game_object->scores[0];
  stats.bomb_flash = 1.0f;
  stats.bombs = int32_t(stats.bombs) + 1;
  PlaySoundCue(kCueExtraBomb);
}

void ForceGameEnd() { StartEndCountdown(2); }

// ---- Contact, hit and death ----

void PlayerShip::OnContact(vos::PPCContext& ctx, PlayerShip* self, WorldObject* entity) {
  if (GameMode() == 7 && (entity->kind == 19 || entity->kind == 3)) return;
  // Addressed to the ship itself with the other entity as source, so it arrives in OnHit through
  // the vtable.
  SendEntityMessage(ctx, EntitySlot::kOnHit, self->Object(), entity, entity, kMessagePlayerContact);
}

void PlayerShip::OnArenaEdge(PlayerShip* self, const be<float>* correction) {
  WorldObject* o = self->Object();
  const float cx = correction[0], cy = correction[1];
  // Keeps only the velocity along the wall, taking the correction as a unit vector. With
  // correction (1, 0) and velocity (3, 4), w is -4 and the result is (0, 4): the push into the
  // wall goes and the slide stays.
  const float w = o->vx * cy - o->vy * cx;
  o->vx = w * cy;
  o->vy = -w * cx;
  if (self->wall_contact <= 0) PlaySoundCue(kCueArenaBorder);
  self->wall_contact = 2;
}

void PlayerShip::OnHit(vos::PPCContext& ctx, PlayerShip* self, EntityMessage* message) {
  // The order matters: invulnerability and a running bomb cooldown discard the hit silently,
  // before the shield can sound its cue or kill the source.
  if (g_player_invulnerable->value != 0) return;
  if (self->bomb_cooldown > 0.0f) return;
  WorldObject* o = self->Object();
  if (self->shield_timer > 0.0f) {
    PlaySoundCue(kCueShieldContact);
    ScoreRecord* stats = PlayerStatsOf(self->slot);
    if (WorldObject* source = message->source.get()) {
      // Entities are killed by message, with the ship as source, and counted as shield kills;
      // other objects kept in the arena are removed without being counted.
      if (source->Has(kFlagEntity)) {
        SendEntityMessage(ctx, EntitySlot::kOnKilled, source, o, o, kMessagePlayerContact);
        if (stats) ShieldKills(*stats) = int32_t(ShieldKills(*stats)) + 1;
      } else if (source->Has(kFlagKeptInArena)) {
        EntityManager::Kill(source);
      }
    }
    if (stats) ShieldContact(*stats) = 1;
    return;
  }
  CallOnKilled(ctx, o, vos::HostToGuest(message));
  if (GameMode() == 0) AnnouncePlayerLost();
}

void PlayerShip::Die(vos::PPCContext& ctx, PlayerShip* self, EntityMessage* message) {
  WorldObject* o = self->Object();
  PlayerRecord* record = PlayerRecordOf(self->user);
  ScoreRecord* stats = PlayerStatsOf(self->slot);
  const bool awards = NoAwards() == 0;
  if (record) {
    // The position is stored only outside multiplayer, the time of death in either case.
    if (awards) {
      DeathPosition(*record).x = o->x;
      DeathPosition(*record).y = o->y;
    }
    DeathStamp(*record) = g_game_object->play_clock;
  }
  if (stats) Deaths(*stats) = int32_t(Deaths(*stats)) + 1;
  PlaySoundCue(kCuePlayerDeath);
  // With no message or no source Entity::Die is skipped, but the ship is still killed further
  // down.
  if (WorldObject* source = message ? message->source.get() : nullptr) {
    ConvertSegmentsToKind7(ctx, source);
    Entity::Die(ctx, &self->base, message, kDieNoAward | kDieSilent | kDieKeepAlive | kDieOwnColour);
  }
  if (record && awards && GameMode() == 0) {
    const int32_t progress = ProgressCounter(*record);
    // Applies to counters from 11 to 74 inclusive.
    if (progress >= 11 && progress <= 74) ProgressTimer(*record) = kProgressTimerStart;
  }
  if (record && !awards && g_game_object->score_count >= 2) LabelRequest(*record) = 1;
  EntityManager::Kill(o);
  // Must follow the Kill above, because the check looks at each ship's dead flag and this ship has
  // to count as down.
  if (AllPlayersDown()) *g_player_died = 1u;
}

// A record without a ship counts as down, so the result is 1 when there are no records at all.
uint32_t AllPlayersDown() {
  const int32_t count = g_game_object->record_count;
  for (int32_t i = 0; i < count && i < kMaxPlayers; ++i) {
    const auto* ship = vos::GuestToHost<const WorldObject>(g_game_object->records[i].ship);
    if (g_game_object->records[i].ship != 0u && !ship->Has(kFlagDead)) return 0;
  }
  return 1;
}

VOS_GUEST_FUNCTION(PlayerShip::Construct);
VOS_GUEST_FUNCTION(PlayerShip::Destruct);
VOS_GUEST_FUNCTION(PlayerShip::DeletingDestructor);
VOS_GUEST_FUNCTION(PlayerShip::ResetStatics);
VOS_GUEST_FUNCTION(PlayerShip::Update);
VOS_GUEST_FUNCTION(PlayerShip::ApplyStickDeadZone);
VOS_GUEST_FUNCTION(PlayerShip::FireVolley);
VOS_GUEST_FUNCTION(PlayerShip::SpawnBullet);
VOS_GUEST_FUNCTION(PlayerShip::TriggerBomb);
VOS_GUEST_FUNCTION(PlayerShip::OnContact);
VOS_GUEST_FUNCTION(PlayerShip::OnArenaEdge);
VOS_GUEST_FUNCTION(PlayerShip::OnHit);
VOS_GUEST_FUNCTION(PlayerShip::Die);
VOS_GUEST_FUNCTION(DebugShieldEarliestPlayer);
VOS_GUEST_FUNCTION(TickCueTimer);
VOS_GUEST_FUNCTION(GiveExtraLife);
VOS_GUEST_FUNCTION(GiveExtraBomb);
VOS_GUEST_FUNCTION(ForceGameEnd);
VOS_GUEST_FUNCTION(AllPlayersDown);
VOS_GUEST_FUNCTION(InitPlayerShipData);
// Construct copies the template for the first ship, so this has to run before any ship is made.
VOS_STATIC_INITIALIZER("07.entities.player.data", InitPlayerShipData);

}  // namespace ozu
