// The online services' registered variables are on the list under their names with their values and actions.
#include "foundation/registered_variable.h"
#include "online/sign_in.h"
#include "online_fixture.h"

namespace ozu::test {
namespace {

RegisteredVariable* Find(const std::string& name) {
  RegisteredVariable* head = g_variable_registry.get();
  for (RegisteredVariable* v = head->next.get(); v && v != head; v = v->next.get())
    if (name == vos::GuestToHost<const char>(v->name)) return v;
  return nullptr;
}

class OnlineTunablesTest : public OnlineTest {};

TEST_F(OnlineTunablesTest, FlagsAndCommandsAreRegistered) {
  struct Flag {
    const char* name;
    uint8_t value;
  };
  for (const Flag& f : {Flag{"SigninTestOn", 1}, Flag{"SigninTestOff", 0}}) {
    auto* v = reinterpret_cast<FlagVariable*>(Find(f.name));
    ASSERT_NE(v, nullptr) << f.name;
    EXPECT_EQ(v->value, f.value);
  }
  struct Command {
    const char* name;
    uint32_t function;
    uint32_t parameter;
  };
  const Command commands[] = {
      {"SimulateSignOut", vos::GuestAddressOf<&SimulateSignOut>(), 0},
      {"ReloadStrings", vos::GuestAddressOf<&StringTable::Reload>(), 0},
      {"ReportUnusedStrings", vos::GuestAddressOf<&StringTable::ReportUnused>(), 0},
  };
  for (const Command& c : commands) {
    auto* v = reinterpret_cast<CallbackVariable*>(Find(c.name));
    ASSERT_NE(v, nullptr) << c.name;
    EXPECT_EQ(int32_t(v->base.type), kCallbackVariable);
    EXPECT_EQ(uint32_t(v->function), c.function) << c.name;
    EXPECT_EQ(uint32_t(v->parameter), c.parameter) << c.name;
  }
}

}  // namespace
}  // namespace ozu::test
