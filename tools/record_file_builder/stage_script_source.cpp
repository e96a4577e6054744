/*
 * Checks a stage script's text line by line and, if nothing is wrong, turns it into a record
 * object for the file writer. ReadStageScriptFile takes the stage number from the file name, then
 * hands the bytes to StageScriptProblems, which cuts out lines, has Parse split them into a word
 * and arguments, and passes the readable ones to the shared word and value checks. A single
 * problem keeps the object out of the writer. MissingStageScripts works from file names alone and
 * opens no file.
 */
#include "stage_script_source.h"

#include <cstdio>

#include "foundation/script_type_names.h"
#include "record_source.h"
#include "spawner/stage_script_words.h"

namespace ozu::records {

namespace {

// What the game holds of one line (its line record): sixteen arguments, and a pool for the word and every key and
// value, each with a zero byte.
constexpr size_t kMaxArguments = 16;
constexpr size_t kLinePool = 512;

// The range from '\t' to '\r' also takes in line feed, vertical tab and form feed. Plain
// comparisons keep the result independent of the locale, and bytes above 127 count as neither
// space nor letter.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// One line cut at its comment, parsed as the game's line record parses it. `why` is set when the game cannot read
// the line; an empty word with no `why` is a blank or comment line.
struct ParsedLine {
  StageScriptLine line;
  std::string why;
  bool content = false;  // anything but white space
};

// Stops at the first fault, when `line` may already hold the word and earlier arguments, so a
// caller must look at `why` before it uses `line`.
ParsedLine Parse(std::string_view text) {
  ParsedLine parsed;
  size_t p = 0, end = text.size();
  auto skip_space = [&] {
    while (p < end && IsSpace(text[p])) ++p;
  };
  auto skip_word = [&] {
    while (p < end && IsAlnum(text[p])) ++p;
  };
  skip_space();
  if (p >= end) return parsed;
  parsed.content = true;
  const size_t word = p;
  skip_word();
  if (p == word) {
    parsed.why = "it starts with no command word";
    return parsed;
  }
  // Counts the word and its zero byte. For "ab x(12)" the word takes 2 + 1 = 3 bytes and the
  // argument 1 + 2 + 2 = 5, so the line uses 8 of the 512.
  size_t pool = p - word + 1;
  if (pool > kLinePool) {
    parsed.why = "its command word is longer than the game holds";
    return parsed;
  }
  parsed.line.word = text.substr(word, p - word);
  for (;;) {
    skip_space();
    if (p >= end) return parsed;
    const size_t key = p;
    skip_word();
    // Also catches a "(" straight after the command word: in "ab(1)" the word ends at "(", and no
    // name can start there.
    if (p == key) {
      parsed.why = "an argument has no name (a run of letters and digits) before its \"(\"";
      return parsed;
    }
    const std::string_view name = text.substr(key, p - key);
    skip_space();
    if (p >= end || text[p] != '(') {
      parsed.why = stage_script::Shown(name) + " has no (value)";
      return parsed;
    }
    // The value runs to the first ")", so it may be empty or contain spaces and "(", but never a
    // ")". Spaces inside it are kept and count towards the pool.
    const size_t value = ++p;
    while (p < end && text[p] != ')') ++p;
    if (p >= end) {
      parsed.why = "no \")\" closes " + stage_script::Shown(name) + "(";
      return parsed;
    }
    // Tested before the argument is stored, so the sixteenth is accepted and a seventeenth is
    // refused.
    if (parsed.line.arguments.size() == kMaxArguments) {
      parsed.why = "it has more than 16 arguments";
      return parsed;
    }
    pool += name.size() + (p - value) + 2;
    if (pool > kLinePool) {
      parsed.why = "its words and values pass the 512 bytes the game holds for a line";
      return parsed;
    }
    parsed.line.arguments.emplace_back(name, text.substr(value, p - value));
    ++p;
  }
}

}  // namespace

std::vector<std::string> StageScriptProblems(std::string_view text) {
  std::vector<std::string> problems;
  const size_t zero = text.find('\0');
  const std::string_view read = text.substr(0, zero);  // the game stops at a zero byte
  int line_number = 1;
  int commands = 0;
  // Holds `line_number` by reference, so a problem gets the number current at the time of the
  // call; the counter may only move on once a line's problems are reported.
  auto problem = [&](const std::string& what) { problems.push_back(std::to_string(line_number) + ": " + what); };
  size_t p = 0;
  // Lines and comments are cut as the game's loader cuts them: CR LF is one break, a lone CR or LF one each.
  while (p < read.size()) {
    const size_t start = p;
    while (p < read.size() && read[p] != '\r' && read[p] != '\n' && read[p] != ';') ++p;
    const std::string_view line = read.substr(start, p - start);
    while (p < read.size() && read[p] != '\r' && read[p] != '\n') ++p;
    int breaks = 0;
    while (p < read.size() && (read[p] == '\r' || read[p] == '\n')) {
      if (read[p] == '\r' && p + 1 < read.size() && read[p + 1] == '\n') ++p;
      ++p;
      ++breaks;
    }
    const ParsedLine parsed = Parse(line);
    if (!parsed.why.empty()) {
      problem("the game cannot read the line (" + parsed.why + ") and skips it");
    } else if (!parsed.line.word.empty()) {
      // Both checks run on a readable line, so one line can yield value and word problems
      // together. Only a value problem stops it from counting as a command below.
      const std::string values = StageLineValueProblem(parsed.line);
      if (!values.empty()) problem(values + ": the game skips the line");
      const std::vector<StageLineProblem> words = StageLineProblems(parsed.line);
      for (const StageLineProblem& word : words) problem(word.what);
      bool command = false;
      for (const auto& c : stage_script::Commands()) command |= stage_script::SameWord(parsed.line.word, c.word);
      if (values.empty() && command) ++commands;
    }
    line_number += breaks;
  }
  if (zero != std::string_view::npos) {
    // No break follows the last text read before the zero byte, so `line_number` still names the
    // line that the byte stands on.
    problem("a zero byte: the game reads the script no further");
  }
  if (commands == 0) {
    line_number = 1;
    problem("the script holds no command: the game counts the stage as cleared once the arena is empty");
  }
  return problems;
}

namespace {
// The stage number of a script named stage_NN.txt, or -1 for another name.
int StageOfScript(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  auto digit = [&](size_t i) { return name[i] >= '0' && name[i] <= '9'; };
  // The length test must come first, since `digit` indexes the name unchecked. "stage_07.txt" has
  // 6 + 2 + 4 = 12 characters and gives 7; "stage_7.txt" has 11 and gives -1.
  if (name.size() != 12 || name.compare(0, 6, "stage_") != 0 || name.compare(8, 4, ".txt") != 0 || !digit(6) ||
      !digit(7))
    return -1;
  return (name[6] - '0') * 10 + (name[7] - '0');
}
}  // namespace

void ReadStageScriptFile(const std::filesystem::path& path, RecordFileWriter& writer) {
  const int stage = StageOfScript(path);
  if (stage < 0)
    throw WriteError(path.string() + ": a stage script is named stage_NN.txt (NN its stage number from 00)");
  if (stage >= int(kStageScriptCount))
    throw WriteError(path.string() + ": no stage " + std::to_string(stage) + " reads it (the game plays stages 00 to " +
                     std::to_string(kStageScriptCount - 1) + ")");
  const std::string text = ReadSourceBytes(path);
  const std::vector<std::string> problems = StageScriptProblems(text);
  if (!problems.empty()) {
    // Gathers all problems into one exception, a line for each in the form "path:LINE: what", so
    // an author can mend the script in one pass.
    std::string message;
    for (const std::string& problem : problems)
      message += (message.empty() ? "" : "\n") + path.string() + ":" + problem;
    throw WriteError(message);
  }
  ObjectDef object;
  // The key stays 0 and is thus derived from this name. "stage_07.txt" becomes "script.stage_07"
  // with id 7, and its text goes in whole, comments included.
  object.name = "script." + path.stem().string();
  object.type = "IdRecord";
  object.value = Value::Table({{"id", Value::Int(stage)}, {"text", Value::String(text)}});
  writer.AddObject(std::move(object));
}

std::vector<std::string> MissingStageScripts(const std::vector<std::filesystem::path>& scripts) {
  bool given[kStageScriptCount] = {};
  // Names that give no stage in range are passed over, and a stage given twice just sets its flag
  // again.
  for (const std::filesystem::path& script : scripts)
    if (const int stage = StageOfScript(script); stage >= 0 && stage < int(kStageScriptCount)) given[stage] = true;
  // With no scripts at all the folder is empty, and the messages show bare file names.
  const std::filesystem::path folder = scripts.empty() ? std::filesystem::path() : scripts.front().parent_path();
  std::vector<std::string> missing;
  for (uint32_t stage = 0; stage < kStageScriptCount; ++stage) {
    if (given[stage]) continue;
    char name[16];
    std::snprintf(name, sizeof(name), "stage_%02u.txt", unsigned(stage));
    missing.push_back((folder / name).string() +
                      ": missing: the game would have nothing to fight in the stage and count it as cleared once the "
                      "arena is empty");
  }
  return missing;
}

}  // namespace ozu::records
