// Runs the real program as a child process for a test: headless, with a user folder and a log of its own (never the
// user's own folder), under a time limit that holds on a busy two-core machine.
#pragma once

#include <filesystem>
#include <string>

namespace ozu::test {

struct ProgramRun {
  int exit_code = -1;  // -1: killed by a signal (a sanitizer's abort, the time limit)
  std::string log;     // the run's log file
};

// Generous: a replay of a few thousand frames took 267 s on a loaded machine.
constexpr int kProgramTimeLimitSeconds = 900;

// `args` is appended to the command line as given (quote what needs it). The run's folder (user data, log) is
// made fresh in the process's scratch folder (support/scratch_folder.h) and removed afterwards unless `keep_in` names
// a folder to use.
ProgramRun RunProgram(const std::string& args, const std::filesystem::path& keep_in = {});

// The built game data (image, records, strings, pictures, sound) copied into `to`, made if missing: a test may damage
// or remove a file of its copy, never of the build's.
void CopyGameData(const std::filesystem::path& to);

}  // namespace ozu::test
