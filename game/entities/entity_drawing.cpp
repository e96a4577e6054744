/*
 * Draws the play field's objects as glow lines, shape models, sprites and text, including the
 * fade-in of objects that are still materialising. Entity::Draw is the entry for one object: it
 * runs the glow, then picks the custom drawer, the spawn rings or the plain outline from the
 * flags. The object's colour is shared state: PlayerShip::DrawGlow writes it, and
 * PlayerShip::DrawCustom and the rank labels read it, so the glow has to come first. The labels
 * and the edge run's border cells come from free functions that read the game's records.
 */
#include <algorithm>
#include <cmath>

#include "draw/glow_lines.h"
#include "draw/shape_models.h"
#include "draw/string_drawing.h"
#include "draw/ui_palette.h"
#include "effects/arena_bounds.h"
#include "entities/entity.h"
#include "entities/entity_lists.h"
#include "entities/player_constants.h"
#include "entities/player_records.h"
#include "entities/player_ship.h"
#include "state/game_flow.h"
#include "state/online_players.h"
#include "text/string_table.h"
#include "vos/crt/printf.h"

namespace ozu {

namespace {

constexpr int32_t kKindLayerB = 34;
constexpr int32_t kStringPowerUpLabel = 141;
// Ranks 0 to 3 take strings 159 to 162, so those four must stay consecutive in the table.
constexpr int32_t kStringFirstRank = 159;

VOS_GUEST_TEXT(kRankBeyondFourth, kRankBeyondFourthText);

// Indices divisible by 5 (0, 5, 10, 15) are the diagonal of the 4 x 4 matrix.
void Identity(Matrix* m) {
  for (int i = 0; i < 16; ++i) m->m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

// S x M with S the identity scaled row by row by (a, a, a, w).
void ScaledFirst(Matrix* out, const Matrix& m, float a, float w) {
  // w scales the fourth row on its own: the pickup pulse passes 1 and leaves that row of M as it
  // is, while the materialising copies pass their size.
  Matrix identity, scale;
  Identity(&identity);
  const Vector4 v{a, a, a, w};
  Matrix::ScaleByVector(&scale, &identity, &v);
  MultiplyMatrix4(out, &scale, &m);
}

// Opacity m and size factor s of spawn ring i; false when the ring is too faint to draw.
bool RingTiming(int i, float fade, float* opacity, float* size) {
  // Ring 0 runs p from 0 to 1 and brightens; ring 1 takes over from 1 to 2 and fades, so the wrap
  // does not show. At fade 0.5 the phase is fmod(1.5, 1) = 0.5: ring 0 gets opacity 0.5 and size
  // 0.75, ring 1 opacity 0.5 and size 1.25.
  const float p = float(i) + std::fmod(fade * kRingRate, kRingPeriod);
  const float m = p < 1.0f ? p : kRingMirror - p;
  *opacity = m;
  *size = p * kRingScaleSlope + kRingScaleBase;
  return m >= kRingMinimum;
}

const ShapeRecord* ResolveModel(const EntityClassRecord* record) {
  return record ? vos::GuestToHost<const ShapeRecord>(record->model.Resolve()) : nullptr;
}

// Alpha is multiplied too, so k works as a fade; k = 1 is a plain copy. Needs red to alpha to be
// four floats in a row.
ColourRecord Scaled(const be<float>* colour, float k) {
  ColourRecord c;
  for (int i = 0; i < 4; ++i) (&c.red)[i] = colour[i] * k;
  return c;
}

// The text is a guest address and goes in as the argument of "%s", so a percent sign in a string
// is printed and not parsed.
void LabelText(float x, float y, const ColourRecord& colour, uint32_t text) {
  vos::crt::ValueArgs args{text};
  DrawWorldString(x, y, kLabelSize, kLabelSize, &colour, kLabelFormat, args);
}

}  // namespace

void Entity::Draw(vos::PPCContext& ctx, WorldObject* self) {
  if (self->Has(kFlagGlow)) CallDrawGlow(ctx, self);
  // The flags are read after the glow call, so a change made there already counts.
  const uint32_t flags = self->flags;
  // Custom drawing wins over the spawn rings, so a custom drawer has to show the materialising
  // state itself, as PlayerShip::DrawCustom does.
  if (flags & kFlagCustomDraw) {
    CallDrawCustom(ctx, self);
    return;
  }
  // True only with materialising set and the no-rings flag clear; an object with both goes on to
  // the plain outline.
  if ((flags & (kFlagNoSpawnRings | kFlagMaterialising)) == kFlagMaterialising) {
    DrawSpawnRings(self);
    return;
  }
  const be<float> position[2] = {self->x, self->y};
  const be<float> scale[2] = {self->scale_x, self->scale_y};
  ColourRecord colour = Scaled(self->colour, 1.0f);
  const auto* points = vos::GuestToHost<const be<float>>(self->line_points);
  const int32_t count = int32_t(uint32_t(self->line_count));
  if (self->line_points == 0u) return;
  if (self->kind == kKindLayerB)
    DrawTransformedLinesLayerB(position, self->angle, scale, &colour, points, count);
  else
    DrawTransformedLines(position, self->angle, scale, &colour, points, count);
}

void Entity::DrawSpawnRings(WorldObject* self) {
  if (self->line_points == 0u) return;
  const be<float> position[2] = {self->x, self->y};
  const auto* points = vos::GuestToHost<const be<float>>(self->line_points);
  for (int i = 0; i < 2; ++i) {
    float m, s;
    if (!RingTiming(i, self->fade, &m, &s)) continue;
    const be<float> scale[2] = {self->scale_x * s, self->scale_y * s};
    ColourRecord colour = Scaled(self->colour, 1.0f);
    // Only alpha follows the ring's opacity; red, green and blue stay at full strength.
    colour.alpha = self->colour[3] * m;
    DrawTransformedLines(position, self->angle, scale, &colour, points, int32_t(uint32_t(self->line_count)));
  }
}

void Entity::DrawDefault(vos::PPCContext& ctx, Entity* self) {
  const EntityClassRecord* record = self->ClassRecord();
  if (!record) return;
  // A class transform is reached through the table, so the matrix must be guest memory.
  vos::GuestLocal<Matrix> guest_m(ctx);
  BuildShapeTransform(ctx, guest_m.get(), self);
  const Matrix m = *guest_m;
  const ShapeRecord* model = ResolveModel(record);
  if (!model) return;
  const WorldObject& o = self->base;
  if (o.Has(kFlagMaterialising)) {
    for (int i = 0; i < 2; ++i) {
      float opacity, s;
      if (!RingTiming(i, o.fade, &opacity, &s)) continue;
      Matrix scaled;
      ScaledFirst(&scaled, m, s, s);
      // The tint is white, so the object's own colour plays no part here and a ring fades through
      // alpha alone.
      const be<float> tint[4] = {1.0f, 1.0f, 1.0f, opacity};
      DrawShapeModel(&scaled, model, tint, 0);
    }
    return;
  }
  const be<float> tint[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  DrawShapeModel(&m, model, tint, 0);
}

void DrawPlayerLabels(vos::PPCContext&) {
  GameObject& game = *g_game_object;
  const float clock = game.play_clock;
  if (clock < kLabelTime) {
    // Full strength until the clock reaches 0.5, then a linear fade to nothing at 1.5: a clock of
    // 1.2 gives 0.3.
    float fade = kLabelTime - clock;
    if (fade > 1.0f) fade = 1.0f;
    if (fade < 0.0f) fade = 0.0f;
    const uint32_t text = vos::HostToGuest(StringTable::Get(kStringPowerUpLabel));
    ForEachInList(kListPowerUps, [&](WorldObject* power_up) {
      LabelText(power_up->x + kPowerUpLabelOffsetX, power_up->y - kLabelOffsetY, Scaled(power_up->colour, fade),
                text);
    });
  }
  const int32_t slots = std::min<int32_t>(game.score_count, kMaxPlayers);
  for (int32_t s = 0; s < slots; ++s) {
    ScoreRecord& stats = game.scores[s];
    const int32_t users = std::min<int32_t>(stats.member_count, kMaxPlayers);
    for (int32_t u = 0; u < users; ++u) {
      PlayerRecord* record = PlayerRecordOf(stats.members[u]);
      if (!record || record->ship == 0u) continue;
      auto* ship = vos::GuestToHost<PlayerShip>(record->ship);
      const float fade = ship->label_fade;
      // Written as a negation so that a NaN fade is skipped as well.
      if (!(fade > 0.0f)) continue;
      const int32_t rank = Rank(stats);
      // The unsigned cast turns a negative rank into a large number, so it gets the "-" text
      // instead of a string index below the first rank.
      const uint32_t text = uint32_t(rank) <= 3 ? vos::HostToGuest(StringTable::Get(kStringFirstRank + rank))
                                                 : kRankBeyondFourth.guest();
      const float offset = ship->shield_timer > 0.0f ? kShieldedRankLabelOffsetX : kRankLabelOffsetX;
      const WorldObject* o = ship->Object();
      LabelText(o->x + offset, o->y - kLabelOffsetY, Scaled(o->colour, fade), text);
    }
  }
}

void DrawEdgeRunCells() {
  if (NoAwards() != 0 || GameMode() != 4) return;
  if (!GameFlow::IsInGame() && !GameFlow::IsEnding()) return;
  const uint32_t held = OnlineServices::GetPlayerRecord(GameFlow::GetGameUser())->achievements_online;
  // Both bits must be held to hide the cells; with just one of them they are still drawn.
  if ((held & 0xC00u) == 0xC00u) return;
  const int32_t count = *g_edge_run_count;
  if (count < 25) return;
  const ColourRecord* palette = g_ui_style->colours;
  // Below the target the cells use one palette entry; from the target on they use another with all
  // four components doubled.
  ColourRecord colour = count < *g_edge_run_target ? palette[2] : palette[1];
  if (count >= *g_edge_run_target)
    for (int i = 0; i < 4; ++i) (&colour.red)[i] = (&colour.red)[i] * kCellGap;
  const float X = *g_arena_extent, Y = *g_arena_bounds;
  for (int i = 0; i < 30; ++i) {
    // c is the cell's centre and h half its drawn length, cut by 2 at each end. With X = 600 a
    // cell is 40 wide: cell 0 has c = -580 and h = 18, so it runs from -598 to -562 and the next
    // starts at -558.
    const float c = -X + (float(i) + 0.5f) * (2.0f * X) * kEdgeColumnStep;
    const float h = X * kEdgeColumnStep - kCellGap;
    for (int side = 0; side < 2; ++side) {
      // Entries 0 to 29 are the edge at -Y, 30 to 59 the one at +Y.
      if ((*g_edge_run_columns)[size_t(30 * side + i)] == 0) continue;
      const float y = side ? Y : -Y;
      const be<float> a[4] = {c - h, y, 0.0f, 1.0f}, b[4] = {c + h, y, 0.0f, 1.0f};
      DrawGlowLine3D(a, b, &colour, kMarkerLineWidth);
    }
  }
  for (int j = 0; j < 20; ++j) {
    const float c = -Y + (float(j) + 0.5f) * (2.0f * Y) * kEdgeRowStep;
    const float h = Y * kEdgeRowStep - kCellGap;
    for (int side = 0; side < 2; ++side) {
      // Entries 0 to 19 are the edge at -X, 20 to 39 the one at +X; with the 60 columns that makes
      // 100 cells.
      if ((*g_edge_run_rows)[size_t(20 * side + j)] == 0) continue;
      const float x = side ? X : -X;
      const be<float> a[4] = {x, c - h, 0.0f, 1.0f}, b[4] = {x, c + h, 0.0f, 1.0f};
      DrawGlowLine3D(a, b, &colour, kMarkerLineWidth);
    }
  }
}

void DrawMarkerDiamond(float x, float y, const ColourRecord* colour) {
  const float d = kMarkerSize;
  // The first corner is repeated at the end, so four lines from i to i + 1 close the shape.
  const float corners[5][2] = {{x - d, y}, {x, y - d}, {x + d, y}, {x, y + d}, {x - d, y}};
  for (int i = 0; i < 4; ++i) {
    const be<float> a[4] = {corners[i][0], corners[i][1], 0.0f, 1.0f};
    const be<float> b[4] = {corners[i + 1][0], corners[i + 1][1], 0.0f, 1.0f};
    DrawGlowLine3D(a, b, colour, kMarkerLineWidth);
  }
}

// ---- The player ship's own draw slots ----

void PlayerShip::DrawGlow(PlayerShip* self) {
  const auto* d = vos::GuestToHost<const EntityClassRecord>(self->colour_ref.Resolve());
  if (!d) return;
  WorldObject* o = self->Object();
  // Stored in the object, not just used here: DrawCustom takes its tint from it. Without a class
  // record the old colour stays.
  for (int i = 0; i < 3; ++i) o->colour[i] = d->line_brightness * d->line_colour[i];
  o->colour[3] = 1.0f;
  ColourRecord glow;
  for (int i = 0; i < 3; ++i) (&glow.red)[i] = d->glow_brightness * d->glow_colour[i];
  glow.alpha = 1.0f;
  if (o->Has(kFlagMaterialising)) {
    // The glow swells from 1 to just under 1.5 times and drops back, restarting at fade 2/3. At
    // fade 0.5, p = 0.75 and q = 1.375.
    const double p = std::fmod(double(o->fade * kLabelTime), kUpperClamp);
    const float q = float(1.0 + 0.5 * p);
    for (int i = 0; i < 3; ++i) (&glow.red)[i] = (&glow.red)[i] * q;
  }
  const be<float> point[4] = {o->x, o->y, 0.0f, 1.0f};
  DrawGlowSprite(point, 0, &glow, d->glow_size);
}

void PlayerShip::DrawCustom(vos::PPCContext& ctx, PlayerShip* self) {
  const EntityClassRecord* e = self->base.ClassRecord();
  if (!e) return;
  WorldObject* o = self->Object();
  Matrix m;
  Entity::BuildShapeTransform(ctx, &m, &self->base);
  be<float> c[4] = {o->colour[0], o->colour[1], o->colour[2], o->colour[3]};
  const ShapeRecord* shapes = ResolveModel(e);
  if (!o->Has(kFlagMaterialising)) {
    if (self->pickup_timer > 0.0f) {
      // The size swings between 0.85 and 1.15; with the angle unit at pi one swing takes 2 units
      // of the timer.
      const float phase = float(*g_ring_angle_unit) * float(self->pickup_timer) * kColourK5;
      const float t = float(std::fma(std::sin(double(phase)), double(kPickupPulseDepth), 1.0));
      Matrix scaled;
      ScaledFirst(&scaled, m, t, 1.0f);
      Matrix::Reset(&m, &scaled);
    }
    if (self->freeze_timer > 0.0f) {
      // Replaces the local tint only, so the ship turns opaque grey while its stored colour, which
      // the rank label uses, is kept.
      c[0] = 0.5f;
      c[1] = 0.5f;
      c[2] = 0.5f;
      c[3] = 1.0f;
    }
    DrawShapeModel(&m, shapes, c, 0);
    // Shape 1 is the shield ring; it shares the matrix and tint, so it pulses and greys with the
    // hull.
    if (self->shield_ring) DrawShapeModel(&m, shapes, c, 1);
    return;
  }
  for (int k = 0; k < 2; ++k) {
    const double p = std::fmod(double(o->fade * kLabelTime), kUpperClamp);
    // Same scheme as the spawn rings, but slower and with a wider range of sizes. At fade 0.5, p =
    // 0.75: copy 0 has opacity 0.75 and size 1, copy 1 opacity 0.25 and size 2.
    const float copy = float(double(k) + p);
    const float v = copy < 1.0f ? copy : kHoldConstant - copy;
    if (v < kRingStep) continue;
    const be<float> tint[4] = {c[0], c[1], c[2], float(c[3]) * v};
    const float s = std::fma(copy, kCopyScaleStep, kTurnFraction);
    Matrix scaled;
    ScaledFirst(&scaled, m, s, s);
    DrawShapeModel(&scaled, shapes, tint, 0);
    if (self->shield_ring) DrawShapeModel(&scaled, shapes, tint, 1);
  }
}

VOS_GUEST_FUNCTION(Entity::Draw);
VOS_GUEST_FUNCTION(Entity::DrawSpawnRings);
VOS_GUEST_FUNCTION(Entity::DrawDefault);
VOS_GUEST_FUNCTION(DrawPlayerLabels);
VOS_GUEST_FUNCTION(DrawEdgeRunCells);
VOS_GUEST_FUNCTION(DrawMarkerDiamond);
VOS_GUEST_FUNCTION(PlayerShip::DrawGlow);
VOS_GUEST_FUNCTION(PlayerShip::DrawCustom);

}  // namespace ozu
