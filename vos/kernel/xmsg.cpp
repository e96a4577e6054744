#include "vos/kernel/xmsg.h"

#include "vos/base/byte_order.h"
#include "vos/logging/log.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"
#include "vos/profile/leaderboard_store.h"

namespace vos::kernel {

uint32_t XMsgInProcessCall(uint32_t app, uint32_t message, uint32_t body, uint32_t extra) {
  if (app == kXMsgMusicPlayerApp && message == kXMsgMusicPlayerStatus && body) {
    // Body: {word, address of status word A, address of status word B}; both 0 = the player is idle.
    auto* words = GuestToHost<be<uint32_t>>(body);
    for (int i = 1; i <= 2; ++i)
      if (uint32_t address = words[i]) *GuestToHost<be<uint32_t>>(address) = 0u;
    return 0;
  }
  if (app == kXMsgFriendsApp && message == kMsgEnumerateFriends && body) {
    // Body: {user, first friend, count, address of the size word, address of the handle word}.
    auto* words = GuestToHost<be<uint32_t>>(body);
    if (words[3] == 0u || words[4] == 0u) return kXMsgStatusNotSupported;
    return CreateFriendsEnumerator(words[0], words[1], words[2], GuestToHost<be<uint32_t>>(words[3]),
                                   GuestToHost<be<uint32_t>>(words[4]));
  }
  logging::Core()->warn("XMsgInProcessCall: no service answers application {} message {:#x}", app, message);
  return kXMsgStatusNotSupported;
}

static const FunctionRegistrar kXMsgExports[] = {
    {"__imp__XMsgInProcessCall", &GuestEntry<&XMsgInProcessCall>, FunctionKind::kImport},
};

}  // namespace vos::kernel
