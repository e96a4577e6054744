// A whole round that saves (the leaderboard, the options slot, the achievements) over saved files that are out of
// reach: files it may not read, and a players' folder that is a link. Each is said, nothing of it is replaced or
// written through, and once the file can be read again the next round reads it whole. A disk full for a moment only
// puts the saves off.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "support/flush_gate.h"
#include "support/program_run.h"
#include "support/scratch_folder.h"
#include "vos/profile/console_users.h"
#include "vos/profile/leaderboard_store.h"

namespace {

namespace fs = std::filesystem;
using vos::system::xam::ConsoleUsers;
using vos::system::xam::LeaderboardStore;

std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class SavesOutOfReachTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ozu::test::FreshTestFolder("saves_out_of_reach");
    user_ = dir_ / "user";
    // Mode 3 with seed 7 and the right stick firing in a sweep: the round ends before frame 1500 and saves.
    std::ofstream(dir_ / "fire.txt") << "0 0 rx 1\n0 0 ry 0\n100 0 rx 0\n100 0 ry 1\n200 0 rx -1\n200 0 ry 0\n"
                                        "300 0 rx 0\n300 0 ry -1\n400 0 rx 1\n400 0 ry 0\n500 0 rx 0\n500 0 ry 1\n"
                                        "600 0 rx -1\n600 0 ry 0\n";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The saving round; `unprivileged` runs it without the power to read any file whatever its mode, which root has.
  std::string Round(bool unprivileged = false) {
    const fs::path log = dir_ / "log.txt";
    fs::remove(log);
    std::ostringstream cmd;
    cmd << "exec "
        << (unprivileged ? ozu::test::WithoutFileOverride() : "")
        << ozu::test::Program().string() << " --headless=true --gpu_plugin= --game_data_root=" << OZU_BINARY_DIR
        << "/game --start_mode=3 --random_seed=7 --throttle=false --max_frames=1500 --input_script="
        << (dir_ / "fire.txt").string() << " --user_data_root=" << user_.string() << " --log_file=" << log.string()
        << " >/dev/null 2>&1";
    exit_code_ = ozu::test::RunShell(cmd.str());
    return Bytes(log);
  }
  // The saved files of a round: the leaderboard, and the player's options slot and achievements.
  std::map<fs::path, std::string> SavedFiles() {
    std::map<fs::path, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(user_))
      if (entry.is_regular_file() && entry.path().filename() != "ozu_recompiled.lock")
        files[entry.path()] = Bytes(entry.path());
    return files;
  }

  fs::path dir_, user_;
  int exit_code_ = -1;
};

TEST_F(SavesOutOfReachTest, SavedFilesThatCannotBeReadAreLeftWholeAndReadOnceTheyCanBe) {
  Round();
  ASSERT_EQ(exit_code_, 0);
  // Another player's score, which only the file holds.
  LeaderboardStore& store = LeaderboardStore::Get();
  store.SetRoot(user_);
  ASSERT_TRUE(store.WriteScore(0, ConsoleUsers::PlayerIdFor("Rival"), "Rival", 99999999));
  store.SetRoot({});
  const std::map<fs::path, std::string> before = SavedFiles();
  ASSERT_EQ(before.size(), 3u) << testing::PrintToString(before);
  for (const auto& [path, bytes] : before) fs::permissions(path, fs::perms::none);

  // Held back for the session, and named at the close as lost, which is no clean exit.
  const std::string log = Round(true);
  EXPECT_EQ(exit_code_, 1) << log;
  EXPECT_NE(log.find("leaderboards.bin is not saved: it cannot be read (Permission denied); the new scores are kept "
                     "in memory only"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("they are lost with this exit"), std::string::npos) << log;
  for (const auto& [path, bytes] : before) {
    EXPECT_NE(log.find(path.string() + " cannot be read (Permission denied); it is left as it is, and this "
                                       "session's saves of it are held back"),
              std::string::npos)
        << path << "\n"
        << log;
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::none) << path;
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  }
  EXPECT_NE(log.find("the save is held back, and the new scores are kept in memory only"), std::string::npos) << log;
  EXPECT_EQ(log.find("damaged"), std::string::npos) << log;
  EXPECT_EQ(SavedFiles(), before);

  // Mended: read whole, and the round's save keeps the other player's score.
  const std::string mended = Round();
  EXPECT_EQ(exit_code_, 0) << mended;
  EXPECT_EQ(mended.find("cannot be read"), std::string::npos) << mended;
  store.SetRoot(user_);
  bool rival = false;
  for (const auto& entry : store.Ranked(0)) rival |= entry.name == "Rival" && entry.score == 99999999;
  store.SetRoot({});
  EXPECT_TRUE(rival);
}

TEST_F(SavesOutOfReachTest, ALinkedPlayersFolderIsSaidAndNothingIsWrittenWhereItLeads) {
  Round();
  ASSERT_EQ(exit_code_, 0);
  const fs::path outside = dir_ / "elsewhere";
  fs::rename(user_ / "profiles", outside);
  fs::create_directory_symlink(outside, user_ / "profiles");
  std::map<fs::path, std::string> there;
  for (const auto& entry : fs::recursive_directory_iterator(outside))
    if (entry.is_regular_file()) there[entry.path()] = Bytes(entry.path());
  ASSERT_EQ(there.size(), 2u);
  // A killed save's temporary where the link leads: not the user folder's own, so not the clean-up's either.
  const fs::path half = there.begin()->first.parent_path() / "achievements.999999.0.tmp";
  std::ofstream(half) << "half";
  there[half] = "half";

  const std::string log = Round();
  EXPECT_EQ(exit_code_, 1) << log;
  EXPECT_NE(log.find("they are lost with this exit"), std::string::npos) << log;
  EXPECT_NE(log.find((user_ / "profiles").string() + " is a link to " + outside.string() +
                     "; the program never reads or writes through a link in the user folder"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("cannot be used: " + (user_ / "profiles").string() + " is a link to " + outside.string()),
            std::string::npos)
      << log;
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(user_ / "profiles")));
  std::map<fs::path, std::string> after;
  for (const auto& entry : fs::recursive_directory_iterator(outside))
    if (entry.is_regular_file()) after[entry.path()] = Bytes(entry.path());
  EXPECT_EQ(after, there);
}

}  // namespace

// A disk full for a moment: the round's saves (score, options, awards) meet it at the game over and are put off,
// said with the system's reason, and told in play: the game's own prompt offers to try them again. Freed before the
// close, the close makes them and the exit code is 0; still full, the close names each as lost, exit code 1. The disk
// is a small one in memory, in a mount namespace of this thread's own, which the program inherits.
TEST_F(SavesOutOfReachTest, SavesADiskFullForAMomentPutOffAreMadeByTheClose) {
  if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    GTEST_SKIP() << "no mount namespace of its own for this thread";
  const fs::path disk = dir_ / "disk", filler = disk / "filler";
  fs::create_directories(disk);
  ASSERT_EQ(::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=1m"), 0) << std::strerror(errno);
  struct Unmount {
    fs::path at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{disk};
  user_ = disk / "user";
  const std::string put_off = " could not be written (No space left on device), an error of the moment: the save is "
                              "put off to the next one (or the close)";
  for (bool freed : {true, false}) {
    SCOPED_TRACE(freed ? "freed before the close" : "full at the close");
    fs::remove_all(user_);
    {
      std::ofstream fill(filler, std::ios::binary);
      const std::string block(4096, 'x');
      while (fill.write(block.data(), block.size())) {
      }
    }
    const fs::path log = dir_ / "full.log";
    fs::remove(log);
    const std::string cmd =
        "exec " + ozu::test::Program().string() + " --headless=true --gpu_plugin= --game_data_root=" + OZU_BINARY_DIR +
        "/game --start_mode=3 --random_seed=7 --throttle=false --input_script=" + (dir_ / "fire.txt").string() +
        " --user_data_root=" + user_.string() + " --log_file=" + log.string() + " >/dev/null 2>&1";
    const pid_t child = ozu::test::StartShell(cmd);
    ASSERT_GT(child, 0);
    // Each failed save says its reason once, whether it is put off or not.
    const bool met = ozu::test::WaitUntil(
        child, [&] { return ozu::test::Count(Bytes(log), ".tmp: No space left on device") >= 3; },
        "the three saves of the game over to meet the full disk");
    EXPECT_TRUE(met) << Bytes(log);
    // Told in play: the game's prompt offers to try again, where it would go on to the results had the saves been
    // answered as made.
    auto after_the_game_over = [&](const char* screen) {
      const std::string text = Bytes(log);
      const size_t over = text.find("Game over");
      return over != std::string::npos && text.find(std::string("Screen: ") + screen, over) != std::string::npos;
    };
    EXPECT_TRUE(met &&
                ozu::test::WaitUntil(
                    child, [&] { return after_the_game_over("profile prompt menu") || after_the_game_over("results"); },
                    "the prompt's menu or the results after the game over"))
        << Bytes(log);
    EXPECT_TRUE(after_the_game_over("profile prompt menu")) << Bytes(log);
    if (freed) fs::remove(filler);
    ::kill(child, met ? SIGTERM : SIGKILL);
    const int exit_code = ozu::test::WaitForExit(child);
    if (!met) continue;
    const std::string said = Bytes(log);
    EXPECT_GE(ozu::test::Count(said, put_off), 3u) << said;
    EXPECT_EQ(exit_code, freed ? 0 : 1) << said;
    EXPECT_EQ(ozu::test::Count(said, "is saved, with the changes an error of the moment had kept in memory"),
              freed ? 3u : 0u)
        << said;
    EXPECT_EQ(ozu::test::Count(said, " is not saved: it could not be written (No space left on device); "),
              freed ? 0u : 3u)
        << said;
    EXPECT_EQ(said.find("they are lost with this exit") == std::string::npos, freed) << said;
    // The close's own try is the last: none is said as put off to a later one.
    EXPECT_EQ(ozu::test::Count(said, "(No space left on device), an error of the moment, at the close's last try of "
                                     "the save: it is not made"),
              freed ? 0u : 3u)
        << said;
    if (freed) {
      EXPECT_EQ(SavedFiles().size(), 3u) << testing::PrintToString(SavedFiles());
    }
  }
  fs::remove(filler);
}

// The player frees space and picks Try again at the game's prompt: the save it makes shows there is room again, so
// the round's score waiting beside it is saved too, in play, and said so, not left for a close that may never come
// (a kill) or find the disk full again. The disk has no room for the first four flushes of the user folder's files
// (an award in play, then the game over's score, awards and options slot), and has it again for Try again.
TEST_F(SavesOutOfReachTest, TryAgainWithRoomAgainSavesTheScoreWaitingBesideIt) {
  std::ofstream(dir_ / "fire.txt", std::ios::app) << "1700 0 a 1\n1706 0 a 0\n";  // Try again, on the prompt's menu
  const fs::path log = dir_ / "full.log";
  const int exit_code = ozu::test::RunShell(
      "exec env " + ozu::test::FullDiskEnvironment(user_.string() + "/", 4) + " " + ozu::test::Program().string() +
      " --headless=true --gpu_plugin= --game_data_root=" + OZU_BINARY_DIR + "/game --start_mode=3 --random_seed=7 "
      "--throttle=false --max_frames=2400 --input_script=" + (dir_ / "fire.txt").string() + " --user_data_root=" +
      user_.string() + " --log_file=" + log.string() + " >/dev/null 2>&1");
  const std::string said = Bytes(log);
  EXPECT_EQ(exit_code, 0) << said;
  EXPECT_EQ(ozu::test::Count(said, ".tmp: No space left on device"), 4u) << said;
  const size_t menu = said.find("Screen: profile prompt menu", said.find("Game over: mode 3, score 6425"));
  const size_t saved = said.find("Leaderboard file " + (user_ / "leaderboards.bin").string() +
                                 " is saved, with the changes an error of the moment had kept in memory");
  EXPECT_NE(menu, std::string::npos) << said;
  EXPECT_TRUE(saved != std::string::npos && saved > menu && saved < said.find("State hash: ")) << said;
  EXPECT_EQ(said.find("is not saved"), std::string::npos) << said;
  LeaderboardStore& store = LeaderboardStore::Get();
  store.SetRoot(user_);
  const auto ranked = store.Ranked(3);
  store.SetRoot({});
  ASSERT_EQ(ranked.size(), 1u) << said;
  EXPECT_EQ(ranked[0].score, 6425);
}
