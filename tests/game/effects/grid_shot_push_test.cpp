// A shot's push on the background grid as the shot is built: how far it reaches follows who fired it.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/game/effects/grid_fixture.h"
#include "entities/player_constants.h"

namespace ozu::test {
namespace {

// A shot sitting at the middle of a lattice cell, about two thirds of a cell from each of the cell's corners:
// a player's shot reaches the four corners and sets them moving away from it, a hostile shot's narrower push
// reaches none of them and the lattice under it stays still.
TEST_F(GridTest, AShotAtACellsMiddleMovesItsCornersOnlyWhenThePlayerFiredIt) {
  struct Case {
    const char* name;
    int32_t mode;
    bool moves;
  };
  const Case cases[] = {
      {"player shot", kBulletModeStraight, true},
      {"player's middle shot of a volley", kBulletModeStraightB, true},
      {"hostile shot", kBulletModeHostile, false},
  };
  for (const Case& c : cases) {
    BackgroundGrid::Reset();
    for (int32_t i = 0; i < kGridPointCount; ++i) {
      g_background_grid->get()[i].velocity[0] = 0.0f;
      g_background_grid->get()[i].velocity[1] = 0.0f;
    }
    const GridPoint* corner[4] = {At(44, 66), At(44, 67), At(45, 66), At(45, 67)};
    const float mx = (float(corner[0]->rest_position[0]) + float(corner[3]->rest_position[0])) * 0.5f;
    const float my = (float(corner[0]->rest_position[1]) + float(corner[3]->rest_position[1])) * 0.5f;
    auto* shot = machine.New<Bullet>();
    const be<float> position[2] = {mx, my}, still[2] = {0.0f, 0.0f};
    Bullet::Construct(shot, position, still, 0.0f, 0.0f, c.mode, 0);
    shot->base.x = mx;  // a player's shot starts a muzzle's length ahead: put it back on the cell's middle
    shot->base.y = my;
    RunFrame();
    for (const GridPoint* p : corner) {
      const float vx = p->velocity[0], vy = p->velocity[1];
      const float away_x = float(p->rest_position[0]) - mx, away_y = float(p->rest_position[1]) - my;
      if (c.moves) {
        EXPECT_GT(vx * away_x + vy * away_y, 0.0f) << c.name;  // pushed away from the shot
      } else {
        EXPECT_EQ(vx, 0.0f) << c.name;
        EXPECT_EQ(vy, 0.0f) << c.name;
      }
    }
    (*g_entity_lists)[3].next = vos::HostToGuest(&(*g_entity_lists)[3]);
    (*g_entity_lists)[3].prev = vos::HostToGuest(&(*g_entity_lists)[3]);
  }
}

}  // namespace
}  // namespace ozu::test
