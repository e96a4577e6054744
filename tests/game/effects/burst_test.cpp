// Burst emitters on a hand-made particle system: counts by density, the shape of a group, what a full system and
// an empty burst draw from the shared generator, ring bursts, effect triggers, the private ball generator and the
// random direction.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "effects/bursts.h"
#include "tests/game/effects/effects_fixture.h"
#include "vos/ppc/guest_call.h"

namespace {

using namespace ozu;
using ozu::test::EffectsTest;

class BurstTest : public EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    MakeManualSystem();
    g_burst_density->value = 1.0f;
    g_burst_spread->value = 1.0f;
    at_ = machine.New<Vector4>();
    at_->x = 10.0f;
    at_->y = -20.0f;
    at_->z = 0.0f;
    at_->w = 0.0f;
    colour_ = machine.New<ColourRecord>();
    RandomGenerator::Next(g_random.get());  // the state words exist from here on
    Rewind();
  }
  // Draws taken from g_random since the last Rewind (its index counts them within one block of 624 words).
  static void Rewind() { g_random->index = 1; }
  static uint32_t Draws() { return g_random->index - 1; }
  void Fill() {
    ParticleSystem* s = System();
    for (int32_t b = 0; b < kParticleBlockCount; ++b) {
      s->order.get()[b] = b;
      Block(b)->count = kParticlesPerBlock;
    }
    s->last_active = kParticleBlockCount - 1;
  }
  std::vector<std::array<float, 3>> Velocities() {
    std::vector<std::array<float, 3>> out;
    for (int32_t b = 0; b < kParticleBlockCount; ++b)
      for (int32_t i = 0; i < Block(b)->count; ++i) {
        const Particle& p = Block(b)->particles[i];
        out.push_back({p.velocity[0], p.velocity[1], p.velocity[2]});
      }
    return out;
  }
  Vector4* at_ = nullptr;
  ColourRecord* colour_ = nullptr;
};

TEST_F(BurstTest, ABurstSpawnsWholeGroupsOfTwelveByDensity) {
  struct Case {
    float density;
    int32_t count;
    int32_t spawned;
  } cases[] = {{1.0f, 11, 0}, {1.0f, 12, 12}, {1.0f, 20, 12}, {1.0f, 23, 12}, {1.0f, 24, 24},
               {1.0f, 400, 396}, {1.0f, -24, 0}, {0.0f, 400, 0}, {2.5f, 10, 24}};
  for (const Case& c : cases) {
    for (int32_t b = 0; b < kParticleBlockCount; ++b) Block(b)->count = 0;
    System()->last_active = 0;
    g_burst_density->value = c.density;
    Rewind();
    uint32_t before = Draws();
    EmitBurst(at_, c.count, colour_, colour_, 5.0f);
    EXPECT_EQ(LiveParticles(), c.spawned) << c.density << " x " << c.count;
    // An empty burst still takes its offset number (and evaluates the field twice).
    if (c.spawned == 0) {
      EXPECT_EQ(Draws() - before, 1u) << c.density << " x " << c.count;
    }
  }
}

TEST_F(BurstTest, AGroupsTwelveVelocitiesShareOneLengthAndCancelOut) {
  EmitBurst(at_, 12, colour_, colour_, 5.0f);
  auto v = Velocities();
  ASSERT_EQ(v.size(), 12u);
  float length = std::sqrt(v[0][0] * v[0][0] + v[0][1] * v[0][1] + v[0][2] * v[0][2]);
  EXPECT_LE(length, 5.0f);
  float sum[3] = {0, 0, 0};
  for (const auto& u : v) {
    EXPECT_NEAR(std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]), length, 1e-5f);
    for (int i = 0; i < 3; ++i) sum[i] += u[i];
  }
  for (float s : sum) EXPECT_NEAR(s, 0.0f, 1e-5f);
  // (y, x, z) follows (x, y, z); the opposites follow the six.
  EXPECT_EQ(v[1][0], v[0][1]);
  EXPECT_EQ(v[6][0], -v[0][0]);
  // Every particle starts at the burst's position.
  EXPECT_FLOAT_EQ(float(Block(0)->particles[11].position[1]), -20.0f);
}

TEST_F(BurstTest, AFullSystemDrawsNoRandomNumbers) {
  Fill();
  uint32_t before = Draws();
  EmitBurst(at_, 400, colour_, colour_, 5.0f);
  EmitBurstWithColours(at_, 400, colour_, colour_, 5.0f);
  EmitRingBurst(at_, 400, colour_, colour_, 5.0f);
  EXPECT_EQ(Draws(), before);
  EXPECT_EQ(LiveParticles(), kParticleCapacity);
}

TEST_F(BurstTest, BurstsWithTheirOwnColoursMixBetweenThem) {
  *colour_ = ColourRecord{1.0f, 0.0f, 0.0f, 1.0f};
  auto* b = machine.New<ColourRecord>();
  *b = ColourRecord{0.0f, 0.0f, 1.0f, 1.0f};
  uint32_t before = Draws();
  EmitBurstWithColours(at_, 24, colour_, b, 5.0f);
  EXPECT_EQ(LiveParticles(), 24);
  EXPECT_GT(Draws() - before, 4u);  // no offset draw, but ball vectors and two fractions per group
  for (int i = 0; i < 24; ++i) {
    const Particle& p = Block(0)->particles[i];
    EXPECT_NEAR(float(p.colour[0]) + float(p.colour[2]), 1.0f, 1e-6f);
  }
}

TEST_F(BurstTest, ARingBurstOfNothingStillDrawsItsTilt) {
  uint32_t before = Draws();
  EmitRingBurst(at_, 0, colour_, colour_, 5.0f);
  EXPECT_EQ(Draws() - before, 2u);
  EmitRingBurst(at_, 10, colour_, colour_, 5.0f);
  EXPECT_EQ(LiveParticles(), 10);
  // Speeds fall off from `speed` by at most kRingFalloff.
  for (int i = 0; i < 10; ++i) {
    const Particle& p = Block(0)->particles[i];
    float len = float(p.speed);
    EXPECT_LE(len, 5.0f + 1e-4f);
    EXPECT_GE(len, 5.0f * (1.0f - kRingFalloff) * 0.5f);
  }
}

TEST_F(BurstTest, TriggerEffectCallsTheFirstVirtualOperation) {
  auto* burst = machine.New<PaletteBurstEffect>();
  burst->vtable = kPaletteBurstEffectVTable.guest();
  burst->count = 24;
  burst->speed = 3.0f;
  TriggerEffect(ctx, vos::HostToGuest(burst), at_);
  EXPECT_EQ(LiveParticles(), 24);
  TriggerEffect(ctx, 0, at_);  // nothing
  EXPECT_EQ(LiveParticles(), 24);
}

TEST_F(BurstTest, TheBallGeneratorKeepsItsOwnSeed) {
  // From seed 0 the generator gives the classic sequence 38, 7719, 21238, ...; the first five triples fall
  // outside the ball, the sixth (15921, 8945, 26285) is taken: first output to z, last to x.
  *g_lcg_seed = 0u;
  uint32_t draws = Draws();
  auto* out = machine.New<Vector4>();
  RandomPointInBallLcg(out, 2.0f);
  EXPECT_EQ(uint32_t(*g_lcg_seed), 3870123402u);
  EXPECT_FLOAT_EQ(float(out->z), (15921.0f * kLcgScale - 1.0f) * 2.0f);
  EXPECT_FLOAT_EQ(float(out->y), (8945.0f * kLcgScale - 1.0f) * 2.0f);
  EXPECT_FLOAT_EQ(float(out->x), (26285.0f * kLcgScale - 1.0f) * 2.0f);
  EXPECT_EQ(float(out->w), 0.0f);
  EXPECT_EQ(Draws(), draws);  // g_random is not touched

  // One step from seed 0 gives the seed 2,531,011 (output 38); scale 0 gives the origin.
  *g_lcg_seed = 0u;
  RandomPointInBallLcg(out, 0.0f);
  EXPECT_EQ(float(out->x), 0.0f);
  EXPECT_EQ(float(out->z), 0.0f);
  EXPECT_EQ(uint32_t(*g_lcg_seed), 3870123402u);
}

TEST_F(BurstTest, RandomUnitVectorSpreadsOverTheTurnAtTheGivenLength) {
  auto* out = machine.New<std::array<be<float>, 4>>();
  const uint32_t address = vos::HostToGuest(out);
  int quadrants[4] = {};
  double sum_x = 0.0, sum_y = 0.0;
  constexpr int kDraws = 4000;
  for (int i = 0; i < kDraws; ++i) {
    (*out)[2] = 7.0f;
    (*out)[3] = 7.0f;
    g_random->index = 1 + i % 600;  // walk through the block's words rather than redraw one
    const uint32_t before = g_random->index;
    // Through the guest entry: the result in r3 is the address it filled.
    EXPECT_EQ(vos::CallGuest<uint32_t>(ctx, vos::GuestAddressOf<&RandomUnitVector>(), address, 3.0f), address);
    ASSERT_EQ(uint32_t(g_random->index), before + 1);  // one word of the shared generator per call
    const float x = (*out)[0], y = (*out)[1];
    ASSERT_NEAR(std::sqrt(double(x) * x + double(y) * y), 3.0, 1e-5) << i;
    ASSERT_EQ(float((*out)[2]), 0.0f);
    ASSERT_EQ(float((*out)[3]), 0.0f);
    ++quadrants[(x < 0.0f) * 2 + (y < 0.0f)];
    sum_x += x;
    sum_y += y;
  }
  // Every quadrant gets its share and the directions cancel out on average.
  for (int q : quadrants) EXPECT_GT(q, kDraws / 5);
  EXPECT_LT(std::abs(sum_x / kDraws), 0.2);
  EXPECT_LT(std::abs(sum_y / kDraws), 0.2);

  // Length 0 gives the zero vector and still takes its draw.
  Rewind();
  RandomUnitVector(out->data(), 0.0f);
  EXPECT_EQ(Draws(), 1u);
  EXPECT_EQ(float((*out)[0]), 0.0f);
  EXPECT_EQ(float((*out)[1]), 0.0f);
}

}  // namespace
