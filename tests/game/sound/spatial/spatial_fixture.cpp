/*
 * Gives tests a guest-side controller whose vector read is answered from host memory. Each vector
 * child carries an index into a shared deque of logs in its table_offset, and the guest-callable
 * read handler uses it to find the vector to store and the counters to update. SetUp empties that
 * deque, so children have to be added after it and log indices restart at 0 for each test.
 */
#include "tests/game/sound/spatial/spatial_fixture.h"

#include <cmath>
#include <deque>
#include <sstream>

#include "sound/objects/sound_module.h"
#include "sound/spatial/positional_controllers.h"
#include "vos/ppc/guest_call.h"

namespace ozu::test {
namespace {
// A deque keeps references to its elements valid across push_back, so a log obtained from Vector
// survives adding more children.
std::deque<TestVectorLog> g_vectors;
}  // namespace
}  // namespace ozu::test

namespace {
void TestVectorChildRead(ozu::ParamController* self, uint32_t state_base, uint32_t buffer) {
  auto& log = ozu::test::g_vectors[uint32_t(int32_t(self->table_offset))];
  ++log.reads;
  log.last_state_base = state_base;
  log.vector.Store(vos::GuestToHost<vos::be<float>>(buffer));
}
uint32_t TestVectorChildFlags(ozu::ParamController*) { return ozu::kTypeController; }
}  // namespace
VOS_GUEST_FUNCTION(TestVectorChildRead);
VOS_GUEST_FUNCTION(TestVectorChildFlags);

namespace ozu::test {
namespace {
vos::GuestVTable kTestVectorChildVTable(
    "kTestVectorChildVTable",
    ModuleTable({{SoundModuleSlot::GetVector, &vos::GuestEntry<&TestVectorChildRead>},
                 {SoundModuleSlot::TypeFlags, &vos::GuestEntry<&TestVectorChildFlags>}}));
}  // namespace

void SpatialTest::SetUp() {
  ControllerTest::SetUp();
  g_vectors.clear();
  // Another fixture of this binary may have lent the codes to test classes.
  RegisterSpatialClasses();
}

int32_t SpatialTest::AddVectorChild(F4 v) {
  uint32_t object = machine.heap().AllocZeroed(24);
  auto* self = vos::GuestToHost<ParamController>(object);
  ParamController::Construct(self, module_);
  self->table = kTestVectorChildVTable.guest();
  // Taken before the push_back, so it equals the position the new log is about to get.
  self->table_offset = int32_t(g_vectors.size());
  g_vectors.push_back(TestVectorLog{v});
  children_.push_back(object);
  ++test_children_;
  // This is the position in children_, not in g_vectors: if children_ already held one other
  // child, the first vector child returns 1 while its table_offset is 0.
  return int32_t(children_.size() - 1);
}

TestVectorLog& SpatialTest::Vector(int32_t child) {
  return g_vectors[uint32_t(int32_t(Controller(child)->table_offset))];
}

F4 SpatialTest::ReadVector(int32_t child) {
  uint32_t buffer = machine.heap().Alloc(16, 16);
  F4{0.0f, 0.0f, 0.0f, 9.0f}.Store(vos::GuestToHost<be<float>>(buffer));
  CallVirtual(ctx, Child(child), ControllerSlot::kGetVector, StateBase(), buffer);
  return F4::Load(vos::GuestToHost<be<float>>(buffer));
}

::testing::AssertionResult Near4(F4 got, F4 want, float tolerance) {
  for (int i = 0; i < 4; ++i) {
    // Written as a negated <= so that a NaN component fails; a plain > test would let it pass.
    if (!(std::fabs(got[i] - want[i]) <= tolerance)) {
      std::ostringstream s;
      s << "got (" << got.x << ", " << got.y << ", " << got.z << ", " << got.w << "), want (" << want.x << ", "
        << want.y << ", " << want.z << ", " << want.w << ")";
      return ::testing::AssertionFailure() << s.str();
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace ozu::test
