// How the pick-ups reach the batches: a drop's outline in the second world layer and its glow sprite (none while
// a blink hides it), a zone's outline, and a power-up's glow sprite without a model.
#include <gtest/gtest.h>

#include "tests/game/draw/draw_fixture.h"
#include "entities/entity.h"
#include "pickups/collectible.h"
#include "pickups/power_up.h"
#include "pickups/zone_entity.h"
#include "vos/crt/startup.h"
#include "vos/memory/guest_heap.h"

namespace ozu::test {
namespace {

class PickupDrawTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    vos::crt::RunStaticInitializers(ctx);
    OpenAll();
  }
  Collectible* Drop(int32_t value) {
    const be<float> at[2] = {10.0f, 20.0f};
    return Collectible::Construct(vos::GuestToHost<Collectible>(vos::GuestNew(kCollectibleBytes)), at, value);
  }
};

TEST_F(PickupDrawTest, AVisibleDropDrawsItsOutlineInTheSecondLayerAndItsGlow) {
  Collectible* drop = Drop(1);
  Entity::Draw(ctx, &drop->base);
  const auto lines = Written(kLayerBCoreBatch);
  EXPECT_EQ(lines.size(), 4u * 4);  // a diamond: four segments
  EXPECT_TRUE(Written(kWorldCoreBatch).empty());
  EXPECT_FLOAT_EQ(lines[0][5], float(drop->drop_colour[1]));
  EXPECT_EQ(Written(kGlowSpriteBatch, true).size(), 4u);
}

TEST_F(PickupDrawTest, AHiddenDropDrawsADarkOutlineAndNoGlow) {
  Collectible* drop = Drop(5);
  drop->drop_hidden = 1;
  for (int i = 0; i < 4; ++i) drop->base.colour[i] = 0.0f;
  Entity::Draw(ctx, &drop->base);
  const auto lines = Written(kLayerBCoreBatch);
  EXPECT_EQ(lines.size(), 12u * 4);
  for (const Vertex& v : lines) EXPECT_EQ(v[4] + v[5] + v[6], 0.0f);  // black
  EXPECT_TRUE(Written(kGlowSpriteBatch, true).empty());
}

TEST_F(PickupDrawTest, AZoneDrawsItsSixtyFourSegmentsAndAPowerUpWithoutAModelOnlyItsGlow) {
  const be<float> at[2] = {0.0f, 0.0f};
  ZoneEntity* zone = ZoneEntity::Construct(vos::GuestToHost<ZoneEntity>(vos::GuestNew(kZoneBytes)), at);
  Entity::Draw(ctx, &zone->base.base);
  EXPECT_EQ(Written(kWorldCoreBatch).size(), 64u * 4);
  PowerUp* p = PowerUp::Construct(vos::GuestToHost<PowerUp>(vos::GuestNew(kPowerUpBytes)), at, kPowerUpRandom);
  Entity::Draw(ctx, &p->base);
  EXPECT_EQ(Written(kWorldCoreBatch).size(), 64u * 4);
  EXPECT_EQ(Written(kGlowSpriteBatch, true).size(), 4u);
}

}  // namespace
}  // namespace ozu::test
