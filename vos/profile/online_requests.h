// The console's online service, local and in process: user contexts, sessions (create, join, start, end, delete),
// statistics writes, achievement writes and reads, and enumerators. Requests reach it as messages to system
// application 0xFB through XMsgStartIORequest; those given an overlapped record complete on the next service tick
// (vos/kernel/async_requests.h). Earned achievements are kept per player under the user data folder
// ("profiles/<player id>/achievements"), replaced atomically; statistics go to the leaderboard store when one is
// installed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "vos/base/byte_order.h"
#include "vos/kernel/async_requests.h"
#include "vos/profile/atomic_file.h"
#include "vos/profile/achievement_manager.h"

namespace vos::system::xam {

constexpr uint32_t kOnlineServiceApp = 0xFB;
constexpr uint32_t kMsgUserContext = 0xB0006;
constexpr uint32_t kMsgAchievementWrite = 0xB0008;
constexpr uint32_t kMsgSessionCreate = 0xB0010;
constexpr uint32_t kMsgSessionDelete = 0xB0011;
constexpr uint32_t kMsgSessionJoin = 0xB0012;
constexpr uint32_t kMsgSessionStart = 0xB0014;
constexpr uint32_t kMsgSessionEnd = 0xB0015;
constexpr uint32_t kMsgStatsRead = 0xB0021;  // served by the leaderboard store (leaderboard_store.h)
constexpr uint32_t kMsgStatsWrite = 0xB0025;
constexpr uint32_t kResultParameterError = 87;
constexpr uint32_t kResultFailure = 1627;
// An achievement record of an enumeration: the id first, the flags 32 bytes in.
constexpr uint32_t kAchievementRecordSize = 36;
constexpr uint32_t kAchievementFlagAchieved = 0x20000;
constexpr uint32_t kTitleAchievementCount = 12;

// Earned achievements per player, kept in one file per player that a crash never leaves half written.
class AchievementStore {
 public:
  static AchievementStore& Get();
  // Where the profiles live; the kernel's user data folder when not set. Forgets the held-back saves.
  void SetRoot(std::filesystem::path root);
  // The ids earned. A file that cannot be read or lies behind a link is reported and held back: left as it is, and
  // this session's awards kept in memory, where the reads find them.
  std::vector<uint32_t> Read(uint64_t player_id);
  // Adds the ids not yet earned and saves; false when the file refused the write or the disk had no room for it.
  // Either keeps the ids in memory, where the reads find them, named for the close until a later save (the same
  // award again among them) makes them. Each id that is new and kept goes to the listeners, in the order given.
  bool Award(uint64_t player_id, const std::vector<uint32_t>& ids);
  std::filesystem::path PathOf(uint64_t player_id);
  // What a save killed half-way left beside the players' files under `user_root`; returns how many went.
  static int RemoveStaleTemporaries(const std::filesystem::path& user_root);

  // Listeners of new awards (the achievement manager's notification callbacks); ids start at 1.
  uint64_t AddListener(AchievementCallback callback);
  void RemoveListener(uint64_t id);

 private:
  std::vector<uint32_t> ReadLocked(uint64_t player_id);
  bool AwardLocked(uint64_t player_id, const std::vector<uint32_t>& ids, std::vector<uint32_t>* added);
  // Writes `ids` as the player's file, or keeps them in memory when the file is held back or put off; false when
  // the file refused the write or the disk had no room (the new ids stay in `unsaved_`).
  bool SaveLocked(uint64_t player_id, std::vector<uint32_t> ids);
  std::filesystem::path RootLocked();
  std::mutex lock_;
  std::filesystem::path root_;
  HeldBackFiles<std::vector<uint32_t>> held_back_{"Achievement file", "the new awards are"};  // the ids earned
  // By file: the ids awarded since its last save that was made, for the close to name and the reads to find.
  std::map<std::filesystem::path, std::vector<uint32_t>> unsaved_;
  std::mutex listeners_lock_;
  std::map<uint64_t, AchievementCallback> listeners_;
  uint64_t next_listener_ = 1;
};

// Where statistics writes go (the leaderboard store): player, view (leaderboard), property id and value. False
// fails the request.
using StatsWriter = std::function<bool(uint64_t player_id, uint32_t view_id, uint32_t property_id, int64_t value)>;

class OnlineService {
 public:
  struct Session {
    uint32_t flags = 0;
    uint32_t private_slots = 0;
    uint32_t public_slots = 0;
    std::vector<uint32_t> players;  // joined controller indices
    bool started = false;
    bool ended = false;
    bool deleted = false;
  };
  // One message as the service received it: its id and a copy of its payload (big-endian, as sent).
  struct Message {
    uint32_t id = 0;
    std::vector<uint8_t> payload;
    std::vector<uint32_t> words;  // lists the payload pointed to (join: indices then private flags)
    uint32_t Word(uint32_t offset) const;
  };

  static OnlineService& Get();

  // Handles one message to application 0xFB; the result as XMsgStartIORequest returns it.
  uint32_t Handle(uint32_t message, kernel::XOverlapped* overlapped, uint32_t payload, uint32_t size);

  void SetStatsWriter(StatsWriter writer);
  uint32_t UserContext(uint32_t user, uint32_t context_id);
  std::optional<Session> FindSession(uint32_t handle);
  std::vector<Message> Messages();
  void Reset();

 private:
  std::mutex lock_;
  std::map<uint64_t, uint32_t> contexts_;  // (user << 32 | context id) -> value
  std::vector<Message> messages_;
  StatsWriter stats_writer_;
};

}  // namespace vos::system::xam

namespace vos::kernel {

// Messages to system applications; only the online service (0xFB) is served here.
uint32_t XMsgStartIORequest(uint32_t app, uint32_t message, XOverlapped* overlapped, uint32_t payload,
                            uint32_t size);
uint32_t XamSessionCreateHandle(be<uint32_t>* handle);
// The session object behind a handle, referenced until ObDereferenceObject.
uint32_t XamSessionRefObjByHandle(uint32_t handle, be<uint32_t>* object);
void ObDereferenceObject(uint32_t object);
// Achievement records (kAchievementRecordSize each) of a signed-in player's achievements 1..12.
uint32_t XamUserCreateAchievementEnumerator(uint32_t title, uint32_t user, uint64_t player_id, uint32_t detail,
                                            uint32_t first, uint32_t count, be<uint32_t>* size,
                                            be<uint32_t>* handle);
// Fills the buffer with the enumerator's next items; the item count lands in the overlapped record's result (or
// in `count` for a call without one).
uint32_t XamEnumerate(uint32_t handle, uint32_t flags, uint32_t buffer, uint32_t size, be<uint32_t>* count,
                      XOverlapped* overlapped);
// An enumerator over fixed records (for the services that build their results at creation); 0 when out of handles.
uint32_t CreateEnumeratorHandle(uint32_t item_size, std::vector<uint8_t> items);
// An enumerator whose one result is written into the caller's buffer when it is enumerated (results that hold
// addresses inside the buffer); `size` is the buffer it needs. The fill returns the item count.
using EnumeratorFill = std::function<uint32_t(uint32_t buffer, uint32_t size)>;
uint32_t CreateFillEnumeratorHandle(uint32_t size, EnumeratorFill fill);

// The system library's request wrappers the online tasks call: each builds its message and sends it.
uint32_t SetUserContextWrapper(uint32_t user, uint32_t context_id, uint32_t value);
uint32_t SessionCreateRequest(uint32_t flags, uint32_t user, uint32_t private_slots, uint32_t public_slots,
                              be<uint64_t>* nonce, uint32_t session_info, be<uint32_t>* handle,
                              XOverlapped* overlapped);
uint32_t SessionJoinRequest(uint32_t handle, uint32_t count, const be<uint32_t>* users,
                            const be<uint32_t>* private_flags, XOverlapped* overlapped);
uint32_t SessionStartRequest(uint32_t handle, uint32_t flags, XOverlapped* overlapped);
uint32_t SessionEndRequest(uint32_t handle, XOverlapped* overlapped);
uint32_t SessionDeleteRequest(uint32_t handle, XOverlapped* overlapped);
uint32_t SessionWriteStatsRequest(uint32_t handle, uint64_t player_id, uint32_t view_count, uint32_t views,
                                  XOverlapped* overlapped);
uint32_t WriteAchievementsRequest(uint32_t count, uint32_t entries, XOverlapped* overlapped);
uint32_t CreateAchievementEnumeratorWrapper(uint32_t title, uint32_t user, uint64_t player_id, uint32_t detail,
                                            uint32_t first, uint32_t count, be<uint32_t>* size,
                                            be<uint32_t>* handle);
uint32_t EnumerateWrapper(uint32_t handle, uint32_t buffer, uint32_t size, be<uint32_t>* count,
                          XOverlapped* overlapped);

}  // namespace vos::kernel
