// The program in a hostile environment: no thread to be had (a full pids control group, as a service's TasksMax
// gives) at any point of the start-up or while it plays, a small stack limit, a display that goes away, a second
// copy started from a terminal. Each ends said, with exit code 1, or closes as asked; none ends by a signal or
// without its closing lines, and none waits for a click.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/load_gate.h"
#include "support/program_run.h"
#include "support/scratch_folder.h"
#include "support/stale_program.h"
#include "support/x_server.h"
#include "tests/app/options_keys.h"
#include "vos/filesystem/folder_lock.h"

namespace {

namespace fs = std::filesystem;

using ozu::test::Count;
using ozu::test::kThreadSanitizer;
using ozu::test::OnTheDisplay;
using ozu::test::ReadFile;
using ozu::test::StartChild;
using ozu::test::WaitForExit;
using ozu::test::WaitForLine;
using ozu::test::XServer;

// A pids control group of the test's own (cgroup v1, the pids hierarchy), removed at the end.
class PidsGroup {
 public:
  PidsGroup() {
    const fs::path root = "/sys/fs/cgroup/pids";
    std::error_code ec;
    if (::geteuid() != 0 || !fs::is_directory(root, ec)) return;
    fs::path path = root / ("ozu-test-" + std::to_string(::getpid()) + "-" + std::to_string(++made_));
    if (fs::create_directory(path, ec) && fs::exists(path / "pids.max", ec)) path_ = path;
    procs_ = (path_ / "cgroup.procs").string();
  }
  ~PidsGroup() {
    if (path_.empty()) return;
    // The program's tasks have ended (waited for); the group can go.
    std::error_code ec;
    fs::remove(path_, ec);
  }
  bool usable() const { return !path_.empty(); }
  void SetMax(const std::string& max) const { std::ofstream(path_ / "pids.max") << max; }
  int Current() const { return std::stoi(ReadFile(path_ / "pids.current")); }
  // Moves the calling process into the group (a child before its exec: no allocation).
  void Join() const {
    const int fd = ::open(procs_.c_str(), O_WRONLY);
    const char self[] = "0";  // the writer itself
    if (fd < 0 || ::write(fd, self, 1) != 1) ::_exit(125);
    ::close(fd);
  }

 private:
  static inline int made_ = 0;
  fs::path path_;
  std::string procs_;
};

// How the window goes while a player is back on the Options menu, an option changed and not yet saved.
enum class WindowEnd { kDisplayLost, kDestroyed };

class EnvironmentRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ozu::test::KeptTestFolder("limits");
    game_ = dir_ / "game";
    ozu::test::CopyGameData(game_);
  }
  void TearDown() override { ozu::test::RemoveIfPassed(dir_); }

  // The program on the test's game data, with a user folder and a log named after `name`.
  std::vector<std::string> Program(const std::string& name, bool headless = true) const {
    return {ozu::test::Program().string(), headless ? "--headless=true" : "--headless=false",
            "--gpu_plugin=",
            "--game_data_root=" + game_.string(), "--user_data_root=" + (dir_ / name).string(),
            "--log_file=" + (dir_ / (name + ".log")).string()};
  }
  // A round of mode 3 that ends in a game over, which saves (the leaderboard, the options slot, the achievements).
  std::vector<std::string> Round(const std::string& name) const {
    std::ofstream(dir_ / "fire.txt") << "0 0 rx 1\n100 0 rx 0\n100 0 ry 1\n200 0 ry 0\n200 0 rx -1\n300 0 rx 0\n";
    std::vector<std::string> args = Program(name);
    args.insert(args.end(), {"--start_mode=3", "--random_seed=7", "--throttle=false", "--max_frames=1500",
                             "--input_script=" + (dir_ / "fire.txt").string()});
    return args;
  }
  void KeepsTheOptionsChangedAsTheWindowGoes(WindowEnd end);

  fs::path dir_;
  fs::path game_;
};

// However few threads are left to it, the start-up ends at the first thread that cannot start, with the one line
// naming it and exit code 1 (the program's own threads, the log's, the title's workers one after another), or the
// run is played whole. The program's own start one by one before anything else: with one fewer each time, the
// line names the next of them, and nothing comes after it.
TEST_F(EnvironmentRunTest, WithTooFewThreadsTheStartUpSaysWhatCouldNotStartAndEndsWithOne) {
  if (!PidsGroup().usable()) GTEST_SKIP() << "needs root and the cgroup v1 pids hierarchy";
  // In the order the start-up starts them; the process itself takes the first of the group's count.
  const std::vector<std::string> own = {"the thread that writes the log to the standard error stream",
                                        "the thread that closes the program on a signal",
                                        "the thread that ends the program at once on a second signal",
                                        "the thread that watches for the signals that close the program",
                                        "the log file's flusher thread"};
  // The sanitizer's own thread takes one more of the count, before the program's first.
  const int taken = kThreadSanitizer ? 1 : 0;
  int played = 0;
  for (int max = 1 + taken; max <= 40 && played == 0; ++max) {
    SCOPED_TRACE("pids.max " + std::to_string(max));
    PidsGroup group;
    group.SetMax(std::to_string(max));
    const std::string name = "u" + std::to_string(max);
    const fs::path output = dir_ / (name + ".out");
    pid_t child = StartChild(Round(name), output, [&group] { group.Join(); });
    ASSERT_GT(child, 0);
    const int exit_code = WaitForExit(child);
    const std::string text = ReadFile(output);
    if (exit_code == 0 && text.find("Title terminated; hard-exiting process.") != std::string::npos) {
      played = max;
      continue;
    }
    // One killed as stuck ends the test: the next would stick as long.
    ASSERT_EQ(exit_code, 1) << text;
    EXPECT_EQ(Count(text, "Cannot start "), 1u) << text;
    EXPECT_EQ(text.find("Cannot open log file"), std::string::npos) << text;
    if (max - taken > int(own.size())) continue;
    const std::string line = "Cannot start " + own[size_t(max - taken) - 1] + ": ";
    const size_t at = text.find(line);
    ASSERT_NE(at, std::string::npos) << line << "\n" << text;
    EXPECT_EQ(text.find('\n', at), text.size() - 1) << "lines after it\n" << text;
    EXPECT_FALSE(fs::exists(dir_ / name)) << "the user folder was made\n" << text;
  }
  EXPECT_GT(played - taken, int(own.size())) << "never played, or played with fewer threads than the program's own";
}

// With every thread the group allows in use, one SIGTERM still closes the program: the close needs no new thread.
TEST_F(EnvironmentRunTest, ASignalClosesTheProgramWhenNoNewThreadCanStart) {
  PidsGroup group;
  if (!group.usable()) GTEST_SKIP() << "needs root and the cgroup v1 pids hierarchy";
  std::vector<std::string> args = Program("full");
  args.push_back("--start_mode=1");  // a round that plays on until it is closed
  const fs::path log = dir_ / "full.log";
  pid_t child = StartChild(args, dir_ / "full.out", [&group] { group.Join(); });
  ASSERT_GT(child, 0);
  ASSERT_TRUE(WaitForLine(child, log, "Round started")) << ReadFile(log);
  group.SetMax(std::to_string(group.Current()));
  ::kill(child, SIGTERM);
  EXPECT_EQ(WaitForExit(child), 0) << ReadFile(dir_ / "full.out");
  const std::string text = ReadFile(log);
  for (const char* line : {"Signal 15 received; closing", "State hash: ", "Title terminated; hard-exiting process."})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

// A signal that comes as the program starts, before it has read a flag (held here in its answer to --help, which
// a pipe too small for it holds until this test reads), waits for the program instead of ending it by its default
// action: the answer comes whole, exit code 0.
TEST_F(EnvironmentRunTest, ASignalBeforeTheFlagsAreReadWaitsForTheProgram) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGXCPU}) {
    SCOPED_TRACE(::strsignal(signal));
    int out[2];
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    ASSERT_EQ(::fcntl(out[1], F_SETPIPE_SZ, 4096), 4096);
    pid_t child = StartChild({ozu::test::Program().string(), "--help"}, dir_ / "help.out", [&out] {
      if (::dup2(out[1], STDOUT_FILENO) < 0) ::_exit(126);
    });
    ::close(out[1]);
    ASSERT_GT(child, 0);
    // A full pipe: the program is in its write, and stays there until this test reads.
    const testing::AssertionResult full = ozu::test::WaitUntil(
        child,
        [&out] {
          int held = 0;
          return ::ioctl(out[0], FIONREAD, &held) == 0 && held >= 4096;
        },
        "the answer to fill the pipe");
    if (full) ::kill(child, signal);
    std::string answer;
    char buffer[65536];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, size_t(n));
    ::close(out[0]);
    const int exit_code = WaitForExit(child);
    ASSERT_TRUE(full) << ReadFile(dir_ / "help.out");
    EXPECT_EQ(exit_code, 0) << ReadFile(dir_ / "help.out");
    EXPECT_GT(answer.size(), 4096u);
    EXPECT_NE(answer.find("\n  --version\n      the program's name and version\n"), std::string::npos) << answer;
  }
}

// A signal that comes while the system's loader still opens the game's libraries (held here as it opens SDL's),
// before a line of the game has run, waits for the program too: the program's own file needs the C library alone
// and blocks the signals first. The program then closes as for a signal sent in play, with exit code 0.
TEST_F(EnvironmentRunTest, ASignalWhileTheLoaderOpensTheGamesLibrariesWaitsForTheProgram) {
  for (int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(::strsignal(signal));
    const std::string name = "loading" + std::to_string(signal);
    const fs::path gate = dir_ / (name + ".gate");
    std::ofstream(gate) << "closed\n";
    std::vector<std::string> variables;
    for (char** variable = environ; *variable; ++variable) variables.emplace_back(*variable);
    variables.insert(variables.end(), {"LD_AUDIT=" + std::string(ozu_test::LoadGateLibrary()),
                                       "OZU_HOLD_LOAD_OF=libSDL2", "OZU_HOLD_LOAD_WHILE=" + gate.string()});
    // An audit library takes the static TLS room the thread sanitizer's runtime needs: the loader is given more.
    if (kThreadSanitizer) variables.push_back("GLIBC_TUNABLES=glibc.rtld.optional_static_tls=1048576");
    std::vector<char*> environment;
    for (std::string& variable : variables) environment.push_back(variable.data());
    environment.push_back(nullptr);
    std::vector<std::string> args = Program(name);
    args.push_back("--start_mode=1");  // a round that plays on until it is closed
    pid_t child = StartChild(args, dir_ / (name + ".out"), [&environment] { environ = environment.data(); });
    ASSERT_GT(child, 0);
    const testing::AssertionResult held = ozu::test::WaitUntil(
        child, [&gate] { return fs::exists(gate.string() + ".held"); }, "the loader to open SDL's library");
    if (held) ::kill(child, signal);
    std::error_code ignored;
    fs::remove(gate, ignored);
    const int exit_code = WaitForExit(child);
    const std::string output = ReadFile(dir_ / (name + ".out"));
    ASSERT_TRUE(held) << output;
    EXPECT_EQ(exit_code, 0) << output;
    EXPECT_EQ(Count(output, "Signal " + std::to_string(signal) + " received; closing"), 1u) << output;
    const std::string text = ReadFile(dir_ / (name + ".log"));
    EXPECT_EQ(Count(text, "Title terminated; hard-exiting process."), 1u) << text;
  }
}

// A signal that came before the program started (its parent had it blocked, so it waited at the exec) is taken as
// soon as the program watches for signals, before SDL is up: the program closes as for a signal sent in play, with
// its closing lines and exit code 0.
TEST_F(EnvironmentRunTest, ASignalWaitingAtTheStartClosesTheProgramWithItsClosingLines) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGXCPU}) {
    SCOPED_TRACE(::strsignal(signal));
    const std::string name = "waiting" + std::to_string(signal);
    std::vector<std::string> args = Program(name);
    args.push_back("--start_mode=1");  // a round that plays on until it is closed
    pid_t child = StartChild(args, dir_ / (name + ".out"), [signal] {
      sigset_t set;
      sigemptyset(&set);
      sigaddset(&set, signal);
      if (::sigprocmask(SIG_BLOCK, &set, nullptr) != 0 || ::kill(::getpid(), signal) != 0) ::_exit(126);
    });
    ASSERT_GT(child, 0);
    EXPECT_EQ(WaitForExit(child), 0) << ReadFile(dir_ / (name + ".out"));
    // Said before the log file is open: on stderr alone.
    const std::string output = ReadFile(dir_ / (name + ".out"));
    EXPECT_EQ(Count(output, "Signal " + std::to_string(signal) + " received; closing"), 1u) << output;
    const std::string text = ReadFile(dir_ / (name + ".log"));
    for (const char* line : {"State hash: ", "Title terminated; hard-exiting process."})
      EXPECT_EQ(Count(text, line), 1u) << line << "\n" << text;
  }
}

// An address space limit too small for the game's libraries (ulimit -v) ends the start as they are loaded, with
// the reason, what helps and exit code 1, not the system loader's own code.
TEST_F(EnvironmentRunTest, AMemoryLimitTooSmallForTheLibrariesIsSaidAndEndsWithOne) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's runtime cannot start under such a limit";
#endif
  const fs::path output = dir_ / "memory.out";
  pid_t child = StartChild({ozu::test::Program().string(), "--version"}, output, [] {
    const rlimit limit{rlim_t(16) << 20, rlim_t(16) << 20};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
  });
  ASSERT_GT(child, 0);
  EXPECT_EQ(WaitForExit(child), 1) << ReadFile(output);
  const std::string text = ReadFile(output);
  EXPECT_NE(text.find("ozu_recompiled: cannot load the program proper: "), std::string::npos) << text;
  EXPECT_NE(text.find("raise the memory limit (ulimit -v)"), std::string::npos) << text;
}

// A stale program proper, which calls a function its libraries no longer have, is refused at the start with the
// function, what helps and exit code 1, before any of it runs: never the system loader's end at the first call.
TEST_F(EnvironmentRunTest, AProgramProperThatLacksAFunctionIsRefusedAtTheStart) {
  const fs::path folder = dir_ / "stale";
  const fs::path program = ozu::test::ProgramIn(folder);
  fs::remove(folder / "libozu_program.so");
  fs::copy_file(ozu_test::StaleProgramLibrary(), folder / "libozu_program.so");
  const fs::path output = dir_ / "stale.out";
  pid_t child = StartChild({program.string(), "--version"}, output, [] {});
  ASSERT_GT(child, 0);
  EXPECT_EQ(WaitForExit(child), 1) << ReadFile(output);
  const std::string text = ReadFile(output);
  EXPECT_NE(text.find("ozu_recompiled: cannot load the program proper: " + (folder / "libozu_program.so").string() +
                      ": undefined symbol: ozu_function_its_libraries_lost; build the program again (./build.sh "
                      "play), or install the library it names"),
            std::string::npos)
      << text;
}

// A stack limit too small for the main thread is refused with a line naming it; one just large enough plays the
// round whole, its threads on stacks of their own size.
TEST_F(EnvironmentRunTest, AStackLimitTooSmallIsRefusedAndOneLargeEnoughPlays) {
  struct Case {
    rlim_t limit;
    int exit_code;
    const char* line;
  };
  for (const Case& c : {Case{64 * 1024, 1, "The stack size limit is 64 KiB (ulimit -s); this program needs 1024 KiB"},
                        Case{1024 * 1024, 0, "Title terminated; hard-exiting process."}}) {
    SCOPED_TRACE(c.limit);
    const std::string name = "stack" + std::to_string(c.limit);
    const fs::path output = dir_ / (name + ".out");
    pid_t child = StartChild(Round(name), output, [&c] {
      const rlimit limit{c.limit, c.limit};
      ::setrlimit(RLIMIT_STACK, &limit);
    });
    ASSERT_GT(child, 0);
    EXPECT_EQ(WaitForExit(child), c.exit_code) << ReadFile(output);
    EXPECT_NE(ReadFile(output).find(c.line), std::string::npos) << ReadFile(output);
  }
}

// The X server going away mid-round (as it does when a remote session's forwarding drops) closes the program as a
// hang-up does: the line naming the display, the closing lines, exit code 1.
TEST_F(EnvironmentRunTest, ALostDisplayClosesTheProgramWithItsClosingLines) {
  XServer server;
  if (server.display().empty()) GTEST_SKIP() << "no Xvfb here";
  const std::string display = server.display();
  std::vector<std::string> args = Program("display", /*headless=*/false);
  args.push_back("--start_mode=1");
  const fs::path log = dir_ / "display.log";
  pid_t child = StartChild(args, dir_ / "display.out", [&display] { OnTheDisplay(display); });
  ASSERT_GT(child, 0);
  const bool started = WaitForLine(child, log, "Round started");
  server.Stop();
  ASSERT_TRUE(started) << ReadFile(dir_ / "display.out");
  EXPECT_EQ(WaitForExit(child), 1) << ReadFile(dir_ / "display.out");
  const std::string text = ReadFile(log);
  for (const std::string& line : {"The display " + display + " is gone", std::string("State hash: "),
                                 std::string("Audio output: "), std::string("Title terminated; hard-exiting process.")})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

// A second copy refused on a folder in use, started from a terminal on a display: the refusal is said on that
// terminal and the copy ends with exit code 1 at once, with no box that would hold the terminal until clicked.
TEST_F(EnvironmentRunTest, ASecondCopyStartedFromATerminalIsRefusedThereWithoutABoxToClick) {
  XServer server;
  if (server.display().empty()) GTEST_SKIP() << "no Xvfb here";
  const std::string display = server.display();
  const fs::path user = dir_ / "held";
  fs::create_directories(user);
  using vos::filesystem::FolderLock;
  FolderLock::Outcome outcome = FolderLock::Outcome::kFailed;
  long holder = 0;
  std::string error;
  // This process is the other copy.
  std::unique_ptr<FolderLock> held = FolderLock::Take(user / "ozu_recompiled.lock", &outcome, &holder, &error);
  ASSERT_EQ(outcome, FolderLock::Outcome::kHeld) << error;

  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(terminal, 0);
  pid_t child = StartChild(Program("held", /*headless=*/false), dir_ / "held.out", [&display, terminal] {
    OnTheDisplay(display);
    if (::dup2(terminal, STDERR_FILENO) < 0) ::_exit(126);
  });
  ::close(terminal);
  ASSERT_GT(child, 0);
  // What the terminal shows, read as it comes so that it never fills.
  std::string shown;
  auto take = [&] {
    pollfd ready{master, POLLIN, 0};
    char buffer[4096];
    const ssize_t n =
        ::poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN) ? ::read(master, buffer, sizeof buffer) : 0;
    if (n > 0) shown.append(buffer, size_t(n));
    return n > 0;
  };
  // A copy that waits for a click sleeps, and is taken for stuck.
  const testing::AssertionResult ended = ozu::test::WaitUntil(
      child,
      [&] {
        while (take()) {
        }
        return ozu::test::Ended(child);
      },
      "the refused copy to end by itself");
  const int exit_code = WaitForExit(child);
  while (take()) {
  }
  ::close(master);
  const std::string log = ReadFile(dir_ / "held.log");
  ASSERT_TRUE(ended) << log;
  EXPECT_EQ(exit_code, 1) << log;
  const std::string refusal = "The user data folder " + user.string() +
                              " is in use by another copy of the program (process " + std::to_string(::getpid()) + ")";
  EXPECT_NE(shown.find(refusal), std::string::npos) << shown;
  EXPECT_NE(log.find("Message box (not shown): " + refusal), std::string::npos) << log;
}

// What xwininfo lists of the top-level windows of the X server of `display`; nullopt without xwininfo.
std::optional<std::string> TopLevelWindows(const std::string& display) {
  FILE* in = ::popen(("xwininfo -display " + display + " -root -children 2>/dev/null").c_str(), "r");
  if (!in) return std::nullopt;
  std::string text;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) text.append(buffer, n);
  const int status = ::pclose(in);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return std::nullopt;
  return text;
}

// Whether the X server of `display` shows a top-level window named `name`; nullopt without xwininfo.
std::optional<bool> ShowsWindow(const std::string& display, const std::string& name) {
  const std::optional<std::string> windows = TopLevelWindows(display);
  if (!windows) return std::nullopt;
  return windows->find("\"" + name + "\": ()") != std::string::npos;
}

// Another client's XDestroyWindow on the game's window (its class ozu_recompiled), as a window manager that
// crashed may do: from a connection of the test's own, through the Xlib SDL uses. False when it could not.
bool DestroyTheGameWindow(const std::string& display) {
  const std::optional<std::string> windows = TopLevelWindows(display);
  std::smatch found;
  if (!windows || !std::regex_search(*windows, found, std::regex(R"((0x[0-9a-f]+) "[^"]*": \("ozu_recompiled" )")))
    return false;
  const unsigned long window = std::stoul(found[1], nullptr, 16);
  void* xlib = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
  if (!xlib) return false;
  const auto open = reinterpret_cast<void* (*)(const char*)>(::dlsym(xlib, "XOpenDisplay"));
  const auto destroy = reinterpret_cast<int (*)(void*, unsigned long)>(::dlsym(xlib, "XDestroyWindow"));
  const auto sync = reinterpret_cast<int (*)(void*, int)>(::dlsym(xlib, "XSync"));
  const auto close = reinterpret_cast<int (*)(void*)>(::dlsym(xlib, "XCloseDisplay"));
  void* connection = open && destroy && sync && close ? open(display.c_str()) : nullptr;
  if (!connection) return false;
  destroy(connection, window);
  sync(connection, 0);
  close(connection);
  return true;
}

// Waits until the program `child` shows its box on `display`. Where no xwininfo can tell, the program is ended and
// `*can_see` is false, for the test to skip.
testing::AssertionResult WaitForTheBox(pid_t child, const std::string& display, bool* can_see) {
  std::optional<bool> shows = false;
  testing::AssertionResult shown = ozu::test::WaitUntil(
      child,
      [&] {
        shows = ShowsWindow(display, "ozu_recompiled");
        return !shows || *shows;
      },
      "the box's window on " + display);
  *can_see = shows.has_value();
  if (!*can_see) {
    ::kill(child, SIGKILL);
    WaitForExit(child);
  }
  return shown;
}

// The window goes with an Options change not yet saved, with each GPU plug-in (none, as most tests run, and
// OpenGL, which the shipped config sets and presents through the display on the title's thread): the close makes
// the save as the window's close button does, and the next start has it. A lost display is a fatal error.
void EnvironmentRunTest::KeepsTheOptionsChangedAsTheWindowGoes(WindowEnd end) {
  for (const std::string plugin : {"", "opengl"}) {
    SCOPED_TRACE("--gpu_plugin=" + plugin);
    XServer server;
    if (server.display().empty()) GTEST_SKIP() << "no Xvfb here";
    const std::string display = server.display();
    const std::string name = "options" + plugin;
    std::ofstream(dir_ / "keys.txt") << ozu::test::OptionsScript(1);
    std::vector<std::string> args = Program(name, /*headless=*/false);
    std::replace(args.begin(), args.end(), std::string("--gpu_plugin="), "--gpu_plugin=" + plugin);
    args.insert(args.end(), {"--throttle=false", "--input_script=" + (dir_ / "keys.txt").string()});
    const fs::path log = dir_ / (name + ".log");
    pid_t child = StartChild(args, dir_ / (name + ".out"), [&display] { OnTheDisplay(display); });
    ASSERT_GT(child, 0);
    const auto back_on_the_menu = [&] { return Count(ReadFile(log), "Screen: options") == 2; };
    const bool changed = ozu::test::WaitUntil(child, back_on_the_menu, "the options menu again, the change made");
    if (ReadFile(log).find("Failed to create an OpenGL 3.3 core context") != std::string::npos)
      GTEST_SKIP() << "no OpenGL here";
    const bool ended = end == WindowEnd::kDisplayLost ? (server.Stop(), true) : DestroyTheGameWindow(display);
    ASSERT_TRUE(changed) << ReadFile(dir_ / (name + ".out"));
    if (!ended) {
      ::kill(child, SIGKILL);
      WaitForExit(child);
      GTEST_SKIP() << "no xwininfo or Xlib here to destroy the window";
    }
    EXPECT_EQ(WaitForExit(child), end == WindowEnd::kDisplayLost ? 1 : 0) << ReadFile(log);
    const std::string text = ReadFile(log);
    const std::string said = end == WindowEnd::kDisplayLost
                                 ? "The display " + display + " is gone"
                                 : "The game's window on the display " + display +
                                       " is gone: another program destroyed it (BadWindow";
    EXPECT_NE(text.find(said), std::string::npos) << said << "\n" << text;
    // No "State hash: none taken" here: a software-GL frame under a sanitizer on a busy machine can outlast the
    // close's wait for it, and the save kept is what a title stuck on the display would fail.
    for (const char* unsaid : {"lost with this exit", "GL error"})
      EXPECT_EQ(text.find(unsaid), std::string::npos) << unsaid << "\n" << text;
    EXPECT_EQ(ReadFile(dir_ / (name + ".out")).find("X Error"), std::string::npos) << "Xlib's own words";
    const std::string slot = ReadFile(ozu::test::OptionsSlot(dir_ / name));
    ASSERT_EQ(slot.size(), 48u) << text;
    EXPECT_EQ(slot.substr(4, 4), std::string("\x3F\x40\x00\x00", 4)) << "the effects volume the player set, 0.75";
  }
}

TEST_F(EnvironmentRunTest, ALostDisplayKeepsTheOptionsChangedAndNotYetSaved) {
  KeepsTheOptionsChangedAsTheWindowGoes(WindowEnd::kDisplayLost);
}

// Another program destroying the window is said in the program's words (not Xlib's, which would end it at once)
// and closes it as the window's close button does.
TEST_F(EnvironmentRunTest, AWindowDestroyedByAnotherProgramClosesAsItsCloseButtonDoes) {
  KeepsTheOptionsChangedAsTheWindowGoes(WindowEnd::kDestroyed);
}

// A refusal's box ended unanswered (its process killed while on the screen) is never logged as one not shown; the
// start-up still ends in 1.
TEST_F(EnvironmentRunTest, ABoxEndedWhileOnTheScreenIsNotLoggedAsNotShown) {
  XServer server;
  if (server.display().empty()) GTEST_SKIP() << "no Xvfb here";
  const std::string display = server.display();
  std::vector<std::string> args = Program("box", /*headless=*/false);
  args.push_back("--game_data_root=");
  pid_t child = StartChild(args, dir_ / "box.out", [&display] { OnTheDisplay(display); });
  ASSERT_GT(child, 0);
  // The system shows the box from a process of its own, after one that tries another way first: once its window
  // shows, the box's is the one process the program has.
  bool can_see = false;
  const testing::AssertionResult shown = WaitForTheBox(child, display, &can_see);
  if (!can_see) GTEST_SKIP() << "no xwininfo here to see the box";
  ASSERT_TRUE(shown) << ReadFile(dir_ / "box.out");
  std::error_code ec;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(child) + "/task", ec)) {
    std::ifstream children(task.path() / "children");
    for (pid_t box = 0; children >> box;) ::kill(box, SIGKILL);
  }
  EXPECT_EQ(WaitForExit(child), 1) << ReadFile(dir_ / "box.out");
  const std::string text = ReadFile(dir_ / "box.log");
  EXPECT_NE(text.find("Message box (no answer came from it, shown or not: "), std::string::npos) << text;
  EXPECT_EQ(text.find("not shown"), std::string::npos) << text;
}

// A start-up refused with a box that waits for a person (here a config that does not parse): however the box
// ends, the run ends with exit code 1 and the refusal's line, and nothing said of a close, for no title ran. A
// signal while it shows ends it at once; a display that goes away while it shows is said once, by the program
// alone: the box's forked child ends without a line.
TEST_F(EnvironmentRunTest, ARefusedStartUpEndsWithOneAndItsRefusalHoweverItsBoxEnds) {
  enum class End { kSignal, kDisplayLost };
  for (End end : {End::kSignal, End::kDisplayLost}) {
    const std::string name = end == End::kSignal ? "refused_signal" : "refused_display";
    SCOPED_TRACE(name);
    XServer server;
    if (server.display().empty()) GTEST_SKIP() << "no Xvfb here";
    const std::string display = server.display();
    const fs::path folder = dir_ / name;
    std::vector<std::string> args = Program(name, /*headless=*/false);
    args[0] = ozu::test::ProgramIn(folder).string();
    std::ofstream(folder / "ozu_recompiled.toml") << "[General\nx = 1\n";
    const fs::path log = dir_ / (name + ".log");
    pid_t child = StartChild(args, dir_ / (name + ".out"), [&display] { OnTheDisplay(display); });
    ASSERT_GT(child, 0);
    bool can_see = false;
    const testing::AssertionResult shown = WaitForTheBox(child, display, &can_see);
    if (!can_see) GTEST_SKIP() << "no xwininfo here to see the box";
    ASSERT_TRUE(shown) << ReadFile(log);
    if (end == End::kSignal)
      ::kill(child, SIGTERM);
    else
      server.Stop();
    EXPECT_EQ(WaitForExit(child), 1) << ReadFile(log);
    const std::string text = ReadFile(log);
    EXPECT_EQ(Count(text, "[critical] Failed to parse config " + (folder / "ozu_recompiled.toml").string()), 1u) << text;
    for (const char* unsaid : {"did not close within", "State hash", "Title terminated", "Frames: ",
                               "were not written to the standard error stream"})
      EXPECT_EQ(text.find(unsaid), std::string::npos) << unsaid << "\n" << text;
    EXPECT_LE(Count(text, " is gone"), 1u) << text;
    // Ended at the signal, not by a close that found no window to wait for.
    if (end == End::kSignal) {
      EXPECT_EQ(Count(text, "Signal 15 received while the refused start-up's message box shows; ending"), 1u)
          << text;
      EXPECT_EQ(text.find("received; closing"), std::string::npos) << text;
    }
  }
}

// A stderr that takes nothing at the end (a pipe of one page nobody reads, filled by the warnings of unknown
// flags): the count the log gives of the lines stderr never took is exact, the line its writer held among them.
TEST_F(EnvironmentRunTest, TheCountOfLinesAStuckStderrNeverTookIsExact) {
  int out[2];
  ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
  ASSERT_EQ(::fcntl(out[1], F_SETPIPE_SZ, 4096), 4096);
  std::vector<std::string> args = Program("stuck");
  args.push_back("--max_frames=5");
  for (int i = 0; i < 200; ++i) args.push_back("--zz_unknown_" + std::to_string(i) + "=1");
  pid_t child = StartChild(args, dir_ / "stuck.out", [&out] {
    if (::dup2(out[1], STDERR_FILENO) < 0) ::_exit(126);
  });
  ::close(out[1]);
  ASSERT_GT(child, 0);
  EXPECT_EQ(WaitForExit(child), 0) << ReadFile(dir_ / "stuck.log");
  std::string taken;
  ::fcntl(out[0], F_SETFL, O_NONBLOCK);
  char buffer[65536];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) taken.append(buffer, size_t(n));
  ::close(out[0]);

  const std::regex note("(\\d+) log line\\(s\\) were not written to the standard error stream");
  long said = 0, missing = 0;
  std::istringstream lines(ReadFile(dir_ / "stuck.log"));
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_search(line, match, note))
      said += std::stol(match[1]);
    else if (taken.find(line + "\n") == std::string::npos)
      ++missing;
  }
  EXPECT_GT(missing, 0) << "stderr took every line: the pipe was never stuck";
  EXPECT_EQ(said, missing) << taken;
}

}  // namespace
