/*
 * Keeps players' achievements in files and serves the guest's online requests: sessions, user
 * contexts, statistics and achievement writes, and enumeration. A request wrapper builds a zeroed
 * payload in guest memory and sends it through XMsgStartIORequest to OnlineService::Handle, which
 * copies it, checks it and turns it into a piece of work. That work runs at once, or through
 * AsyncRequests when the caller gave an overlapped record. Sessions and enumerators are kernel
 * objects found by handle, each with its own lock, while the store and the service each guard
 * their tables with a lock of their own. What a request needs from guest records has to be read
 * before Handle returns, because the payload is freed right after the send and the work may run
 * later.
 */
#include "vos/profile/online_requests.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "vos/filesystem/filesystem.h"
#include "vos/filesystem/unsaved_changes.h"
#include "vos/kernel/kernel_objects.h"
#include "vos/kernel/kernel_state.h"
#include "vos/kernel/xmsg.h"
#include "vos/kernel/xobject.h"
#include "vos/logging/log.h"
#include "vos/memory/guest_heap.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"
#include "vos/profile/atomic_file.h"
#include "vos/profile/console_users.h"
#include "vos/profile/leaderboard_store.h"

namespace vos::system::xam {

namespace fs = std::filesystem;

// ---- Achievements ----

AchievementStore& AchievementStore::Get() {
  // Allocated once and not deleted, so the store stays usable for code that still runs while
  // static objects are being destroyed.
  static AchievementStore* store = new AchievementStore();
  return *store;
}

// held_back_ and unsaved_ are keyed by full path, so entries made under the old root would mean
// nothing under the new one. Clearing them also drops awards that no save has made yet.
void AchievementStore::SetRoot(fs::path root) {
  std::lock_guard guard(lock_);
  root_ = std::move(root);
  held_back_.Clear();
  unsaved_.clear();
}

namespace {
constexpr char kAchievementFileName[] = "achievements";
}

// Call with lock_ held. A root given through SetRoot wins over the running kernel's user root;
// with neither, the empty path travels up through PathOf, so a read finds no ids and an award
// returns false.
fs::path AchievementStore::RootLocked() {
  if (!root_.empty()) return root_;
  if (kernel::KernelState* kernel_state = kernel::ActiveKernelState()) return kernel_state->user_root();
  return {};
}

// Reads root_ through RootLocked, so it needs lock_ as well. The id is padded to 16 capital
// hexadecimal digits: player 0x1A gets profiles/000000000000001A/achievements.
fs::path AchievementStore::PathOf(uint64_t player_id) {
  fs::path root = RootLocked();
  if (root.empty()) return {};
  return root / "profiles" / fmt::format("{:016X}", player_id) / kAchievementFileName;
}

// Looks in folders whose names have the form PathOf writes, and there for temporaries of the
// achievement file alone. The inner call needs its xam:: prefix, since this method's name hides
// the free function.
int AchievementStore::RemoveStaleTemporaries(const fs::path& user_root) {
  int removed = 0;
  for (const fs::path& player : FoldersIn(user_root / "profiles", [](std::string_view n) { return IsUpperHex(n, 16); }))
    removed += xam::RemoveStaleTemporaries(player, [](std::string_view name) { return name == kAchievementFileName; });
  return removed;
}

namespace {
constexpr char kAchievementFileMagic[] = "achievements 1\n";
// Thousands of times what one title's ids take; a larger file is not ours.
constexpr uint64_t kMaxAchievementFileBytes = 1 << 20;
}

// Call with lock_ held. The answer is the sorted union of three sources: the file, the ids kept
// while the file could not be read, and the ids in unsaved_. With {1, 4} in the file, {2} kept and
// {4, 3} unsaved, the result is {1, 2, 3, 4}. This can also change state, as it may put a hold on
// the path or set a damaged file aside.
std::vector<uint32_t> AchievementStore::ReadLocked(uint64_t player_id) {
  std::vector<uint32_t> ids;
  fs::path path = PathOf(player_id);
  if (path.empty()) return ids;
  auto* held = held_back_.Find(path);
  // A hold that is not passing is answered from memory without touching the file. A passing one
  // goes on and tries the file again.
  if (held && !held->passing) return held->kept;
  SavedFile file = ReadSavedFile(RootLocked(), path, kMaxAchievementFileBytes);
  // The ids no save has made yet (a write the file refused keeps them here alone) are the session's all the same.
  auto with_unsaved = [&](std::vector<uint32_t> read) {
    // Runs on the way out of each path that looked at the file, so an award whose save was refused
    // does not vanish from the next read.
    if (auto it = unsaved_.find(path); it != unsaved_.end())
      for (uint32_t id : it->second)
        if (std::find(read.begin(), read.end(), id) == read.end()) read.push_back(id);
    std::sort(read.begin(), read.end());
    return read;
  };
  if (file.status == SavedFile::kHeldBack) {
    // Every earlier award may be in it: a save now would write this session's alone over them.
    std::vector<uint32_t> kept = with_unsaved(held ? held->kept : ids);
    auto& now = file.passing ? held_back_.PutOff(path, std::move(file.reason), true)
                             : held_back_.Hold(path, std::move(file.reason));
    now.kept = kept;
    return kept;
  }
  // What the session kept while an error of the moment stood joins what the file holds.
  std::optional<std::vector<uint32_t>> kept = held_back_.Read(path);
  auto joined = [&kept, &with_unsaved](std::vector<uint32_t> read) {
    if (kept)
      for (uint32_t id : *kept)
        if (std::find(read.begin(), read.end(), id) == read.end()) read.push_back(id);
    return with_unsaved(std::move(read));
  };
  if (file.status == SavedFile::kMissing) return joined(std::move(ids));
  if (file.status == SavedFile::kDamaged) {
    // SetAsideDamaged runs as an argument of the log call, so removing or making this message
    // conditional would also stop the file from being set aside.
    logging::Core()->error("Achievement file {} is damaged ({}); {}", path.string(), file.reason,
                           SetAsideDamaged(path));
    return joined(std::move(ids));
  }
  std::string text(file.bytes.begin(), file.bytes.end());
  // One id per line after the header, the file ending in a newline: anything else is not ours.
  std::string problem;
  // An empty file fails this first test, so text.back() is not reached with an empty string.
  if (text.rfind(kAchievementFileMagic, 0) != 0)
    problem = "its first line is not \"achievements 1\"";
  else if (text.back() != '\n')
    problem = "its last line is cut short";
  // sizeof counts the terminating zero, so this is the header's 15 characters, newline included. A
  // file that holds nothing else starts the loop at its own end and gives no ids.
  size_t pos = sizeof(kAchievementFileMagic) - 1;
  for (int number = 2; problem.empty() && pos < text.size(); ++number) {
    // The check for a final newline makes sure that find succeeds here; without it, end could be
    // npos and end + 1 would wrap to 0.
    size_t end = text.find('\n', pos);
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    // Eight digits at most keep the value within 32 bits, FFFFFFFF being the largest. The digit
    // check also keeps out what std::stoul would otherwise accept or throw on, such as spaces,
    // signs and a 0x prefix.
    if (line.empty() || line.size() > 8 || line.find_first_not_of("0123456789ABCDEF") != std::string::npos) {
      problem = fmt::format("line {} is not an award's id (1 to 8 hexadecimal digits in capitals): '{}'", number,
                            logging::Printable(line));
      break;
    }
    ids.push_back(uint32_t(std::stoul(line, nullptr, 16)));
  }
  if (!problem.empty()) {
    // Kept for a person to look at (never overwritten); the player starts from no achievements.
    logging::Core()->error("Achievement file {} is damaged ({}); {}", path.string(), problem, SetAsideDamaged(path));
    // Ids read before the bad line are dropped too, so a damaged file counts for nothing as a
    // whole. The session's own ids are still joined in below.
    ids.clear();
  }
  return joined(std::move(ids));
}

std::vector<uint32_t> AchievementStore::Read(uint64_t player_id) {
  std::lock_guard guard(lock_);
  return ReadLocked(player_id);
}

// Saves under lock_, then tells the listeners about the ids that are new. They hear of an id even
// when its save failed, because it counts as earned for the session from then on; the return value
// speaks for the save alone.
bool AchievementStore::Award(uint64_t player_id, const std::vector<uint32_t>& new_ids) {
  std::vector<uint32_t> added;
  bool saved = false;
  {
    // Declared before the guard and therefore destroyed after it, when lock_ is free again. The
    // retry that SaveLocked hands out takes lock_ itself, so this order matters.
    filesystem::RetriesAfterSave others;
    std::lock_guard guard(lock_);
    saved = AwardLocked(player_id, new_ids, &added);
  }
  if (added.empty()) return saved;
  std::vector<AchievementCallback> listeners;
  {
    std::lock_guard guard(listeners_lock_);
    // The callbacks are copied so that they can run without listeners_lock_, which lets a callback
    // add or remove listeners.
    for (const auto& [id, callback] : listeners_) listeners.push_back(callback);
  }
  // Outside the locks: a listener may read the store again.
  for (uint32_t id : added)
    for (const AchievementCallback& callback : listeners) callback({player_id, id});
  return saved;
}

// Call with lock_ held. Each id goes into ids as soon as it is accepted, so a repeat within
// new_ids counts once: with {1, 3} stored and {3, 2, 2} given, added becomes {2} and the file is
// written as 1, 2, 3.
bool AchievementStore::AwardLocked(uint64_t player_id, const std::vector<uint32_t>& new_ids,
                                   std::vector<uint32_t>* added) {
  fs::path path = PathOf(player_id);
  if (path.empty()) return false;
  // This read includes the unsaved ids, so an award still waiting for its save is not reported to
  // listeners a second time.
  std::vector<uint32_t> ids = ReadLocked(player_id);
  for (uint32_t id : new_ids)
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) {
      ids.push_back(id);
      added->push_back(id);
    }
  // With nothing new there is nothing to write, and the answer is true, unless an earlier save of
  // this path still waits; then this call is a chance to make it.
  if (added->empty()) return !held_back_.SaveWaits(path) || SaveLocked(player_id, std::move(ids));
  std::sort(ids.begin(), ids.end());
  // Entered before the save, because SaveLocked lists these ids in its description of the changes
  // and clears the entry once the file is written.
  std::vector<uint32_t>& unsaved = unsaved_[path];
  unsaved.insert(unsaved.end(), added->begin(), added->end());
  // A write the file refuses leaves them there, where the reads and the close find them.
  return SaveLocked(player_id, std::move(ids));
}

// Call with lock_ held and the full sorted list, since the whole file is rewritten from ids. The
// text has the form ReadLocked accepts: the header, then one id per line in capital hexadecimal,
// so 31 becomes 1F.
bool AchievementStore::SaveLocked(uint64_t player_id, std::vector<uint32_t> ids) {
  const fs::path path = PathOf(player_id);
  std::string changes = "achievements";
  if (auto it = unsaved_.find(path); it != unsaved_.end())
    for (uint32_t id : it->second) changes += fmt::format(" {:X}", id);
  std::string text = kAchievementFileMagic;
  for (uint32_t id : ids) text += fmt::format("{:X}\n", id);
  // Runs later and outside the lock, so it takes lock_ and asks again whether a save still waits,
  // as another award may have made it meanwhile. It reads the list afresh instead of keeping this
  // one, so awards made since then are saved with it.
  auto retry = [this, player_id] {
    std::lock_guard guard(lock_);
    if (held_back_.SaveWaits(PathOf(player_id))) SaveLocked(player_id, ReadLocked(player_id));
  };
  const SaveEnd end = held_back_.Save(RootLocked(), path, std::vector<uint8_t>(text.begin(), text.end()),
                                      std::move(ids), changes, retry);
  // The unsaved ids go when the write was really made. What the caller is told is judged
  // separately by AnsweredAsMade, so the two need not agree.
  if (end == SaveEnd::kMade) unsaved_.erase(path);
  return AnsweredAsMade(end);
}

uint64_t AchievementStore::AddListener(AchievementCallback callback) {
  std::lock_guard guard(listeners_lock_);
  // Ids count upward and are not reused, so removing an old id cannot hit a newer listener.
  uint64_t id = next_listener_++;
  listeners_.emplace(id, std::move(callback));
  return id;
}

// An unknown id is ignored. Award works on a copy of the list, so a round already under way may
// still call this listener after the removal.
void AchievementStore::RemoveListener(uint64_t id) {
  std::lock_guard guard(listeners_lock_);
  listeners_.erase(id);
}

// ---- Sessions and enumerators as kernel objects ----

namespace {

// A session as the guest's handle sees it. `lock` guards `state`, and work from several requests
// may change the same session.
class XSession final : public kernel::XObject {
 public:
  using XObject::XObject;
  std::mutex lock;
  OnlineService::Session state;
};

// Works in one of two ways: it hands out `items` in batches of item_size bytes, with `next` as the
// position, or it runs `fill` once. `lock` guards `next` and `filled`; `fill` and `fill_size` are
// set before the handle exists and do not change afterwards, so they are read without it.
class XEnumerator final : public kernel::XObject {
 public:
  XEnumerator(kernel::KernelState* kernel_state, uint32_t item_size, std::vector<uint8_t> items)
      : XObject(kernel_state), item_size(item_size), items(std::move(items)) {}
  std::mutex lock;
  uint32_t item_size;
  std::vector<uint8_t> items;
  size_t next = 0;  // the next item to hand out
  // Results that point into the caller's buffer are written at enumeration instead: once, the whole result.
  kernel::EnumeratorFill fill;
  uint32_t fill_size = 0;
  bool filled = false;
};

template <typename T>
kernel::object_ref<kernel::XObject> LookupAs(uint32_t handle, T** out) {
  // The returned reference is what keeps *out alive, so the caller has to hold it as long as it
  // uses the pointer. *out is null both for an unknown handle and for an object of another type,
  // so test *out and not the reference.
  kernel::object_ref<kernel::XObject> ref = kernel::LookupHandle(handle);
  *out = dynamic_cast<T*>(ref.get());
  return ref;
}

// Takes over the caller's creation reference, so the object must not be touched through the old
// pointer afterwards. The result is 0 when no handle could be made, and the release then gives the
// object up.
uint32_t NewHandle(kernel::XObject* object) {
  uint32_t handle = kernel::CreateHandle(object);
  object->Release();  // the table holds it now
  return handle;
}

// The session a message names (its first word), or null.
kernel::object_ref<kernel::XObject> SessionOf(uint32_t object, XSession** session) {
  return LookupAs(object, session);
}

}  // namespace

// ---- The service ----

OnlineService& OnlineService::Get() {
  static OnlineService* service = [] {
    // The default writer is set inside the initializer, before a first caller can see the service,
    // so it needs no lock.
    auto* made = new OnlineService();
    made->stats_writer_ = LeaderboardStatsWriter();
    return made;
  }();
  return *service;
}

// A word that would reach past the payload reads as 0. Short messages therefore need no length
// checks of their own: a missing pointer or count looks like a zero one and is refused where zero
// is not allowed.
uint32_t OnlineService::Message::Word(uint32_t offset) const {
  return offset + 4 <= payload.size() ? LoadBE<uint32_t>(payload.data() + offset) : 0;
}

void OnlineService::SetStatsWriter(StatsWriter writer) {
  std::lock_guard guard(lock_);
  stats_writer_ = std::move(writer);
}

// The key holds the user in the high half and the context in the low half, as UserContextWork
// builds it: user 1 with context 5 is 0x0000000100000005. A context not set yet reads as 0.
uint32_t OnlineService::UserContext(uint32_t user, uint32_t context_id) {
  std::lock_guard guard(lock_);
  auto it = contexts_.find(uint64_t(user) << 32 | context_id);
  return it == contexts_.end() ? 0 : it->second;
}

// Returns a copy taken under the session's lock, so the caller sees one consistent state that
// later requests do not change.
std::optional<OnlineService::Session> OnlineService::FindSession(uint32_t handle) {
  XSession* session = nullptr;
  auto ref = LookupAs(handle, &session);
  if (!session) return std::nullopt;
  std::lock_guard guard(session->lock);
  return session->state;
}

std::vector<OnlineService::Message> OnlineService::Messages() {
  std::lock_guard guard(lock_);
  return messages_;
}

// Brings back the default writer that Get installs. Sessions are untouched, since their state
// lives in the kernel objects and not in the service.
void OnlineService::Reset() {
  std::lock_guard guard(lock_);
  contexts_.clear();
  messages_.clear();
  stats_writer_ = LeaderboardStatsWriter();
}

namespace {

using Work = kernel::AsyncRequests::Work;
using Outcome = kernel::AsyncRequests::Outcome;

// What one message asks for, everything it needs taken from its payload now: the title may reuse its records before
// the request completes. A message turned away has no work, and `refused` says why.
struct MessageWork {
  Work work;
  uint32_t refused = 0;
};
MessageWork Refused(uint32_t result) { return {nullptr, result}; }

// `change` on the state of the session that `object` names, under its lock; a session that is gone fails the request.
Outcome ChangeSession(uint32_t object, const std::function<void(OnlineService::Session&)>& change) {
  // Looked up when the work runs and not when the message came, so a handle closed in between ends
  // here as a failed request.
  XSession* session = nullptr;
  auto ref = SessionOf(object, &session);
  if (!session) return {kResultFailure, 0, kResultFailure};
  std::lock_guard guard(session->lock);
  change(session->state);
  return {};
}

// A user context's value, set through `set` (the service's table).
MessageWork UserContextWork(const OnlineService::Message& message,
                            std::function<void(uint64_t key, uint32_t value)> set) {
  // The offsets are those SetUserContextWrapper writes. Key and value are taken out now because
  // the work outlives this reference to the message.
  const uint64_t key = uint64_t(message.Word(0)) << 32 | message.Word(16);
  const uint32_t value = message.Word(20);
  return {[set = std::move(set), key, value]() -> Outcome {
    set(key, value);
    return {};
  }};
}

MessageWork SessionCreateWork(const OnlineService::Message& message) {
  const uint32_t object = message.Word(0), flags = message.Word(4), private_slots = message.Word(8);
  const uint32_t public_slots = message.Word(12), info = message.Word(20), nonce = message.Word(24);
  // Both guest addresses are written to when the work runs, so a zero one is refused while the
  // caller can still be told directly. They must stay valid until the request completes.
  if (!info || !nonce) return Refused(kResultParameterError);
  return {[=]() -> Outcome {
    // The writes into guest memory sit inside the change, so a session that is gone leaves the
    // title's nonce and session info as they were. The nonce carries the object in its low 32
    // bits: for object 0xF8000010 it is 0x4F5A5500F8000010.
    return ChangeSession(object, [&](OnlineService::Session& state) {
      state.flags = flags;
      state.private_slots = private_slots;
      state.public_slots = public_slots;
      *GuestToHost<be<uint64_t>>(nonce) = 0x4F5A550000000000ull | object;
      std::memset(GuestToHost(info), 0, 60);
    });
  }};
}

// The players join in the order given, each once; the message keeps the indices, then the private flags.
MessageWork SessionJoinWork(OnlineService::Message& message) {
  const uint32_t object = message.Word(0), count = message.Word(4), users = message.Word(12);
  const uint32_t flags = message.Word(16);
  // A count of 0 is allowed without arrays and joins nobody; any other count needs both pointers.
  if (count > 4 || (count && (!users || !flags))) return Refused(kResultParameterError);
  std::vector<uint32_t> joined;
  for (uint32_t i = 0; i < count; ++i) joined.push_back(GuestToHost<be<uint32_t>>(users)[i]);
  // For users {0, 1} with flags {0, 1} the message ends up with the words 0, 1, 0, 1. The work
  // uses the user indices alone; the flags are kept for whoever reads the messages.
  message.words = joined;
  for (uint32_t i = 0; i < count; ++i) message.words.push_back(GuestToHost<be<uint32_t>>(flags)[i]);
  return {[object, joined]() -> Outcome {
    return ChangeSession(object, [&](OnlineService::Session& state) {
      for (uint32_t user : joined)
        if (std::find(state.players.begin(), state.players.end(), user) == state.players.end())
          state.players.push_back(user);
    });
  }};
}

// Start, end and delete each set their mark on the session.
MessageWork SessionStateWork(const OnlineService::Message& message) {
  // The id is copied because Handle moves the message away before the work runs. The marks add up,
  // so a session that was started and then ended carries both.
  const uint32_t object = message.Word(0), id = message.id;
  return {[object, id]() -> Outcome {
    return ChangeSession(object, [id](OnlineService::Session& state) {
      if (id == kMsgSessionStart) state.started = true;
      if (id == kMsgSessionEnd) state.ended = true;
      if (id == kMsgSessionDelete) state.deleted = true;
    });
  }};
}

// One property of one view, flattened out of the guest's nested records.
struct StatsValue {
  uint32_t view, property;
  int64_t value;
};

// The properties of a statistics write's `view_count` views at `views`, in order; false when a view's property
// count is out of range.
bool ReadStatsValues(uint32_t views, uint32_t view_count, std::vector<StatsValue>* values) {
  for (uint32_t v = 0; v < view_count; ++v) {
    // A view record is 12 bytes: id, property count, address of the properties. A property record
    // is 24 bytes, with its id at 0 and its 64-bit value at 16, all big-endian. View 2 is thus
    // read at views + 24, and its property 1 at properties + 24.
    const uint8_t* view = GuestToHost<uint8_t>(views + v * 12);
    uint32_t view_id = LoadBE<uint32_t>(view), count = LoadBE<uint32_t>(view + 4);
    uint32_t properties = LoadBE<uint32_t>(view + 8);
    if (count > 64 || (count && !properties)) return false;
    for (uint32_t p = 0; p < count; ++p) {
      const uint8_t* property = GuestToHost<uint8_t>(properties + p * 24);
      values->push_back({view_id, LoadBE<uint32_t>(property), int64_t(LoadBE<uint64_t>(property + 16))});
    }
  }
  return true;
}

// The values go to the writer the service has when the message comes (`writer_now`); the message keeps each
// value's view and property.
MessageWork StatsWriteWork(OnlineService::Message& message, const std::function<StatsWriter()>& writer_now) {
  const uint32_t object = message.Word(0), view_count = message.Word(16), views = message.Word(20);
  const uint64_t player_id = uint64_t(message.Word(8)) << 32 | message.Word(12);
  // With at most 16 views here and 64 properties per view, one message yields at most 1024 values.
  if (view_count == 0 || view_count > 16 || !views) return Refused(kResultParameterError);
  std::vector<StatsValue> values;
  if (!ReadStatsValues(views, view_count, &values)) return Refused(kResultParameterError);
  for (const StatsValue& v : values) message.words.insert(message.words.end(), {v.view, v.property});
  // The writer is captured now, so a later SetStatsWriter does not affect a request already under
  // way.
  return {[object, player_id, values, writer = writer_now()]() -> Outcome {
    XSession* session = nullptr;
    auto ref = SessionOf(object, &session);
    if (!session) return {kResultFailure, 0, kResultFailure};
    if (!writer) {
      logging::Core()->warn("Statistics of {:016X} not kept: no leaderboard store", player_id);
      return {};
    }
    // Stops at the first value the writer refuses; values before it have already been handed over
    // and are not taken back.
    for (const StatsValue& v : values)
      if (!writer(player_id, v.view, v.property, v.value)) return {kResultFailure, 0, 0x8007001F};
    return {};
  }};
}

// Each signed-in player's awards go to the store in one save; the message keeps each {user, achievement} entry.
MessageWork AchievementWriteWork(OnlineService::Message& message) {
  const uint32_t count = message.Word(0), entries = message.Word(4);
  if (count == 0 || count > 64 || !entries) return Refused(kResultParameterError);
  // Grouping by player gives one Award call, and so one save, per player however the entries are
  // mixed. Entries {0, 5}, {1, 7}, {0, 6} become {5, 6} for user 0's player and {7} for user 1's.
  std::map<uint64_t, std::vector<uint32_t>> by_player;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t user = GuestToHost<be<uint32_t>>(entries)[2 * i];
    uint32_t achievement = GuestToHost<be<uint32_t>>(entries)[2 * i + 1];
    message.words.insert(message.words.end(), {user, achievement});
    uint64_t player_id = 0;
    // One user without a player id refuses the whole message before anything is awarded, because
    // the awards are made in the work.
    if (ConsoleUsers::Get().GetPlayerId(int(user), &player_id) != 0) return Refused(kResultNoSuchUser);
    by_player[player_id].push_back(achievement);
  }
  return {[by_player]() -> Outcome {
    for (const auto& [player_id, ids] : by_player)
      if (!AchievementStore::Get().Award(player_id, ids)) return {kResultFailure, 0, 0x8007001F};
    return {};
  }};
}

}  // namespace

// A message is copied, checked and built into work, then recorded, then run. The return value is
// the refusal, what AsyncRequests::Start answers, or the plain outcome of work run on the spot.
uint32_t OnlineService::Handle(uint32_t id, kernel::XOverlapped* overlapped, uint32_t payload, uint32_t size) {
  if (!payload || size < 8 || size > 64) return kResultParameterError;
  // Sent on before the copy is made, so statistics reads do not show up in Messages().
  if (id == kMsgStatsRead) return kernel::HandleStatsReadMessage(overlapped, payload, size);
  Message message{id, std::vector<uint8_t>(GuestToHost<uint8_t>(payload), GuestToHost<uint8_t>(payload) + size), {}};
  MessageWork made;
  switch (id) {
    case kMsgUserContext:
      made = UserContextWork(message, [this](uint64_t key, uint32_t value) {
        std::lock_guard guard(lock_);
        contexts_[key] = value;
      });
      break;
    case kMsgSessionCreate:
      made = SessionCreateWork(message);
      break;
    case kMsgSessionJoin:
      made = SessionJoinWork(message);
      break;
    case kMsgSessionStart:
    case kMsgSessionEnd:
    case kMsgSessionDelete:
      made = SessionStateWork(message);
      break;
    case kMsgStatsWrite:
      // Takes lock_ only for the copy of the writer, so the lock is free again before the message
      // is recorded under it below.
      made = StatsWriteWork(message, [this] {
        std::lock_guard guard(lock_);
        return stats_writer_;
      });
      break;
    case kMsgAchievementWrite:
      made = AchievementWriteWork(message);
      break;
    default:
      logging::Core()->warn("Online service: message {:#x} is not served", id);
      return kResultFailure;
  }
  // A refused message returns here and is not recorded.
  if (!made.work) return made.refused;
  {
    std::lock_guard guard(lock_);
    // Comes after the builders, which add to message.words, and before the work, so a request that
    // later fails is recorded too. The message is moved from, which is why each piece of work
    // holds its own copies.
    messages_.push_back(std::move(message));
  }
  if (overlapped) return kernel::AsyncRequests::Get().Start(overlapped, std::move(made.work));
  Outcome outcome = made.work();
  // A caller without an overlapped record sees success or one general failure; the finer code some
  // work puts in its outcome is not passed on here.
  return outcome.status == 0 ? 0 : kResultFailure;
}

}  // namespace vos::system::xam

namespace vos::kernel {

using system::xam::AchievementStore;
using system::xam::ConsoleUsers;
using system::xam::OnlineService;
namespace xam = system::xam;

uint32_t XMsgStartIORequest(uint32_t app, uint32_t message, XOverlapped* overlapped, uint32_t payload,
                            uint32_t size) {
  if (app == xam::kOnlineServiceApp) return OnlineService::Get().Handle(message, overlapped, payload, size);
  logging::Core()->warn("XMsgStartIORequest: no service answers application {} message {:#x}", app, message);
  return kXMsgStatusNotSupported;
}

uint32_t XamSessionCreateHandle(be<uint32_t>* handle) {
  if (!handle) return xam::kResultParameterError;
  // On failure the guest's handle is set to 0xFFFFFFFF instead of being left as it was.
  uint32_t h = xam::NewHandle(new xam::XSession(ActiveKernelState()));
  *handle = h ? h : 0xFFFFFFFFu;
  return h ? 0 : xam::kResultFailure;
}

// Each success adds a reference that the caller gives back through ObDereferenceObject.
uint32_t XamSessionRefObjByHandle(uint32_t handle, be<uint32_t>* object) {
  xam::XSession* session = nullptr;
  auto ref = xam::LookupAs(handle, &session);
  if (!session || !object) return kStatusInvalidHandle;
  // Our session objects are named by their handles; the reference keeps the object while a message names it.
  session->Retain();
  *object = handle;
  return 0;
}

// The lookup's own reference keeps the session alive through the release. An object that is not a
// session is left alone.
void ObDereferenceObject(uint32_t object) {
  xam::XSession* session = nullptr;
  auto ref = xam::LookupAs(object, &session);
  if (session) session->Release();
}

// The items are raw records laid end to end, item_size bytes each, already in the guest's byte
// order, since XamEnumerate copies them out as they are.
uint32_t CreateEnumeratorHandle(uint32_t item_size, std::vector<uint8_t> items) {
  return xam::NewHandle(new xam::XEnumerator(ActiveKernelState(), item_size, std::move(items)));
}

uint32_t CreateFillEnumeratorHandle(uint32_t size, EnumeratorFill fill) {
  // Item size 0 and no items, because XamEnumerate takes the `fill` branch first. Both fill fields
  // are set before NewHandle makes the object reachable.
  auto* enumerator = new xam::XEnumerator(ActiveKernelState(), 0, {});
  enumerator->fill = std::move(fill);
  enumerator->fill_size = size;
  return xam::NewHandle(enumerator);
}

uint32_t XamUserCreateAchievementEnumerator(uint32_t, uint32_t user, uint64_t player_id, uint32_t, uint32_t first,
                                            uint32_t count, be<uint32_t>* size, be<uint32_t>* handle) {
  if (!size || !handle || count == 0) return xam::kResultParameterError;
  // A player id of 0 means the player signed in as `user`; any other id is used directly and
  // `user` is not checked.
  if (player_id == 0 && ConsoleUsers::Get().GetPlayerId(int(user), &player_id) != 0) return xam::kResultNoSuchUser;
  // Read once, at creation: awards made later do not appear in this enumerator.
  std::vector<uint32_t> earned = AchievementStore::Get().Read(player_id);
  std::vector<uint8_t> items;
  // `first` is a zero-based position while ids start at 1, so first 10 and count 5 give ids 11 to
  // 15, cut off at the title's last achievement. The size reported below covers the full count
  // even when fewer records exist.
  for (uint32_t id = first + 1; id <= xam::kTitleAchievementCount && id <= first + count; ++id) {
    // Zeroed first, so every field other than the id at 0 and the flags at 32 reads as 0 in the
    // guest.
    uint8_t record[xam::kAchievementRecordSize] = {};
    StoreBE<uint32_t>(record, id);
    bool achieved = std::find(earned.begin(), earned.end(), id) != earned.end();
    StoreBE<uint32_t>(record + 32, achieved ? xam::kAchievementFlagAchieved : 0u);
    items.insert(items.end(), record, record + sizeof(record));
  }
  uint32_t h = CreateEnumeratorHandle(xam::kAchievementRecordSize, std::move(items));
  if (!h) return xam::kResultFailure;
  *size = count * xam::kAchievementRecordSize;
  *handle = h;
  return 0;
}

uint32_t XamEnumerate(uint32_t handle, uint32_t, uint32_t buffer, uint32_t size, be<uint32_t>* count,
                      XOverlapped* overlapped) {
  xam::XEnumerator* enumerator = nullptr;
  auto ref = xam::LookupAs(handle, &enumerator);
  if (!enumerator || !buffer) return xam::kResultParameterError;
  if (enumerator->fill) {
    bool first;
    {
      std::lock_guard guard(enumerator->lock);
      // Checked before `filled` is set, so a call with too small a buffer does not use up the
      // single fill.
      if (size < enumerator->fill_size) return 122;  // the buffer the creation asked for is too small
      // Marked under the lock before the fill runs, so of two calls at the same time exactly one
      // fills its buffer and the other reports no items.
      first = !std::exchange(enumerator->filled, true);
    }
    // The reference keeps the enumerator until the fill ran, even when its handle is closed first.
    auto fill_work = [ref, enumerator, first, buffer, size]() -> AsyncRequests::Outcome {
      return {0, first ? enumerator->fill(buffer, size) : 0u, 0};
    };
    if (overlapped) return AsyncRequests::Get().Start(overlapped, fill_work);
    uint32_t items = fill_work().result;
    if (count) *count = items;
    return first ? 0 : 0x12;
  }
  // Taken now, under the enumerator's lock: what fits into the buffer.
  std::vector<uint8_t> batch;
  {
    // For 5 items of 36 bytes and a 100-byte buffer, two fit: successive calls take 2, 2 and 1
    // items, and the fourth takes none. Moving `next` here and not in the work keeps overlapping
    // requests from getting the same items.
    std::lock_guard guard(enumerator->lock);
    size_t fit = enumerator->item_size ? size / enumerator->item_size : 0;
    // The max avoids a division by zero when the item size is 0; fit is 0 in that case, so nothing
    // is taken.
    size_t left = (enumerator->items.size() / std::max<uint32_t>(enumerator->item_size, 1)) - enumerator->next;
    size_t n = std::min(fit, left);
    auto begin = enumerator->items.begin() + ptrdiff_t(enumerator->next * enumerator->item_size);
    batch.assign(begin, begin + ptrdiff_t(n * enumerator->item_size));
    enumerator->next += n;
  }
  // Counted before the next statement moves the batch into the work.
  uint32_t items = enumerator->item_size ? uint32_t(batch.size() / enumerator->item_size) : 0;
  auto work = [buffer, batch = std::move(batch), items]() -> AsyncRequests::Outcome {
    if (!batch.empty()) std::memcpy(GuestToHost(buffer), batch.data(), batch.size());
    return {0, items, 0};
  };
  if (overlapped) return AsyncRequests::Get().Start(overlapped, work);
  work();
  if (count) *count = items;
  return items ? 0 : 0x12;  // no more files: the enumeration is over
}

// ---- The request wrappers ----

namespace {

// A message's payload in guest memory for the length of one send.
class Payload {
 public:
  // The memory is zeroed, so words a request does not set reach the service as 0.
  explicit Payload(uint32_t size) : size_(size), address_(GuestNew(size)) {
    if (address_) std::memset(GuestToHost(address_), 0, size);
  }
  ~Payload() {
    if (address_) GuestDelete(address_);
  }
  void Word(uint32_t offset, uint32_t value) { StoreBE<uint32_t>(GuestToHost<uint8_t>(address_) + offset, value); }
  // Big-endian, so the service can read the value as two words, the high half at `offset` and the
  // low half at offset + 4.
  void DWord(uint32_t offset, uint64_t value) { StoreBE<uint64_t>(GuestToHost<uint8_t>(address_) + offset, value); }
  uint32_t Send(uint32_t message, XOverlapped* overlapped) {
    if (!address_) return xam::kResultFailure;
    // The payload may be freed as soon as this returns, even with the request pending, because the
    // service has copied the bytes by then.
    return XMsgStartIORequest(xam::kOnlineServiceApp, message, overlapped, address_, size_);
  }

 private:
  uint32_t size_;
  uint32_t address_;
};

// A request about a session sends the session object in its first word.
uint32_t SendSessionMessage(uint32_t message, uint32_t handle, uint32_t size, XOverlapped* overlapped,
                            const std::function<void(Payload&)>& fill) {
  be<uint32_t> object{};
  // The reference spans the whole send and is given back on success and failure alike. Work that
  // runs later looks the session up again by the same handle.
  if (XamSessionRefObjByHandle(handle, &object) != 0) return xam::kResultParameterError;
  Payload payload(size);
  payload.Word(0, object);
  if (fill) fill(payload);
  uint32_t result = payload.Send(message, overlapped);
  ObDereferenceObject(object);
  return result;
}

}  // namespace

uint32_t SetUserContextWrapper(uint32_t user, uint32_t context_id, uint32_t value) {
  // The payload has 24 bytes because the value sits at 20; the words between 4 and 16 stay zero.
  // Without an overlapped record, the context is set by the time this returns.
  Payload payload(24);
  payload.Word(0, user);
  payload.Word(16, context_id);
  payload.Word(20, value);
  return payload.Send(xam::kMsgUserContext, nullptr);
}

uint32_t SessionCreateRequest(uint32_t flags, uint32_t user, uint32_t private_slots, uint32_t public_slots,
                              be<uint64_t>* nonce, uint32_t session_info, be<uint32_t>* handle,
                              XOverlapped* overlapped) {
  if (user >= 4 || !nonce || !session_info || !handle) return xam::kResultParameterError;
  *handle = 0xFFFFFFFFu;
  if (XamSessionCreateHandle(handle) != 0) return xam::kResultFailure;
  // Messages carry 32-bit guest addresses, so the host pointer is turned back into one. The
  // service writes the nonce there when the work runs.
  uint32_t nonce_address = HostToGuest(nonce);
  uint32_t result = SendSessionMessage(xam::kMsgSessionCreate, *handle, 28, overlapped, [&](Payload& p) {
    p.Word(4, flags);
    p.Word(8, private_slots);
    p.Word(12, public_slots);
    p.Word(16, user);
    p.Word(20, session_info);
    p.Word(24, nonce_address);
  });
  // A pending request still needs its session, so the handle is closed for real failures alone,
  // and the caller then sees 0xFFFFFFFF instead of a dead handle.
  if (result != 0 && result != kRequestPending) {
    CloseHandle(*handle);
    *handle = 0xFFFFFFFFu;
  }
  return result;
}

uint32_t SessionJoinRequest(uint32_t handle, uint32_t count, const be<uint32_t>* users,
                            const be<uint32_t>* private_flags, XOverlapped* overlapped) {
  return SendSessionMessage(xam::kMsgSessionJoin, handle, 20, overlapped, [&](Payload& p) {
    p.Word(4, count);
    // A null array travels as address 0, which the service refuses when the count is not 0.
    p.Word(12, users ? HostToGuest(users) : 0u);
    p.Word(16, private_flags ? HostToGuest(private_flags) : 0u);
  });
}

uint32_t SessionStartRequest(uint32_t handle, uint32_t flags, XOverlapped* overlapped) {
  return SendSessionMessage(xam::kMsgSessionStart, handle, 16, overlapped, [&](Payload& p) { p.Word(4, flags); });
}

uint32_t SessionEndRequest(uint32_t handle, XOverlapped* overlapped) {
  return SendSessionMessage(xam::kMsgSessionEnd, handle, 16, overlapped, nullptr);
}

uint32_t SessionDeleteRequest(uint32_t handle, XOverlapped* overlapped) {
  return SendSessionMessage(xam::kMsgSessionDelete, handle, 16, overlapped, nullptr);
}

uint32_t SessionWriteStatsRequest(uint32_t handle, uint64_t player_id, uint32_t view_count, uint32_t views,
                                  XOverlapped* overlapped) {
  return SendSessionMessage(xam::kMsgStatsWrite, handle, 24, overlapped, [&](Payload& p) {
    // Fills the words at 8 and 12, which the service joins again: 0x0000000100000002 arrives as 1
    // and 2.
    p.DWord(8, player_id);
    p.Word(16, view_count);
    p.Word(20, views);
  });
}

uint32_t WriteAchievementsRequest(uint32_t count, uint32_t entries, XOverlapped* overlapped) {
  // Eight bytes, the smallest payload the service accepts. The entries stay in the caller's memory
  // and are read before the send returns.
  Payload payload(8);
  payload.Word(0, count);
  payload.Word(4, entries);
  return payload.Send(xam::kMsgAchievementWrite, overlapped);
}

uint32_t CreateAchievementEnumeratorWrapper(uint32_t title, uint32_t user, uint64_t player_id, uint32_t detail,
                                            uint32_t first, uint32_t count, be<uint32_t>* size,
                                            be<uint32_t>* handle) {
  return XamUserCreateAchievementEnumerator(title, user, player_id, detail, first, count, size, handle);
}

uint32_t EnumerateWrapper(uint32_t handle, uint32_t buffer, uint32_t size, be<uint32_t>* count,
                          XOverlapped* overlapped) {
  // The 0 fills a parameter that XamEnumerate ignores.
  return XamEnumerate(handle, 0, buffer, size, count, overlapped);
}

// The functions registered as imports, each under its __imp__ name and bound through GuestEntry;
// the wrappers below are registered as library functions instead.
static const FunctionRegistrar kOnlineExports[] = {
    {"__imp__XMsgStartIORequest", &GuestEntry<&XMsgStartIORequest>, FunctionKind::kImport},
    {"__imp__XamSessionCreateHandle", &GuestEntry<&XamSessionCreateHandle>, FunctionKind::kImport},
    {"__imp__XamSessionRefObjByHandle", &GuestEntry<&XamSessionRefObjByHandle>, FunctionKind::kImport},
    {"__imp__ObDereferenceObject", &GuestEntry<&ObDereferenceObject>, FunctionKind::kImport},
    {"__imp__XamUserCreateAchievementEnumerator", &GuestEntry<&XamUserCreateAchievementEnumerator>,
     FunctionKind::kImport},
    {"__imp__XamEnumerate", &GuestEntry<&XamEnumerate>, FunctionKind::kImport},
};
VOS_LIBRARY_FUNCTION("SetUserContextWrapper", SetUserContextWrapper);
VOS_LIBRARY_FUNCTION("SessionCreateRequest", SessionCreateRequest);
VOS_LIBRARY_FUNCTION("SessionJoinRequest", SessionJoinRequest);
VOS_LIBRARY_FUNCTION("SessionStartRequest", SessionStartRequest);
VOS_LIBRARY_FUNCTION("SessionEndRequest", SessionEndRequest);
VOS_LIBRARY_FUNCTION("SessionDeleteRequest", SessionDeleteRequest);
VOS_LIBRARY_FUNCTION("SessionWriteStatsRequest", SessionWriteStatsRequest);
VOS_LIBRARY_FUNCTION("WriteAchievementsRequest", WriteAchievementsRequest);
VOS_LIBRARY_FUNCTION("CreateAchievementEnumeratorWrapper", CreateAchievementEnumeratorWrapper);
VOS_LIBRARY_FUNCTION("EnumerateWrapper", EnumerateWrapper);

}  // namespace vos::kernel
