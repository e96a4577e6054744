// The build's check of the stage scripts: every line the game would read other than it says is refused with its
// file and line, before the data file is written.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "record_source.h"
#include "stage_script_source.h"
#include "support/scratch_folder.h"

namespace ozu::test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

TEST(StageScriptBuildTest, EveryLineTheGameWouldReadOtherwiseIsRefusedWithItsLine) {
  struct Case {
    std::string text;
    std::vector<std::string> problems;
  };
  const std::string wait = "Wait time(1)\n";  // a command, so that only the line after it is at fault
  const Case cases[] = {
      {wait + "Spawn cont(4) type(wanderer)",
       {"2: Spawn reads no argument cont(4) (it reads count, type, distance and maxdistance): the game ignores it"}},
      {wait + "Spawn count(4) type(wandrer)",
       {"2: type(wandrer) names no enemy type: the game makes no enemy of the line"}},
      {wait + "Spawn count(4) type()", {"2: type() names no enemy type: the game makes no enemy of the line"}},
      {wait + "Spawn count(4)", {"2: the line names no type(...): the game makes no enemy of it"}},
      {wait + "Ring count(6) type(wanderer) distance(260) at(center)",
       {"2: at(center) is not an anchor of Ring (player or centre): the ring goes round the player"}},
      {wait + "Ring count(6) type(wanderer) distance(260) at(NW)",
       {"2: at(NW) is not an anchor of Ring (player or centre): the ring goes round the player"}},
      {wait + "Cluster type(twins) at(middle) count(2)",
       {"2: at(middle) is not an anchor of Cluster (N, NE, E, SE, S, SW, W, NW, centre, corner or player): the "
        "cluster gathers at the centre"}},
      {wait + "Side side(Q) type(dart)",
       {"2: side(Q) names no side (N, S, E or W, by its first letter): the game makes no enemy of the line"}},
      {wait + "Side type(dart)", {"2: the line names no side(...): the game makes no enemy of it"}},
      {"Wait tme(3)", {"1: Wait reads no argument tme(3) (it reads time): the game ignores it"}},
      {wait + "Spawn count(2) type(snake) count(3)",
       {"2: count(3) is given a second time: the game reads only the first"}},
      {wait + "Spawn count(300) type(snake)",
       {"2: count(300) is not a whole number from 0 to 256: the game skips the line"}},
      {wait + "Spwan count(2) type(diamond)",
       {"2: no command \"Spwan\" (Spawn, Wait, Side, Ring or Cluster): the game skips the line"}},
      {wait + "-Spawn count(2) type(diamond)",
       {"2: the game cannot read the line (it starts with no command word) and skips it"}},
      {wait + "Spawn count 2", {"2: the game cannot read the line (count has no (value)) and skips it"}},
      {wait + "Spawn count(2", {"2: the game cannot read the line (no \")\" closes count() and skips it"}},
      {wait + "Spawn (2)",
       {"2: the game cannot read the line (an argument has no name (a run of letters and digits) before its "
        "\"(\") and skips it"}},
      {wait + "Spawn" +
           [] {
             std::string pairs;
             for (int i = 0; i < 17; ++i) pairs += " count(1)";
             return pairs;
           }(),
       {"2: the game cannot read the line (it has more than 16 arguments) and skips it"}},
      {wait + "Spawn type(" + std::string(502, 'x') + ")",
       {"2: the game cannot read the line (its words and values pass the 512 bytes the game holds for a line) and "
        "skips it"}},
      // Lines are counted as the game counts them: CR LF is one break, a lone CR or LF one each.
      {"Wait time(1)\r\n\r\nWait time(2)\rSpwan\n\nWait tme(1)",
       {"4: no command \"Spwan\" (Spawn, Wait, Side, Ring or Cluster): the game skips the line",
        "6: Wait reads no argument tme(1) (it reads time): the game ignores it"}},
      {"Spawn count(4) type(wanderer)\nWait time(3)\0Spawn count(4) type(diamond)\n"s,
       {"2: a zero byte: the game reads the script no further"}},
      {"; only a comment\n\n   \n",
       {"1: the script holds no command: the game counts the stage as cleared once "
        "the arena is empty"}},
      {"Spwan count(1) type(snake)",
       {"1: no command \"Spwan\" (Spawn, Wait, Side, Ring or Cluster): the game skips the line",
        "1: the script holds no command: the game counts the stage as cleared once the arena is empty"}},
      {"Spawn count(300) type(snake)",  // a command the game skips is none
       {"1: count(300) is not a whole number from 0 to 256: the game skips the line",
        "1: the script holds no command: the game counts the stage as cleared once the arena is empty"}},
      {"Spawn cont(4) type(wandrer)",  // each fault of a line
       {"1: Spawn reads no argument cont(4) (it reads count, type, distance and maxdistance): the game ignores it",
        "1: type(wandrer) names no enemy type: the game makes no enemy of the line"}},
      // What the game reads as written: letter case is free, a side is its first letter, comments and blanks.
      {"spawn COUNT(2) Type(Snake) ; two snakes\n\n  ; a comment\nRing count(3) type(star) at(CENTRE) angle(-30)\n"
       "Side side(north) type(mine) layout(1)\nCluster type(chain) at(corner) count(1) distance(50)\nWait time()",
       {}},
      // A script wholly in capitals, as the game loads it; its one command is counted.
      {"SPAWN COUNT(2) TYPE(SNAKE) DISTANCE(40) MAXDISTANCE(90)", {}},
      {"RING COUNT(3) TYPE(STAR) AT(PLAYER) DISTANCE(50) ANGLE(10)\nRING COUNT(3) TYPE(STAR) AT(CENTRE)\n"
       "SIDE SIDE(S) TYPE(MINE) LAYOUT(2)\nCLUSTER TYPE(CHAIN) AT(NE) COUNT(1) DISTANCE(50)\nWAIT TIME(2)",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(records::StageScriptProblems(c.text), c.problems);
  }
}

// The game reads a text only up to a zero byte: a record source's text holding one is refused too.
TEST(StageScriptBuildTest, ATextHoldingAZeroByteIsRefused) {
  records::RecordFileWriter writer;
  records::ReadSourceFile(fs::path(OZU_SOURCE_DIR) / "data" / "records" / "schema.toml", writer);
  records::ReadSourceText(
      "[[object]]\nname = \"style\"\ntype = \"ShapeStyle\"\n[object.value]\n"
      "name = \"core\\u0000glow\"\n",
      "extra", writer);
  try {
    writer.Write(2);
    ADD_FAILURE() << "written";
  } catch (const records::WriteError& e) {
    EXPECT_NE(std::string(e.what()).find("a text holds a zero byte"), std::string::npos) << e.what();
  }
}

// The build runs the tool over the scripts: a faulty one, a stage without one, one for a stage the game never plays,
// a script given as a record source or a source it cannot read stops it with every problem, by file and line, and
// no data file is written.
TEST(StageScriptBuildTest, TheToolRefusesAFaultyScriptAndWritesNoFile) {
  const fs::path folder = FreshTestFolder("stage_build");
  const fs::path tool = fs::path(OZU_BINARY_DIR) / "tools" / "record_file_builder" / "record_file_builder";
  const fs::path data = fs::path(OZU_SOURCE_DIR) / "data";
  const std::string removed, a_folder = "/";  // texts that put no file or a folder in the source's place
  struct Case {
    std::string name, text;  // a script or record source written into the authored scripts' folder
    std::vector<std::string> lines;  // of the tool's error output, the folder's path before each; none: it writes
  };
  const Case cases[] = {
      {"stage_03.txt",
       "Spawn count(4) type(wanderer)\nWait tme(3)\nRing count(2) type(diamond) at(center)\n",
       {"stage_03.txt:2: Wait reads no argument tme(3)", "stage_03.txt:3: at(center) is not an anchor of Ring"}},
      {"stage_3.txt", "Wait time(1)\n", {"stage_3.txt: a stage script is named stage_NN.txt"}},
      {"stage_20.txt", "Wait time(1)\n", {"stage_20.txt: no stage 20 reads it (the game plays stages 00 to 19)"}},
      {"stage_07.txt",
       removed,
       {"stage_07.txt: missing: the game would have nothing to fight in the stage and count it as cleared once the "
        "arena is empty"}},
      {"extra.toml",
       "[[object]]\nname = \"script.stage_21\"\ntype = \"IdRecord\"\n[object.value]\nid = 3\n"
       "text = \"Spawn count(4) type(wandrer)\"\n",
       {"extra.toml: object 'script.stage_21': an IdRecord is a stage script; write it as data/stages/stage_NN.txt"}},
      {"extra.toml",
       "[[object]]\nname = \"style\"\ntype = \"ShapeStyle\"\n[object.labels.s]\ntype = \"IdRecord\"\nid = 3\n",
       {"extra.toml: object 'style', label 's': an IdRecord is a stage script"}},
      {"stage_05.txt", a_folder, {"stage_05.txt: cannot be read (not a regular file)"}},
      {"extra.toml", a_folder, {"extra.toml: cannot be read (not a regular file)"}},
      {"stage_00.txt", "Wait time(1)\n", {}},  // the authored scripts with one changed as it may be
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const auto& entry : fs::directory_iterator(data / "stages"))
      fs::copy_file(entry.path(), folder / entry.path().filename());
    fs::remove(folder / c.name);
    if (c.text == a_folder)
      fs::create_directory(folder / c.name);
    else if (c.text != removed)
      std::ofstream(folder / c.name, std::ios::binary) << c.text;
    std::string sources = "'" + (data / "records" / "schema.toml").string() + "'";
    for (const auto& entry : fs::directory_iterator(folder)) sources += " '" + entry.path().string() + "'";
    const fs::path out = folder / "records.bin", errors = folder / "errors.txt";
    const std::string command =
        "'" + tool.string() + "' --version 2 --out '" + out.string() + "' " + sources + " 2>'" + errors.string() + "'";
    const int status = std::system(command.c_str());
    std::ifstream in(errors);
    const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.lines.empty() ? 0 : 1) << said;
    for (const std::string& line : c.lines)
      EXPECT_NE(said.find("record_file_builder: " + (folder / line).string()), std::string::npos) << said;
    EXPECT_EQ(fs::exists(out), c.lines.empty());
  }
}

}  // namespace
}  // namespace ozu::test
