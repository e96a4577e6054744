// The frame's particle forces: which vortices become attractors or repulsors and with what strength, and how each
// one bends a particle's velocity (direction and size on every axis), from fixtures where a wrong sign, a lost
// strength or a skipped check shows as a different velocity.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "tests/game/effects/grid_fixture.h"

namespace {

using namespace ozu;

class ParticleForcesTest : public ozu::test::GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    MakeManualSystem();
    g_particle_damping->value = 1.0f;
    *g_arena_extent = 1000.0f;
    *g_arena_bounds = 1000.0f;
  }
  ParticleForceSet& Forces() { return System()->forces; }
  // A particle at rest at the origin through the kernel with the current force set; returns its new velocity.
  std::array<float, 3> Velocity() {
    auto* src = machine.New<ParticleBlock>();
    EffectsTest::Put(src, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    uint32_t streak = machine.heap().AllocZeroed(4 * sizeof(ParticleStreakVertex));
    uint32_t sprite = machine.heap().AllocZeroed(4 * sizeof(ParticleSpriteVertex));
    ParticleSystem::UpdateParticle(System(), &src->particles[0], &src->particles[0], streak, sprite);
    const Particle& p = src->particles[0];
    return {float(p.velocity[0]), float(p.velocity[1]), float(p.velocity[2])};
  }
  EnemyType4* Vortex(float x, float y, bool active, bool absorb = false, bool overloaded = false) {
    EnemyType4* e = Put<EnemyType4>(10, x, y);
    e->active = active;
    e->absorb_event = absorb;
    e->overloaded = overloaded;
    return e;
  }
};

TEST_F(ParticleForcesTest, AnAttractorPullsAndSwirlsTheParticleAroundIt) {
  // Expected velocities worked by hand for a particle at rest at the origin: the swirl turns the pull clockwise, so
  // an attractor to the right drags the particle down, one above drags it right.
  struct Case {
    const char* where;
    float ax, ay;
    float vx, vy;
  } cases[] = {
      {"right, near (factor capped at one half)", 10.0f, 0.0f, 2.5f / std::sqrt(51.0f), -2.5f / std::sqrt(51.0f)},
      {"above, near", 0.0f, 10.0f, 2.5f / std::sqrt(51.0f), 2.5f / std::sqrt(51.0f)},
      {"left, near", -10.0f, 0.0f, -2.5f / std::sqrt(51.0f), 2.5f / std::sqrt(51.0f)},
      {"right, far (factor 0.1)", 100.0f, 0.0f, 9.0f / std::sqrt(8201.0f), -1.0f / std::sqrt(8201.0f)},
  };
  for (const Case& c : cases) {
    Forces().attractor_count = 1;
    Forces().attractors[0][0] = c.ax;
    Forces().attractors[0][1] = c.ay;
    Forces().attractors[0][2] = 0.0f;
    auto v = Velocity();
    EXPECT_NEAR(v[0], c.vx, 1e-5f) << c.where;
    EXPECT_NEAR(v[1], c.vy, 1e-5f) << c.where;
    EXPECT_EQ(v[2], 0.0f) << c.where;
  }
}

TEST_F(ParticleForcesTest, ARepulsorPushesAwayScaledByItsStrengthOnBothPlanarAxes) {
  // Repulsor at (30, 40): distance 50, factor 20 / 50 = 0.4; a strength of 0.25 scales x and y, and two repulsors
  // add up.
  Forces().repulsor_count = 1;
  Forces().repulsors[0][0] = 30.0f;
  Forces().repulsors[0][1] = 40.0f;
  Forces().repulsors[0][2] = 0.0f;
  Forces().repulsor_strengths[0] = 0.25f;
  auto v = Velocity();
  EXPECT_NEAR(v[0], -0.06f, 1e-6f);
  EXPECT_NEAR(v[1], -0.08f, 1e-6f);

  Forces().repulsor_count = 2;
  Forces().repulsors[1][0] = -100.0f;  // factor 0.2, straight left
  Forces().repulsors[1][1] = 0.0f;
  Forces().repulsors[1][2] = 0.0f;
  Forces().repulsor_strengths[1] = 1.0f;
  v = Velocity();
  EXPECT_NEAR(v[0], -0.06f + 0.2f, 1e-6f);
  EXPECT_NEAR(v[1], -0.08f, 1e-6f);
}

TEST_F(ParticleForcesTest, ActivatedVorticesBecomeAttractorsOrRepulsorsInListOrder) {
  Vortex(-7.0f, -7.0f, false);                  // never hit: no force
  Vortex(-7.0f, 7.0f, false, true, true);       // not activated, even with its flags set
  Vortex(1.0f, 2.0f, true);                     // attractor
  Vortex(3.0f, 4.0f, true, true, false);        // swallowed something: repulsor A
  Vortex(5.0f, 6.0f, true, false, true);        // overloaded: repulsor B
  Vortex(7.0f, 8.0f, true, true, true);         // both: A
  Vortex(9.0f, 10.0f, true);                    // attractor
  Forces().attractor_count = 9;
  Forces().repulsor_count = 9;
  ParticleSystem::CollectForces(&Forces());

  ASSERT_EQ(Forces().attractor_count, 2);
  EXPECT_EQ(float(Forces().attractors[0][0]), 1.0f);
  EXPECT_EQ(float(Forces().attractors[0][1]), 2.0f);
  EXPECT_EQ(float(Forces().attractors[1][0]), 9.0f);
  ASSERT_EQ(Forces().repulsor_count, 3);
  float xs[] = {3.0f, 5.0f, 7.0f}, ys[] = {4.0f, 6.0f, 8.0f};
  float strengths[] = {kRepulsorStrengthA, kRepulsorStrengthB, kRepulsorStrengthA};
  ASSERT_NE(kRepulsorStrengthA, kRepulsorStrengthB);
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(float(Forces().repulsors[j][0]), xs[j]) << j;
    EXPECT_EQ(float(Forces().repulsors[j][1]), ys[j]) << j;
    EXPECT_EQ(float(Forces().repulsors[j][2]), 0.0f) << j;
    EXPECT_EQ(float(Forces().repulsor_strengths[j]), strengths[j]) << j;
  }
}

TEST_F(ParticleForcesTest, BeyondSixteenOfAKindTheRestAreIgnoredAndAnEmptyListClearsTheSet) {
  Forces().attractor_count = 5;
  Forces().repulsor_count = 5;
  ParticleSystem::CollectForces(&Forces());
  EXPECT_EQ(Forces().attractor_count, 0);
  EXPECT_EQ(Forces().repulsor_count, 0);

  for (int i = 0; i < 20; ++i) Vortex(float(i), 0.0f, true);
  for (int i = 0; i < 20; ++i) Vortex(float(i), 1.0f, true, false, true);
  ParticleSystem::CollectForces(&Forces());
  EXPECT_EQ(Forces().attractor_count, 16);
  EXPECT_EQ(Forces().repulsor_count, 16);
  EXPECT_EQ(float(Forces().attractors[15][0]), 15.0f);
  EXPECT_EQ(float(Forces().repulsors[15][0]), 15.0f);
}

}  // namespace
