// The stage scripts (data/stages/stage_NN.txt, NN the stage number from 00): each is checked line by line as the
// game will read it, and joins the named record data file as the id record of its stage.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "record_writer.h"

namespace ozu::records {

// Every line of a script text the game would read other than it says, as "LINE: what" (lines from 1, as the game
// counts them): a line it cannot read, a word or value it does not know, a zero byte (the game reads no further),
// and a script that holds no command. None when the game loads the text as written.
std::vector<std::string> StageScriptProblems(std::string_view text);

// Reads one script into the writer as the id record `script.stage_NN`. Throws WriteError naming the file and line
// of every problem, or a file not named stage_NN.txt for a stage the game plays (00 to 19).
void ReadStageScriptFile(const std::filesystem::path& path, RecordFileWriter& writer);

// Every stage the given scripts leave without one, as "FOLDER/stage_NN.txt: what" (the folder of the first script):
// the game would have nothing to fight there. None when each stage from 00 to 19 has a script.
std::vector<std::string> MissingStageScripts(const std::vector<std::filesystem::path>& scripts);

}  // namespace ozu::records
