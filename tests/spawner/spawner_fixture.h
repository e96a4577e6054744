// The spawner tests' play field: the world fixture with the spawner's records reset, and readers of what the
// placeholder classes and the cue layer were asked to do (the factory's record while the enemy classes are
// placeholders).
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "foundation/random.h"
#include "spawner/spawn_director.h"
#include "support/world_fixture.h"

namespace ozu::test {

struct Made {
  std::string cls;
  int64_t x, y, heading_micro;
  bool operator==(const Made&) const = default;
};

class SpawnerTest : public WorldTest {
 protected:
  SpawnerTest() {
    SpawnDirector::Reset();
    ClearPlaceholderCalls();
  }

  // Constructors the factory ran, oldest first, with the class name without its "::Name" half.
  static std::vector<Made> MadeObjects() {
    std::vector<Made> out;
    for (const PlaceholderCall& c : PlaceholderCalls()) {
      std::string name = c.name;
      size_t at = name.find("::");
      if (at == std::string::npos || name.substr(0, at) != name.substr(at + 2)) continue;
      out.push_back({name.substr(0, at), c.a, c.b, c.c});
    }
    return out;
  }
  static std::vector<std::string> MadeClasses() {
    std::vector<std::string> out;
    for (const Made& m : MadeObjects()) out.push_back(m.cls);
    return out;
  }
  static std::vector<int64_t> Cues() {
    std::vector<int64_t> out;
    for (const PlaceholderCall& c : PlaceholderCalls())
      if (std::string(c.name) == "PlaySoundCue") out.push_back(c.a);
    return out;
  }
  static int Count(const char* name) {
    int n = 0;
    for (const PlaceholderCall& c : PlaceholderCalls()) n += std::string(c.name) == name;
    return n;
  }
  // A copy of the generator to count or predict draws with.
  static RandomGenerator Snapshot() { return *g_random; }
  static bool SameGenerator(const RandomGenerator& a) {
    return std::memcmp(&a, g_random.get(), sizeof(RandomGenerator)) == 0;
  }
};

}  // namespace ozu::test
