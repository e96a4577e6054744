// Runs the real program as a child process for a test: headless, with a user folder and a log of its own (never the
// user's own folder), under a time limit that holds on a busy two-core machine.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>

namespace ozu::test {

struct ProgramRun {
  int exit_code = -1;  // -1: killed by a signal (a sanitizer's abort, the time limit)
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
// The built program (`built`, or the build's) linked or copied into `folder`: a program whose config file and log
// folder are those of `folder`.
std::filesystem::path ProgramIn(const std::filesystem::path& folder, const std::filesystem::path& built = {});

// `args` is appended to the command line as given (quote what needs it). The run's folder (user data, log) is
// made fresh in the process's scratch folder (support/scratch_folder.h) and removed afterwards unless `keep_in` names
// a folder to use.
ProgramRun RunProgram(const std::string& args, const std::filesystem::path& keep_in = {});

// The exit code of a started child, or -1 when a signal ended it or it outlived `limit_seconds` (then it is killed:
// the limit only tells a hang).
int WaitForExit(pid_t child, int limit_seconds = kProgramTimeLimitSeconds);

// The whole of a file; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);
// How often `part` stands in `text`, counted without overlap.
size_t Count(const std::string& text, const std::string& part);

// The built game data (image, records, strings, pictures, sound) copied into `to`, made if missing: a test may damage
// or remove a file of its copy, never of the build's.
void CopyGameData(const std::filesystem::path& to);

}  // namespace ozu::test
