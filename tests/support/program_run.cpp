#include "support/program_run.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>

#include "support/scratch_folder.h"

namespace ozu::test {

namespace fs = std::filesystem;

int WaitForExit(pid_t child, int limit_seconds) {
  int status = 0;
  for (int i = 0; i < limit_seconds * 10; ++i) {
    if (::waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ::usleep(100000);
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, &status, 0);
  return -1;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

fs::path ProgramIn(const fs::path& folder, const fs::path& built) {
  const fs::path from = built.empty() ? fs::path(OZU_BINARY_DIR) / "ozu_recompiled" : built;
  fs::create_directories(folder);
  const fs::path program = folder / from.filename();
  std::error_code ec;
  // The program finds its config and log folder from the path it was started by: a second name is enough.
  fs::create_hard_link(from, program, ec);
  if (ec) fs::copy_file(from, program, fs::copy_options::overwrite_existing);
  return program;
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
  command << "timeout -s KILL " << kProgramTimeLimitSeconds << " " << Program().string()
          << " --headless=true --user_data_root=" << (dir / "user").string()
          << " --log_file=" << (dir / "log.txt").string() << " " << args << " > /dev/null 2>&1";
  int status = std::system(command.str().c_str());
  ProgramRun run;
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // `timeout` reports a child killed by a signal as 128 + the signal.
  if (run.exit_code > 128) run.exit_code = -1;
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
