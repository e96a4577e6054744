/*
 * Tests the ring of registered variables, a circular doubly linked list around a head of type 0
 * that constructors join and destructors leave. Some variables are defined by macros at namespace
 * scope and join when the static initialisers run; the other tests build theirs on the guest heap
 * through the guest constructors. Ring walks the list and checks its links, and Changed reads the
 * flag raised when a variable joins or leaves. Tests that look for a change clear that flag first
 * where earlier steps may have raised it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "foundation/empty_text.h"
#include "foundation/registered_variable.h"
#include "support/guest_fixture.h"
#include "vos/memory/guest_heap.h"

namespace {

uint32_t g_command_runs = 0;
void TestCommand() { ++g_command_runs; }

}  // namespace

VOS_GUEST_FUNCTION(TestCommand);

// One tunable of every kind, one of them initialised before the ring head's own initialiser.
namespace ozu::test_variables {
VOS_GUEST_GLOBAL(vos::be<int32_t>, g_test_storage);
// The first string decides when a variable is initialised: "01" comes before the "50" group, which
// goes by letter from a to h. The static initialiser test expects the ring in this order.
OZU_FLAG_VARIABLE("01.test.early_flag", g_test_early_flag, "early_flag", true);
OZU_INT_VARIABLE("50.test.a_int", g_test_plain_int, "plain_int", -4);
OZU_INT_RANGE_VARIABLE("50.test.b_int_range", g_test_int_range, "int_range", 3, 1, 9);
OZU_FLOAT_VARIABLE("50.test.c_float", g_test_plain_float, "plain_float", 0.5f);
OZU_FLOAT_RANGE_VARIABLE("50.test.d_float_range", g_test_float_range, "float_range", 2.5f, -1.0f, 10.0f);
OZU_POINTER_VARIABLE("50.test.e_pointer", g_test_pointer, "pointer", g_test_storage.guest(), 19);
OZU_CALLBACK_VARIABLE("50.test.f_callback", g_test_callback, "callback", TestCommand, 2);
// Two components are given here; the third is expected to read 0.
OZU_VECTOR3_VARIABLE("50.test.g_vector3", g_test_vector3, "vector3", 1.5f, -2.0f);
// The first four numbers are the components, and the fifth, 6, goes to the extra field.
OZU_VECTOR4_VARIABLE("50.test.h_vector4", g_test_vector4, "vector4", 0.1f, 0.2f, 0.3f, 0.4f, 6.0f);
}  // namespace ozu::test_variables

namespace {

using namespace ozu;
using namespace ozu::test_variables;
using ozu::test::GuestTest;
using vos::CallGuest;
using vos::GuestAddressOf;
using vos::HostToGuest;

class VariableTest : public GuestTest {
 protected:
  RegisteredVariable* head = g_variable_registry.get();

  RegisteredVariable* NewVariable(int32_t type) {
    auto* v = machine.New<RegisteredVariable>();
    // Each variable made here has the same name, so the tests tell them apart by address.
    CallGuest(ctx, GuestAddressOf<&RegisteredVariable::Construct>(), HostToGuest(v), machine.String("v"), type);
    return v;
  }
  // The ring from head's next, checking every back link on the way.
  std::vector<RegisteredVariable*> Ring() {
    std::vector<RegisteredVariable*> ring;
    // Starts after the head and stops on coming back to it, so a head that points at itself gives
    // an empty list. The head must already be linked, either by InitVariableRegistry or by the
    // construction of a first variable.
    for (RegisteredVariable* v = head->next.get(); v != head; v = v->next.get()) {
      EXPECT_EQ(v->next->prev.get(), v);
      ring.push_back(v);
      if (ring.size() > 100000) break;  // a broken ring must not loop forever
    }
    EXPECT_EQ(head->next->prev.get(), head);
    return ring;
  }
  bool Changed() { return *g_variable_registry_changed != 0; }
};

TEST_F(VariableTest, FirstVariableBeforeTheHeadMakesAWellFormedRing) {
  // InitVariableRegistry has not run, so the constructor itself must tie the head and the variable
  // to each other in both directions.
  RegisteredVariable* v = NewVariable(kFloatRangeVariable);
  EXPECT_EQ(head->next.get(), v);
  EXPECT_EQ(head->prev.get(), v);
  EXPECT_EQ(v->next.get(), head);
  EXPECT_EQ(v->prev.get(), head);
  EXPECT_EQ(head->type, 0);
  EXPECT_TRUE(Changed());
  EXPECT_EQ(v->table.get(), kRegisteredVariableVTable.guest());
  EXPECT_EQ(v->extra_text.get(), kEmptyText.guest());
  EXPECT_EQ(v->flags, 0u);
}

TEST_F(VariableTest, HeadInitialisedLateKeepsEarlierVariablesInOrder) {
  RegisteredVariable* a = NewVariable(kFlagVariable);
  RegisteredVariable* b = NewVariable(kIntRangeVariable);
  // Runs after two variables have joined. It must fill in the head without resetting its links, or
  // a and b would drop out of the ring.
  CallGuest(ctx, GuestAddressOf<&InitVariableRegistry>());
  RegisteredVariable* c = NewVariable(kVector4Variable);
  EXPECT_EQ(Ring(), (std::vector<RegisteredVariable*>{a, b, c}));
  EXPECT_EQ(head->name.get(), 0u);
  EXPECT_EQ(head->table.get(), kRegisteredVariableVTable.guest());
  EXPECT_EQ(vos::crt::PendingAtexitCount(), 1u);
}

TEST_F(VariableTest, TypeZeroObjectIsNeverLinked) {
  InitVariableRegistry();
  *g_variable_registry_changed = 0;
  RegisteredVariable* v = NewVariable(kVariableRegistryHead);
  // Type 0 belongs to the head, so an object of that type keeps null links and leaves the flag,
  // cleared just before, at 0.
  EXPECT_EQ(v->next.get(), nullptr);
  EXPECT_EQ(v->prev.get(), nullptr);
  EXPECT_TRUE(Ring().empty());
  EXPECT_FALSE(Changed());
}

TEST_F(VariableTest, DestroyingUnlinksAndPointsAtItself) {
  InitVariableRegistry();
  RegisteredVariable* a = NewVariable(kFlagVariable);
  RegisteredVariable* b = NewVariable(kFlagVariable);
  RegisteredVariable* c = NewVariable(kFlagVariable);
  // Gives b the derived table, so that the check below can see the base destructor put the base
  // table back.
  b->table = kDerivedVariableVTable.guest();
  *g_variable_registry_changed = 0;
  CallGuest(ctx, GuestAddressOf<&RegisteredVariable::Destruct>(), HostToGuest(b));
  EXPECT_EQ(Ring(), (std::vector<RegisteredVariable*>{a, c}));
  // A removed variable points at itself, so an ordinary unlink done again would change no other
  // member of the ring.
  EXPECT_EQ(b->next.get(), b);
  EXPECT_EQ(b->prev.get(), b);
  EXPECT_EQ(b->table.get(), kRegisteredVariableVTable.guest());
  EXPECT_TRUE(Changed());
}

TEST_F(VariableTest, VirtualDestroyFreesOnlyWhenAsked) {
  InitVariableRegistry();
  RegisteredVariable* kept = NewVariable(kFlagVariable);
  RegisteredVariable* freed = NewVariable(kFlagVariable);
  for (auto [v, flag] : {std::pair{kept, 0u}, std::pair{freed, 1u}}) {
    // Calls the first entry of the object's own table with the object and the flag. Both calls
    // take the variable out of the ring, but only a flag of 1 also frees its memory.
    uint32_t slot0 = *vos::GuestToHost<vos::gaddr>(v->table);
    CallGuest(ctx, slot0, HostToGuest(v), flag);
  }
  EXPECT_TRUE(Ring().empty());
  // The heap reports size 0 for a freed block, so the kept object must still have a size.
  EXPECT_NE(machine.heap().SizeOf(HostToGuest(kept)), 0u);
  EXPECT_EQ(machine.heap().SizeOf(HostToGuest(freed)), 0u);
}

// A guest frame with the attributes a range constructor receives.
struct Attributes {
  NoAttribute none;
  IntRangeAttribute int_range;
  Vector4ExtraAttribute extra;
  // Each holder contains the address of an attribute, and a constructor is given the address of
  // the holder. Repointing holders[5] therefore swaps the sixth attribute while the argument list
  // stays the same.
  vos::gaddr holders[6];
  vos::be<int32_t> value;
};

TEST_F(VariableTest, ConstructorsTakeTheirSixthHolderFromTheStack) {
  InitVariableRegistry();
  vos::GuestLocal<Attributes> frame(ctx);
  frame->none.table = kNoAttributeVTable.guest();
  frame->int_range.table = kIntRangeAttributeVTable.guest();
  frame->int_range.min = -5;
  frame->int_range.max = 50;
  frame->extra.table = kVector4ExtraAttributeVTable.guest();
  frame->extra.value = 3.5f;
  frame->value = 12;
  uint32_t f = frame.guest();
  uint32_t none = f + offsetof(Attributes, none);
  // All six start at the same empty attribute and only the last is repointed later, so an effect
  // seen then can come only from the sixth position.
  for (auto& h : frame->holders) h = none;
  uint32_t holder = f + offsetof(Attributes, holders);
  auto holders = [&](int i) { return holder + 4 * uint32_t(i); };

  // Six empty attributes: flags and bounds stay 0.
  auto* plain = machine.New<IntRangeVariable>();
  uint32_t result = CallGuest<uint32_t>(ctx, GuestAddressOf<&IntRangeVariable::Construct>(), HostToGuest(plain),
                                        machine.String("plain"), f + offsetof(Attributes, value), holders(0),
                                        holders(1), holders(2), holders(3), holders(4), holders(5));
  // The constructor returns the address of the object it was given.
  EXPECT_EQ(result, HostToGuest(plain));
  EXPECT_EQ(plain->value, 12);
  EXPECT_EQ(plain->default_value, 12);
  EXPECT_EQ(plain->base.flags, 0u);
  EXPECT_EQ(plain->min, 0);
  EXPECT_EQ(plain->max, 0);
  EXPECT_EQ(plain->base.table.get(), kDerivedVariableVTable.guest());

  // The range in the sixth position (first stack slot) still applies.
  frame->holders[5] = f + offsetof(Attributes, int_range);
  auto* ranged = machine.New<IntRangeVariable>();
  CallGuest(ctx, GuestAddressOf<&IntRangeVariable::Construct>(), HostToGuest(ranged), machine.String("ranged"),
            f + offsetof(Attributes, value), holders(0), holders(1), holders(2), holders(3), holders(4), holders(5));
  // The flag records that a range was given. It tells this variable from plain, whose bounds of 0
  // and 0 mean that none was set.
  EXPECT_EQ(ranged->base.flags, RegisteredVariable::kRangeSetFlag);
  EXPECT_EQ(ranged->min, -5);
  EXPECT_EQ(ranged->max, 50);

  // Four floats in f1..f4, the holders in r9, r10 and four stack slots; the extra attribute last.
  frame->holders[5] = f + offsetof(Attributes, extra);
  auto* vec = machine.New<Vector4Variable>();
  CallGuest(ctx, GuestAddressOf<&Vector4Variable::Construct>(), HostToGuest(vec), machine.String("vec"), 1.0f, 2.0f,
            3.0f, 4.0f, holders(0), holders(1), holders(2), holders(3), holders(4), holders(5));
  EXPECT_EQ(float(vec->value[3]), 4.0f);
  EXPECT_EQ(float(vec->default_value[0]), 1.0f);
  EXPECT_EQ(float(vec->extra), 3.5f);
  EXPECT_EQ(vec->base.type, kVector4Variable);

  // The extra attribute changes nothing on another kind.
  ranged->aux_value = 0;
  auto* extra = &frame->extra;
  // Both targets are integer ranges whose aux_value and max are 0 at this point, so a stray write
  // of 3.5 into either field would show. On vec the same attribute did set the extra field.
  Vector4ExtraAttribute::Apply(extra, &ranged->base);
  Vector4ExtraAttribute::Apply(extra, &plain->base);
  EXPECT_EQ(ranged->aux_value, 0);
  EXPECT_EQ(plain->max, 0);
  // plain, ranged and vec have joined; applying an attribute adds nothing to the ring.
  EXPECT_EQ(Ring().size(), 3u);
}

TEST_F(VariableTest, StaticInitialisersBuildEveryKindAndAtexitUnlinksThem) {
  vos::crt::RunStaticInitializers(ctx);
  std::vector<RegisteredVariable*> ring = Ring();
  std::vector<RegisteredVariable*> ours = {
      &g_test_early_flag->base, &g_test_plain_int->base,   &g_test_int_range->base,
      &g_test_plain_float->base, &g_test_float_range->base, &g_test_pointer->base,
      &g_test_callback->base,   &g_test_vector3->base,     &g_test_vector4->base};
  // Ours appear in initialiser order (other subsystems' tunables may sit between them).
  std::vector<RegisteredVariable*> seen;
  // Walks the ring and keeps only the variables listed above, so the comparison tests their
  // relative order and also fails if one is missing or linked twice.
  for (RegisteredVariable* v : ring)
    if (std::find(ours.begin(), ours.end(), v) != ours.end()) seen.push_back(v);
  EXPECT_EQ(seen, ours);

  EXPECT_EQ(g_test_early_flag->value, 1);
  EXPECT_EQ(g_test_early_flag->default_value, 1);
  EXPECT_EQ(g_test_plain_int->value, -4);
  EXPECT_EQ(g_test_plain_int->base.flags, 0u);
  EXPECT_EQ(g_test_int_range->value, 3);
  EXPECT_EQ(g_test_int_range->min, 1);
  EXPECT_EQ(g_test_int_range->max, 9);
  // Only the range form sets this flag; plain_int above keeps its flags at 0.
  EXPECT_EQ(g_test_int_range->base.flags, RegisteredVariable::kRangeSetFlag);
  EXPECT_EQ(float(g_test_plain_float->default_value), 0.5f);
  EXPECT_EQ(float(g_test_float_range->value), 2.5f);
  EXPECT_EQ(float(g_test_float_range->min), -1.0f);
  EXPECT_EQ(float(g_test_float_range->max), 10.0f);
  // The variable keeps the address of the storage it was given, while the 19 is held in its own
  // value and default.
  EXPECT_EQ(g_test_pointer->storage.get(), g_test_storage.guest());
  EXPECT_EQ(g_test_pointer->value, 19);
  EXPECT_EQ(g_test_pointer->default_value, 19);
  EXPECT_EQ(g_test_pointer->base.table.get(), kGamePointerVariableVTable.guest());
  EXPECT_EQ(g_test_callback->parameter, 2u);
  // The counter is a host global that outlives a test, so without this reset a repeated run in one
  // process would read 2 here.
  g_command_runs = 0;
  CallGuest(ctx, g_test_callback->function);
  EXPECT_EQ(g_command_runs, 1u);
  EXPECT_EQ(float(g_test_vector3->value[1]), -2.0f);
  EXPECT_EQ(float(g_test_vector3->default_value[2]), 0.0f);
  EXPECT_EQ(float(g_test_vector4->value[2]), 0.3f);
  EXPECT_EQ(float(g_test_vector4->extra), 6.0f);
  EXPECT_EQ(vos::GuestToHost<const char>(g_test_vector4->base.name), std::string("vector4"));
  for (RegisteredVariable* v : ours) {
    EXPECT_EQ(v->extra_text.get(), kEmptyText.guest());
    // The pointer kind has a table of its own, checked above, so it is left out of this check.
    if (v != &g_test_pointer->base) {
      EXPECT_EQ(v->table.get(), kDerivedVariableVTable.guest());
    }
  }

  // The exit handlers must empty the whole ring, variables of other subsystems included, since the
  // head is expected to point at itself. Ours end up linked to themselves, as after a direct call
  // of the destructor.
  vos::crt::RunAtexit(ctx);
  EXPECT_EQ(head->next.get(), head);
  EXPECT_EQ(head->prev.get(), head);
  for (RegisteredVariable* v : ours) {
    EXPECT_EQ(v->next.get(), v);
    EXPECT_EQ(v->prev.get(), v);
  }
}

// The flag kind's constructor: value and default from the byte, linked in, each holder's attribute applied.
TEST_F(VariableTest, FlagConstructorCopiesTheByteAndLinksIn) {
  InitVariableRegistry();
  vos::GuestLocal<Attributes> frame(ctx);
  frame->none.table = kNoAttributeVTable.guest();
  uint32_t f = frame.guest();
  // All six point at the empty attribute, so the value and default checked below can come only
  // from the byte.
  for (auto& h : frame->holders) h = f + offsetof(Attributes, none);
  auto holders = [&](int i) { return f + offsetof(Attributes, holders) + 4 * uint32_t(i); };
  uint32_t value_byte = machine.heap().AllocZeroed(4);
  *vos::GuestToHost<uint8_t>(value_byte) = 1;
  auto* flag = machine.New<FlagVariable>();
  // The value is passed by address, and only the first of the four zeroed bytes there is 1. A
  // constructor that read a whole big-endian word would get 0x01000000, not 1.
  uint32_t result = CallGuest<uint32_t>(ctx, GuestAddressOf<&FlagVariable::Construct>(), HostToGuest(flag),
                                        machine.String("flag"), value_byte, holders(0), holders(1), holders(2),
                                        holders(3), holders(4), holders(5));
  EXPECT_EQ(result, HostToGuest(flag));
  EXPECT_EQ(flag->value, 1);
  EXPECT_EQ(flag->default_value, 1);
  EXPECT_EQ(flag->base.type, kFlagVariable);
  EXPECT_EQ(Ring(), (std::vector<RegisteredVariable*>{&flag->base}));
}

}  // namespace
