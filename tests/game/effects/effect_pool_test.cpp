// The effect pool: break-ups of a shape into pieces, the piece update (ageing, removal, walls, spring and
// re-projection) and the draw of each piece as a shaded glow line with a sprite at its middle.
#include "effects/effect_pool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "draw/line_batch.h"
#include "effects/arena_bounds.h"
#include "tests/game/effects/effects_fixture.h"
#include "shaders/vertex_buffer_pool.h"

namespace ozu::test {
namespace {

class EffectPoolTest : public EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    *g_arena_extent = 640.0f;
    *g_arena_bounds = 360.0f;
  }
  static EffectPool* Pool() { return g_effect_pool->get(); }
  static EffectRecord& At(int i) { return Pool()->records.get()[i]; }
  static Vector4 V(float x, float y, float z = 0.0f, float w = 1.0f) {
    Vector4 v;
    v.x = x;
    v.y = y;
    v.z = z;
    v.w = w;
    return v;
  }
  // A piece from a to b with the given velocities and life, appended in place.
  static EffectRecord& Put(Vector4 a, Vector4 av, Vector4 b, Vector4 bv, float life) {
    EffectRecord& r = At(Pool()->count);
    Pool()->count = Pool()->count + 1;
    r.a = a;
    r.a_velocity = av;
    r.b = b;
    r.b_velocity = bv;
    float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    r.rest_length = std::sqrt(dx * dx + dy * dy + dz * dz);
    r.life = life;
    for (be<float>& c : r.colour) c = 1.0f;
    return r;
  }
  // A shape record whose shape 0 has the given lines (model space), colour (1, 0.5, 0.25, 1).
  ShapeRecord* Model(const std::vector<std::array<float, 4>>& lines) {
    auto* model = machine.New<ShapeRecord>();
    auto* cache = machine.New<ShapeCache>();
    auto* list = machine.New<ShapeLineList>();
    uint32_t array = machine.heap().AllocZeroed(uint32_t(std::max<size_t>(lines.size(), 1)) * sizeof(ShapeLine));
    auto* l = vos::GuestToHost<ShapeLine>(array);
    for (size_t i = 0; i < lines.size(); ++i) {
      l[i].p0 = V(lines[i][0], lines[i][1]);
      l[i].p1 = V(lines[i][2], lines[i][3]);
      float colour[4] = {1.0f, 0.5f, 0.25f, 1.0f};
      for (int k = 0; k < 4; ++k) l[i].colour[k] = colour[k];
    }
    list->lines = array;
    list->count = uint32_t(lines.size());
    cache->lists = vos::HostToGuest(list);
    cache->count = 1u;
    model->cache = vos::HostToGuest(cache);
    return model;
  }
  // The identity placed at (x, y).
  Matrix* Placed(float x, float y) {
    auto* m = machine.New<Matrix>();
    for (int i = 0; i < 16; ++i) m->m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    m->m[12] = x;
    m->m[13] = y;
    return m;
  }
  be<float>* Floats(std::initializer_list<float> values) {
    auto* p = vos::GuestToHost<be<float>>(machine.heap().AllocZeroed(16));
    int i = 0;
    for (float v : values) p[i++] = v;
    return p;
  }
};

TEST_F(EffectPoolTest, APoolOf1024DropsEveryFurtherPieceAndGivesRandomLives) {
  EffectPool::Create();
  ASSERT_TRUE(*g_effect_pool);
  EXPECT_EQ(Pool()->capacity, 1024);
  EXPECT_EQ(Pool()->count, 0);
  EXPECT_EQ(float(At(1023).colour[2]), 1.0f);  // constructed white
  Vector4* a = machine.New<Vector4>();
  Vector4* b = machine.New<Vector4>();
  *a = V(0, 0);
  *b = V(3, 4);
  for (int i = 0; i < 1024; ++i) EffectPool::AddRecord(Pool(), a, a, b, b, Floats({1, 1, 1, 1}));
  EXPECT_EQ(Pool()->count, 1024);
  float low = 1e9f, high = -1e9f;
  for (int i = 0; i < 1024; ++i) {
    EXPECT_EQ(float(At(i).rest_length), 5.0f);
    EXPECT_EQ(float(At(i).life), float(At(i).start_life));
    low = std::min(low, float(At(i).life));
    high = std::max(high, float(At(i).life));
  }
  EXPECT_GE(low, kEffectLifeBase);
  EXPECT_LT(high, kEffectLifeBase + 0.5f);
  EXPECT_GT(high - low, 0.4f);  // spread over the random half unit
  RandomGenerator before = *g_random;
  *b = V(30, 40);
  EffectPool::AddRecord(Pool(), a, a, b, b, Floats({0, 0, 0, 0}));
  EXPECT_EQ(Pool()->count, 1024);
  EXPECT_EQ(float(At(1023).rest_length), 5.0f);  // nothing replaced
  EXPECT_EQ(g_random->index, before.index);      // a dropped piece draws no life
}

TEST_F(EffectPoolTest, ExpiredPiecesMakeRoomForTheLastWhichWaitsForTheNextUpdate) {
  EffectPool::Create();
  const float dt = *g_frame_delta;
  struct Case {
    const char* name;
    std::vector<float> lives;
    std::vector<float> lives_after;  // slot by slot, after one update
  } cases[] = {
      // The first expires; the third moves into its slot untouched; the second is aged.
      {"first of three", {dt / 2, 1.0f, 0.5f}, {0.5f, 1.0f - dt}},
      // The last piece in use is copied onto itself and the count shrinks.
      {"last", {1.0f, dt}, {1.0f - dt}},
      {"life exactly used up", {dt}, {}},
      // Both expire: the second moves into the first slot and is aged only by the next update.
      {"both", {dt / 2, dt / 2}, {dt / 2}},
  };
  for (const Case& c : cases) {
    Pool()->count = 0;
    for (size_t i = 0; i < c.lives.size(); ++i)
      Put(V(float(i), 0), V(60, 0, 0, 0), V(float(i), 10), V(60, 0, 0, 0), c.lives[i]);
    EffectPool::Update(Pool());
    ASSERT_EQ(Pool()->count, int32_t(c.lives_after.size())) << c.name;
    for (size_t i = 0; i < c.lives_after.size(); ++i) EXPECT_FLOAT_EQ(At(int(i)).life, c.lives_after[i]) << c.name;
  }
  // The piece moved in by "both" has not moved; the next update ages it out.
  EXPECT_EQ(float(At(0).a.x), 1.0f);
  EffectPool::Update(Pool());
  EXPECT_EQ(Pool()->count, 0);
  EffectPool::Update(nullptr);  // no pool: nothing
}

TEST_F(EffectPoolTest, EndsBounceOffTheWallsAndInsideEndsKeepTheirVelocity) {
  EffectPool::Create();
  g_effect_damping->value = 1.0f;
  g_effect_spring->value = 0.0f;
  const float dt = *g_frame_delta;
  // Both ends cross the right wall by 2: mirrored to 638, x velocity bounced, y softened.
  EffectRecord& out = Put(V(639, 0), V(3 / dt, 0.5f / dt, 0, 0), V(639, 10), V(3 / dt, 0.5f / dt, 0, 0), 1.0f);
  (void)out;
  // Both ends cross the bottom wall.
  Put(V(0, -359), V(0, -2 / dt, 0, 0), V(10, -359), V(0, -2 / dt, 0, 0), 1.0f);
  // Inside.
  Put(V(0, 0), V(1 / dt, 0, 0, 0), V(0, 10), V(1 / dt, 0, 0, 0), 1.0f);
  EffectPool::Update(Pool());
  EXPECT_NEAR(At(0).a.x, 638.0f, 1e-3f);
  EXPECT_NEAR(At(0).b.x, 638.0f, 1e-3f);
  EXPECT_NEAR(At(0).a.y, 0.5f, 1e-4f);
  EXPECT_FLOAT_EQ(At(0).a_velocity.x, 3 / dt * kParticleBounceFactor);
  EXPECT_FLOAT_EQ(At(0).a_velocity.y, 0.5f / dt * kParticleSoftFactor);
  EXPECT_NEAR(At(1).a.y, -359.0f, 1e-3f);
  EXPECT_FLOAT_EQ(At(1).b_velocity.y, -2 / dt * kParticleBounceFactor);
  EXPECT_FLOAT_EQ(At(1).b_velocity.x, 0.0f);
  EXPECT_FLOAT_EQ(At(2).a_velocity.x, 1 / dt);
  EXPECT_FLOAT_EQ(At(2).a.x, 1.0f);
}

TEST_F(EffectPoolTest, APieceReturnsToItsRestLengthAroundItsMovedMiddle) {
  EffectPool::Create();
  const float dt = *g_frame_delta;
  Put(V(0, 0), V(-6 / dt, 0, 0, 0), V(10, 0), V(6 / dt, 8 / dt, 0, 0), 1.0f);  // pulled apart to (-6,0)-(16,8)
  Put(V(5, 5), V(0, 0, 0, 0), V(5, 5), V(0, 0, 0, 0), 1.0f);                   // zero length
  EffectPool::Update(Pool());
  const EffectRecord& r = At(0);
  float dx = r.b.x - r.a.x, dy = r.b.y - r.a.y;
  EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 10.0f, 1e-4f);
  EXPECT_NEAR((r.a.x + r.b.x) / 2, 5.0f, 1e-4f);
  EXPECT_NEAR((r.a.y + r.b.y) / 2, 4.0f, 1e-4f);
  // Stretched: the spring pulls the ends' velocities toward each other along the piece.
  EXPECT_GT(float(r.a_velocity.x), -6 / dt * float(g_effect_damping->value));
  // Ends that meet stay where they are instead of turning into NaN.
  EXPECT_EQ(float(At(1).a.x), 5.0f);
  EXPECT_EQ(float(At(1).b.y), 5.0f);
}

TEST_F(EffectPoolTest, ABreakUpFollowsTheHitterOrElseFliesThroughTheCentre) {
  EffectPool::Create();
  struct Case {
    const char* name;
    float vx, vy;        // the hitter's velocity
    float dir_x, dir_y;  // where the first ends fly
  } cases[] = {
      {"standing hitter: hit point -> centre", 0.0f, 0.0f, -1.0f, 0.0f},
      {"slow hitter", 0.5f / kEffectHitVelocityScale, 0.0f, -1.0f, 0.0f},
      {"fast hitter", 0.0f, 2000.0f, 0.0f, 1.0f},
  };
  // The shape's one line lies on the hit point, 100 units right of the model's centre.
  ShapeRecord* model = Model({{100, 0, 100, 0}});
  Matrix* matrix = Placed(0, 0);
  for (const Case& c : cases) {
    Pool()->count = 0;
    EffectPool::Spawn(matrix, model, Floats({100, 0}), Floats({c.vx, c.vy}), 1.0f, Floats({1, 1, 1, 1}));
    ASSERT_EQ(Pool()->count, 1) << c.name;
    const EffectRecord& r = At(0);
    float ax = r.a_velocity.x, ay = r.a_velocity.y;
    float length = std::sqrt(ax * ax + ay * ay);
    EXPECT_NEAR(ax / length, c.dir_x, 0.05f) << c.name;
    EXPECT_NEAR(ay / length, c.dir_y, 0.05f) << c.name;
    // The second end is thrown back against the base velocity.
    EXPECT_LT(float(r.b_velocity.x) * c.dir_x + float(r.b_velocity.y) * c.dir_y, 0.0f) << c.name;
  }
  // The speed grows with the square of the break-up's speed times the scale.
  RandomGenerator seed = *g_random;
  Pool()->count = 0;
  EffectPool::Spawn(matrix, model, Floats({100, 0}), Floats({0, 0}), 1.0f, Floats({1, 1, 1, 1}));
  *g_random = seed;
  EffectPool::Spawn(matrix, model, Floats({100, 0}), Floats({0, 0}), 2.0f, Floats({1, 1, 1, 1}));
  EXPECT_FLOAT_EQ(At(1).a_velocity.x, 2.0f * At(0).a_velocity.x);
}

TEST_F(EffectPoolTest, EveryLineBecomesATintedPieceAndModelsWithoutLinesGiveNone) {
  EffectPool::Create();
  ShapeRecord* model = Model({{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 0}});
  EffectPool::Spawn(Placed(50, 20), model, Floats({50, 20}), Floats({0, 0}), 1.0f, Floats({0.5f, 1, 1, 0.5f}));
  ASSERT_EQ(Pool()->count, 3);
  EXPECT_EQ(float(At(1).a.x), 60.0f);
  EXPECT_EQ(float(At(1).b.y), 30.0f);
  EXPECT_FLOAT_EQ(At(1).rest_length, 10.0f);
  EXPECT_FLOAT_EQ(At(2).colour[0], 0.5f);
  EXPECT_FLOAT_EQ(At(2).colour[1], 0.5f);
  EXPECT_FLOAT_EQ(At(2).colour[3], 0.5f);

  ShapeRecord* no_cache = machine.New<ShapeRecord>();
  ShapeRecord* empty_cache = Model({});
  empty_cache->cache->count = 0u;
  ShapeRecord* no_lines = Model({});
  for (ShapeRecord* m : {static_cast<ShapeRecord*>(nullptr), no_cache, empty_cache, no_lines}) {
    EffectPool::Spawn(Placed(0, 0), m, Floats({0, 0}), Floats({0, 0}), 1.0f, Floats({1, 1, 1, 1}));
    EXPECT_EQ(Pool()->count, 3);
  }
  *g_effect_pool = 0u;  // no pool: nothing, nothing drawn
  EffectPool::Spawn(Placed(0, 0), model, Floats({0, 0}), Floats({0, 0}), 1.0f, Floats({1, 1, 1, 1}));
  EffectPool::Draw();
}

TEST_F(EffectPoolTest, APieceIsShadedByItsLifeAndTheDepthBetweenItsEnds) {
  EffectPool::Create();
  CreateVertexBufferPool();
  EmptyLineBatches();
  for (int k = 0; k < kLineBatchCount; ++k) LineBatch::BeginImmediate(LineBatchNumber(k));
  struct Case {
    float life, dz;
    float end_a, end_b;  // the ends' brightness factor h x k
  } cases[] = {
      {2.0f, 0.0f, 0.5f * kEffectEndBrightness, 0.5f * kEffectEndBrightness},
      {1.0f, 0.0f, 0.5f * kEffectEndBrightness, 0.5f * kEffectEndBrightness},
      {0.5f, 0.0f, 0.25f * kEffectEndBrightness, 0.25f * kEffectEndBrightness},
      {2.0f, 0.5f, 0.5f * (kEffectEndBrightness - 0.5f * kEffectDepthShade),
       0.5f * (kEffectEndBrightness + 0.5f * kEffectDepthShade)},
      {2.0f, 50.0f, 0.5f * (kEffectEndBrightness - kEffectLimit * kEffectDepthShade),
       0.5f * (kEffectEndBrightness + kEffectLimit * kEffectDepthShade)},
      {2.0f, -50.0f, 0.5f * (kEffectEndBrightness + kEffectLimit * kEffectDepthShade),
       0.5f * (kEffectEndBrightness - kEffectLimit * kEffectDepthShade)},
  };
  for (const Case& c : cases) {
    Put(V(0, 0, 0), V(0, 0, 0, 0), V(10, 0, c.dz), V(0, 0, 0, 0), c.life).colour[1] = 0.5f;
  }
  EffectPool::Draw();
  const LineBatch* core = LineBatchNumber(kEffectCoreBatch);
  const LineBatch* sprites = LineBatchNumber(kGlowSpriteBatch);
  ASSERT_EQ(core->used, int32_t(4 * std::size(cases)));
  ASSERT_EQ(sprites->used, int32_t(4 * std::size(cases)));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto* v = vos::GuestToHost<GlowVertex>(core->write_base + uint32_t(4 * i) * sizeof(GlowVertex));
    // Premultiplied by their alpha (the same factor), so red reads factor squared, green half of it.
    EXPECT_FLOAT_EQ(v[0].r, cases[i].end_a * cases[i].end_a) << i;
    EXPECT_FLOAT_EQ(v[0].g, 0.5f * cases[i].end_a * cases[i].end_a) << i;
    EXPECT_FLOAT_EQ(v[2].r, cases[i].end_b * cases[i].end_b) << i;
    const auto* s = vos::GuestToHost<SpriteVertex>(sprites->write_base + uint32_t(4 * i) * sizeof(SpriteVertex));
    // Centred on the middle, as large as the rest length allows.
    float half = float(At(int(i)).rest_length) * kEffectSpreadScale;
    EXPECT_FLOAT_EQ(s[0].x, 5.0f - half) << i;
    EXPECT_FLOAT_EQ(s[2].y, half) << i;
  }
}

}  // namespace
}  // namespace ozu::test
