// Every test process saves into a folder of its own: two processes side by side never see each other's saves, and
// none is left in the temporary folder once its process is gone.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// This binary started again as a probe: it names its folder, saves into it and ends as asked, before any test runs.
const bool kProbe = [] {
  const char* how = std::getenv("OZU_SCRATCH_PROBE");
  if (how == nullptr) return false;
  const fs::path& folder = ozu::test::ScratchFolder();
  std::ofstream(folder / "leaderboards.bin") << "saved";
  std::printf("%s\n", folder.c_str());
  std::fflush(stdout);
  if (std::string(how) == "killed") std::raise(SIGKILL);
  std::exit(0);
}();

// The probe's folder. `own_start`: as a process of its own, not one this test starts inside its own folder.
fs::path Probe(const std::string& how, bool own_start) {
  const std::string command = std::string("exec env ") + (own_start ? "-u OZU_TEST_SCRATCH_FOLDER " : "") +
                              "OZU_SCRATCH_PROBE=" + how + " '" + fs::read_symlink("/proc/self/exe").string() + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  char line[4096] = {};
  const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  ::pclose(pipe);
  std::string path = read ? line : "";
  if (!path.empty() && path.back() == '\n') path.pop_back();
  return path;
}

TEST(ScratchFolderTest, TwoProcessesSaveInTwoFoldersThatGoWithThem) {
  ASSERT_FALSE(kProbe);
  const fs::path first = Probe("exit", true), second = Probe("exit", true);
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  EXPECT_NE(first, second);
  for (const fs::path& folder : {first, second}) {
    EXPECT_EQ(folder.parent_path(), fs::temp_directory_path()) << folder;
    EXPECT_FALSE(fs::exists(folder)) << folder;
  }
}

TEST(ScratchFolderTest, AKilledProcessFolderGoesWithTheNextStartAndAChildOfATestStaysInsideIt) {
  const fs::path killed = Probe("killed", true);
  ASSERT_FALSE(killed.empty());
  EXPECT_TRUE(fs::exists(killed / "leaderboards.bin"));
  EXPECT_FALSE(Probe("exit", true).empty());
  EXPECT_FALSE(fs::exists(killed)) << killed;

  // A death test's run: its folder lies in this process's, which removes it at the end whatever the child did.
  const fs::path own = ozu::test::ScratchFolder();
  const fs::path child = Probe("killed", false);
  EXPECT_EQ(child.parent_path(), own);
  EXPECT_TRUE(fs::exists(child / "leaderboards.bin"));
}

}  // namespace
