// The default user folder by the XDG rules, from a given environment and account (never this process's own): a
// folder where the player looks for it, or a reason; never the current folder, and never a home made from nothing.
#include <gtest/gtest.h>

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
      {"HOME empty", nullptr, "", account, account + "/.local/share", "HOME is not set"},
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
    // The password database is asked only when HOME does not say.
    EXPECT_EQ(asked, (c.home && *c.home) || found.path == xdg ? 0 : 1);
  }
  EXPECT_FALSE(fs::exists(dir / "no")) << "a home was made";
}

}  // namespace
