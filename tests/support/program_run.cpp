#include "support/program_run.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>

#include "support/scratch_folder.h"

namespace ozu::test {

namespace fs = std::filesystem;

namespace {

// How `child` ended ("exit code 1", "signal 6"), left to be waited for; empty while it runs.
std::string HowEnded(pid_t child) {
  siginfo_t info{};
  if (::waitid(P_PID, id_t(child), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != child) return "";
  return (info.si_code == CLD_EXITED ? "exit code " : "signal ") + std::to_string(info.si_status);
}

// The time the threads of `pid` have run and waited to run, together (ns); -1 when it cannot be read. The process
// may end while it is read: its files then fail to read (ESRCH), which is no error of the test's.
int64_t Demand(pid_t pid) {
  std::error_code ec;
  int64_t total = 0;
  int threads = 0;
  fs::directory_iterator task("/proc/" + std::to_string(pid) + "/task", ec);
  for (; !ec && task != fs::directory_iterator(); task.increment(ec)) {
    std::istringstream stat(ReadFile(task->path() / "schedstat"));
    int64_t run = 0, wait = 0;
    if (!(stat >> run >> wait)) return -1;
    total += run + wait;
    ++threads;
  }
  return ec || threads == 0 ? -1 : total;
}

// Polls `done` until it holds; "" then, else why it can no longer come. A program that runs, however slowly a busy
// machine lets it, keeps a thread running or waiting to run; one that waits for what does not come asks for the
// processor only in the wake-ups of its polls and timers. A signal a thread waits for is taken at once, even by a
// program that has hardly started: one that waits for kStuckSeconds is never taken, and a program that plays on
// past it never comes to what it would bring (the close of a signal it leaves blocked).
std::string Await(pid_t child, const std::function<bool()>& done, int limit_seconds) {
  constexpr int kPollsASecond = 20;
  constexpr int64_t kIdleDemand = 250'000'000;  // ns in a second: a quarter of a core
  int64_t last = -1;
  int idle = 0;  // seconds in a row below kIdleDemand
  int waiting[64] = {};  // seconds in a row each signal has waited
  for (int poll = 0; poll < limit_seconds * kPollsASecond; ++poll) {
    if (done()) return "";
    if (const std::string ended = HowEnded(child); !ended.empty())
      return done() ? "" : "the program ended first (" + ended + ")";
    if (poll % kPollsASecond == 0) {
      const int64_t demand = Demand(child);
      idle = last >= 0 && demand >= last && demand - last < kIdleDemand ? idle + 1 : 0;
      last = demand;
      if (idle >= kStuckSeconds)
        return done() ? ""
                      : "the program is stuck: for " + std::to_string(kStuckSeconds) +
                            " s its threads have hardly run or asked to";
      const uint64_t signals = WaitingSignals(child);
      for (int bit = 0; bit < 64; ++bit) {
        waiting[bit] = signals >> bit & 1 ? waiting[bit] + 1 : 0;
        if (waiting[bit] > kStuckSeconds && !done())
          return "signal " + std::to_string(bit + 1) + " has waited " + std::to_string(kStuckSeconds) +
                 " s for the program to take it: no thread of it will";
      }
    }
    ::usleep(1000000 / kPollsASecond);
  }
  return done() ? "" : "the program still runs after " + std::to_string(limit_seconds) + " s";
}

}  // namespace

bool Ended(pid_t child) { return !HowEnded(child).empty(); }

testing::AssertionResult WaitUntil(pid_t child, const std::function<bool()>& done, const std::string& what) {
  const std::string failed = Await(child, done, kProgramTimeLimitSeconds);
  if (failed.empty()) return testing::AssertionSuccess();
  // A stuck child would outlive the test.
  const bool running = !Ended(child);
  if (running) ::kill(child, SIGKILL);
  return testing::AssertionFailure() << "waited for " << what << ": " << failed << " (process " << child << ")"
                                     << (running ? "; killed" : "");
}

testing::AssertionResult WaitForLine(pid_t child, const fs::path& log, const std::string& text) {
  return WaitUntil(
      child, [&] { return ReadFile(log).find(text) != std::string::npos; }, "\"" + text + "\" in " + log.string());
}

int WaitForExit(pid_t child, int limit_seconds) {
  const std::string failed = Await(
      child, [child] { return Ended(child); }, limit_seconds);
  int status = 0;
  if (!failed.empty()) {
    ADD_FAILURE() << "waited for process " << child << " to end: " << failed << "; killed";
    ::kill(child, SIGKILL);
  }
  ::waitpid(child, &status, 0);
  return failed.empty() && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool DefaultSignalsForExec() {
  struct sigaction action {};
  // Only an ignored signal outlives the exec; a handler goes back to the default there by itself.
  for (int signal = 1; signal < NSIG; ++signal)
    if (::sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) {
      action.sa_handler = SIG_DFL;
      ::sigaction(signal, &action, nullptr);
    }
  sigset_t none;
  sigemptyset(&none);
  return ::sigprocmask(SIG_SETMASK, &none, nullptr) == 0;
}

pid_t StartChild(const std::vector<std::string>& args, const fs::path& output, const std::function<void()>& before_exec,
                 const fs::path& from) {
  // Made before the fork: the child of a threaded process may not allocate.
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    FILE* out = std::freopen(output.c_str(), "w", stdout);
    if (!out || ::dup2(STDOUT_FILENO, STDERR_FILENO) < 0) ::_exit(126);
    if (!DefaultSignalsForExec()) ::_exit(126);
    if (before_exec) before_exec();
    if (!from.empty() && ::chdir(from.c_str()) != 0) ::_exit(126);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return child;
}

pid_t StartShell(const std::string& command, int stderr_fd) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (stderr_fd >= 0) ::dup2(stderr_fd, STDERR_FILENO);
    if (!DefaultSignalsForExec()) ::_exit(126);
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return child;
}

int RunShell(const std::string& command, int limit_seconds) {
  const pid_t child = StartShell(command);
  if (child < 0) {
    ADD_FAILURE() << "cannot start: " << command;
    return -1;
  }
  return WaitForExit(child, limit_seconds);
}

uint64_t WaitingSignals(pid_t pid) {
  std::istringstream status(ReadFile("/proc/" + std::to_string(pid) + "/status"));
  for (std::string line; std::getline(status, line);)
    if (line.rfind("ShdPnd:", 0) == 0) return std::strtoull(line.c_str() + 7, nullptr, 16);
  return 0;
}

std::string WithoutFileOverride() {
  return ::geteuid() == 0 ? "setpriv --bounding-set=-dac_override,-dac_read_search " : "";
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  // Through the stream, which takes a read error (a process's file as it ends) as the end: the iterators throw it.
  if (in) text << in.rdbuf();
  return text.str();
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

fs::path ProgramIn(const fs::path& folder, const fs::path& built) {
  const fs::path from = built.empty() ? fs::path(OZU_BINARY_DIR) / "ozu_recompiled" : built;
  fs::create_directories(folder);
  // The program finds its config, its log folder and the program proper from the path it was started by: a
  // second name for each is enough.
  for (const fs::path& file : {from, from.parent_path() / "libozu_program.so"}) {
    std::error_code ec;
    fs::create_hard_link(file, folder / file.filename(), ec);
    if (ec) fs::copy_file(file, folder / file.filename(), fs::copy_options::overwrite_existing);
  }
  return folder / from.filename();
}

fs::path ProgramFor(const fs::path& built) {
  static std::mutex lock;
  static std::map<fs::path, fs::path> made;
  std::lock_guard guard(lock);
  if (auto it = made.find(built); it != made.end()) return it->second;
  const fs::path program = ProgramIn(ScratchFolder() / ("program_" + std::to_string(made.size())), built);
  made[built] = program;
  return program;
}

const fs::path& Program() {
  static const fs::path program = ProgramFor(fs::path(OZU_BINARY_DIR) / "ozu_recompiled");
  return program;
}

ProgramRun RunProgram(const std::string& args, const fs::path& keep_in) {
  static std::atomic<int> serial{0};
  fs::path dir = keep_in.empty() ? ScratchFolder() / ("run_" + std::to_string(serial.fetch_add(1))) : keep_in;
  fs::remove_all(dir / "user");
  fs::remove(dir / "log.txt");
  fs::create_directories(dir / "user");
  std::ostringstream command;
  command << "exec " << Program().string() << " --headless=true --user_data_root=" << (dir / "user").string()
          << " --log_file=" << (dir / "log.txt").string() << " " << args << " > /dev/null 2>&1";
  ProgramRun run;
  run.exit_code = RunShell(command.str());
  std::stringstream text;
  text << std::ifstream(dir / "log.txt").rdbuf();
  run.log = text.str();
  if (keep_in.empty()) fs::remove_all(dir);
  return run;
}

void CopyGameData(const fs::path& to) {
  const fs::path from = fs::path(OZU_BINARY_DIR) / "game";
  fs::create_directories(to);
  for (const char* file : {"default.xex", "records.bin", "strings.str"}) fs::copy_file(from / file, to / file);
  for (const char* folder : {"images", "sound"}) fs::copy(from / folder, to / folder);
}

}  // namespace ozu::test
