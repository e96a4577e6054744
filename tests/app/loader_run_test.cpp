// The program's own file, which loads the program proper from beside itself: what it finds before anything runs
// (the signals the program was started with ignored, the program's folder) is the program's answer, and what it
// cannot load is refused, said with what helps, exit code 1.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/load_gate.h"
#include "support/program_run.h"
#include "support/scratch_folder.h"
#include "support/stale_program.h"
#include "vos/base/process_start.h"

namespace {

namespace fs = std::filesystem;

using ozu::test::Count;
using ozu::test::ReadFile;
using ozu::test::StartChild;
using ozu::test::WaitForExit;
using ozu::test::WaitForLine;

class LoaderRunTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = ozu::test::KeptTestFolder("loader"); }
  void TearDown() override { ozu::test::RemoveIfPassed(dir_); }

  fs::path dir_;
};

// A close signal the program was started with ignored (`nohup`, a script's background job) stays ignored: sent in
// play it does nothing, and the program closes on another, which it takes as the first.
TEST_F(LoaderRunTest, ACloseSignalIgnoredAtTheStartStaysIgnored) {
  ozu::test::CopyGameData(dir_ / "game");
  for (int ignored : {SIGHUP, SIGINT, SIGTERM, SIGXCPU}) {
    SCOPED_TRACE(::strsignal(ignored));
    const int closer = ignored == SIGTERM ? SIGINT : SIGTERM;
    const std::string name = "ignored" + std::to_string(ignored);
    const fs::path log = dir_ / (name + ".log");
    pid_t child = StartChild(
        {ozu::test::Program().string(), "--headless=true",
         "--gpu_plugin=", "--game_data_root=" + (dir_ / "game").string(), "--user_data_root=" + (dir_ / name).string(),
         "--log_file=" + log.string(), "--start_mode=1"},  // a round that plays on until closed
        dir_ / (name + ".out"), [ignored] { ::signal(ignored, SIG_IGN); });
    ASSERT_GT(child, 0);
    const testing::AssertionResult playing = WaitForLine(child, log, "Round started");
    if (playing) {
      ::kill(child, ignored);
      // Taken (by a watcher that has it), or dropped: only then the other, so that the two never come together.
      const testing::AssertionResult gone = ozu::test::WaitUntil(
          child, [child, ignored] { return (ozu::test::WaitingSignals(child) >> (ignored - 1) & 1) == 0; },
          "the ignored signal to be taken or dropped");
      EXPECT_TRUE(gone);
      ::kill(child, closer);
    }
    const int exit_code = WaitForExit(child);
    const std::string text = ReadFile(log);
    ASSERT_TRUE(playing) << ReadFile(dir_ / (name + ".out"));
    EXPECT_EQ(exit_code, 0) << text;
    EXPECT_EQ(Count(text, "Signal " + std::to_string(ignored) + " "), 0u) << text;
    EXPECT_EQ(Count(text, "Signal " + std::to_string(closer) + " received; closing"), 1u) << text;
    EXPECT_EQ(Count(text, "Title terminated; hard-exiting process."), 1u) << text;
  }
}

// So a test's own child starts with none ignored, however the tests were started (a script's background job ignores
// SIGINT and SIGQUIT, `nohup` SIGHUP), and none blocked: a test that closes its program by a signal would else wait
// for a close that never comes. Shown on a child that reports what it was started with, through both ways in.
TEST_F(LoaderRunTest, ATestsChildStartsWithNoSignalIgnoredOrBlockedHoweverTheTestsWereStarted) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction saved[3];
  const int ignored[] = {SIGINT, SIGQUIT, SIGHUP};
  for (int i = 0; i < 3; ++i) ASSERT_EQ(::sigaction(ignored[i], &ignore, &saved[i]), 0);
  sigset_t term, mask;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &term, &mask), 0);
  const fs::path started = dir_ / "started.out", shell = dir_ / "shell.out";
  const int started_exit = WaitForExit(StartChild({"/bin/cat", "/proc/self/status"}, started));
  const int shell_exit = ozu::test::RunShell("exec cat /proc/self/status > '" + shell.string() + "'");
  ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  for (int i = 0; i < 3; ++i) ::sigaction(ignored[i], &saved[i], nullptr);
  EXPECT_EQ(started_exit, 0);
  EXPECT_EQ(shell_exit, 0);
  for (const fs::path& status : {started, shell}) {
    SCOPED_TRACE(status.filename().string());
    const std::string text = ReadFile(status);
    EXPECT_TRUE(text.find("\nSigBlk:\t0000000000000000\n") != std::string::npos) << text;
    EXPECT_TRUE(text.find("\nSigIgn:\t0000000000000000\n") != std::string::npos) << text;
  }
}

// With no /proc (a chroot or a sandbox that mounts none), the program's folder is still the one its file lies in,
// not the folder it was started from: the config beside the program is read, the log is made beside it, and a run
// without game data names the game/ beside it. Nothing is made in the folder it was started from.
TEST_F(LoaderRunTest, WithNoProcTheProgramsFolderIsTheOneItsFileLiesIn) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to hide /proc in a mount namespace of its own";
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's runtime reads /proc as the program starts";
#endif
  const fs::path bin = dir_ / "bin", from = dir_ / "from";
  const fs::path program = ozu::test::ProgramIn(bin);
  fs::create_directories(from);
  const auto run = [&](const std::string& name) {
    const fs::path output = dir_ / (name + ".out");
    pid_t child = StartChild(
        {program.string(), "--headless=true", "--gpu_plugin=", "--max_frames=5", "--throttle=false",
         "--user_data_root=" + (dir_ / name).string()},
        output,
        [] {
          if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
              ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0 || ::access("/proc/self", F_OK) == 0)
            ::_exit(125);
        },
        from);
    const int exit_code = WaitForExit(child);
    if (exit_code == 125) return std::string();
    EXPECT_EQ(exit_code, name == "none" ? 1 : 0) << ReadFile(output);
    return ReadFile(output);
  };
  // No config: the refusal names the config's place beside the program.
  const std::string refused = run("none");
  if (refused.empty()) GTEST_SKIP() << "cannot hide /proc here";
  EXPECT_NE(refused.find("There is no config beside the program (" + (bin / "ozu_recompiled.toml").string() + ")"),
            std::string::npos)
      << refused;
  // The config beside the program names its game data there.
  ozu::test::CopyGameData(bin / "game");
  std::ofstream(bin / "ozu_recompiled.toml") << "[Storage]\ngame_data_root = \"game\"\n";
  const std::string played = run("config");
  EXPECT_NE(ReadFile(bin / "logs" / "ozu_recompiled.log").find("Title terminated; hard-exiting process."),
            std::string::npos)
      << played;
  std::vector<std::string> made;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(from)) made.push_back(entry.path());
  EXPECT_TRUE(made.empty()) << made.front();
}

// The program without its program proper (copied alone, or a hard link of it in another folder), or with something
// else than a file in its place (a FIFO, which a load would wait on for ever with the close's signals blocked; a
// folder, a link in a loop), or a file cut short (which would be mapped past its end and die of SIGBUS), is refused
// before a load is tried; another library there, or a program proper of another build, whose entry takes other
// arguments, is refused for the entry it lacks before anything is called: said with what helps, exit code 1.
TEST_F(LoaderRunTest, WhatIsNotTheProgramProperBesideTheProgramIsRefusedWithWhatHelps) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> lay;  // what stands in the program proper's place
    const char* said;                          // after the refusal and the path
    const char* refusal = "cannot load the program proper: ";
  };
  const std::vector<Case> cases = {
      {"none", [](const fs::path&) {},
       " is not there; libozu_program.so belongs beside the program: copy the two together, with the config "
       "ozu_recompiled.toml and the game data folder game/ (all four from build/), or start the one in the build's "
       "folder\n"},
      {"fifo", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); },
       " is a FIFO, not the library file; put the built libozu_program.so there"},
      {"folder", [](const fs::path& at) { fs::create_directory(at); },
       " is a folder, not the library file; put the built libozu_program.so there"},
      {"loop", [](const fs::path& at) { fs::create_symlink(at.filename(), at); },
       " is a link that leads round in a loop, not the library file; put the built libozu_program.so there"},
      {"cut",
       [](const fs::path& at) {
         fs::copy_file(fs::path(OZU_BINARY_DIR) / "libozu_program.so", at);
         fs::resize_file(at, 100000);
       },
       " is cut short: it holds 100000 bytes of the "},
      {"text", [](const fs::path& at) { std::ofstream(at) << "not a library\n"; },
       " is not a library file (it does not begin as one); copy the program and its libozu_program.so again, whole "
       "and from one build, or build the program again (./build.sh play)\n"},
      // No library is named: nothing to install.
      {"other", [](const fs::path& at) { fs::copy_file(ozu_test::LoadGateLibrary(), at); },
       " has no entry ozu_program_main_2: it is not of this program's build; copy the program and its "
       "libozu_program.so again, whole and from one build, or build the program again (./build.sh play)\n",
       "cannot run the program proper: "},
      {"older", [](const fs::path& at) { fs::copy_file(ozu_test::OlderProgramLibrary(), at); },
       " has no entry ozu_program_main_2: it is not of this program's build", "cannot run the program proper: "},
  };
  const fs::path built = fs::path(OZU_BINARY_DIR) / "ozu_recompiled";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = dir_ / c.name, program = folder / "ozu_recompiled";
    fs::create_directories(folder);
    std::error_code ec;
    fs::create_hard_link(built, program, ec);
    if (ec) fs::copy_file(built, program);
    c.lay(folder / "libozu_program.so");
    const fs::path output = dir_ / (std::string(c.name) + ".out");
    pid_t child = StartChild({program.string(), "--headless=true", "--gpu_plugin=", "--max_frames=5",
                              "--user_data_root=" + (folder / "user").string()},
                             output, [] {});
    EXPECT_EQ(WaitForExit(child), 1) << ReadFile(output);
    const std::string text = ReadFile(output);
    EXPECT_NE(text.find("ozu_recompiled: " + std::string(c.refusal) + (folder / "libozu_program.so").string() + c.said),
              std::string::npos)
        << text;
    EXPECT_EQ(Count(text, "\n"), 1u) << text;
    EXPECT_FALSE(fs::exists(folder / "user")) << text;
  }
}

// A program proper linked beside the program, as the README allows ("copy or link"), is the file the link names:
// loaded and played, never taken for what the link itself is.
TEST_F(LoaderRunTest, AProgramProperLinkedBesideTheProgramIsLoadedThroughTheLink) {
  const fs::path built = fs::path(OZU_BINARY_DIR) / "ozu_recompiled", program = dir_ / "bin" / "ozu_recompiled";
  fs::create_directories(program.parent_path());
  std::error_code ec;
  fs::create_hard_link(built, program, ec);
  if (ec) fs::copy_file(built, program);
  fs::create_symlink(built.parent_path() / "libozu_program.so", program.parent_path() / "libozu_program.so");
  const fs::path output = dir_ / "linked.out", log = dir_ / "linked.log";
  pid_t child = StartChild({program.string(), "--headless=true", "--gpu_plugin=", "--max_frames=5",
                            "--game_data_root=" + (built.parent_path() / "game").string(),
                            "--user_data_root=" + (dir_ / "user").string(), "--log_file=" + log.string()},
                           output);
  EXPECT_EQ(WaitForExit(child), 0) << ReadFile(output);
  EXPECT_NE(ReadFile(log).find("Title terminated; hard-exiting process."), std::string::npos) << ReadFile(output);
}

// The program proper gives its entry alone: everything else in it is its own, bound inside it (no call of its own
// goes through its procedure table), and no other library takes anything from it.
TEST(LoaderTest, TheProgramProperExportsItsEntryAlone) {
  const fs::path library = fs::path(OZU_BINARY_DIR) / "libozu_program.so";
  FILE* nm = ::popen(("nm -D --defined-only '" + library.string() + "' 2>&1").c_str(), "r");
  ASSERT_NE(nm, nullptr);
  std::set<std::string> defined;
  std::string said;
  char line[4096];
  while (std::fgets(line, sizeof line, nm)) {
    said += line;
    std::istringstream fields(line);
    std::string address, kind, name;
    if (fields >> address >> kind >> name) defined.insert(name);
  }
  ASSERT_EQ(::pclose(nm), 0) << said;
  EXPECT_EQ(defined, std::set<std::string>{vos::kProgramEntryName}) << said;
}

}  // namespace
