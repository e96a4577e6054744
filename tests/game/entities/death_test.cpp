// The common death with its options, the death handlers and the shape transform.
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "effects/effect_pool.h"
#include "entities/death_handlers.h"
#include "entities/death_marker.h"
#include "entities/enemy_kinds.h"
#include "entities/entity_constants.h"
#include "support/world_fixture.h"

namespace ozu::test {
namespace {

using ::testing::ElementsAre;

class DeathTest : public WorldTest {
 protected:
  DeathTest() {
    record = AddClassRecord("mortal", true);
    record->death_handler = g_death_shockwave.guest();
    // The model's shape 0: one white line of no length on the model's centre, so a piece starts there.
    auto* model = vos::GuestToHost<ShapeRecord>(record->model.Resolve());
    auto* cache = machine.New<ShapeCache>();
    auto* list = machine.New<ShapeLineList>();
    auto* line = machine.New<ShapeLine>();
    line->p0 = Vector4{0.0f, 0.0f, 0.0f, 1.0f};
    line->p1 = line->p0;
    for (be<float>& c : line->colour) c = 1.0f;
    list->lines = vos::HostToGuest(line);
    list->count = 1u;
    cache->lists = vos::HostToGuest(list);
    cache->count = 1u;
    model->cache = vos::HostToGuest(cache);
    EffectPool::Create();
  }
  // The newest piece of the effect pool.
  static const EffectRecord& LastPiece() {
    EffectPool* pool = g_effect_pool->get();
    return pool->records.get()[int32_t(pool->count) - 1];
  }
  void Die(TestEntity* e, WorldObject* source, uint32_t options) {
    vos::GuestLocal<EntityMessage> message(ctx);
    message->source = source;
    message->instigator = source;
    message->code = kMessageBulletHit;
    Entity::Die(ctx, &e->base, message.get(), options);
  }
  // Objects of kind 25 on list 0: death markers.
  size_t Markers() {
    size_t n = 0;
    for (WorldObject* o : OnList(kListWorldObjects)) n += o->kind == kKindDeathMarker;
    return n;
  }
  EntityClassRecord* record;
};

WorldObject* O(TestEntity* e) { return &e->base.base; }

// The cues the sound engine was asked to play.
std::vector<std::string> Calls() {
  std::vector<std::string> names;
  for (int64_t cue : CueDouble::Cues()) names.push_back(fmt::format("PlaySoundCue {}", cue));
  return names;
}

TEST_F(DeathTest, OptionsSuppressOneStepEach) {
  struct Case {
    uint32_t options;
    bool effects, award, sound, killed;
  } cases[] = {
      {0x0, true, true, true, true},  {0x1, false, true, true, true}, {0x2, true, false, true, true},
      {0x4, true, true, false, true}, {0x8, true, true, true, false}, {0xF, false, false, false, false},
      {0x10, true, true, true, true},
  };
  int32_t pieces = 0;
  for (const Case& c : cases) {
    TestEntity* e = NewTestEntity(ctx, 100.0f, 0.0f, kKindEnemyType1, 10.0f, "mortal");  // a kind that drops
    O(e)->colour[0] = 0.25f;
    TestEntity* neighbour = NewTestEntity(ctx, 120.0f, 0.0f, kTestKind + 1);  // in reach of the shockwave
    TestEntity* source = NewTestEntity(ctx, 200.0f, 0.0f);
    O(source)->vx = 700.0f;
    ClearRecordedCalls();
    Die(e, O(source), c.options);

    std::vector<std::string> expected;
    if (c.effects) {
      // From the rim towards the source (0.8 of the radius, 8 units right of the centre), moving with the
      // source: the piece's first end leaves at about 4 x (0.3 x -8 + 0.01 x 700)^2 along x.
      ASSERT_EQ(int32_t(g_effect_pool->get()->count), ++pieces) << c.options;
      const EffectRecord& piece = LastPiece();
      EXPECT_GT(float(piece.a_velocity.x), 75.0f) << c.options;
      EXPECT_LT(float(piece.a_velocity.x), 95.0f) << c.options;
      EXPECT_FLOAT_EQ(piece.colour[0], c.options & 0x10 ? 0.25f : 1.0f);  // white unless 0x10
      EXPECT_FLOAT_EQ(piece.colour[3], 1.0f);
    }
    if (c.sound) expected.push_back("PlaySoundCue 2");
    EXPECT_EQ(Calls(), expected) << c.options;
    EXPECT_EQ(Markers(), c.effects ? 1u : 0u) << c.options;
    EXPECT_EQ(OnList(kListCollectibles).empty(), !c.award) << c.options;
    EXPECT_EQ(float(O(neighbour)->vx) > 0.0f, c.effects) << c.options;  // the death handler's push
    EXPECT_EQ(O(e)->Has(kFlagDead), c.killed) << c.options;
    EXPECT_THAT(OnList(kListEntities), ::testing::Contains(O(e)));  // gone only at the flush
    EntityManager::ClearAll(ctx);
  }
}

TEST_F(DeathTest, ADeadEntityDiesOnlyOnceAndKeepAliveRepeatsThePresentation) {
  TestEntity* e = NewTestEntity(ctx, 0.0f, 0.0f, kTestKind, 10.0f, "mortal");
  Die(e, O(e), kDieKeepAlive);
  EXPECT_FALSE(O(e)->Has(kFlagDead));
  Die(e, O(e), 0);
  EXPECT_TRUE(O(e)->Has(kFlagDead));
  EXPECT_EQ(Markers(), 2u);
  const size_t sounds = CueDouble::Calls().size();
  const size_t drops = OnList(kListCollectibles).size();
  Die(e, O(e), 0);  // dead: no score, no sound, no marker
  EXPECT_EQ(CueDouble::Calls().size(), sounds);
  EXPECT_EQ(OnList(kListCollectibles).size(), drops);
  EXPECT_EQ(Markers(), 2u);
  // A source on the centre places the break-up at the source (no direction to the rim, no NaN): the standing
  // source leaves the piece only its small random spread.
  const EffectRecord& piece = LastPiece();
  EXPECT_LT(std::fabs(float(piece.a_velocity.x)), 0.3f);
  EXPECT_LT(std::fabs(float(piece.a_velocity.y)), 0.3f);
  // The markers go with the flush after the next update's KillAll, with the entity.
  const uint32_t before = LiveBlocks();
  EntityKind25::KillAll();
  Flush();
  EXPECT_EQ(LiveBlocks(), before - 3);
}

TEST_F(DeathTest, WithoutAClassRecordThereIsNoBurstButTheRestHappens) {
  TestEntity* e = NewTestEntity(ctx, 0.0f, 0.0f, kKindEnemyType1, 10.0f, "no such class");
  Die(e, O(e), 0);
  EXPECT_THAT(Calls(), ElementsAre("PlaySoundCue 2"));
  EXPECT_FALSE(OnList(kListCollectibles).empty());
  EXPECT_EQ(Markers(), 1u);
  EXPECT_TRUE(O(e)->Has(kFlagDead));
}

// p x M for the point (x, y, 0, 1).
std::array<float, 2> Apply(const Matrix& m, float x, float y) {
  return {x * m.m[0] + y * m.m[4] + m.m[12], x * m.m[1] + y * m.m[5] + m.m[13]};
}

TEST_F(DeathTest, ShapeTransformFollowsTheRecordsOrientation) {
  vos::GuestLocal<Matrix> m(ctx);
  TestEntity* e = NewTestEntity(ctx, 10.0f, 20.0f, kTestKind, 10.0f, "mortal");
  O(e)->angle = float(M_PI / 2);

  // Heading: rotated by the angle, then moved to the position.
  record->orientation = kOrientationHeading;
  Entity::BuildShapeTransform(ctx, m.get(), &e->base);
  auto p = Apply(*m, 1.0f, 0.0f);
  EXPECT_NEAR(p[0], 10.0f, 1e-5);
  EXPECT_NEAR(p[1], 21.0f, 1e-5);

  // Facing a target with none alive: forward is +z, so the model's z axis is the view axis.
  record->orientation = kOrientationFaceTarget;
  record->up[1] = 1.0f;
  Entity::BuildShapeTransform(ctx, m.get(), &e->base);
  EXPECT_NEAR(m->m[10], 1.0f, 1e-6);
  EXPECT_NEAR(m->m[12], 10.0f, 1e-5);
  EXPECT_NEAR(m->m[13], 20.0f, 1e-5);

  // Custom: the class's slot 6 (the base gives the identity).
  record->orientation = kOrientationCustom;
  Entity::BuildShapeTransform(ctx, m.get(), &e->base);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(float(m->m[i]), i % 5 == 0 ? 1.0f : 0.0f) << i;
}

// The model's z axis points along the forward vector and its y axis towards the record's up; the heading then
// turns the frame about z, so at a quarter turn the first row is the frame's up row.
TEST_F(DeathTest, VelocityAndTargetOrientationsTiltTheModelAlongTheirForwardVector) {
  using V3 = std::array<double, 3>;
  auto unit = [](V3 v) {
    const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return V3{v[0] / n, v[1] / n, v[2] / n};
  };
  auto expect_frame = [&](const Matrix& m, V3 forward, const char* what) {
    const V3 f = unit(forward);
    const V3 up{0.0, 1.0, 0.0};
    const double along = up[1] * f[1];
    const V3 u = unit({-along * f[0], up[1] - along * f[1], -along * f[2]});
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(m.m[8 + k], f[k], 1e-5) << what << " forward " << k;
      EXPECT_NEAR(m.m[0 + k], u[k], 1e-5) << what << " up, turned into the first row " << k;
    }
    EXPECT_NEAR(m.m[12], 10.0f, 1e-4) << what;
    EXPECT_NEAR(m.m[13], 20.0f, 1e-4) << what;
  };
  vos::GuestLocal<Matrix> m(ctx);
  TestEntity* e = NewTestEntity(ctx, 10.0f, 20.0f, kTestKind, 10.0f, "mortal");
  O(e)->angle = float(M_PI / 2);
  record->up[0] = 0.0f, record->up[1] = 1.0f, record->up[2] = 0.0f;
  O(e)->vx = 30.0f;
  O(e)->vy = -40.0f;
  TestShip* ship = NewTestShip(10.0f + 60.0f, 20.0f + 80.0f);

  record->orientation = kOrientationFollowVelocity;
  Entity::BuildShapeTransform(ctx, m.get(), &e->base);
  expect_frame(*m, {30.0, -40.0, kForwardTilt}, "velocity, the target ignored");

  // Nearer than the tilt, the model leans at the same slope whatever the distance.
  record->orientation = kOrientationFaceTarget;
  Entity::BuildShapeTransform(ctx, m.get(), &e->base);
  expect_frame(*m, {0.6 * kForwardTilt, 0.8 * kForwardTilt, kForwardTilt}, "a near target");
  // Farther, the forward vector is the distance itself, so the model lies flatter.
  ship->ship.base.base.x = 10.0f + 6.0f * kForwardTilt;
  ship->ship.base.base.y = 20.0f + 8.0f * kForwardTilt;
  Entity::BuildShapeTransform(ctx, m.get(), &e->base);
  expect_frame(*m, {6.0 * kForwardTilt, 8.0 * kForwardTilt, kForwardTilt}, "a far target");
}

}  // namespace
}  // namespace ozu::test
