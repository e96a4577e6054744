// Messages to the console's system applications. Served here: the music player's status query (application
// 250, message 0x7001B), which always reports that no user soundtrack plays, and the friends enumerator (application
// 252, message 0x58020; vos/profile/leaderboard_store.h).
#pragma once

#include <cstdint>

namespace vos::kernel {

constexpr uint32_t kXMsgMusicPlayerApp = 250;
constexpr uint32_t kXMsgMusicPlayerStatus = 0x7001B;
// The status of a message no service answers.
constexpr uint32_t kXMsgStatusNotSupported = 0xC00000BB;

// `body` is the guest address of the message's parameter record; returns 0 or a failure status.
uint32_t XMsgInProcessCall(uint32_t app, uint32_t message, uint32_t body, uint32_t extra);

}  // namespace vos::kernel
