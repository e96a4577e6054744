// What `--help` and `--version` print, and the flags table of docs/flags.md: both from the registered flags and one
// table of notes, so the two cannot drift apart.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ozu {

struct FlagHelp {
  std::string name;
  int type = 0;
  std::string category;
  std::string default_text;  // Markdown: `value`, "empty", or a note's own wording
  std::string meaning;       // Markdown: the flag's description, then its note
};

// Every registered flag: those with a note in the note table's order, then the others by category and name.
std::vector<FlagHelp> CollectFlagHelp();
// The flags the note table names (each should be a registered flag: a renamed or removed one leaves its note
// behind).
std::vector<std::string> NotedFlagNames();

// "ozu_recompiled <version>".
std::string VersionText();
// The flag list for a terminal: what each flag does, its default, and how to set it.
std::string HelpText();
// The flags table of docs/flags.md, header line included, one row per flag.
std::string FlagsTableMarkdown();

// `-h`, `--help`, `--help=markdown` or `--version` among the flags (before `--`): prints the answer to stdout and
// gives the exit code (0); nothing otherwise.
std::optional<int> AnswerInfoRequest(const std::vector<std::string>& args);
// The names AnswerInfoRequest answers as --name, for the flags' reader to know their typos.
std::vector<std::string> InfoRequestNames();

}  // namespace ozu
