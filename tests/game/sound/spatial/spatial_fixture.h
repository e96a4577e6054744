// The controller fixture with test children that answer a vector read (slot 14) from a vector the test sets,
// and count how often they were read.
#pragma once

#include <array>
#include <cstdint>

#include "tests/game/sound/kernels/controllers/controller_fixture.h"
#include "sound/spatial/spatial_math.h"

namespace ozu::test {

struct TestVectorLog {
  F4 vector;
  uint32_t reads = 0;
  uint32_t last_state_base = 0;
};

class SpatialTest : public ControllerTest {
 protected:
  void SetUp() override;
  // Adds a vector child (before Build).
  int32_t AddVectorChild(F4 v = {});
  TestVectorLog& Vector(int32_t child);
  void SetVector(int32_t child, F4 v) { Vector(child).vector = v; }
  // The child's vector read into a fresh buffer (w pre-set to 9 to see it written).
  F4 ReadVector(int32_t child);
};

// Record writing for the positional children.
inline RecordWriter& VecConst(RecordWriter& w, F4 v) { return w.I(-1).F(v.x).F(v.y).F(v.z); }
inline RecordWriter& VecLink(RecordWriter& w, int32_t child) { return w.I(child).F(0.0f).F(0.0f).F(0.0f); }
inline RecordWriter& Reserved16(RecordWriter& w) { return w.U(0).U(0).U(0).U(0); }

::testing::AssertionResult Near4(F4 got, F4 want, float tolerance = 1e-5f);

}  // namespace ozu::test
