// The default user folder by the XDG rules, from a given environment and account (never this process's own): a
// folder where the player looks for it, or a reason; never the current folder, and never a home made from nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/scratch_folder.h"
#include "vos/filesystem/filesystem.h"

namespace {

namespace fs = std::filesystem;

TEST(UserFolderTest, TheDefaultFollowsTheXdgRulesOrSaysWhyThereIsNone) {
  const fs::path dir = ozu::test::FreshTestFolder("user_folder");
  const std::string home = (dir / "home").string(), account = (dir / "account").string();
  fs::create_directories(home);
  fs::create_directories(account);
  std::ofstream(dir / "file") << "x";
  const std::string missing = (dir / "no" / "such" / "home").string(), file = (dir / "file").string();
  const std::string xdg = (dir / "xdg").string();  // need not exist: it is made
  struct Case {
    const char* name;
    const char* xdg_data_home;
    const char* home;
    std::string account;  // what the password database gives
    std::string path;     // empty: none
    std::string said;     // in the error, else the warning, else the info
  };
  const Case cases[] = {
      {"an absolute XDG_DATA_HOME", xdg.c_str(), missing.c_str(), "", xdg, ""},
      {"HOME", nullptr, home.c_str(), account, home + "/.local/share", ""},
      {"an empty XDG_DATA_HOME", "", home.c_str(), account, home + "/.local/share", ""},
      {"a relative XDG_DATA_HOME", "data", home.c_str(), account, home + "/.local/share",
       "XDG_DATA_HOME is data, which is not an absolute path: it is ignored"},
      {"HOME unset", nullptr, nullptr, account, account + "/.local/share",
       "HOME is not set: the user data folder is under the account's home folder " + account},
      {"HOME empty", nullptr, "", account, account + "/.local/share",
       "HOME is empty: the user data folder is under the account's home folder " + account},
      {"HOME empty and no home at all", nullptr, "", "", "", "HOME is empty, and the account has no home folder"},
      {"a HOME that does not exist", nullptr, missing.c_str(), account, "",
       "HOME is " + missing + ", which does not exist: there is no default user data folder; give one with "
       "--user_data_root=<folder>"},
      {"a HOME that is a file", nullptr, file.c_str(), account, "", "HOME is " + file + ", which is not a folder"},
      {"a relative HOME", nullptr, "home", account, "", "HOME is home, which is not an absolute path"},
      {"no home at all", nullptr, nullptr, "", "",
       "HOME is not set, and the account has no home folder in the password database: there is no default user data "
       "folder; give one with --user_data_root=<folder>"},
      {"an account's home that does not exist", "data", nullptr, missing, "",
       "HOME is not set, and the account's home folder " + missing + " does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int asked = 0;
    const vos::filesystem::UserFolder found = vos::filesystem::ChooseUserFolder(c.xdg_data_home, c.home, [&] {
      ++asked;
      return c.account;
    });
    EXPECT_EQ(found.path.string(), c.path);
    EXPECT_EQ(found.path.empty(), !found.error.empty()) << found.error;
    const std::string& said =
        !found.error.empty() ? found.error : !found.warning.empty() ? found.warning : found.info;
    if (c.said.empty()) {
      EXPECT_EQ(said, "");
    } else {
      EXPECT_NE(said.find(c.said), std::string::npos) << said;
    }
    // Where it came from, for a message about the folder.
    if (!found.path.empty()) {
      const std::string origin = found.path == xdg                 ? "XDG_DATA_HOME=" + xdg
                                 : c.home && *c.home             ? "HOME=" + std::string(c.home)
                                                                 : "the account's home folder " + account;
      EXPECT_EQ(found.origin.rfind(origin, 0), 0u) << found.origin;
    }
    // The password database is asked only when HOME does not say.
    EXPECT_EQ(asked, (c.home && *c.home) || found.path == xdg ? 0 : 1);
  }
  EXPECT_FALSE(fs::exists(dir / "no")) << "a home was made";
}

// Under a umask that takes the owner's rights (177 makes files 0600, and folders so too), every folder made is
// still one its owner can enter and write; the umask keeps the others' rights off.
TEST(UserFolderTest, FoldersMadeKeepTheirOwnersRightsUnderAnyUmask) {
  const fs::path dir = ozu::test::FreshTestFolder("made_folders");
  const fs::path deep = dir / "user" / "profiles" / "0009";
  const mode_t before = ::umask(0177);
  std::error_code ec;
  vos::filesystem::MakeFolders(deep, ec);
  ::umask(before);
  ASSERT_FALSE(ec) << ec.message();
  for (fs::path step = deep; step != dir; step = step.parent_path()) {
    struct stat info {};
    ASSERT_EQ(::stat(step.c_str(), &info), 0) << step;
    EXPECT_EQ(info.st_mode & 0777, 0700u) << step;
  }
  // What stands in the way is said as the system says it; a folder already there is no error.
  std::ofstream(dir / "file") << "x";
  vos::filesystem::MakeFolders(dir / "file" / "below", ec);
  EXPECT_EQ(ec, std::errc::not_a_directory);
  vos::filesystem::MakeFolders(deep, ec);
  EXPECT_FALSE(ec);
}

}  // namespace
