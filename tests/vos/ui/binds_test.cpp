// The binds: a key given as a flag before its action exists, and the positional options of the command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/scratch_folder.h"
#include "vos/cvar/config_load.h"
#include "vos/cvar/cvar.h"
#include "vos/ui/binds.h"
#include "vos/ui/windowed_app.h"

namespace {

namespace fs = std::filesystem;

TEST(PositionalOptionsTest, PairedByIndexAsFarAsBothGo) {
  using vos::ui::PairPositionalOptions;
  EXPECT_TRUE(PairPositionalOptions({}, {"a", "b"}).empty());
  auto options = PairPositionalOptions({"target", "mode"}, {"", "fast", "extra"});
  EXPECT_EQ(options.size(), 2u);
  EXPECT_EQ(options.at("target"), "");  // an empty argument is a value, not a missing one
  EXPECT_EQ(options.at("mode"), "fast");
  EXPECT_EQ(PairPositionalOptions({"x", "x"}, {"1", "2"}).at("x"), "2");
}

// A bind's key is a flag before the window exists: the command line and the config file reach it, and the action
// that comes later keeps that key.
TEST(BindsTest, AKeyMadeAFlagAtStartUpKeepsTheKeyItWasGiven) {
  auto press = [](const char* key) {
    vos::ui::KeyEvent e;
    e.key = key;
    return vos::ui::ProcessKeyEvent(e);
  };
  vos::cvar::ResetSourcesForTesting();
  vos::cvar::TakeFlagWarnings();  // what earlier tests' config files left
  int runs = 0;
  {
    vos::ui::BindKeyRegistrar key("bind_test", "F9", "Test bind");
    vos::cvar::Init(std::vector<std::string>{"--bind_test=F11"});
    EXPECT_TRUE(vos::cvar::TakeFlagErrors().empty());
    EXPECT_TRUE(vos::cvar::TakeFlagWarnings().empty());
    EXPECT_FALSE(vos::ui::IsBindRegistered("bind_test"));
    EXPECT_FALSE(press("F11"));  // no action yet

    vos::ui::RegisterBind("bind_test", "F9", "Test bind", [&] { ++runs; });
    EXPECT_TRUE(vos::ui::IsBindRegistered("bind_test"));
    EXPECT_FALSE(press("F9"));
    EXPECT_TRUE(press("F11"));
    EXPECT_EQ(runs, 1);

    vos::ui::UnregisterBind("bind_test");
    EXPECT_FALSE(vos::ui::IsBindRegistered("bind_test"));
    EXPECT_FALSE(press("F11"));
    EXPECT_EQ(vos::cvar::GetFlag("bind_test"), "F11");  // the flag stays for the next window

    fs::path config = ozu::test::FreshTestFolder("binds") / "binds_test.toml";
    std::ofstream(config, std::ios::trunc) << "[Binds]\nbind_test = \"F12\"\n";
    vos::cvar::ResetSourcesForTesting();
    ASSERT_TRUE(vos::cvar::LoadConfig(config));
    EXPECT_EQ(vos::cvar::GetFlag("bind_test"), "F12");
  }
  EXPECT_FALSE(vos::cvar::GetFlag("bind_test"));

  // A bind with no such flag comes and goes with its action.
  vos::ui::RegisterBind("bind_later", "F10", "Test bind", [&] { ++runs; });
  EXPECT_EQ(vos::cvar::GetFlag("bind_later"), "F10");
  EXPECT_TRUE(press("F10"));
  vos::ui::UnregisterBind("bind_later");
  EXPECT_FALSE(vos::cvar::GetFlag("bind_later"));
  EXPECT_EQ(runs, 2);
  vos::cvar::ResetSourcesForTesting();
}

}  // namespace
