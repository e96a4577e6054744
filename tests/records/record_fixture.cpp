#include "record_fixture.h"

namespace ozu::test {

std::vector<std::string>& ReportedMessages() {
  static std::vector<std::string> messages;
  return messages;
}

// A load reporter: (word holding the message's address, context).
void CollectLoadMessage(const vos::gaddr* word, uint32_t) {
  ReportedMessages().push_back(vos::GuestToHost<const char>(*word));
}

}  // namespace ozu::test

VOS_GUEST_FUNCTION(ozu::test::CollectLoadMessage);

namespace ozu::test {
uint32_t TestReporterRoutine() { return vos::GuestAddressOf<&CollectLoadMessage>(); }
}  // namespace ozu::test
