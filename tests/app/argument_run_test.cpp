// The real program given what it cannot take (an argument that is not a flag, a key no press gives, a script line
// of megabytes) and the folders of its config file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/program_run.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

class ArgumentRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ozu::test::FreshTestFolder("argument_run");
    game_ = dir_ / "game";
    ozu::test::CopyGameData(game_);
  }
  // Headless and unthrottled, with no frame limit unless `args` gives one: what is refused must end the run by
  // itself. The default user folder is the test's. The output is stdout, stderr and then the log.
  int Run(const fs::path& program, const std::string& args, std::string* output, const std::string& environment = "",
          const fs::path& log = {}) {
    const fs::path out = dir_ / "out.txt";
    std::ostringstream cmd;
    // In a working folder of its own: a relative path taken from it lands in the test's folder.
    fs::create_directories(dir_ / "cwd");
    cmd << "cd " << (dir_ / "cwd").string() << " && exec env XDG_DATA_HOME=" << (dir_ / "xdg").string() << " " << environment << " " << program.string()
        << " --headless=true --throttle=false --gpu_plugin= " << args << " >" << out.string() << " 2>&1";
    const int exit_code = ozu::test::RunShell(cmd.str());
    output->clear();
    for (const fs::path& file : {out, log}) {
      if (file.empty()) continue;
      std::stringstream text;
      text << std::ifstream(file).rdbuf();
      *output += text.str();
    }
    return exit_code;
  }
  // The program's own flags for the test's folders.
  std::string Folders() const {
    return "--game_data_root=" + game_.string() + " --user_data_root=" + (dir_ / "user").string() +
           " --log_file=" + (dir_ / "log.txt").string();
  }
  const fs::path& Program() const { return ozu::test::Program(); }
  // Each of `cases` (the arguments, what the refusal says) ends the start with 1 before the game loads. A frame limit
  // of its own comes before what is given: taken in silence, each would play to it and exit 0, where it would
  // otherwise play until the test's time limit.
  void ExpectEachRefusedAtTheStart(std::initializer_list<std::pair<const char*, const char*>> cases) {
    for (const auto& [args, said] : cases) {
      SCOPED_TRACE(args);
      std::string output;
      EXPECT_EQ(Run(Program(), Folders() + " --max_frames=600 " + args, &output), 1) << output;
      EXPECT_NE(output.find(std::string("[critical] ") + said), std::string::npos) << output;
      EXPECT_EQ(output.find("Loaded game"), std::string::npos) << output;
    }
  }

  fs::path dir_, game_;
};

// An argument dropped without a word would leave a run meant to stop after five frames playing for ever; a key no
// press can give would leave its overlay shut for good.
TEST_F(ArgumentRunTest, WhatTheProgramCannotTakeEndsTheStartUpNamed) {
  ExpectEachRefusedAtTheStart({
      {"-max_frames=5",
       "Argument '-max_frames=5' is not a flag: the program takes only flags, written --name=value (did you mean "
       "--max_frames=5?)"},
      {"max_frames=5", "Argument 'max_frames=5' is not a flag"},
      {"-- --max_frames=5",
       "Argument '--max_frames=5' after '--' is not taken: the program takes only flags, written --name=value, and "
       "'--' ends them"},
      {"--bind_console=NoSuchKey",
       "Invalid value for flag --bind_console: 'NoSuchKey' (expected a key: F1 to F12, Backtick, Enter or SDL's name "
       "of one, such as A, Tab or Space)"},
      {"--bind_settings=", "Invalid value for flag --bind_settings: ''"},
      // A region is 16 bits: a larger one would be taken as another without a word.
      {"--console_region=65536",
       "Invalid value for flag --console_region: '65536' (expected a region from 0 to 65535)"},
  });
}

// A flag's name mistyped, and a '--' at the end with nothing to end, stop the start: taken in silence, the run
// would play to its own frame limit (or for ever, had the typo been that limit) and end 0.
TEST_F(ArgumentRunTest, AMistypedFlagOrATrailingEndOfFlagsEndsTheStartUp) {
  ExpectEachRefusedAtTheStart({
      {"--max-frames=60", "Unknown flag --max-frames=60: did you mean --max_frames=60?"},
      {"--Max_Frames=5", "Unknown flag --Max_Frames=5: did you mean --max_frames=5?"},
      {"--helpp", "Unknown flag --helpp: did you mean --help?"},
      {"--", "Argument '--' at the end is not taken"},
  });
}

// A variable of no flag is a typo like an unknown key of the config file: said, and the run goes on.
TEST_F(ArgumentRunTest, AnEnvironmentVariableOfNoFlagIsAWarning) {
  std::string output;
  EXPECT_EQ(Run(Program(), Folders() + " --max_frames=5", &output, "OZU_max_frame=5", dir_ / "log.txt"), 0) << output;
  EXPECT_NE(output.find("[warning] Unknown flag OZU_max_frame in the environment (ignored)"), std::string::npos)
      << output;
}

// One bad line of megabytes in an input script is quoted by its start, not copied whole into the log.
TEST_F(ArgumentRunTest, AHugeBadScriptLineIsQuotedByItsStart) {
  const fs::path script = dir_ / "long.txt";
  std::ofstream(script) << "0 0 a " << std::string(10'000'000, '1') << "\n";
  std::string output;
  EXPECT_EQ(Run(Program(), Folders() + " --input_script=" + script.string(), &output, "", dir_ / "log.txt"), 1)
      << output.substr(0, 2000);
  EXPECT_NE(output.find(script.string() + ":1: not a pad event (frame pad control value): 0 0 a 1111"),
            std::string::npos)
      << output.substr(0, 2000);
  EXPECT_NE(output.find("... (cut at 256 of 10000006 bytes)"), std::string::npos) << output.substr(0, 2000);
  EXPECT_LT(output.size(), 16'384u) << output.substr(0, 2000);
}

// The config file's [Storage] paths and log file are used as the environment's are, below the command line; a
// relative one is the config's folder's. The folder is locked and the log opened where they say.
TEST_F(ArgumentRunTest, TheConfigsFoldersAndLogFileAreUsed) {
  // A program of its own, so that the config beside it is the test's.
  const fs::path bin = dir_ / "bin";
  ozu::test::ProgramIn(bin);
  std::ofstream(bin / "ozu_recompiled.toml") << "[Storage]\ngame_data_root = \"../game\"\nuser_data_root = \"saves\"\n"
                                                "[Logging]\nlog_file = \"run.log\"\n";
  std::string output;
  EXPECT_EQ(Run(bin / "ozu_recompiled", "--max_frames=5", &output, "", bin / "run.log"), 0) << output;
  EXPECT_NE(output.find("Title terminated; hard-exiting process."), std::string::npos) << output;
  EXPECT_TRUE(fs::exists(bin / "saves" / "ozu_recompiled.lock"));
  EXPECT_FALSE(fs::exists(dir_ / "xdg")) << "nothing in the default user folder";
  EXPECT_FALSE(fs::exists(bin / "logs")) << "nothing in the default log";
  EXPECT_TRUE(fs::is_empty(dir_ / "cwd")) << "nothing in the working folder";

  // The command line's folder wins.
  EXPECT_EQ(Run(bin / "ozu_recompiled", "--max_frames=5 --user_data_root=" + (dir_ / "mine").string(), &output),
            0)
      << output;
  EXPECT_TRUE(fs::exists(dir_ / "mine" / "ozu_recompiled.lock"));

  // A folder of the home written as a shell writes it is the home's (the test's own HOME), not a folder named `~`
  // beside the config.
  fs::create_directories(dir_ / "home");
  std::ofstream(bin / "ozu_recompiled.toml", std::ios::trunc)
      << "[Storage]\ngame_data_root = \"../game\"\nuser_data_root = \"~/ozu-saves\"\n"
         "[Logging]\nlog_file = \"~/run.log\"\n";
  EXPECT_EQ(Run(bin / "ozu_recompiled", "--max_frames=5", &output, "HOME=" + (dir_ / "home").string(),
                dir_ / "home" / "run.log"),
            0)
      << output;
  EXPECT_TRUE(fs::exists(dir_ / "home" / "ozu-saves" / "ozu_recompiled.lock")) << output;
  EXPECT_FALSE(fs::exists(bin / "~")) << output;
}

// With no --user_data_root the saves go where the XDG rules put them, or nowhere: a relative XDG_DATA_HOME is
// ignored (never the working folder's), and a HOME that does not exist ends the start-up named, nothing made.
TEST_F(ArgumentRunTest, TheDefaultUserFolderIsTheXdgOneOrNone) {
  const std::string folders = "--game_data_root=" + game_.string() + " --log_file=" + (dir_ / "log.txt").string();
  const fs::path home = dir_ / "home";
  fs::create_directories(home);
  std::string output;
  EXPECT_EQ(Run(Program(), folders + " --max_frames=5", &output, "XDG_DATA_HOME=data HOME=" + home.string(),
                dir_ / "log.txt"),
            0)
      << output;
  EXPECT_TRUE(fs::exists(home / ".local" / "share" / "ozu_recompiled" / "ozu_recompiled.lock")) << output;
  EXPECT_TRUE(fs::is_empty(dir_ / "cwd")) << "the working folder was used";
  EXPECT_NE(output.find("[warning] XDG_DATA_HOME is data, which is not an absolute path: it is ignored"),
            std::string::npos)
      << output;

  fs::remove(dir_ / "log.txt");
  const fs::path missing = dir_ / "no" / "such" / "home";
  EXPECT_EQ(Run(Program(), folders + " --max_frames=5", &output, "XDG_DATA_HOME= HOME=" + missing.string(),
                dir_ / "log.txt"),
            1)
      << output;
  EXPECT_NE(output.find("[critical] HOME is " + missing.string() + ", which does not exist: there is no default "
                        "user data folder; give one with --user_data_root=<folder>"),
            std::string::npos)
      << output;
  EXPECT_FALSE(fs::exists(dir_ / "no")) << "a home was made";
  EXPECT_TRUE(fs::is_empty(dir_ / "cwd")) << "the working folder was used";
}

// A default user folder that cannot be made is named with where it came from and the flag that gives another; a
// umask that takes the owner's rights leaves every folder the program makes usable by its owner.
TEST_F(ArgumentRunTest, TheDefaultUserFolderIsNamedWithItsOriginAndMadeUsableUnderAnyUmask) {
  const std::string folders = "--game_data_root=" + game_.string() + " --log_file=" + (dir_ / "log.txt").string();
  std::ofstream(dir_ / "a file") << "x";
  std::string output;
  EXPECT_EQ(Run(Program(), folders + " --max_frames=5", &output, "XDG_DATA_HOME='" + (dir_ / "a file").string() + "'",
                dir_ / "log.txt"),
            1)
      << output;
  EXPECT_NE(output.find("[critical] The user data folder " + (dir_ / "a file" / "ozu_recompiled").string() +
                        " cannot be made: Not a directory; it comes from XDG_DATA_HOME=" + (dir_ / "a file").string() +
                        "; give another with --user_data_root=<folder>"),
            std::string::npos)
      << output;
  EXPECT_EQ(output.find("Filesystem error while starting"), std::string::npos) << output;

  fs::remove(dir_ / "log.txt");
  const fs::path user = dir_ / "xdg" / "ozu_recompiled";
  const mode_t before = ::umask(0177);
  const int code = Run(Program(), folders + " --max_frames=5", &output, "", dir_ / "log.txt");
  ::umask(before);
  EXPECT_EQ(code, 0) << output;
  ASSERT_TRUE(fs::exists(user / "ozu_recompiled.lock")) << output;
  for (fs::path step = user; step != dir_; step = step.parent_path()) {
    struct stat info {};
    ASSERT_EQ(::stat(step.c_str(), &info), 0) << step;
    EXPECT_EQ(info.st_mode & 0777, 0700u) << step;
  }
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(user)) {
    if (!entry.is_directory()) continue;
    struct stat info {};
    ASSERT_EQ(::stat(entry.path().c_str(), &info), 0) << entry.path();
    EXPECT_EQ(info.st_mode & 0777, 0700u) << entry.path();
  }
}

// A user folder its owner cannot enter (its owner's rights taken off since it was made) is named with its mode and
// what to do, not as a lock that fails. Root enters any folder: its run gives that power up.
TEST_F(ArgumentRunTest, AUserFolderItsOwnerCannotEnterIsNamedWithItsMode) {
  const std::string without_override = ozu::test::WithoutFileOverride();
  if (!without_override.empty() && std::system((without_override + "true").c_str()) != 0)
    GTEST_SKIP() << "root's file override cannot be given up here";
  const fs::path user = dir_ / "user";
  fs::create_directories(user);
  ASSERT_EQ(::chmod(user.c_str(), 0600), 0);
  const fs::path program = without_override + Program().string();
  std::string output;
  const int code = Run(program, Folders() + " --max_frames=5", &output, "", dir_ / "log.txt");
  ASSERT_EQ(::chmod(user.c_str(), 0700), 0);
  EXPECT_EQ(code, 1) << output;
  const std::string uid = std::to_string(::geteuid());
  EXPECT_NE(output.find("[critical] The user data folder " + user.string() + " cannot be used: Permission denied "
                        "(its mode is 0600, its owner uid " + uid + "; this program runs as uid " + uid +
                        "); if it is yours, give it back its owner's rights with chmod u+rwx " + user.string() +
                        "; it is the one --user_data_root gives"),
            std::string::npos)
      << output;
  EXPECT_EQ(output.find("cannot be locked"), std::string::npos) << output;
  EXPECT_EQ(output.find("Filesystem error while starting"), std::string::npos) << output;
}

// A user folder on a file system mounted read-only is said as such, with what helps, however its mode reads: no
// chmod can mend it (chmod itself fails there). Given as a folder that exists and as one to be made inside it.
TEST_F(ArgumentRunTest, AUserFolderOnAReadOnlyMountIsSaidAsTheMount) {
  // A mount namespace of the run's own, where a bind mount of the scratch folder is made read-only; inside it, a
  // mount whose name begins as the user folder's does ("us" of "user"), which is not the folder's.
  const fs::path mount = dir_ / "mount";
  fs::create_directories(mount / "user");
  fs::create_directories(mount / "us");
  const std::string read_only = "unshare --mount --map-root-user sh -c 'mount --bind \"$0\" \"$0\" && mount -o "
                                "remount,bind,ro \"$0\" \"$0\" && mount -t tmpfs none \"$0/us\" && exec \"$@\"' " +
                                mount.string() + " ";
  if (std::system((read_only + "true").c_str()) != 0) GTEST_SKIP() << "no mount namespace can be made here";
  const std::string rest = " --game_data_root=" + game_.string() + " --log_file=" + (dir_ / "log.txt").string() +
                           " --max_frames=5";
  for (const auto& [user, verb] : {std::pair{mount / "user", "used"}, std::pair{mount / "new" / "user", "made"}}) {
    SCOPED_TRACE(user);
    fs::remove(dir_ / "log.txt");
    std::string output;
    EXPECT_EQ(Run(read_only + Program().string(), "--user_data_root=" + user.string() + rest, &output, "",
                  dir_ / "log.txt"),
              1)
        << output;
    EXPECT_NE(output.find("[critical] The user data folder " + user.string() + " cannot be " + verb +
                          ": the file system mounted at " + mount.string() + " is mounted read-only, which no "
                          "chmod changes; mount it writable, or give another folder with --user_data_root=<folder>; "
                          "it is the one --user_data_root gives"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("chmod u+rwx"), std::string::npos) << output;
  }
  EXPECT_FALSE(fs::exists(mount / "new")) << "a folder was made on the read-only mount";
}

// A user folder that cannot be made, for the folder it goes in cannot be written, is named with that folder's mode,
// where the user folder came from and what to do. Root writes any folder: its run gives that power up.
TEST_F(ArgumentRunTest, AUserFolderWhoseParentCannotBeWrittenIsNamedWithTheParentsMode) {
  const std::string without_override = ozu::test::WithoutFileOverride();
  if (!without_override.empty() && std::system((without_override + "true").c_str()) != 0)
    GTEST_SKIP() << "root's file override cannot be given up here";
  const fs::path parent = dir_ / "xdg";
  fs::create_directories(parent);
  ASSERT_EQ(::chmod(parent.c_str(), 0555), 0);
  std::string output;
  const int code = Run(without_override + Program().string(),
                       "--game_data_root=" + game_.string() + " --log_file=" + (dir_ / "log.txt").string() +
                           " --max_frames=5",
                       &output, "", dir_ / "log.txt");
  ASSERT_EQ(::chmod(parent.c_str(), 0700), 0);
  EXPECT_EQ(code, 1) << output;
  const std::string uid = std::to_string(::geteuid());
  EXPECT_NE(output.find("[critical] The user data folder " + (parent / "ozu_recompiled").string() +
                        " cannot be made: Permission denied: the folder " + parent.string() +
                        " it would be made in cannot be written to (its mode is 0555, its owner uid " + uid +
                        "; this program runs as uid " + uid + "); if it is yours, give it back its owner's rights "
                        "with chmod u+rwx " + parent.string() + "; it comes from XDG_DATA_HOME=" + parent.string() +
                        "; give another with --user_data_root=<folder>"),
            std::string::npos)
      << output;
}

}  // namespace
