#include "vos/cvar/cvar.h"

#include <toml++/toml.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

#include "vos/base/utf8.h"
#include "vos/cvar/config_file.h"
#include "vos/cvar/config_load.h"
#include "vos/filesystem/filesystem.h"
#include "vos/logging/log.h"

namespace vos::cvar {
namespace {

enum Source : int { kSourceDefault = 0, kSourceConfig = 1, kSourceEnvironment = 2, kSourceCommandLine = 3 };

struct Flag {
  FlagEntry entry;
  std::string default_value;
  int source = kSourceDefault;
  bool changed_in_settings = false;
  std::string config_place;  // "<file>:<line>" of the configuration file that gave the value
};

struct Registry {
  std::mutex lock;
  std::map<std::string, Flag, std::less<>> flags;
  std::map<int, std::pair<std::string, ChangeCallback>> callbacks;
  int next_callback = 1;
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
};

Registry& R() {
  static Registry* registry = new Registry();  // flags unregister during static destruction
  return *registry;
}

std::mutex& ValueLock() {
  static std::mutex* lock = new std::mutex();
  return *lock;
}

// Sets the value when `source` is at least as strong as the one that set it last; runs the change callbacks.
bool Assign(std::string_view name, std::string_view value, int source, bool* known = nullptr) {
  std::function<bool(std::string_view)> setter;
  std::vector<ChangeCallback> to_call;
  {
    Registry& r = R();
    std::lock_guard guard(r.lock);
    auto it = r.flags.find(name);
    if (known) *known = it != r.flags.end();
    if (it == r.flags.end()) return false;
    if (source < it->second.source) return true;
    setter = it->second.entry.setter;
    if (it->second.entry.on_change) to_call.push_back(it->second.entry.on_change);
    for (auto& [id, cb] : r.callbacks)
      if (cb.first == name) to_call.push_back(cb.second);
    if (!setter || !setter(value)) return false;
    it->second.source = source;
    it->second.config_place.clear();
  }
  for (auto& cb : to_call) cb(name, value);
  return true;
}

// Whether a source stronger than `source` has set the flag: its value there is never read.
bool TakenOver(std::string_view name, int source) {
  Registry& r = R();
  std::lock_guard guard(r.lock);
  auto it = r.flags.find(name);
  return it != r.flags.end() && it->second.source > source;
}

// What a refused value should have looked like, by kind.
std::string_view Expectation(int type) {
  switch (type) {
    case kFlagBool:
      return " (expected true, false, yes, no, 1 or 0)";
    case kFlagDouble:
      return " (expected a number)";
    default:
      return "";
  }
}

// A path flag's value as it is taken, or why it is not (`fault`, said after the value): a leading `~`, alone or
// before a '/', is the home folder, as a shell takes it (written so in the config, it would be a folder named `~`
// beside the file); a NUL would end the name early, at another file.
struct TakenPath {
  std::string path;
  std::string fault;
};
TakenPath TakePath(std::string_view text) {
  if (text.find('\0') != std::string_view::npos)
    return {{}, "a path cannot hold a NUL character, written \\u0000 in a config: write it without one"};
  if (text.empty() || text[0] != '~') return {std::string(text), {}};
  if (text.size() > 1 && text[1] != '/') {
    const std::string written = logging::Printable(text.substr(0, text.find('/')));
    return {{}, fmt::format("a path that begins {0} (another account's home) is not taken: write the folder whole, "
                            "or ./{0} for a folder of that name",
                            written)};
  }
  const filesystem::HomeFolder home = filesystem::GetHomeFolder();
  if (!home.error.empty())
    return {{}, "~ stands for your home folder, but " + home.error +
                    ": set HOME to your home folder, or write the folder whole"};
  return {text.size() > 2 ? (home.path / text.substr(2)).string() : home.path.string(), {}};
}

std::string ExpectationOf(std::string_view name) {
  Registry& r = R();
  std::lock_guard guard(r.lock);
  auto it = r.flags.find(name);
  if (it == r.flags.end()) return {};
  if (!it->second.entry.expected.empty()) return it->second.entry.expected;
  return std::string(Expectation(it->second.entry.type));
}

std::optional<int> TypeOf(std::string_view name) {
  Registry& r = R();
  std::lock_guard guard(r.lock);
  auto it = r.flags.find(name);
  if (it == r.flags.end()) return std::nullopt;
  return it->second.entry.type;
}

void NoteError(std::string text) {
  Registry& r = R();
  std::lock_guard guard(r.lock);
  r.errors.push_back(std::move(text));
}

// What is wrong with a value the flag refused, said after it: what a path could not be taken as, or what was
// expected.
std::string RefusalWords(std::string_view name, std::string_view value) {
  if (TypeOf(name) == kFlagPath)
    if (std::string fault = TakePath(value).fault; !fault.empty()) return " (" + fault + ")";
  return ExpectationOf(name);
}

// Keeps a refused start-up value for TakeFlagErrors; `where` says where it came from.
void NoteInvalid(std::string_view name, std::string_view value, std::string_view where, bool dashes = false) {
  NoteError(fmt::format("Invalid value for flag {}{}{}: '{}'{}", dashes ? "--" : "", name, where,
                        logging::Printable(value), RefusalWords(name, value)));
}

std::string NodeText(const toml::node& node) {
  if (auto s = node.as_string()) return s->get();
  if (auto b = node.as_boolean()) return b->get() ? "true" : "false";
  if (auto i = node.as_integer()) return std::to_string(i->get());
  if (auto f = node.as_floating_point()) return fmt::format("{}", f->get());
  return {};
}

void NoteWarning(std::string text) {
  Registry& r = R();
  std::lock_guard guard(r.lock);
  r.warnings.push_back(std::move(text));
}

// What a value that no flag can take is, for the message; empty for a value a flag may take.
std::string_view UnusableKind(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::array:
      return "an array";
    case toml::node_type::date:
      return "a date";
    case toml::node_type::time:
      return "a time";
    case toml::node_type::date_time:
      return "a date and time";
    default:
      return {};
  }
}

// A path the config file gives means the same wherever the program is started from: a relative one is taken from
// the file's folder (the default log, beside the executable, is found so too). One of the home, or one holding a
// NUL, is the flag's to take or refuse as written (TakePath).
std::string ConfigPathValue(std::string text, const std::filesystem::path& folder) {
  std::filesystem::path path(text);
  if (text.empty() || text[0] == '~' || text.find('\0') != std::string::npos || path.is_absolute()) return text;
  return (folder / path).lexically_normal().string();
}

// Where line `line` (from 1) of `text` starts; npos past its end.
size_t LineStart(std::string_view text, size_t line) {
  size_t start = 0;
  for (size_t at = 1; at < line && start != std::string_view::npos; ++at) {
    start = text.find('\n', start);
    if (start != std::string_view::npos) ++start;
  }
  return start;
}

// A value as the file's `text` writes it (0x1F, not 31: the player finds it so on the line); `parsed` when its place
// is not one line of the text.
std::string WrittenValue(const toml::node& node, std::string_view text, std::string parsed) {
  const toml::source_region& at = node.source();
  if (at.begin.line == 0 || at.end.line != at.begin.line || at.end.column <= at.begin.column) return parsed;
  const size_t start = LineStart(text, at.begin.line);
  if (start == std::string_view::npos) return parsed;
  const size_t from = start + at.begin.column - 1, size = at.end.column - at.begin.column;
  if (from + size > text.size() || text.substr(from, size).find('\n') != std::string_view::npos) return parsed;
  return std::string(text.substr(from, size));
}

// `text` is the file's; `where` is the table's dotted name ("" at the top).
void LoadTable(const toml::table& table, const std::filesystem::path& path, std::string_view text,
               const std::string& where_table = "") {
  const std::string file = path.string();
  for (auto&& [key, node] : table) {
    if (auto sub = node.as_table()) {
      // A flag written as a table (`[GPU.gpu_plugin]`, `gpu_plugin = {}`) is a typo, not a section of flags.
      if (TypeOf(key.str())) {
        NoteWarning(fmt::format("Flag {} in {}:{} is given a table, not a value (ignored)",
                                logging::Printable(key.str()), file, key.source().begin.line));
        continue;
      }
      std::string name = where_table.empty() ? std::string(key.str()) : where_table + "." + std::string(key.str());
      // The log set-up reads the levels per category there: its keys are categories, not flags.
      if (name != kCategoryLevelsTable) LoadTable(*sub, path, text, name);
      continue;
    }
    const std::string where = fmt::format("{}:{}", file, key.source().begin.line);
    const std::string name = logging::Printable(key.str());
    // `[[Storage]]` for `[Storage]`: a list of tables, which holds no flags, not a flag of that name.
    if (const toml::array* rows = node.as_array(); rows && rows->is_array_of_tables()) {
      const size_t start = LineStart(text, key.source().begin.line);
      std::string_view line = start == std::string_view::npos ? std::string_view() : text.substr(start);
      line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
      if (line.substr(0, 2) == "[[") {
        const std::string table =
            logging::Printable(where_table.empty() ? key.str() : where_table + "." + std::string(key.str()));
        NoteWarning(fmt::format("Table [[{0}]] in {1} is written in double brackets, which make a list of tables, "
                                "and its keys are not read (ignored): a table of flags is written [{0}]",
                                table, where));
        continue;
      }
    }
    if (!TypeOf(key.str())) {
      NoteWarning(fmt::format("Unknown flag {} in {} (ignored)", name, where));
      continue;
    }
    if (std::string_view kind = UnusableKind(node); !kind.empty()) {
      NoteWarning(fmt::format("Flag {} in {} is given {}, not a value (ignored)", name, where, kind));
      continue;
    }
    std::string value = NodeText(node);
    if (TypeOf(key.str()) == kFlagPath) {
      // Written bare, 12 or true would be a name taken from wherever the program was started.
      if (!node.is_string()) {
        const std::string written = logging::Printable(WrittenValue(node, text, value));
        if (!TakenOver(key.str(), kSourceConfig))
          NoteError(
              fmt::format("Invalid value for flag {} in {}: {}, not text (expected a path in quotes, as in "
                          "{} = \"{}\")",
                          name, where, written, name, written));
        continue;
      }
      value = ConfigPathValue(value, path.parent_path());
    }
    if (!Assign(key.str(), value, kSourceConfig)) {
      NoteInvalid(key.str(), value, " in " + where);
      continue;
    }
    Registry& r = R();
    std::lock_guard guard(r.lock);
    if (auto it = r.flags.find(key.str()); it != r.flags.end() && it->second.source == kSourceConfig)
      it->second.config_place = where;
  }
}

// Table depth of a header (`[a.b]`, `[[a.b]]`) or a dotted key (`a.b.c = 1`): one more than the dots outside
// quotes in its key; 0 for a line that is neither (a value, a row of an array).
size_t KeyDepth(std::string_view line) {
  size_t depth = 1;
  char quote = 0;
  size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) return 0;
  bool header = line[start] == '[';
  for (size_t i = start + (header ? 1 : 0); i < line.size(); ++i) {
    char c = line[i];
    if (quote) {
      if (c == quote) quote = 0;
      else if (c == '\\' && quote == '"') ++i;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '.') {
      ++depth;
    } else if ((header && c == ']') || (!header && c == '=')) {
      return depth;
    } else if (c == '#' || c == ',' || c == '{') {
      return 0;
    }
  }
  return 0;
}

// The first line whose nesting passes kMaxConfigDepth (0 when none). A header's or a top-level dotted key's depth
// is its parts; a value adds one for each array and inline table it opens and the parts of each inline table's
// keys (the parser follows every one by recursion). Strings and comments are text.
size_t FirstTooDeepLine(std::string_view text) {
  struct Open {
    char kind;         // '[' or '{'
    size_t key_parts;  // an inline table's current key: its parts past the first
  };
  std::vector<Open> open;
  size_t line = 1, base = 0, depth = 0;  // base: the depth of the key whose value is open; depth: what it opened
  bool in_key = false;                    // reading a key of the innermost inline table
  bool line_start = true;
  for (size_t i = 0; i < text.size(); ++i) {
    if (line_start) {
      line_start = false;
      if (open.empty()) {
        const size_t end = text.find('\n', i);
        const std::string_view rest = text.substr(i, end == std::string_view::npos ? end : end - i);
        base = KeyDepth(rest);
        if (base > kMaxConfigDepth) return line;
        const size_t first = rest.find_first_not_of(" \t");
        if (first != std::string_view::npos && rest[first] == '[') {  // a header holds no value
          i += rest.size() - 1;
          continue;
        }
      }
    }
    const char c = text[i];
    if (c == '\n') {
      ++line;
      line_start = true;
    } else if (c == '#') {
      while (i + 1 < text.size() && text[i + 1] != '\n') ++i;
    } else if (c == '"' || c == '\'') {
      const bool multi = text.compare(i, 3, std::string(3, c)) == 0;
      i += multi ? 3 : 1;
      for (; i < text.size(); ++i) {
        if (c == '"' && text[i] == '\\') {
          if (i + 1 < text.size() && text[i + 1] == '\n') ++line;
          ++i;
        } else if (text[i] == '\n') {
          ++line;
        } else if (text[i] == c && (!multi || text.compare(i, 3, std::string(3, c)) == 0)) {
          if (multi) {
            while (i + 3 < text.size() && text[i + 3] == c) ++i;  // quotes just before the closing three are text
            i += 2;
          }
          break;
        }
      }
    } else if (c == '[' || c == '{') {
      open.push_back({c, 0});
      in_key = c == '{';
      if (base + ++depth > kMaxConfigDepth) return line;
    } else if ((c == ']' || c == '}') && !open.empty()) {
      depth -= 1 + open.back().key_parts;
      open.pop_back();
      in_key = false;
    } else if (c == ',' && !open.empty() && open.back().kind == '{') {
      depth -= open.back().key_parts;
      open.back().key_parts = 0;
      in_key = true;
    } else if (c == '.' && in_key) {
      ++open.back().key_parts;
      if (base + ++depth > kMaxConfigDepth) return line;
    } else if (c == '=' && in_key) {
      in_key = false;
    }
  }
  return 0;
}

// The line of the first byte that is not UTF-8, searching from line `from` on; 0 when there is none. The parser
// names the character before the bad byte, which is on the line above when the byte starts a line.
size_t FirstNonUtf8Line(std::string_view text, size_t from) {
  size_t line = 1;
  for (size_t i = 0; i < text.size();) {
    if (line >= from) {
      size_t n = Utf8SequenceLength(text.substr(i));
      if (n == 0) return line;
      if (text[i] == '\n') ++line;
      i += n;
    } else {
      if (text[i++] == '\n') ++line;
    }
  }
  return 0;
}

// The parts of a key as written (`a."b c"`), as the parser reads them; empty when it is not a key.
std::vector<std::string> KeyParts(std::string_view key) {
  std::vector<std::string> parts;
  try {
    toml::table probe = toml::parse(std::string(key) + " = 0");
    for (const toml::table* at = &probe; at && at->size() == 1;) {
      parts.emplace_back(at->begin()->first.str());
      at = at->begin()->second.as_table();
    }
  } catch (const toml::parse_error&) {
    parts.clear();
  }
  return parts;
}

// The line on which `text`'s lines before `line` first give the name the line `row` gives again (a header's
// table or a key of the table it is in); 0 when it cannot be found.
size_t FirstLineOfName(std::string_view text, size_t start, std::string_view row, bool header) {
  const std::string_view before = text.substr(0, start);
  std::vector<std::string> parts;
  if (!header) {
    // The key belongs to the table of the last header above it.
    for (size_t end = before.size(); end > 0;) {
      const size_t from = before.rfind('\n', end - 1);
      const size_t first = from == std::string_view::npos ? 0 : from + 1;
      std::string_view line = before.substr(first, end - first);
      line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
      if (!line.empty() && line[0] == '[') {
        const size_t open = line.find_first_not_of('['), close = line.find(']');
        if (close != std::string_view::npos && open < close) parts = KeyParts(line.substr(open, close - open));
        break;
      }
      end = from == std::string_view::npos ? 0 : from;
    }
  }
  const size_t open = header ? row.find('[') + 1 : 0;
  const size_t close = header ? row.find(']') : row.find('=');
  if (close == std::string_view::npos || close < open) return 0;
  for (std::string& part : KeyParts(row.substr(open, close - open))) parts.push_back(std::move(part));
  try {
    const toml::table earlier = toml::parse(before);
    const toml::table* table = &earlier;
    for (size_t i = 0; table && i < parts.size(); ++i) {
      auto it = table->find(parts[i]);
      if (it == table->end()) return 0;
      if (i + 1 == parts.size()) return it->first.source().begin.line;
      const toml::array* array = it->second.as_array();
      table = array && !array->empty() ? array->back().as_table() : it->second.as_table();
    }
  } catch (const toml::parse_error&) {
  }
  return 0;
}

// A table or a key given twice, said as that with both lines; `start` is where the line `row` starts in `text`.
std::string RedefinitionInPlainWords(std::string_view description, std::string_view text, size_t start,
                                     std::string_view row) {
  // "... as table": the name was given before as another kind (a key, an array of tables).
  const bool same_kind = description.find(" as ") == std::string_view::npos;
  std::string_view name = row.substr(std::min(row.find_first_not_of(" \t"), row.size()));
  const bool header = !name.empty() && name[0] == '[';
  const size_t first = FirstLineOfName(text, start, row, header);
  const std::string lines = first ? fmt::format("on line {} and here", first) : std::string("above and here");
  if (header)
    name = name.substr(0, name.find(']') + 1);
  else
    name = name.substr(0, std::min(name.find('='), name.find_last_not_of(" \t=", name.find('=')) + 1));
  const std::string shown = logging::Printable(name);
  if (!same_kind)
    return fmt::format("the name {}{} is given twice, {}: rename one of them", header ? "of " : "", shown, lines);
  if (header)
    return fmt::format("the table {0} is written twice, {1}: write its keys under one {0} and delete the other",
                       shown, lines);
  return fmt::format("{} is set twice in its table, {}: keep the one you mean and delete the other", shown, lines);
}

// The parser's words for the faults made by hand, said as what is written instead (with the line as it reads);
// any other fault in the parser's own words. `line` and `column` are where the parser stopped, from 1.
std::string FaultInPlainWords(std::string_view description, std::string_view text, size_t line, size_t column) {
  size_t start = 0;
  for (size_t n = 1; n < line && start < text.size(); ++n) {
    start = text.find('\n', start);
    start = start == std::string_view::npos ? text.size() : start + 1;
  }
  start = std::min(start, text.size());
  const size_t end = std::min(text.find('\n', start), text.size());
  std::string_view row = text.substr(start, end - start);
  if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
  // A string is open to the end of its line (the parser stops at the line's end) or of the file.
  const size_t at = start + (column ? column - 1 : 0);
  const bool at_line_end = at >= start + row.size();
  auto says = [&](std::string_view words) { return description.find(words) != std::string_view::npos; };
  std::string_view words;
  std::string redefined;
  if (says("cannot redefine existing"))
    redefined = RedefinitionInPlainWords(description, text, start, row), words = redefined;
  else if ((says("parsing string") || says("parsing literal string")) && (at_line_end || says("end-of-file")))
    words = "the text in quotes is not closed: end it with the quote it starts with";
  else if (says("parsing key-value pair: expected '='"))
    words = "a setting is written name = value, and this line has no '=' after its name";
  else if (says("parsing table header"))
    words = "a table header is a name in brackets alone on its line, as in [GPU]";
  else if (says("could not determine value type"))
    words = "the value is not one a config can hold: text is written in quotes (name = \"text\"), a switch as true or "
            "false, a number in digits";
  else
    return std::string(description);
  return fmt::format("{} (the line reads: {})", words, logging::Printable(row));
}

template <typename T>
bool ParseNumber(std::string_view text, T* out) {
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  *out = value;
  return true;
}

}  // namespace

bool ParseBoolText(std::string_view text) { return text == "1" || text == "yes" || text == "true"; }

std::optional<bool> ParseStrictBool(std::string_view text) {
  if (ParseBoolText(text)) return true;
  if (text == "0" || text == "no" || text == "false") return false;
  return std::nullopt;
}

bool RegisterFlag(FlagEntry entry) {
  Registry& r = R();
  std::lock_guard guard(r.lock);
  if (r.flags.count(entry.name)) return false;
  Flag flag;
  flag.default_value = entry.getter ? entry.getter() : std::string();
  std::string name = entry.name;
  flag.entry = std::move(entry);
  r.flags.emplace(std::move(name), std::move(flag));
  return true;
}

void UnregisterFlag(std::string_view name) {
  Registry& r = R();
  std::lock_guard guard(r.lock);
  auto it = r.flags.find(name);
  if (it != r.flags.end()) r.flags.erase(it);
}

std::vector<std::string> Init(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
  return Init(args);
}

namespace {
// Letters inserted, dropped, changed or two swapped, between names folded to lower case with '-' taken as '_'.
size_t NameDistance(std::string_view a, std::string_view b) {
  auto fold = [](char c) { return c == '-' ? '_' : char(std::tolower(uint8_t(c))); };
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i)
    for (size_t j = 1; j <= b.size(); ++j) {
      const bool same = fold(a[i - 1]) == fold(b[j - 1]);
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (same ? 0 : 1)});
      if (i > 1 && j > 1 && fold(a[i - 1]) == fold(b[j - 2]) && fold(a[i - 2]) == fold(b[j - 1]))
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

// The flag (or one of `requests`) a mistyped name was meant to be: the same but for case and hyphens, or a letter
// or two off (never so many that a short name would match anything); empty when none is that near.
std::string NearestFlag(std::string_view name, const std::vector<std::string>& requests) {
  if (name.empty() || name.size() > 64) return {};
  std::vector<std::string> names = requests;
  {
    Registry& r = R();
    std::lock_guard guard(r.lock);
    for (auto& [known, flag] : r.flags) names.push_back(known);
  }
  std::string best;
  size_t best_distance = 3;
  for (const std::string& known : names) {
    const size_t distance = NameDistance(name, known);
    if (distance < best_distance && distance * 3 <= known.size()) {
      best = known;
      best_distance = distance;
    }
  }
  return best;
}

// "--max_frames=5" for `body` "max-frames=5" when max_frames is near; empty otherwise. A request given a value it
// does not take (--help=all) is meant without it.
std::string MeantFlag(std::string_view body, const std::vector<std::string>& requests) {
  const size_t eq = body.find('=');
  std::string nearest = NearestFlag(body.substr(0, eq), requests);
  if (nearest.empty()) return {};
  const bool request = std::find(requests.begin(), requests.end(), nearest) != requests.end();
  const bool valued = eq != std::string_view::npos && !(request && NameDistance(body.substr(0, eq), nearest) == 0);
  return "--" + nearest + (valued ? logging::Printable(body.substr(eq)) : "");
}

// An argument a program of flags alone cannot take: dropped, a run meant to stop after five frames would play on.
void NoteNotAFlag(std::string_view arg, bool after_end_of_flags, const std::vector<std::string>& requests) {
  if (after_end_of_flags) {
    NoteError(fmt::format("Argument '{}' after '--' is not taken: the program takes only flags, written "
                          "--name=value, and '--' ends them",
                          logging::Printable(arg)));
    return;
  }
  // The flag it was meant to be, written with one dash or none.
  std::string_view body = arg.substr(std::min(arg.find_first_not_of('-'), arg.size()));
  std::string hint;
  if (std::string meant = MeantFlag(body, requests); !meant.empty()) hint = fmt::format(" (did you mean {}?)", meant);
  NoteError(fmt::format("Argument '{}' is not a flag: the program takes only flags, written --name=value{}",
                        logging::Printable(arg), hint));
}
}  // namespace

std::vector<std::string> Init(const std::vector<std::string>& args) { return Init(args, Positional::kReturned); }

std::vector<std::string> Init(const std::vector<std::string>& args, Positional positional_arguments,
                              const std::vector<std::string>& requests) {
  std::vector<std::string> positional;
  bool flags_done = false;
  // Meaning nothing here, a '--' at the end would be dropped without a word, where one before an argument is not.
  if (positional_arguments == Positional::kRefused && !args.empty() && args.back() == "--" &&
      std::find(args.begin(), args.end(), "--") == args.end() - 1)
    NoteError("Argument '--' at the end is not taken: the program takes only flags, written --name=value, and "
              "nothing after '--'; leave the '--' out");
  for (const std::string& arg : args) {
    if (flags_done || arg.size() < 3 || arg.compare(0, 2, "--") != 0) {
      if (!flags_done && arg == "--") {
        flags_done = true;
        continue;
      }
      if (positional_arguments == Positional::kRefused)
        NoteNotAFlag(arg, flags_done, requests);
      else
        positional.push_back(arg);
      continue;
    }
    std::string_view body = std::string_view(arg).substr(2);
    size_t eq = body.find('=');
    std::string_view name = body.substr(0, eq);
    std::optional<int> type = TypeOf(name);
    if (eq == std::string_view::npos && type && *type != kFlagBool) {
      // Taken as "true", a path flag would make a folder of that name.
      NoteError(fmt::format("Missing value for flag --{0} (expected --{0}=<value>)", name));
      continue;
    }
    std::string_view value = eq == std::string_view::npos ? std::string_view("true") : body.substr(eq + 1);
    if (Assign(name, value, kSourceCommandLine)) continue;
    if (type) {
      NoteInvalid(name, value, "", /*dashes=*/true);
    } else if (std::string meant = MeantFlag(body, requests); !meant.empty()) {
      // A near miss is a typo of that flag: ignored, the run would not be the one asked for (it might never end).
      NoteError(fmt::format("Unknown flag --{}: did you mean {}?", logging::Printable(body), meant));
    } else {
      Registry& r = R();
      std::lock_guard guard(r.lock);
      r.warnings.push_back(fmt::format("Unknown flag --{} (ignored)", logging::Printable(body)));
    }
  }
  return positional;
}

void ApplyEnvironment() {
  std::vector<std::string> names;
  {
    Registry& r = R();
    std::lock_guard guard(r.lock);
    for (auto& [name, flag] : r.flags) names.push_back(name);
  }
  for (const std::string& name : names) {
    std::string variable = std::string(kEnvironmentPrefix) + name;
    if (const char* value = std::getenv(variable.c_str()); value && !Assign(name, value, kSourceEnvironment))
      NoteInvalid(name, value, " in " + variable);
  }
  // A variable written as a flag's that names none is a typo like an unknown key of the config file: ignored, but
  // said. One in capitals alone is another tool's (OZU_TEST_...), unless it is a flag's name in the wrong case.
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string_view variable(*entry);
    if (variable.substr(0, kEnvironmentPrefix.size()) != kEnvironmentPrefix) continue;
    std::string_view name = variable.substr(kEnvironmentPrefix.size(), variable.find('=') - kEnvironmentPrefix.size());
    if (TypeOf(name)) continue;
    std::string hint;
    for (const std::string& known : names)
      if (std::equal(known.begin(), known.end(), name.begin(), name.end(),
                     [](char a, char b) { return std::tolower(uint8_t(a)) == std::tolower(uint8_t(b)); }))
        hint = fmt::format("; flag names are lower case: {}{}", kEnvironmentPrefix, known);
    const bool flag_like = std::any_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    if (!flag_like && hint.empty()) continue;
    NoteWarning(fmt::format("Unknown flag {}{} in the environment (ignored{})", kEnvironmentPrefix,
                            logging::Printable(name), hint));
  }
}

bool ReadConfigFile(const std::filesystem::path& path, toml::table* out, std::string* error, std::string* text) {
  // A FIFO or a device in its place would block the start-up or read without end.
  filesystem::FileContents file = filesystem::ReadWholeFile(path, kMaxConfigBytes);
  if (!file.read()) {
    *error = fmt::format("Cannot read config {}: {}", path.string(),
                         file.status == filesystem::FileContents::kMissing ? "there is no such file" : file.reason);
    return false;
  }
  std::string read(file.bytes.begin(), file.bytes.end());
  const bool parsed = ParseConfigText(read, path, out, error);
  if (text) *text = std::move(read);
  return parsed;
}

bool ParseConfigText(const std::string& text, const std::filesystem::path& path, toml::table* out,
                     std::string* error) {
  // The parser follows nesting by recursion: a file nested without bound must not reach it.
  if (size_t line = FirstTooDeepLine(text)) {
    *error = fmt::format("Config {}:{}: tables are nested deeper than {} levels", path.string(), line,
                         kMaxConfigDepth);
    return false;
  }
  try {
    *out = toml::parse(text, path.string());
  } catch (const toml::parse_error& e) {
    size_t line = e.source().begin.line;
    if (e.description().find("utf-8") != std::string_view::npos)
      if (size_t bad = FirstNonUtf8Line(text, line)) line = bad;
    *error = fmt::format("Failed to parse config {}:{}: {}", path.string(), line,
                         FaultInPlainWords(e.description(), text, e.source().begin.line, e.source().begin.column));
    return false;
  }
  return true;
}

bool LoadConfig(const std::filesystem::path& path) { return LoadConfig(path, nullptr); }

bool LoadConfig(const std::filesystem::path& path, std::string* error_out, toml::table* table_out) {
  toml::table table;
  std::string error, text;
  if (!ReadConfigFile(path, &table, &error, &text)) {
    if (error_out)
      *error_out = std::move(error);
    else
      logging::Core()->error("{}", error);
    return false;
  }
  LoadTable(table, path, text);
  if (table_out) *table_out = std::move(table);
  return true;
}

bool SetFlag(std::string_view name, std::string_view value) {
  return Assign(name, value, kSourceCommandLine);
}

bool SetFlagFromSettings(std::string_view name, std::string_view value, std::string* error) {
  bool for_scripts = false, known = false;
  {
    Registry& r = R();
    std::lock_guard guard(r.lock);
    auto it = r.flags.find(name);
    known = it != r.flags.end();
    for_scripts = known && it->second.entry.for_scripts;
  }
  if (!for_scripts && Assign(name, value, kSourceCommandLine, &known)) {
    Registry& r = R();
    std::lock_guard guard(r.lock);
    if (auto it = r.flags.find(name); it != r.flags.end()) it->second.changed_in_settings = true;
    return true;
  }
  if (error) {
    if (!known)
      *error = fmt::format("There is no flag {}", logging::Printable(name));
    else if (for_scripts)
      *error = fmt::format("Flag {} is for tests and scripts, not a setting", name);
    else
      *error = fmt::format("Invalid value for flag {}: '{}'{}", name, logging::Printable(value),
                           RefusalWords(name, value));
  }
  return false;
}

std::vector<std::string> FlagsChangedInSettings() {
  std::vector<std::string> names;
  Registry& r = R();
  std::lock_guard guard(r.lock);
  for (auto& [name, flag] : r.flags)
    if (flag.changed_in_settings) names.push_back(name);
  return names;
}

bool MarkForScripts(std::string_view name) {
  Registry& r = R();
  std::lock_guard guard(r.lock);
  auto it = r.flags.find(name);
  if (it == r.flags.end()) return false;
  it->second.entry.for_scripts = true;
  return true;
}

std::optional<std::string> GetFlag(std::string_view name) {
  std::function<std::string()> getter;
  {
    Registry& r = R();
    std::lock_guard guard(r.lock);
    auto it = r.flags.find(name);
    if (it == r.flags.end() || !it->second.entry.getter) return std::nullopt;
    getter = it->second.entry.getter;
  }
  return getter();
}

std::vector<FlagInfo> ListFlags() {
  std::vector<FlagInfo> out;
  Registry& r = R();
  std::lock_guard guard(r.lock);
  for (auto& [name, flag] : r.flags) {
    const FlagEntry& e = flag.entry;
    out.push_back({name, e.type, e.category, e.description, e.getter ? e.getter() : std::string(),
                   flag.default_value, e.range, e.for_scripts, flag.changed_in_settings});
  }
  return out;
}

int RegisterChangeCallback(std::string_view name, ChangeCallback callback) {
  Registry& r = R();
  std::lock_guard guard(r.lock);
  int id = r.next_callback++;
  r.callbacks.emplace(id, std::make_pair(std::string(name), std::move(callback)));
  return id;
}

void UnregisterChangeCallback(int id) {
  Registry& r = R();
  std::lock_guard guard(r.lock);
  r.callbacks.erase(id);
}

std::vector<std::string> TakeFlagErrors() {
  Registry& r = R();
  std::lock_guard guard(r.lock);
  return std::exchange(r.errors, {});
}

std::vector<std::string> TakeFlagWarnings() {
  Registry& r = R();
  std::lock_guard guard(r.lock);
  return std::exchange(r.warnings, {});
}

void ResetSourcesForTesting() {
  Registry& r = R();
  std::lock_guard guard(r.lock);
  for (auto& [name, flag] : r.flags) {
    flag.source = kSourceDefault;
    flag.changed_in_settings = false;
    flag.config_place.clear();
  }
}

std::string ConfigPlaceOf(std::string_view name) {
  Registry& r = R();
  std::lock_guard guard(r.lock);
  auto it = r.flags.find(name);
  return it == r.flags.end() ? std::string() : it->second.config_place;
}

FlagRegistrar::FlagRegistrar(FlagEntry entry) : name_(entry.name) { RegisterFlag(std::move(entry)); }
FlagRegistrar::~FlagRegistrar() { UnregisterFlag(name_); }

FlagRule& FlagRule::Or(int64_t value, std::string words) {
  apart = value;
  apart_words = std::move(words);
  return *this;
}

FlagRule& FlagRule::OrEmpty(std::string words) {
  empty_taken = true;
  apart_words = std::move(words);
  return *this;
}

FlagRule& FlagRule::Because(std::string words) {
  because = std::move(words);
  return *this;
}

bool FlagRule::Takes(int64_t value) const {
  if (apart == value) return true;
  return (!least || value >= *least) && (!most || value <= *most);
}

std::string FlagRule::RangeText() const {
  if (!least || !most) return {};
  return fmt::format("{} to {}", *least, *most);
}

std::string FlagRule::Expected() const {
  std::string words = check ? check_words : what.empty() ? RangeText() : what + " from " + RangeText();
  if (apart)
    words += fmt::format(", or {} {}", *apart, apart_words);
  else if (empty_taken)
    words += apart_words.empty() ? ", or empty" : ", or empty " + apart_words;
  return " (expected " + words + because + ")";
}

FlagRule Range(int64_t least, int64_t most, std::string what) {
  FlagRule rule;
  rule.least = least;
  rule.most = most;
  rule.what = std::move(what);
  return rule;
}

std::string WithRange(std::string text, std::string_view range) {
  constexpr std::string_view kPlace = "{range}";
  if (size_t at = text.find(kPlace); at != std::string::npos) text.replace(at, kPlace.size(), range);
  return text;
}

FlagRule Check(std::function<bool(std::string_view)> check, std::string words) {
  FlagRule rule;
  rule.check = std::move(check);
  rule.check_words = std::move(words);
  return rule;
}

namespace {
// The fields every kind shares; the description's "{range}" made from the rule.
FlagEntry Declared(const char* name, int type, const char* category, const char* description,
                   const FlagRule* rule = nullptr) {
  FlagEntry e;
  e.name = name;
  e.type = type;
  e.category = category;
  e.description = description;
  if (!rule) return e;
  e.range = rule->RangeText();
  e.description = WithRange(std::move(e.description), e.range);
  if (rule->least || rule->check || rule->empty_taken) e.expected = rule->Expected();
  return e;
}

// A number of the rule's, as the storage holds it.
template <typename T>
std::optional<T> RuledNumber(std::string_view text, const FlagRule& rule) {
  T value{};
  if (!ParseNumber(text, &value)) return std::nullopt;
  if constexpr (std::is_integral_v<T>)
    if (!rule.Takes(int64_t(value))) return std::nullopt;
  return value;
}

template <typename T>
FlagEntry MakeNumberFlag(const char* name, T* storage, int type, const char* category, const char* description,
                         FlagRule rule) {
  FlagEntry e = Declared(name, type, category, description, &rule);
  e.setter = [storage, rule](std::string_view text) {
    std::optional<T> value = RuledNumber<T>(text, rule);
    if (value) *storage = *value;
    return value.has_value();
  };
  e.getter = [storage] { return fmt::format("{}", *storage); };
  return e;
}
}  // namespace

FlagEntry MakeBoolFlag(const char* name, bool* storage, const char* category, const char* description) {
  FlagEntry e = Declared(name, kFlagBool, category, description);
  e.setter = [storage](std::string_view text) {
    std::optional<bool> value = ParseStrictBool(text);
    if (value) *storage = *value;
    return value.has_value();
  };
  e.getter = [storage] { return std::string(*storage ? "true" : "false"); };
  return e;
}

FlagEntry MakeInt32Flag(const char* name, int32_t* storage, const char* category, const char* description,
                        FlagRule rule) {
  return MakeNumberFlag(name, storage, kFlagInt32, category, description, std::move(rule));
}

FlagEntry MakeUint32Flag(const char* name, uint32_t* storage, const char* category, const char* description,
                         FlagRule rule) {
  return MakeNumberFlag(name, storage, kFlagUint32, category, description, std::move(rule));
}

FlagEntry MakeOptionalUint32Flag(const char* name, std::optional<uint32_t>* storage, const char* category,
                                 const char* description, FlagRule rule) {
  FlagEntry e = Declared(name, kFlagString, category, description, &rule);
  e.setter = [storage, rule](std::string_view text) {
    if (text.empty() && rule.empty_taken) {
      storage->reset();
      return true;
    }
    std::optional<uint32_t> value = RuledNumber<uint32_t>(text, rule);
    if (value) *storage = value;
    return value.has_value();
  };
  e.getter = [storage] { return *storage ? std::to_string(**storage) : std::string(); };
  return e;
}

FlagEntry MakeDoubleFlag(const char* name, double* storage, const char* category, const char* description) {
  return MakeNumberFlag(name, storage, kFlagDouble, category, description, FlagRule{});
}

FlagEntry MakeStringFlag(const char* name, std::string* storage, int type, const char* category,
                         const char* description, FlagRule rule) {
  FlagEntry e = Declared(name, type, category, description, &rule);
  e.setter = [storage, type, rule](std::string_view text) {
    std::string taken(text);
    if (type == kFlagPath) {
      TakenPath path = TakePath(text);
      // The system takes none longer; every message naming it would carry all of it.
      if (!path.fault.empty() || path.path.size() > kMaxPathBytes) return false;
      taken = std::move(path.path);
    }
    if (rule.check && !(taken.empty() && rule.empty_taken) && !rule.check(taken)) return false;
    WriteString(*storage, taken);
    return true;
  };
  if (type == kFlagPath && e.expected.empty())
    e.expected = fmt::format(" (expected a path of at most {} bytes)", kMaxPathBytes);
  e.getter = [storage] { return ReadString(*storage); };
  return e;
}

void WriteString(std::string& storage, std::string_view text) {
  std::lock_guard guard(ValueLock());
  storage.assign(text);
}

std::string ReadString(const std::string& storage) {
  std::lock_guard guard(ValueLock());
  return storage;
}

}  // namespace vos::cvar
