// Runs the real program as a child process for a test: headless, with a user folder and a log of its own (never the
// user's own folder), under a time limit that holds on a busy two-core machine.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace ozu::test {

// Built under the thread sanitizer, as the program is: its runtime starts a thread of its own before the program's
// first, and at start-up writes a file of its own in TMPDIR (left alone when it cannot make one there).
#if defined(__SANITIZE_THREAD__)
inline constexpr bool kThreadSanitizer = true;
#else
inline constexpr bool kThreadSanitizer = false;
#endif

struct ProgramRun {
  int exit_code = -1;  // -1: ended by a signal (a sanitizer's abort), or killed as stuck or past the time limit
  std::string log;     // the run's log file
};

// Generous: a replay of a few thousand frames took 267 s on a loaded machine.
constexpr int kProgramTimeLimitSeconds = 900;

// The program every test starts: the built one, linked (or copied) into a folder of this process's own, so that the
// config file beside it is one the test writes or none, never the player's beside the build's program (which F4
// saves into), and a log folder made beside it is not the player's either.
const std::filesystem::path& Program();
// The same for another built program (a test that shows the point on a program folder of its own). The program of
// one `built` is made once per process.
std::filesystem::path ProgramFor(const std::filesystem::path& built);
// The built program (`built`, or the build's) and the program proper beside it, linked or copied into `folder`: a
// program whose config file and log folder are those of `folder`.
std::filesystem::path ProgramIn(const std::filesystem::path& folder, const std::filesystem::path& built = {});

// `args` is appended to the command line as given (quote what needs it). The run's folder (user data, log) is
// made fresh in the process's scratch folder (support/scratch_folder.h) and removed afterwards unless `keep_in` names
// a folder to use.
ProgramRun RunProgram(const std::string& args, const std::filesystem::path& keep_in = {});

// How long a started program may hardly run before a test takes it for stuck, waiting for what does not come: well
// past the program's own longest waits (a close waits 3 s for the title, then up to 5 s for its saves). A busy
// machine slows a program but leaves its threads asking for the processor, which counts as running.
constexpr int kStuckSeconds = 20;

// Whether `child` has ended, leaving it to be waited for.
bool Ended(pid_t child);

// Waits until `done` holds. Fails, saying that it waited for `what`, as soon as that can no longer come: `child`
// has ended, it has hardly run for kStuckSeconds, or a signal sent to it has waited that long for a thread of it to
// take it (a close it will never begin). The time limit only ends a child that runs without end. `child` is the
// program itself (exec'd), not a shell that waits for it.
testing::AssertionResult WaitUntil(pid_t child, const std::function<bool()>& done, const std::string& what);
// WaitUntil `text` stands in the log `log` of `child`.
testing::AssertionResult WaitForLine(pid_t child, const std::filesystem::path& log, const std::string& text);

// The exit code of a started child (the program itself), or -1 when a signal ended it. A child stuck as WaitUntil
// tells it, or alive past `limit_seconds`, is killed, failing the test with what it was waited for.
int WaitForExit(pid_t child, int limit_seconds = kProgramTimeLimitSeconds);

// In a child forked to exec another program, before the exec: every signal this process ignores back at its default
// action, and none blocked. A test program run as a script's background job ignores SIGINT, one under `nohup`
// SIGHUP, and the program keeps a close signal it was started with ignored: a test that closes it by that signal
// would wait for it. A test that means a signal ignored or blocked sets it after this. False when the mask cannot
// be set. Allocates nothing.
bool DefaultSignalsForExec();

// Starts `args` (args[0] the path of the program) as a child of this process, with its stdout and stderr in
// `output`, its signals as DefaultSignalsForExec leaves them (this process's are not the program's start), in the
// folder `from` (this process's own when empty). `before_exec` runs in the child last before the exec, to set what
// the program starts with (a limit, a descriptor, an ignored signal); it must not allocate. The child is for
// WaitUntil and WaitForExit; -1 when it cannot be started.
pid_t StartChild(const std::vector<std::string>& args, const std::filesystem::path& output,
                 const std::function<void()>& before_exec = {}, const std::filesystem::path& from = {});

// Starts `command` through the shell, its stderr on `stderr_fd` if one is given, its signals as
// DefaultSignalsForExec leaves them; -1 if it cannot start. As for RunShell, the command ends by exec'ing the
// program.
pid_t StartShell(const std::string& command, int stderr_fd = -1);
// Runs `command` through the shell and gives WaitForExit's exit code. The command ends by exec'ing the program
// (`exec <program> ...`, `cd <folder> && exec env ... <program> ...`), so that the wait watches the program's own
// threads, not a shell's.
int RunShell(const std::string& command, int limit_seconds = kProgramTimeLimitSeconds);

// The signals sent to the process `pid` that wait for one of its threads to take them (bit n-1 for signal n); 0
// when that cannot be read.
uint64_t WaitingSignals(pid_t pid);

// What a command puts before a program to start it without root's power to read, write and enter any file or
// folder whatever its mode; empty when the tests do not run as root.
std::string WithoutFileOverride();

// The whole of a file; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);
// How often `part` stands in `text`, counted without overlap.
size_t Count(const std::string& text, const std::string& part);

// The built game data (image, records, strings, pictures, sound) copied into `to`, made if missing: a test may damage
// or remove a file of its copy, never of the build's.
void CopyGameData(const std::filesystem::path& to);

}  // namespace ozu::test
