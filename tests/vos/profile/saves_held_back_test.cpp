// A saved file that is whole but out of reach (a read error, a link on the way) is not damage: each store says why,
// leaves it exactly as it is, keeps the session's changes in memory, and never writes over it or through the link;
// once the file can be read again, the next start reads it whole. A save whose folder fails its flush after the
// rename is made, and said so with the reason.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "support/file_override.h"
#include "support/guest_fixture.h"
#include "support/scratch_folder.h"
#include "vos/filesystem/filesystem.h"
#include "vos/filesystem/saves_under_way.h"
#include "vos/filesystem/unsaved_changes.h"
#include "vos/profile/atomic_file.h"
#include "vos/profile/console_users.h"
#include "vos/profile/content_manager.h"
#include "vos/profile/interrupted_saves.h"
#include "vos/profile/leaderboard_store.h"
#include "vos/profile/online_requests.h"
#include "vos/profile/profile_settings.h"
#include "vos/profile/user_profile.h"

namespace {

using namespace vos::system::xam;
namespace fs = std::filesystem;

std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// One store, driven through its own calls: what it saved first ("old"), what it saves later ("new"), and whether it
// answers with the one, the other or nothing.
struct Store {
  const char* kind;  // how the log names the file
  std::function<fs::path()> path;
  std::function<void()> start;  // forgets what a session read and held back, as a new start does
  std::function<bool()> save_old;
  std::function<bool()> save_new;
  std::function<bool()> holds_old;
  std::function<bool()> holds_new;
  std::function<bool()> holds_nothing;
  // What a new start reads once a save that an error of the moment put off is made: the old and the new joined, or
  // the new alone for a file that a save replaces whole.
  std::function<bool()> holds_both;
  // The close's try of what was put off.
  std::function<void()> retry;
};

// Every descriptor this process may open is in use while the guard lives (as under a lowered open-files limit):
// any open fails with "Too many open files".
class NoFreeDescriptor {
 public:
  NoFreeDescriptor() {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    int highest = 2;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd"))
      highest = std::max(highest, std::stoi(entry.path().filename().string()));
    rlimit lowered = saved_;
    lowered.rlim_cur = rlim_t(highest) + 1;
    ok_ = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    for (int fd; ok_ && (fd = ::dup(0)) >= 0;) taken_.push_back(fd);
    ok_ = ok_ && errno == EMFILE;
  }
  ~NoFreeDescriptor() {
    for (int fd : taken_) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved_);
  }
  bool ok() const { return ok_; }

 private:
  rlimit saved_{};
  std::vector<int> taken_;
  bool ok_ = false;
};

std::vector<std::string> Unsaved() {
  std::vector<std::string> said;
  vos::filesystem::SayUnsaved([&](const std::string& what) { said.push_back(what); });
  return said;
}

class SavesHeldBackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ozu::test::FreshTestFolder("saves_held_back");
    root_ = dir_ / "user";
    fs::create_directories(root_);
    Root(root_);
  }
  void TearDown() override {
    Root({});
    LeaderboardStore::Get().Reset();
    fs::remove_all(dir_);
  }
  static void Root(const fs::path& root) {
    LeaderboardStore::Get().SetRoot(root);
    ProfileSettingsStore::Get().SetRoot(root);
    AchievementStore::Get().SetRoot(root);
  }

  std::vector<Store> Stores() {
    const uint64_t rival = ConsoleUsers::PlayerIdFor("Rival"), ann = ConsoleUsers::PlayerIdFor("Ann");
    const std::vector<uint8_t> old_slot(kTitleSettingSize, 0x11), new_slot(kTitleSettingSize, 0x22);
    auto profile = std::make_shared<std::unique_ptr<UserProfile>>();
    auto content = std::make_shared<ContentManager>(root_, [] { return 0x4F5A5201u; });
    auto fresh_profile = [profile, content] { *profile = std::make_unique<UserProfile>(content.get()); };
    fresh_profile();
    auto setting_is = [profile](const std::vector<uint8_t>& bytes) {
      UserProfile::Setting* setting = (*profile)->GetSetting(kTitleSettingId);
      return setting && setting->Serialize() == bytes;
    };
    auto board_has = [](uint64_t player) {
      for (const LeaderboardEntry& e : LeaderboardStore::Get().Ranked(0))
        if (e.player_id == player) return true;
      return false;
    };
    return {
        {"Leaderboard", [] { return LeaderboardStore::Get().FilePath(); }, [] { LeaderboardStore::Get().Reset(); },
         [=] { return LeaderboardStore::Get().WriteScore(0, rival, "Rival", 900); },
         [=] { return LeaderboardStore::Get().WriteScore(0, ann, "Ann", 100); },
         [=] { return board_has(rival) && !board_has(ann); }, [=] { return board_has(ann) && !board_has(rival); },
         [] { return LeaderboardStore::Get().TotalRows(0) == 0; },
         [=] { return board_has(rival) && board_has(ann); }, vos::filesystem::SaveUnsavedAgain},
        {"Profile setting", [=] { return ProfileSettingsStore::Get().FileOf(ann, kTitleSettingId); },
         [root = root_] { ProfileSettingsStore::Get().SetRoot(root); },
         [=] { return ProfileSettingsStore::Get().Write(ann, kTitleSettingId, old_slot); },
         [=] { return ProfileSettingsStore::Get().Write(ann, kTitleSettingId, new_slot); },
         [=] { return ProfileSettingsStore::Get().Read(ann, kTitleSettingId) == old_slot; },
         [=] { return ProfileSettingsStore::Get().Read(ann, kTitleSettingId) == new_slot; },
         [=] { return !ProfileSettingsStore::Get().Read(ann, kTitleSettingId); },
         [=] { return ProfileSettingsStore::Get().Read(ann, kTitleSettingId) == new_slot; },
         vos::filesystem::SaveUnsavedAgain},
        {"Achievement", [=] { return AchievementStore::Get().PathOf(ann); },
         [root = root_] { AchievementStore::Get().SetRoot(root); },
         [=] {
           return AchievementStore::Get().Award(ann, {1, 2});
         },
         [=] { return AchievementStore::Get().Award(ann, {7}); },
         [=] {
           return AchievementStore::Get().Read(ann) == std::vector<uint32_t>{1, 2};
         },
         [=] { return AchievementStore::Get().Read(ann) == std::vector<uint32_t>{7}; },
         [=] { return AchievementStore::Get().Read(ann).empty(); },
         [=] { return AchievementStore::Get().Read(ann) == std::vector<uint32_t>{1, 2, 7}; },
         vos::filesystem::SaveUnsavedAgain},
        {"Profile setting", [=] { return content->ResolveGameUserContentPath() / "63E83FFF"; }, fresh_profile,
         [=] { return (*profile)->WriteSetting(kTitleSettingId, old_slot) && (*profile)->Flush(); },
         [=] { return (*profile)->WriteSetting(kTitleSettingId, new_slot) && (*profile)->Flush(); },
         [=] { return setting_is(old_slot); }, [=] { return setting_is(new_slot); },
         [=] { return (*profile)->GetSetting(kTitleSettingId) == nullptr; },
         [=] { return setting_is(new_slot); }, [profile] { (*profile)->Flush(); }},
    };
  }

  // A user folder holding nothing but the store's file as an earlier session saved it.
  void StartWithTheOldFile(const Store& store) {
    fs::remove_all(root_);
    fs::create_directories(root_);
    store.start();
    ASSERT_TRUE(store.save_old());
  }

  fs::path dir_, root_;
};

TEST_F(SavesHeldBackTest, AFileThatCannotBeReadIsSaidLeftAsItIsAndReadWholeOnceItCanBe) {
  for (const Store& store : Stores()) {
    SCOPED_TRACE(store.kind);
    const fs::path path = store.path();
    ASSERT_NO_FATAL_FAILURE(StartWithTheOldFile(store));
    const std::string before = Bytes(path);
    ASSERT_FALSE(before.empty());
    store.start();
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    {
      ozu::test::NoFileOverride unprivileged;
      ASSERT_TRUE(unprivileged.ok());
      ozu::test::LogCapture log;
      EXPECT_TRUE(store.holds_nothing());
      EXPECT_TRUE(log.Contains(std::string(store.kind) + " file " + path.string() +
                               " cannot be read (Permission denied); it is left as it is, and this session's saves "
                               "of it are held back (the changes are kept in memory only)"))
          << testing::PrintToString(log.lines());
      // The session goes on in memory; the file is never replaced.
      EXPECT_TRUE(store.save_new());
      EXPECT_TRUE(store.holds_new());
      EXPECT_TRUE(log.Contains(std::string(store.kind) + " file " + path.string() +
                               " cannot be read (Permission denied); the save is held back"))
          << testing::PrintToString(log.lines());
    }
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0u);
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    EXPECT_EQ(Bytes(path), before);
    for (const auto& entry : fs::recursive_directory_iterator(root_))
      EXPECT_EQ(entry.path().string().find(".damaged"), std::string::npos) << entry.path();
    store.start();
    EXPECT_TRUE(store.holds_old());
  }
}

// An error that says nothing of the file (no descriptor left for a while) holds nothing back for good: the
// session's changes wait in memory, named for the close, and the next save (the close's, or a later one with nothing
// new) reads the file again and makes them, joined to what the file holds.
TEST_F(SavesHeldBackTest, AnErrorOfTheMomentPutsTheSaveOffUntilTheNextOne) {
  for (bool by_the_close : {true, false})
    for (const Store& store : Stores()) {
      SCOPED_TRACE(std::string(store.kind) + (by_the_close ? ", the close's try" : ", a later save"));
      const fs::path path = store.path();
      ASSERT_NO_FATAL_FAILURE(StartWithTheOldFile(store));
      store.start();
      {
        ozu::test::LogCapture log;
        {
          NoFreeDescriptor none;
          ASSERT_TRUE(none.ok());
          EXPECT_TRUE(store.save_new());
        }
        EXPECT_TRUE(log.Contains(std::string(store.kind) + " file " + path.string()))
            << testing::PrintToString(log.lines());
        EXPECT_TRUE(log.Contains("(Too many open files), an error of the moment"))
            << testing::PrintToString(log.lines());
        EXPECT_FALSE(log.Contains("held back")) << testing::PrintToString(log.lines());
      }
      const std::vector<std::string> unsaved = Unsaved();
      ASSERT_EQ(unsaved.size(), 1u);
      EXPECT_EQ(unsaved[0].rfind(std::string(store.kind) + " file " + path.string() + " is not saved: it ", 0), 0u)
          << unsaved[0];
      EXPECT_NE(unsaved[0].find("kept in memory only"), std::string::npos) << unsaved[0];
      {
        ozu::test::LogCapture log;
        if (by_the_close)
          store.retry();
        else
          EXPECT_TRUE(store.save_new());
        EXPECT_TRUE(log.Contains(std::string(store.kind) + " file " + path.string() +
                                 " is saved, with the changes an error of the moment had kept in memory"))
            << testing::PrintToString(log.lines());
      }
      EXPECT_TRUE(Unsaved().empty()) << testing::PrintToString(Unsaved());
      store.start();
      EXPECT_TRUE(store.holds_both());
    }
}

// A save refused by the file itself (the user made it read-only) is said to its caller, and the close names what
// it did not make, until a later save makes it.
TEST_F(SavesHeldBackTest, AWriteTheFileItselfRefusesIsNamedForTheCloseUntilASaveMakesIt) {
  for (const Store& store : Stores()) {
    SCOPED_TRACE(store.kind);
    const fs::path path = store.path();
    ASSERT_NO_FATAL_FAILURE(StartWithTheOldFile(store));
    const std::string before = Bytes(path);
    store.start();
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    EXPECT_FALSE(store.save_new());
    EXPECT_EQ(Bytes(path), before);
    const std::vector<std::string> unsaved = Unsaved();
    ASSERT_EQ(unsaved.size(), 1u) << testing::PrintToString(unsaved);
    EXPECT_EQ(unsaved[0].rfind(std::string(store.kind) + " file " + path.string() +
                                   " is not saved: it could not be written: it is read-only (mode 0444), so it is "
                                   "left as it is; ",
                               0),
              0u)
        << unsaved[0];
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    EXPECT_TRUE(store.save_new());
    EXPECT_TRUE(Unsaved().empty()) << testing::PrintToString(Unsaved());
  }
}

// A flush of several settings answers for them all: one refused stays refused and queued, whatever the settings
// after it made.
TEST_F(SavesHeldBackTest, AFlushWhoseFirstSettingIsRefusedIsRefusedThoughItsLastIsMade) {
  ContentManager content(root_, [] { return 0x4F5A5201u; });
  const uint32_t other = kTitleSettingId + 1;
  const std::vector<uint8_t> old_slot(kTitleSettingSize, 0x11), new_slot(kTitleSettingSize, 0x22), made{7};
  const fs::path refused = content.ResolveGameUserContentPath() / "63E83FFF";
  {
    UserProfile earlier(&content);
    ASSERT_TRUE(earlier.WriteSetting(kTitleSettingId, old_slot) && earlier.Flush());
  }
  ASSERT_EQ(::chmod(refused.c_str(), 0444), 0);
  UserProfile profile(&content);
  profile.WriteSetting(kTitleSettingId, new_slot);
  profile.WriteSetting(other, made);
  EXPECT_FALSE(profile.Flush());
  EXPECT_EQ(profile.pending_writes(), 1u);
  EXPECT_EQ(Bytes(refused), std::string(old_slot.begin(), old_slot.end()));
  EXPECT_EQ(Bytes(refused.parent_path() / "63E84000"), std::string(made.begin(), made.end()));
  ASSERT_EQ(::chmod(refused.c_str(), 0644), 0);
  EXPECT_TRUE(profile.Flush());
  EXPECT_EQ(profile.pending_writes(), 0u);
}

// Two game overs in one session, the first refused by its files (read-only for a while): its score and award stay
// in memory, named for the close, and the second's saves, once the files take writes again, make them too.
TEST_F(SavesHeldBackTest, WhatAFileRefusedStaysInMemoryUntilALaterSaveMakesIt) {
  const uint64_t ann = ConsoleUsers::PlayerIdFor("Ann");
  LeaderboardStore& board = LeaderboardStore::Get();
  AchievementStore& awards = AchievementStore::Get();
  auto best = [&] {
    const std::vector<LeaderboardEntry> ranked = board.Ranked(0);
    return ranked.empty() ? int64_t(-1) : ranked[0].score;
  };
  ASSERT_TRUE(board.WriteScore(0, ann, "Ann", 10));
  ASSERT_TRUE(awards.Award(ann, {1}));
  const fs::path files[] = {board.FilePath(), awards.PathOf(ann)};
  for (const fs::path& file : files) ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  EXPECT_FALSE(board.WriteScore(0, ann, "Ann", 500));
  EXPECT_FALSE(awards.Award(ann, {2}));
  EXPECT_EQ(best(), 500);
  EXPECT_EQ(awards.Read(ann), (std::vector<uint32_t>{1, 2}));
  const std::vector<std::string> unsaved = Unsaved();
  ASSERT_EQ(unsaved.size(), 2u) << testing::PrintToString(unsaved);
  EXPECT_NE(unsaved[0].find("kept in memory only (Ann 500 in mode 0)"), std::string::npos) << unsaved[0];
  EXPECT_NE(unsaved[1].find("kept in memory only (achievements 2)"), std::string::npos) << unsaved[1];
  for (const fs::path& file : files) ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  // The second game over: a lower score in the same view, and another award.
  EXPECT_TRUE(board.WriteScore(0, ann, "Ann", 300));
  EXPECT_TRUE(awards.Award(ann, {3}));
  EXPECT_TRUE(Unsaved().empty()) << testing::PrintToString(Unsaved());
  // A new start reads what the files hold.
  board.Reset();
  awards.SetRoot(root_);
  EXPECT_EQ(best(), 500);
  EXPECT_EQ(awards.Read(ann), (std::vector<uint32_t>{1, 2, 3}));
}

// Awards a refused write kept in memory stay in what the game reads when the file then cannot be read at all.
TEST_F(SavesHeldBackTest, AwardsARefusedWriteKeptStayReadWhenTheFileIsThenHeldBack) {
  const uint64_t ann = ConsoleUsers::PlayerIdFor("Ann");
  AchievementStore& awards = AchievementStore::Get();
  ASSERT_TRUE(awards.Award(ann, {1}));
  const fs::path file = awards.PathOf(ann);
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  EXPECT_FALSE(awards.Award(ann, {2}));
  ASSERT_EQ(::chmod(file.c_str(), 0), 0);
  {
    ozu::test::NoFileOverride unprivileged;
    ASSERT_TRUE(unprivileged.ok());
    EXPECT_EQ(awards.Read(ann), (std::vector<uint32_t>{2}));
    EXPECT_EQ(awards.Read(ann), (std::vector<uint32_t>{2}));
  }
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  const std::vector<std::string> unsaved = Unsaved();
  ASSERT_EQ(unsaved.size(), 1u) << testing::PrintToString(unsaved);
  EXPECT_NE(unsaved[0].find("(achievements 2)"), std::string::npos) << unsaved[0];
}

int g_flush_error = 0;
mode_t g_flush_kind = S_IFREG;

// Each flush of a saved file's bytes (`kind` S_IFREG) or of its folder (S_IFDIR) fails with `error` while the guard
// lives, as a disk that finds it full, or fails to write, only then does.
class FailingFlush {
 public:
  FailingFlush(mode_t kind, int error) {
    g_flush_kind = kind;
    g_flush_error = error;
    vos::filesystem::SetSyncForTesting([](int fd) {
      struct stat st {};
      if (::fstat(fd, &st) != 0 || (st.st_mode & S_IFMT) != g_flush_kind) return 0;
      errno = g_flush_error;
      return -1;
    });
  }
  ~FailingFlush() { vos::filesystem::SetSyncForTesting(nullptr); }
};

// A full disk and a spent quota pass once someone frees space, which the player can do: the save is told to its
// caller as failed (so the game asks whether to try again) and put off all the same, said with its reason; the
// reads find what it keeps, and the close's try makes it, or a later save (the same one again, as a retry makes it,
// or one with nothing new), or a save of another store in the same folder, which shows there is room again (the
// game's own retry asks again for some of its saves, never for a round's score). A file too large for the file size
// limit stays refused: its caller is told, and the close's try leaves it named.
TEST_F(SavesHeldBackTest, AFullDiskOrQuotaIsToldToTheCallerAndHeldUntilALaterSaveAndAFileTooLargeStaysRefused) {
  const struct {
    int error;
    const char* reason;
    bool passes;
  } cases[] = {{ENOSPC, "No space left on device", true},
               {EDQUOT, "Disk quota exceeded", true},
               {EFBIG, "File too large", false}};
  enum Then { kTheClose, kALaterSave, kASaveBeside };
  for (Then then : {kTheClose, kALaterSave, kASaveBeside})
    for (const auto& c : cases) {
      const std::vector<Store> stores = Stores();
      for (size_t i = 0; i < stores.size(); ++i) {
        const Store& store = stores[i];
        const Store& beside = stores[(i + 1) % stores.size()];
        SCOPED_TRACE(std::string(store.kind) + ": " + c.reason +
                     (then == kTheClose ? ", the close's try" : then == kALaterSave ? ", a later save" : ", beside"));
        const fs::path path = store.path();
        ASSERT_NO_FATAL_FAILURE(StartWithTheOldFile(store));
        const std::string before = Bytes(path);
        store.start();
        ozu::test::LogCapture log;
        {
          FailingFlush failing(S_IFREG, c.error);
          EXPECT_FALSE(store.save_new());
        }
        EXPECT_TRUE(log.Contains(".tmp: " + std::string(c.reason))) << testing::PrintToString(log.lines());
        EXPECT_EQ(log.Contains("(" + std::string(c.reason) + "), an error of the moment: the save is put off"),
                  c.passes)
            << testing::PrintToString(log.lines());
        EXPECT_EQ(Bytes(path), before);
        const std::vector<std::string> unsaved = Unsaved();
        ASSERT_EQ(unsaved.size(), 1u) << testing::PrintToString(unsaved);
        // One put off names the error of the moment; one the file refused repeats the save's own words.
        const std::string said = c.passes ? " is not saved: it could not be written (" + std::string(c.reason) + "); "
                                          : " is not saved: it could not be written: cannot write ";
        EXPECT_EQ(unsaved[0].rfind(std::string(store.kind) + " file " + path.string() + said, 0), 0u) << unsaved[0];
        EXPECT_NE(unsaved[0].find(c.reason), std::string::npos) << unsaved[0];
        if (!c.passes) {
          vos::filesystem::SaveUnsavedAgain();
          EXPECT_EQ(Unsaved(), unsaved);
          EXPECT_EQ(Bytes(path), before);
          vos::filesystem::ForgetUnsaved(path);
          continue;
        }
        EXPECT_TRUE(store.holds_both());
        if (then == kTheClose) {
          store.retry();
        } else if (then == kALaterSave) {
          EXPECT_TRUE(store.save_new());
        } else {
          beside.start();
          EXPECT_TRUE(beside.save_new());
          EXPECT_TRUE(log.Contains(std::string(store.kind) + " file " + path.string() +
                                   " is saved, with the changes an error of the moment had kept in memory"))
              << testing::PrintToString(log.lines());
        }
        EXPECT_NE(Bytes(path), before);
        EXPECT_TRUE(Unsaved().empty()) << testing::PrintToString(Unsaved());
        store.start();
        EXPECT_TRUE(store.holds_both());
      }
    }
}

// The write itself meets the error of the moment (the file was read before the limit came): the writer hands its
// errno to the store, which can tell it from a reason of the file's own, and leaves the old file whole.
TEST_F(SavesHeldBackTest, AWriteWithNoDescriptorForItsTemporarySaysTheErrorOfTheMoment) {
  const fs::path path = root_ / "scores";
  ASSERT_TRUE(vos::filesystem::WriteFileAtomically(path, {'o', 'l', 'd'}));
  std::string error, unflushed;
  int system_error = 0;
  bool written = true;
  {
    NoFreeDescriptor none;
    ASSERT_TRUE(none.ok());
    written = vos::filesystem::WriteFileAtomically(path, {'n', 'e', 'w'}, &error, &unflushed, &system_error);
  }
  EXPECT_FALSE(written);
  EXPECT_EQ(system_error, EMFILE) << error;
  EXPECT_TRUE(vos::filesystem::IsPassingError(system_error));
  EXPECT_NE(error.find("Too many open files"), std::string::npos) << error;
  EXPECT_EQ(Bytes(path), "old");
  for (const auto& entry : fs::directory_iterator(root_)) EXPECT_EQ(entry.path(), path) << "left behind";
}

// A file held back for a reason of its own stays so, and the close names what its saves kept in memory.
TEST_F(SavesHeldBackTest, TheChangesOfAFileHeldBackAreNamedForTheClose) {
  for (const Store& store : Stores()) {
    SCOPED_TRACE(store.kind);
    const fs::path path = store.path();
    ASSERT_NO_FATAL_FAILURE(StartWithTheOldFile(store));
    const std::string before = Bytes(path);
    store.start();
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    {
      ozu::test::NoFileOverride unprivileged;
      ASSERT_TRUE(unprivileged.ok());
      EXPECT_TRUE(store.save_new());
      store.retry();
    }
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    EXPECT_EQ(Bytes(path), before);
    const std::vector<std::string> unsaved = Unsaved();
    ASSERT_EQ(unsaved.size(), 1u);
    EXPECT_EQ(unsaved[0].rfind(std::string(store.kind) + " file " + path.string() +
                                   " is not saved: it cannot be read (Permission denied); ",
                               0),
              0u)
        << unsaved[0];
    store.start();
    EXPECT_TRUE(Unsaved().empty());
  }
  LeaderboardStore::Get().Reset();
}

// A save that no read came before (a setting written before it is ever asked for) finds the file out of reach
// itself, and leaves it as it is.
TEST_F(SavesHeldBackTest, ASaveBeforeAnyReadLeavesAFileThatCannotBeReadAsItIs) {
  for (const Store& store : Stores()) {
    SCOPED_TRACE(store.kind);
    const fs::path path = store.path();
    ASSERT_NO_FATAL_FAILURE(StartWithTheOldFile(store));
    const std::string before = Bytes(path);
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    {
      ozu::test::NoFileOverride unprivileged;
      ASSERT_TRUE(unprivileged.ok());
      store.start();
      ozu::test::LogCapture log;
      EXPECT_TRUE(store.save_new());
      EXPECT_TRUE(log.Contains(std::string(store.kind) + " file " + path.string() +
                               " cannot be read (Permission denied)"))
          << testing::PrintToString(log.lines());
    }
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    EXPECT_EQ(Bytes(path), before);
  }
}

// A read error of a file that opens (a failing disk) is held back as a refused open is; what is there but is no
// file to read (a folder) is damage. Reading the start of a process's own memory fails with EIO.
TEST_F(SavesHeldBackTest, OnlyWhatFailsItsChecksIsDamageNotAReadError) {
  vos::filesystem::FileContents eio = vos::filesystem::ReadWholeFile("/proc/self/mem", 16);
  EXPECT_EQ(eio.status, vos::filesystem::FileContents::kUnreadable);
  EXPECT_EQ(eio.error, EIO);
  fs::create_directories(dir_ / "folder");
  vos::filesystem::FileContents folder = vos::filesystem::ReadWholeFile(dir_ / "folder", 16);
  EXPECT_EQ(folder.status, vos::filesystem::FileContents::kUnreadable);
  EXPECT_EQ(folder.error, 0);
  EXPECT_EQ(ReadSavedFile("/proc/self", "/proc/self/mem", 16).status, SavedFile::kHeldBack);
  EXPECT_EQ(ReadSavedFile("/proc/self", "/proc/self/mem", 16).reason, "cannot be read (Input/output error)");
  SavedFile damaged = ReadSavedFile(dir_, dir_ / "folder", 16);
  EXPECT_EQ(damaged.status, SavedFile::kDamaged);
  EXPECT_EQ(damaged.reason, "it is a folder");
}

// The program never reads or writes through a link in the user folder: a saved file that is a link, or a folder on
// its way that is one, is said and left as it is, and nothing is written where it leads.
TEST_F(SavesHeldBackTest, ALinkedFileOrFolderIsSaidAndNothingIsWrittenThroughIt) {
  const fs::path outside = dir_ / "elsewhere", moved = outside / "moved";
  for (const Store& store : Stores()) {
    const fs::path path = store.path();
    // The file itself, then each folder on its way below the user folder.
    std::vector<fs::path> links = {path};
    for (fs::path step = path.parent_path(); step != root_; step = step.parent_path()) links.push_back(step);
    for (const fs::path& link : links) {
      SCOPED_TRACE(std::string(store.kind) + ": " + link.string());
      fs::remove_all(outside);
      fs::create_directories(outside);
      ASSERT_NO_FATAL_FAILURE(StartWithTheOldFile(store));
      // What was saved moves out, and a link to it takes its place.
      fs::rename(link, moved);
      fs::create_symlink(moved, link);
      const fs::path below = path.lexically_relative(link);
      const fs::path target = link == path ? moved : moved / below;
      const std::string before = Bytes(target);
      store.start();
      ozu::test::LogCapture log;
      EXPECT_TRUE(store.holds_nothing());
      const std::string said = link == path ? "it is" : link.string() + " is";
      EXPECT_TRUE(log.Contains(std::string(store.kind) + " file " + path.string() + " cannot be used: " + said +
                               " a link to " + moved.string() +
                               ", and the program never reads or writes through a link in the user folder; it is "
                               "left as it is"))
          << testing::PrintToString(log.lines());
      EXPECT_TRUE(store.save_new());
      EXPECT_TRUE(store.holds_new());
      EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
      EXPECT_EQ(Bytes(target), before);
      // Outside: what was moved there, and nothing more.
      std::vector<fs::path> outside_files;
      for (const auto& entry : fs::recursive_directory_iterator(outside)) outside_files.push_back(entry.path());
      const size_t moved_names = link == path ? 1 : 1 + size_t(std::distance(below.begin(), below.end()));
      EXPECT_EQ(outside_files.size(), moved_names) << testing::PrintToString(outside_files);
    }
  }
}

// Runs `body` on a thread of its own whose reads fail with "Resource temporarily unavailable", an error of the
// moment, while its opens succeed (a seccomp filter of that thread alone). False where no such filter can be set.
bool WithReadsFailingForAMoment(const std::function<void()>& body) {
#if defined(__x86_64__)
  constexpr uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
  constexpr uint32_t kArch = AUDIT_ARCH_AARCH64;
#else
  constexpr uint32_t kArch = 0;
#endif
  bool set = false;
  std::thread([&] {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_read, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EAGAIN),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    set = kArch != 0 && ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
          ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
    if (set) body();
  }).join();
  return set;
}

// A file that opens but whose read meets an error of the moment is not known: no save replaces it until a read
// has told what it holds, and that save joins the two.
TEST_F(SavesHeldBackTest, AFileThatOpensButFailsToReadForAMomentIsNotReplacedUntilItIsRead) {
  for (const Store& store : Stores()) {
    SCOPED_TRACE(store.kind);
    ASSERT_NO_FATAL_FAILURE(StartWithTheOldFile(store));
    store.start();
    if (!WithReadsFailingForAMoment([&] { EXPECT_TRUE(store.save_new()); }))
      GTEST_SKIP() << "no seccomp filter for a thread here";
    store.retry();
    store.start();
    EXPECT_TRUE(store.holds_both());
  }
}

// The same player in the file and in the session's scores kept while it could not be read: the join keeps the
// better of the two.
TEST_F(SavesHeldBackTest, AScoreKeptWhileTheFileWasOutOfReachJoinsItsPlayersBestOnceItIsRead) {
  const uint64_t rival = ConsoleUsers::PlayerIdFor("Rival");
  const struct {
    const char* what;
    int64_t kept, best;
  } cases[] = {{"the file's score is the better", 500, 900}, {"the session's score is the better", 1000, 1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root_);
    fs::create_directories(root_);
    LeaderboardStore& store = LeaderboardStore::Get();
    store.Reset();
    ASSERT_TRUE(store.WriteScore(0, rival, "Rival", 900));
    store.Reset();
    {
      NoFreeDescriptor none;
      ASSERT_TRUE(none.ok());
      EXPECT_TRUE(store.WriteScore(0, rival, "Rival", c.kept));
    }
    vos::filesystem::SaveUnsavedAgain();
    EXPECT_TRUE(Unsaved().empty()) << testing::PrintToString(Unsaved());
    store.Reset();
    const std::vector<LeaderboardEntry> ranked = store.Ranked(0);
    ASSERT_EQ(ranked.size(), 1u);
    EXPECT_EQ(ranked[0].player_id, rival);
    EXPECT_EQ(ranked[0].score, c.best);
  }
}

// A setting is replaced whole: while its save is put off, what the session saved is what it reads back, not what
// the file still holds.
TEST_F(SavesHeldBackTest, ASettingWhoseSaveIsPutOffReadsBackAsTheSessionSavedIt) {
  const uint64_t ann = ConsoleUsers::PlayerIdFor("Ann");
  const std::vector<uint8_t> old_slot(kTitleSettingSize, 0x11), new_slot(kTitleSettingSize, 0x22);
  ProfileSettingsStore& store = ProfileSettingsStore::Get();
  ASSERT_TRUE(store.Write(ann, kTitleSettingId, old_slot));
  ASSERT_EQ(store.Read(ann, kTitleSettingId), old_slot);
  {
    NoFreeDescriptor none;
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(store.Write(ann, kTitleSettingId, new_slot));
  }
  EXPECT_EQ(Bytes(store.FileOf(ann, kTitleSettingId)), std::string(old_slot.begin(), old_slot.end()));
  EXPECT_EQ(store.Read(ann, kTitleSettingId), new_slot);
  vos::filesystem::SaveUnsavedAgain();
  store.SetRoot(root_);
  EXPECT_EQ(store.Read(ann, kTitleSettingId), new_slot);
}

// The close's line for a file whose changes are in memory only names what is lost with them: which scores, which
// awards (a setting is the file itself), whether the file is held back or its save put off.
TEST_F(SavesHeldBackTest, TheCloseSaysWhatTheChangesOfAnUnsavedFileAre) {
  const std::pair<const char*, const char*> lost[] = {
      {"Leaderboard", " kept in memory only (Ann 100 in mode 0)"},
      {"Achievement", " kept in memory only (achievements 7)"},
      {"Profile setting", " kept in memory only"},
  };
  for (const Store& store : Stores()) {
    std::string said_lost;
    for (const auto& [kind, text] : lost)
      if (std::string(store.kind) == kind) said_lost = text;
    for (bool held_back : {true, false}) {
      SCOPED_TRACE(std::string(store.kind) + (held_back ? ", held back" : ", put off"));
      ASSERT_NO_FATAL_FAILURE(StartWithTheOldFile(store));
      store.start();
      if (held_back) {
        ASSERT_EQ(::chmod(store.path().c_str(), 0), 0);
        ozu::test::NoFileOverride unprivileged;
        ASSERT_TRUE(unprivileged.ok());
        EXPECT_TRUE(store.save_new());
      } else {
        NoFreeDescriptor none;
        ASSERT_TRUE(none.ok());
        EXPECT_TRUE(store.save_new());
      }
      const std::vector<std::string> unsaved = Unsaved();
      ASSERT_EQ(unsaved.size(), 1u) << testing::PrintToString(unsaved);
      EXPECT_EQ(unsaved[0].rfind(std::string(store.kind) + " file " + store.path().string() + " is not saved: ", 0),
                0u)
          << unsaved[0];
      EXPECT_TRUE(unsaved[0].size() >= said_lost.size() &&
                  unsaved[0].compare(unsaved[0].size() - said_lost.size(), said_lost.size(), said_lost) == 0)
          << unsaved[0] << "\ndoes not end in\n" << said_lost;
      ASSERT_EQ(::chmod(store.path().c_str(), 0644), 0);
      store.start();
    }
  }
  LeaderboardStore::Get().Reset();
}

// A file of this test's thread put over a saved file (a bind mount in a mount namespace of the thread's own), and
// taken away again when the guard goes.
class PutOver {
 public:
  // False where the thread may not have a mount namespace of its own (no privilege for it).
  static bool Possible() {
    static const bool possible =
        ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return possible;
  }
  PutOver(const fs::path& source, const fs::path& target) : target_(target) {
    ok_ = ::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0;
  }
  ~PutOver() {
    if (ok_) ::umount2(target_.c_str(), MNT_DETACH);
  }
  bool ok() const { return ok_; }

 private:
  fs::path target_;
  bool ok_ = false;
};

// A small disk of this test's own (a file system in memory, in the thread's own mount namespace) over `at`, taken
// away again when the guard goes.
class SmallDisk {
 public:
  explicit SmallDisk(const fs::path& at) : at_(at) {
    ok_ = ::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=256k,nr_inodes=64") == 0;
  }
  ~SmallDisk() {
    if (ok_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  bool ok() const { return ok_; }
  // Takes the room that is left (`files`: the files it may still hold instead); false when the disk never said it
  // was full.
  bool Fill(bool files) {
    for (int n = 0;; ++n) {
      const fs::path filler = at_ / ("filler" + std::to_string(n));
      const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd < 0) return errno == ENOSPC;
      const std::vector<char> block(4096, 'x');
      while (!files && ::write(fd, block.data(), block.size()) > 0) {
      }
      const int error = errno;
      ::close(fd);
      if (!files) return error == ENOSPC;
    }
  }
  void Free() {
    for (const auto& entry : fs::directory_iterator(at_))
      if (entry.path().filename().string().rfind("filler", 0) == 0) fs::remove(entry.path());
  }

 private:
  fs::path at_;
  bool ok_ = false;
};

// A disk full for a moment, of bytes or of files, puts each store's save off with the system's reason; once the
// filler goes, the close's try makes it. A save whose folder cannot be made yet says so, as the error of the
// moment it is.
TEST_F(SavesHeldBackTest, ASaveOnADiskFullForAMomentIsMadeOnceThereIsRoomAgain) {
  if (!PutOver::Possible()) GTEST_SKIP() << "no mount namespace of its own for this thread";
  for (bool files : {false, true})
    for (const Store& store : Stores()) {
      SCOPED_TRACE(std::string(store.kind) + (files ? ": no file more" : ": no byte more"));
      SmallDisk disk(dir_);
      ASSERT_TRUE(disk.ok()) << std::strerror(errno);
      ASSERT_NO_FATAL_FAILURE(StartWithTheOldFile(store));
      const fs::path path = store.path();
      store.start();
      ASSERT_TRUE(disk.Fill(files));
      {
        ozu::test::LogCapture log;
        store.save_new();
        EXPECT_TRUE(log.Contains(std::string(store.kind) + " file " + path.string() +
                                 " could not be written (No space left on device), an error of the moment"))
            << testing::PrintToString(log.lines());
      }
      if (files) {
        std::string error, unflushed;
        int system_error = 0;
        EXPECT_FALSE(vos::filesystem::WriteFileAtomically(root_ / "new" / "scores", {'n'}, &error, &unflushed,
                                                           &system_error));
        EXPECT_EQ(system_error, ENOSPC) << error;
        EXPECT_EQ(error, "cannot make its folder " + (root_ / "new").string() + ": No space left on device");
      }
      disk.Free();
      store.retry();
      EXPECT_TRUE(Unsaved().empty()) << testing::PrintToString(Unsaved());
      store.start();
      EXPECT_TRUE(store.holds_both());
    }
}

// Files that fail as a failing disk does, for another reason than permission, put over `target`: the start of this
// process's own memory opens and fails its read (EIO); the memory of a process that has ended fails to open (ESRCH).
std::unique_ptr<PutOver> FailingToRead(const fs::path& target) {
  return std::make_unique<PutOver>(fs::path("/proc") / std::to_string(::getpid()) / "mem", target);
}
std::unique_ptr<PutOver> FailingToOpen(const fs::path& target) {
  const pid_t ended = ::fork();
  if (ended == 0)
    for (;;) ::pause();
  auto put = std::make_unique<PutOver>(fs::path("/proc") / std::to_string(ended) / "mem", target);
  ::kill(ended, SIGKILL);
  ::waitpid(ended, nullptr, 0);
  return put;
}

TEST_F(SavesHeldBackTest, AFileThatFailsToReadForAnotherReasonThanPermissionIsHeldBackAlike) {
  if (!PutOver::Possible()) GTEST_SKIP() << "no mount namespace of its own for this thread";
  const std::pair<const char*, std::unique_ptr<PutOver> (*)(const fs::path&)> failures[] = {
      {"Input/output error", &FailingToRead}, {"No such process", &FailingToOpen}};
  for (const Store& store : Stores()) {
    const fs::path path = store.path();
    for (const auto& [reason, put_over] : failures) {
      SCOPED_TRACE(std::string(store.kind) + ": " + reason);
      ASSERT_NO_FATAL_FAILURE(StartWithTheOldFile(store));
      const std::string before = Bytes(path);
      store.start();
      {
        std::unique_ptr<PutOver> failing = put_over(path);
        ASSERT_TRUE(failing->ok()) << std::strerror(errno);
        ozu::test::LogCapture log;
        EXPECT_TRUE(store.holds_nothing());
        EXPECT_TRUE(log.Contains(std::string(store.kind) + " file " + path.string() + " cannot be read (" + reason +
                                 "); it is left as it is"))
            << testing::PrintToString(log.lines());
        EXPECT_TRUE(store.save_new());
        EXPECT_TRUE(store.holds_new());
        EXPECT_TRUE(log.Contains(std::string(store.kind) + " file " + path.string() + " cannot be read (" + reason +
                                 "); the save is held back"))
            << testing::PrintToString(log.lines());
      }
      EXPECT_EQ(Bytes(path), before);
      for (const auto& entry : fs::recursive_directory_iterator(root_))
        EXPECT_EQ(entry.path().string().find(".damaged"), std::string::npos) << entry.path();
      store.start();
      EXPECT_TRUE(store.holds_old());
    }
    // A save that no read came before finds out itself that the file does not open.
    SCOPED_TRACE(std::string(store.kind) + ": a save before any read");
    ASSERT_NO_FATAL_FAILURE(StartWithTheOldFile(store));
    const std::string before = Bytes(path);
    {
      std::unique_ptr<PutOver> failing = FailingToOpen(path);
      ASSERT_TRUE(failing->ok()) << std::strerror(errno);
      store.start();
      ozu::test::LogCapture log;
      EXPECT_TRUE(store.save_new());
      EXPECT_TRUE(log.Contains(std::string(store.kind) + " file " + path.string() +
                               " cannot be read (No such process); the save is held back"))
          << testing::PrintToString(log.lines());
    }
    EXPECT_EQ(Bytes(path), before);
  }
}

// A folder's flush that fails after the rename (an I/O error of the disk) leaves the new file in place, though a
// crash may still show the old one: each store counts the save as made and says so with the file and the reason.
TEST_F(SavesHeldBackTest, AFolderFlushThatFailsAfterTheRenameIsSaidByEveryStore) {
  for (const Store& store : Stores()) {
    const fs::path path = store.path();
    SCOPED_TRACE(std::string(store.kind) + ": " + path.string());
    ASSERT_NO_FATAL_FAILURE(StartWithTheOldFile(store));
    const std::string before = Bytes(path);
    ozu::test::LogCapture log;
    {
      FailingFlush failing(S_IFDIR, EIO);
      EXPECT_TRUE(store.save_new());
    }
    const std::string said = " file " + path.string() + " is saved, but the flush of its folder " +
                             path.parent_path().string() +
                             " failed (Input/output error): until the system writes the folder, a crash may still "
                             "show the old file";
    const std::vector<std::string> lines = log.lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.find("[error] ") != std::string::npos && line.find(said) != std::string::npos;
    })) << testing::PrintToString(lines);
    EXPECT_NE(Bytes(path), before) << "the new file is not in place";
  }
}

// A link that leads nowhere is kept as it is too: no save makes its target.
TEST_F(SavesHeldBackTest, ADanglingLinkInASavedFilesPlaceIsNeverReplacedNorFollowed) {
  const uint64_t ann = ConsoleUsers::PlayerIdFor("Ann");
  const fs::path path = ProfileSettingsStore::Get().FileOf(ann, kTitleSettingId);
  fs::create_directories(path.parent_path());
  fs::create_symlink(dir_ / "nowhere", path);
  ozu::test::LogCapture log;
  EXPECT_TRUE(ProfileSettingsStore::Get().Write(ann, kTitleSettingId, std::vector<uint8_t>(kTitleSettingSize, 1)));
  EXPECT_TRUE(log.Contains("cannot be used: it is a link to " + (dir_ / "nowhere").string()))
      << testing::PrintToString(log.lines());
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(path)));
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / "nowhere")));
}

// The start-up clean-up says each linked folder it will not enter, and takes nothing from where it leads.
TEST_F(SavesHeldBackTest, TheCleanUpSaysTheLinkedFoldersItLeaves) {
  const fs::path outside = dir_ / "elsewhere" / "0009EA662032B061";
  fs::create_directories(outside);
  std::ofstream(outside / "achievements.999999.0.tmp") << "half";
  fs::create_symlink(outside.parent_path(), root_ / "profiles");
  ozu::test::LogCapture log;
  EXPECT_EQ(RemoveInterruptedSaves(root_), 0);
  EXPECT_TRUE(log.Contains((root_ / "profiles").string() + " is a link to " + outside.parent_path().string() +
                           "; the program never reads or writes through a link in the user folder, so it is left as "
                           "it is: not cleaned up, and the saves that would go through it are held back"))
      << testing::PrintToString(log.lines());
  EXPECT_TRUE(fs::exists(outside / "achievements.999999.0.tmp"));
}

// The save and the close say a refused write in the same words, and each store names its file one way.
TEST_F(SavesHeldBackTest, AWriteTheFileRefusesIsSaidOneWayAtTheSaveAndAtTheClose) {
  for (const Store& store : Stores()) {
    SCOPED_TRACE(store.kind);
    const fs::path path = store.path();
    ASSERT_NO_FATAL_FAILURE(StartWithTheOldFile(store));
    store.start();
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    const std::string why = "could not be written: it is read-only (mode 0444), so it is left as it is";
    {
      ozu::test::LogCapture log;
      EXPECT_FALSE(store.save_new());
      EXPECT_TRUE(log.Contains("[error] " + std::string(store.kind) + " file " + path.string() + " " + why))
          << testing::PrintToString(log.lines());
    }
    const std::vector<std::string> unsaved = Unsaved();
    ASSERT_EQ(unsaved.size(), 1u) << testing::PrintToString(unsaved);
    EXPECT_EQ(unsaved[0].rfind(std::string(store.kind) + " file " + path.string() + " is not saved: it " + why + "; ",
                               0),
              0u)
        << unsaved[0];
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    EXPECT_TRUE(store.save_new());
  }
}

}  // namespace
