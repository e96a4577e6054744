// The game's positional definition, loaded through the object manager: scripted enemy positions posted as the
// game posts them drive the vector controllers, the spatial effect, the distance gain and the Doppler controller,
// and the published values follow.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "sound/api/parameter_modules.h"
#include "sound/objects/locked_object.h"
#include "tests/game/sound/sound_definition_fixture.h"
#include "sound/spatial/positional_controllers.h"
#include "sound/spatial/spatial_math.h"

namespace ozu::test {
namespace {

// Module indices of the positional definition (tests/game/sound/data/definitions/enemy_positional.sound).
enum : uint32_t {
  kEnemyPosition = 0,
  kListenerPosition = 1,
  kEnemyVelocity = 2,
  kListenerVelocity = 3,
  kSpatial = 8,
  kGain = 9,
  kDoppler = 10,
  kDistanceOut = 11,
  kAzimuthOut = 12,
  kGainOut = 13,
  kPitchOut = 14,
};
constexpr float kReference = 40.0f, kMaxDistance = 800.0f, kSpeedOfSound = 3000.0f;

std::string ReadSource() {
  std::ifstream in(std::string(OZU_SOUND_FIXTURES) + "/definitions/enemy_positional.sound");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class PositionalDefinitionTest : public SoundDefinitionTest {
 protected:
  void SetUp() override {
    SoundDefinitionTest::SetUp();
    RegisterSpatialClasses();  // the fixture lends some of these codes to test classes
    definition_ = Load(ReadSource());
    ASSERT_NE(definition_, nullptr);
    instance_ = Create(definition_);
    ASSERT_NE(instance_, nullptr);
    values_ = vos::GuestToHost<be<float>>(machine.heap().AllocZeroed(16));
  }
  uint32_t Mod(uint32_t index) { return Guest(Module(definition_, index)); }
  void Post(uint32_t parameter, F4 v) {
    values_[0] = v.x;
    values_[1] = v.y;
    values_[2] = v.z;
    EXPECT_EQ(SoundApi::PostVectorCommand(ctx, Mod(parameter), Guest(instance_), vos::HostToGuest(values_)), 1u);
  }
  // One frame of the game: post, then one engine update (commands, the periodic pass, the counter).
  void Frame(F4 enemy, F4 enemy_velocity, F4 listener = {}, F4 listener_velocity = {}) {
    Post(kEnemyPosition, enemy);
    Post(kEnemyVelocity, enemy_velocity);
    Post(kListenerPosition, listener);
    Post(kListenerVelocity, listener_velocity);
    Drain();
    LockedObject::PeriodicUpdate(ctx, definition_, Guest(instance_));
    engine->update_tick = engine->update_tick + 1u;
  }
  float Read(uint32_t output) { return SoundApi::ReadObjectValue(ctx, Mod(output), Guest(instance_)); }

  LockedObject* definition_ = nullptr;
  SoundObject* instance_ = nullptr;
  be<float>* values_ = nullptr;
};

TEST_F(PositionalDefinitionTest, TheBuildMakesThePositionalClasses) {
  EXPECT_EQ(Module(definition_, 4)->table, kVectorControllerVTable.guest());
  EXPECT_EQ(Module(definition_, kGain)->table, kDistanceGainControllerVTable.guest());
  EXPECT_EQ(Module(definition_, kDoppler)->table, kDopplerControllerVTable.guest());
  EXPECT_EQ(std::string(vos::GuestToHost<const char>(Module(definition_, kSpatial)->name)), "spatial");
  // Before any update the outputs hold their defaults.
  EXPECT_EQ(Read(kGainOut), 1.0f);
  EXPECT_EQ(Read(kPitchOut), 1.0f);
}

TEST_F(PositionalDefinitionTest, AnEnemyCrossingInFrontPansAndFadesAndItsPitchFollowsItsMotion) {
  // The enemy passes from left to right 60 units ahead, then flies straight away, at 600 units a second.
  struct Step {
    F4 position, velocity;
  };
  std::vector<Step> script;
  for (int i = 0; i <= 8; ++i) script.push_back({{-200.0f + 50.0f * float(i), 0, 60, 0}, {600, 0, 0, 0}});
  for (int i = 1; i <= 6; ++i) script.push_back({{200, 0, 60.0f + 120.0f * float(i), 0}, {0, 0, 600, 0}});

  float last_azimuth = -1.0f;
  float last_gain = 2.0f;
  for (size_t i = 0; i < script.size(); ++i) {
    SCOPED_TRACE(i);
    const Step& s = script[i];
    Frame(s.position, s.velocity);
    float d = std::sqrt(s.position.x * s.position.x + s.position.z * s.position.z);
    EXPECT_NEAR(Read(kDistanceOut), d, d * 1e-5f);
    float azimuth = Read(kAzimuthOut);
    EXPECT_NEAR(azimuth, std::atan2(s.position.x, s.position.z) / 3.14159265f, 1e-5f);
    float gain = Read(kGainOut);
    float want_gain = 1.0f / (1.0f + (d - kReference) / kReference);
    if (d > kReference) want_gain -= (d - kReference) / (kMaxDistance - kReference) * (kReference / kMaxDistance);
    if (d >= kMaxDistance) want_gain = 0.0f;
    EXPECT_NEAR(gain, std::fmin(want_gain, 1.0f), 1e-5f);
    // Radial speed: the velocity along the line from the listener to the enemy.
    float radial = (s.velocity.x * s.position.x + s.velocity.z * s.position.z) / d;
    EXPECT_NEAR(Read(kPitchOut), kSpeedOfSound / (radial + kSpeedOfSound), 1e-5f);

    if (i <= 8) {
      EXPECT_GT(azimuth, last_azimuth) << "pans from left to right";
      last_azimuth = azimuth;
      if (i < 4) {
        EXPECT_GT(Read(kPitchOut), 1.0f) << "approaching";
      } else if (i > 4) {
        EXPECT_LT(Read(kPitchOut), 1.0f) << "receding";
      }
    } else {
      EXPECT_LT(gain, last_gain) << "fades as it flies away";
      EXPECT_LT(Read(kPitchOut), 1.0f);
    }
    last_gain = gain;
  }
  EXPECT_NEAR(Read(kAzimuthOut), std::atan2(200.0f, 780.0f) / 3.14159265f, 1e-5f);

  // A listener that moves with the enemy hears it at a fixed place and pitch.
  Frame({100, 0, 100, 0}, {50, 0, 0, 0}, {100, 0, 50, 0}, {50, 0, 0, 0});
  EXPECT_NEAR(Read(kDistanceOut), 50.0f, 1e-4f);
  EXPECT_NEAR(Read(kAzimuthOut), 0.0f, 1e-6f);
  EXPECT_EQ(Read(kPitchOut), 1.0f);
}

}  // namespace
}  // namespace ozu::test
