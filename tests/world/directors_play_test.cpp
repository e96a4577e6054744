// Whole game frames of every mode the spawn directors drive: once a round has started, the world update's
// director releases enemies wave after wave (recorded by the placeholder classes' constructors).
#include <string>

#include "play_fixture.h"

namespace ozu::test {
namespace {

class DirectorsPlayTest : public PlayTest, public ::testing::WithParamInterface<int32_t> {};

int EnemiesMade() {
  int n = 0;
  for (const PlaceholderCall& call : PlaceholderCalls()) {
    const std::string name = call.name;
    const size_t at = name.find("::");
    if (at != std::string::npos && name.substr(0, at) == name.substr(at + 2)) ++n;
  }
  return n;
}

TEST_P(DirectorsPlayTest, ReleasesWaveAfterWave) {
  StartRound(GetParam());
  int frames_with_enemies = 0, enemies = 0;
  for (int frame = 0; frame < 900; ++frame) {  // 15 seconds
    Frame();
    const int made = EnemiesMade();
    enemies += made;
    frames_with_enemies += made > 0;
  }
  EXPECT_GE(frames_with_enemies, 3);
  EXPECT_GE(enemies, 3);
}

INSTANTIATE_TEST_SUITE_P(Modes, DirectorsPlayTest, ::testing::Values(0, 1, 3, 4, 5, 6, 7));

}  // namespace
}  // namespace ozu::test
