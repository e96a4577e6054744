#include "support/scratch_folder.h"

#include "support/build_paths.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>

namespace ozu::test {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPrefix = "ozu_test_";
// Hands the folder to processes this one starts.
constexpr const char* kVariable = "OZU_TEST_SCRATCH_FOLDER";

// Plain data: set during other files' static initialisation too (a test may want its folder that early), and read
// by the exit handler after the path objects are gone.
pid_t g_owner = 0;
char g_folder[PATH_MAX] = {};

void RemoveOwnFolder() {
  // A forked child (a death test, a game run in a child) ends here too: the folder is its parent's.
  if (::getpid() != g_owner) return;
  std::error_code ec;
  fs::remove_all(g_folder, ec);
}

// Folders named ozu_test_<pid>_* whose process is gone: it was killed before it could remove its own.
void RemoveFoldersOfDeadProcesses(const fs::path& temp) {
  std::error_code ec;
  for (fs::directory_iterator it(temp, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, kPrefix.size(), kPrefix) != 0) continue;
    const char* first = name.data() + kPrefix.size();
    const char* last = name.data() + name.size();
    long pid = 0;
    auto [next, error] = std::from_chars(first, last, pid);
    if (error != std::errc() || next == first || next == last || *next != '_' || pid <= 0) continue;
    if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
    std::error_code remove_error;
    fs::remove_all(it->path(), remove_error);
  }
}

fs::path MakeFolder() {
  fs::path base;
  std::string pattern;
  const char* inherited = std::getenv(kVariable);
  std::error_code ec;
  if (inherited != nullptr && *inherited != '\0' && fs::is_directory(inherited, ec)) {
    base = inherited;
    pattern = "child_" + std::to_string(::getpid()) + "_XXXXXX";
  } else {
    base = fs::temp_directory_path(ec);
    if (ec) {
      std::fprintf(stderr, "No temporary folder for a scratch folder: %s\n", ec.message().c_str());
      std::exit(1);
    }
    RemoveFoldersOfDeadProcesses(base);
    pattern = std::string(kPrefix) + std::to_string(::getpid()) + "_XXXXXX";
  }
  std::string path = (base / pattern).string();
  const bool fits = path.size() < sizeof g_folder;
  if (!fits) errno = ENAMETOOLONG;
  if (!fits || ::mkdtemp(path.data()) == nullptr) {
    std::fprintf(stderr, "Cannot make a scratch folder %s: %s\n", path.c_str(), std::strerror(errno));
    std::exit(1);
  }
  g_owner = ::getpid();
  std::memcpy(g_folder, path.c_str(), path.size() + 1);
  ::setenv(kVariable, path.c_str(), 1);
  std::atexit(RemoveOwnFolder);
  return path;
}

}  // namespace

const fs::path& ScratchFolder() {
  static const fs::path folder = MakeFolder();
  return folder;
}

fs::path FreshScratchFolder(const std::string& name) {
  fs::path folder = ScratchFolder() / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

fs::path FreshTestFolder(const std::string& prefix) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = test == nullptr ? prefix : prefix + "_" + test->test_suite_name() + "_" + test->name();
  for (char& c : name) {
    if (c == '/') c = '_';  // a parameterised test's name
  }
  return FreshScratchFolder(name);
}

fs::path KeptTestFolder(const std::string& suite) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const fs::path parent = fs::path(OZU_TEST_OUTPUT_DIR) / suite;
  fs::create_directories(parent);
  std::string name = test == nullptr ? suite : test->name();
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  std::string path = (parent / (name + "_XXXXXX")).string();
  if (::mkdtemp(path.data()) == nullptr) {
    ADD_FAILURE() << "Cannot make a test folder " << path << ": " << std::strerror(errno);
    return FreshTestFolder(suite);  // the test still runs, in this process's scratch folder
  }
  return path;
}

void RemoveIfPassed(const fs::path& folder) {
  if (folder.empty()) return;
  if (::testing::Test::HasFailure()) {
    std::fprintf(stderr, "The failed test's files are kept in %s\n", folder.c_str());
    return;
  }
  std::error_code ec;
  fs::remove_all(folder, ec);
  if (ec) std::fprintf(stderr, "Cannot remove %s: %s\n", folder.c_str(), ec.message().c_str());
}

}  // namespace ozu::test
