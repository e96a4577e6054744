// The words of a stage script (its five commands, the arguments each one reads, the anchors and sides) and the
// checks of one parsed line against them. Host code only: the game's loader names what a line gets wrong, and the
// tool that builds the data file refuses it, so the two can never disagree on what a script may say.
#pragma once

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/script_type_names.h"

namespace ozu {

inline constexpr int32_t kAnchorCount = 11;
inline constexpr const char* kAnchorNames[kAnchorCount] = {"N", "NE", "E",      "SE",     "S",     "SW",
                                                           "W", "NW", "centre", "corner", "player"};

// One line as parsed: its command word and its arguments, key and value, in the line's order.
struct StageScriptLine {
  std::string_view word;
  std::vector<std::pair<std::string_view, std::string_view>> arguments;
};

// What a line names that the game does not know, or reads other than it says. The game loads such a line as it
// reads it (the text says how) and logs the problem; the build refuses it.
struct StageLineProblem {
  std::string what;
};

namespace stage_script {

inline bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// A command word and the argument keys it reads; `makes` when it makes enemies (and so needs a type).
struct CommandWords {
  const char* word;
  std::vector<const char*> keys;
  bool makes;
};
inline const std::vector<CommandWords>& Commands() {
  static const std::vector<CommandWords> commands = {
      {"Spawn", {"count", "type", "distance", "maxdistance"}, true},
      {"Wait", {"time"}, false},
      {"Side", {"side", "type", "layout"}, true},
      {"Ring", {"count", "type", "distance", "angle", "at"}, true},
      {"Cluster", {"type", "at", "distance", "count"}, true},
  };
  return commands;
}

// "a, b or c".
inline std::string Alternatives(const std::vector<const char*>& words, const char* last = " or ") {
  std::string text;
  for (size_t i = 0; i < words.size(); ++i)
    text += std::string(i == 0 ? "" : i + 1 == words.size() ? last : ", ") + words[i];
  return text;
}

// A script's own text as a message shows it: at most 80 characters, anything unprintable as '?'.
inline std::string Shown(std::string_view text) {
  std::string shown;
  for (size_t i = 0; i < text.size() && shown.size() < 80; ++i)
    shown += text[i] >= 32 && text[i] < 127 ? text[i] : '?';
  return shown;
}

inline std::string Argument(std::string_view key, std::string_view value) {
  return Shown(key) + "(" + Shown(value) + ")";
}

// The first argument of `key` (as the game's look-up finds it), or null.
inline const std::pair<std::string_view, std::string_view>* Find(const StageScriptLine& line, std::string_view key) {
  for (const auto& argument : line.arguments)
    if (SameWord(argument.first, key)) return &argument;
  return nullptr;
}

}  // namespace stage_script

// Why the line's numbers cannot be used ("" when they can): every bounded key must hold a finite number in range,
// whole where the command reads a whole number. The game skips such a line. Counts beyond a few hundred would stall
// a frame making them; times and distances beyond these are typing errors. A layout other than 1 or 2 is the full
// line, so any whole number that fits is one.
inline std::string StageLineValueProblem(const StageScriptLine& line) {
  struct Bounds {
    const char* key;
    bool whole;
    double low, high;
  };
  static constexpr Bounds kBounds[] = {
      {"count", true, 0, 256},          {"layout", true, INT32_MIN, INT32_MAX}, {"time", false, 0, 3600},
      {"distance", false, 0, 10000},    {"maxdistance", false, 0, 10000},       {"angle", false, -3600, 3600},
  };
  for (const Bounds& bounds : kBounds) {
    const auto* argument = stage_script::Find(line, bounds.key);
    if (!argument || argument->second.empty()) continue;  // "time()" reads as 0, as a missing key does
    const std::string text(argument->second);
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    const bool number = end != text.c_str() && *end == 0 && errno != ERANGE && std::isfinite(value);
    if (!number || value < bounds.low || value > bounds.high || (bounds.whole && value != std::floor(value))) {
      char range[64];
      std::snprintf(range, sizeof(range), "%s from %.0f to %.0f", bounds.whole ? "a whole number" : "a number",
                    bounds.low, bounds.high);
      return stage_script::Argument(bounds.key, text) + " is not " + range;
    }
  }
  return {};
}

// Every word of the line that names nothing its command reads, each with what the game makes of it.
inline std::vector<StageLineProblem> StageLineProblems(const StageScriptLine& line) {
  using namespace stage_script;
  std::vector<StageLineProblem> problems;
  const CommandWords* command = nullptr;
  std::vector<const char*> words;
  for (const CommandWords& c : Commands()) {
    words.push_back(c.word);
    if (SameWord(line.word, c.word)) command = &c;
  }
  if (!command) {
    problems.push_back({"no command \"" + Shown(line.word) + "\" (" + Alternatives(words) +
                        "): the game skips the line"});
    return problems;
  }
  const std::string name = command->word;
  for (size_t i = 0; i < line.arguments.size(); ++i) {
    const auto& [key, value] = line.arguments[i];
    bool known = false;
    for (const char* k : command->keys) known |= SameWord(key, k);
    if (!known) {
      problems.push_back({name + " reads no argument " + Argument(key, value) + " (it reads " +
                          Alternatives(command->keys, " and ") + "): the game ignores it"});
    } else if (Find(line, key) != &line.arguments[i]) {
      problems.push_back({Argument(key, value) + " is given a second time: the game reads only the first"});
    }
  }
  if (command->makes) {
    const auto* type = Find(line, "type");
    bool named = false;
    for (const ScriptTypeName& t : kScriptTypeNames) named |= type && SameWord(type->second, t.name);
    if (!type)
      problems.push_back({"the line names no type(...): the game makes no enemy of it"});
    else if (!named)
      problems.push_back(
          {Argument("type", type->second) + " names no enemy type: the game makes no enemy of the line"});
  }
  if (name == "Side") {
    const auto* side = Find(line, "side");
    const char first = side && !side->second.empty() ? side->second[0] : 0;
    if (!side)
      problems.push_back({"the line names no side(...): the game makes no enemy of it"});
    else if (!first || std::string_view("NSEWnsew").find(first) == std::string_view::npos)
      problems.push_back({Argument("side", side->second) +
                          " names no side (N, S, E or W, by its first letter): the game makes no enemy of the line"});
  }
  if (name == "Ring" || name == "Cluster") {
    const auto* at = Find(line, "at");
    const bool ring = name == "Ring";
    std::vector<const char*> anchors;
    if (ring)
      anchors = {"player", "centre"};
    else
      anchors.assign(std::begin(kAnchorNames), std::end(kAnchorNames));
    bool known = false;
    for (const char* anchor : anchors) known |= at && SameWord(at->second, anchor);
    if (at && !known)
      problems.push_back({Argument("at", at->second) + " is not an anchor of " + name + " (" + Alternatives(anchors) +
                          "): " + (ring ? "the ring goes round the player" : "the cluster gathers at the centre")});
  }
  return problems;
}

}  // namespace ozu
