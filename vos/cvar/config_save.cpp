// Saving flags into the configuration file as an edit of its text: what a person wrote there (comments, order,
// keys of no flag, other tables) stays as it was. Every edit is checked by parsing the result: it must mean the old
// file with the saved values and nothing else, or the file is left alone.
#include <toml++/toml.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "vos/cvar/config_file.h"
#include "vos/cvar/cvar.h"
#include "vos/filesystem/filesystem.h"
#include "vos/logging/log.h"

namespace vos::cvar {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Not toml++'s formatter: it writes \b, \f and \r in their short forms, where a save has written \u0008 and its kin.
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7F)
          out += fmt::format("\\u{:04X}", unsigned(c));
        else
          out += char(c);
    }
  }
  return out + "\"";
}

// A path as a save writes it: whole, since the file's relative paths are taken from its folder and one given
// relative to the working folder would lead elsewhere at the next start.
std::string WholePath(const std::string& value) {
  if (value.empty()) return value;
  std::error_code ec;
  std::filesystem::path whole = std::filesystem::absolute(value, ec);
  return ec ? value : whole.lexically_normal().string();
}

// The flag's current value as a TOML value; none when its text is no value of its kind.
std::optional<std::string> ValueText(const FlagInfo& flag) {
  switch (flag.type) {
    case kFlagBool:
      return std::string(ParseBoolText(flag.value) ? "true" : "false");
    case kFlagInt32:
    case kFlagUint32: {
      int64_t v = 0;
      auto [end, ec] = std::from_chars(flag.value.data(), flag.value.data() + flag.value.size(), v);
      if (ec != std::errc() || end != flag.value.data() + flag.value.size()) return std::nullopt;
      return std::to_string(v);
    }
    case kFlagDouble: {
      // TOML tells a float from an integer by its point or exponent.
      if (flag.value.find_first_not_of("-0123456789") == std::string::npos) return flag.value + ".0";
      return flag.value;
    }
    case kFlagPath:
      return Quoted(WholePath(flag.value));
    default:
      return Quoted(flag.value);
  }
}

// The file a save replaces: the config, or the file its link (or chain of links) names, so that the link stays a
// link and the file it names takes the change. A link that leads nowhere, or round, is the config itself: its read
// has refused it.
std::filesystem::path FileTheLinkNames(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path file = std::filesystem::canonical(path, ec);
  return ec ? path : file;
}

// The text with the byte offsets of its lines, to turn the parser's positions (line and column, both from 1,
// columns counted in characters after a byte-order mark) into byte offsets.
class Text {
 public:
  explicit Text(std::string text) : text_(std::move(text)) {
    body_ = text_.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0 ? kByteOrderMark.size() : 0;
    lines_.push_back(body_);
    for (size_t i = body_; i < text_.size(); ++i)
      if (text_[i] == '\n') lines_.push_back(i + 1);
  }
  const std::string& str() const { return text_; }
  std::string_view newline() const { return text_.find("\r\n") != std::string::npos ? "\r\n" : "\n"; }
  size_t lines() const { return lines_.size(); }

  std::optional<size_t> Offset(const toml::source_position& at) const {
    if (at.line == 0 || at.column == 0 || at.line > lines_.size()) return std::nullopt;
    size_t offset = lines_[at.line - 1];
    for (toml::source_index column = 1; column < at.column; ++column) {
      if (offset >= text_.size() || text_[offset] == '\n') return std::nullopt;
      ++offset;
      while (offset < text_.size() && (uint8_t(text_[offset]) & 0xC0) == 0x80) ++offset;
    }
    return offset;
  }
  // Where the line after `line` begins (the end of the text for the last line).
  size_t AfterLine(size_t line) const { return line < lines_.size() ? lines_[line] : text_.size(); }
  // The line without its ending and the spaces around it.
  std::string_view Line(size_t line) const {
    if (line == 0 || line > lines_.size()) return {};
    std::string_view rest = std::string_view(text_).substr(lines_[line - 1]);
    rest = rest.substr(0, rest.find('\n'));
    while (!rest.empty() && (rest.back() == '\r' || rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    return rest;
  }

 private:
  std::string text_;
  size_t body_ = 0;
  std::vector<size_t> lines_;
};

// The values a load takes for `name`: the key at any depth, as LoadTable reads the file (not in the log set-up's
// levels, not below a key that names a flag).
void FindValues(toml::table& table, std::string_view name, const std::set<std::string, std::less<>>& flags,
                const std::string& where, std::vector<std::pair<toml::table*, toml::node*>>* found) {
  for (auto&& [key, node] : table) {
    if (toml::table* sub = node.as_table()) {
      if (flags.count(key.str())) continue;
      std::string inner = where.empty() ? std::string(key.str()) : where + "." + std::string(key.str());
      if (inner != kCategoryLevelsTable) FindValues(*sub, name, flags, inner, found);
    } else if (key.str() == name) {
      found->emplace_back(&table, &node);
    }
  }
}

// `name = value` as the parser reads it; none when it does not parse.
std::optional<toml::table> ParseLine(const std::string& line) {
  try {
    return toml::parse(line);
  } catch (const toml::parse_error&) {
    return std::nullopt;
  }
}

// The line is the header of the table `name` alone (`[name]`, quoted or not, a comment after it).
bool IsHeaderOf(std::string_view line, std::string_view name) {
  if (line.size() < 2 || line[0] != '[' || line[1] == '[') return false;
  const size_t close = line.find(']');
  if (close == std::string_view::npos) return false;
  std::string_view key = line.substr(1, close - 1);
  std::string_view rest = line.substr(close + 1);
  auto trim = [](std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    return t;
  };
  key = trim(key);
  rest = trim(rest);
  if (!rest.empty() && rest[0] != '#') return false;
  if (key.size() >= 2 && (key[0] == '"' || key[0] == '\'') && key.back() == key[0]) key = key.substr(1, key.size() - 2);
  return key == name;
}

// `text` parses to `expected`, nothing more and nothing less.
bool Means(const std::string& text, const toml::table& expected, const std::filesystem::path& path) {
  toml::table parsed;
  std::string error;
  return ParseConfigText(text, path, &parsed, &error) && parsed == expected;
}

// The ways to add `name = value` (`value` parsed as `line`) where a load finds it, best first: under the table of
// its category when the file has one of its own header, as a new table at the end, as a key before the first
// table. Each with what the file then means.
std::vector<std::pair<std::string, toml::table>> Placements(const Text& text, const toml::table& now,
                                                            const std::string& category, const std::string& name,
                                                            const std::string& line, const toml::table& value) {
  std::vector<std::pair<std::string, toml::table>> out;
  const std::string_view nl = text.newline();
  const std::string& s = text.str();
  auto with = [&](bool in_category) {
    toml::table t = now;
    toml::table* into = &t;
    if (in_category) {
      if (!t.contains(category)) t.insert(category, toml::table{});
      into = t[category].as_table();
    }
    if (into) into->insert_or_assign(name, *value.get(name));
    return t;
  };
  // A copied table keeps no positions: they are the text's own.
  toml::table positions;
  std::string error;
  if (!ParseConfigText(s, "", &positions, &error)) return out;
  if (const toml::table* table = positions[category].as_table(); table && !table->is_inline()) {
    const size_t header = table->source().begin.line;
    if (IsHeaderOf(text.Line(header), category)) {
      // After the last value of the table's own lines, or right under the header.
      size_t last = header;
      for (auto&& [key, node] : *table)
        if (!node.is_table() || node.as_table()->is_inline()) last = std::max<size_t>(last, node.source().end.line);
      const size_t offset = text.AfterLine(last);
      std::string edited = s.substr(0, offset);
      if (!edited.empty() && edited.back() != '\n') edited += nl;
      edited += line + std::string(nl) + s.substr(offset);
      out.emplace_back(std::move(edited), with(true));
    }
  }
  {
    std::string edited = s;
    if (!edited.empty() && edited.back() != '\n') edited += nl;
    if (!edited.empty()) edited += nl;
    const bool bare = !category.empty() && category.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                                      "0123456789_-") == std::string::npos;
    edited += "[" + (bare ? category : Quoted(category)) + "]" + std::string(nl) + line + std::string(nl);
    out.emplace_back(std::move(edited), with(true));
  }
  {
    // Before the first header: a key there belongs to no table.
    size_t first = 0;
    for (size_t l = 1; l <= text.lines() && !first; ++l)
      if (!text.Line(l).empty() && text.Line(l)[0] == '[') first = l;
    size_t offset = first ? text.AfterLine(first - 1) : s.size();
    std::string edited = s.substr(0, offset);
    if (!edited.empty() && edited.back() != '\n') edited += nl;
    edited += line + std::string(nl) + s.substr(offset);
    out.emplace_back(std::move(edited), with(false));
  }
  return out;
}

// A flag to save, as the file will say it.
struct Change {
  const FlagInfo* flag;
  std::string value;   // as TOML writes it
  std::string line;    // name = value
  toml::table parsed;  // the line as the parser reads it
};

// The file's text and what it means now (both empty when there is no file yet); false, with why, when a save must
// not replace it.
bool ReadForSave(const std::filesystem::path& path, std::string* text, toml::table* root, std::string* why) {
  const std::string file = path.string();
  filesystem::FileContents contents = filesystem::ReadWholeFile(path, kMaxConfigBytes);
  if (contents.read()) {
    text->assign(contents.bytes.begin(), contents.bytes.end());
    std::string reason;
    if (ParseConfigText(*text, path, root, &reason)) return true;
    // What it holds would be lost: the person must mend the file first.
    *why = reason + "; the settings were not saved over it";
    return false;
  }
  std::string unreadable = contents.reason;
  if (contents.status == filesystem::FileContents::kMissing) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) return true;
    // The next start refuses it too: a file made at its end would be one nobody looks for.
    unreadable = "it is a link to " + std::filesystem::read_symlink(path, ec).string() + ", which does not exist";
  }
  *why = fmt::format("Cannot read config {}: {}; the settings were not saved", file, unreadable);
  return false;
}

// The flags `names` gives (each once), as the file will say them; false, with why, for one no save writes.
bool CollectChanges(const std::vector<FlagInfo>& flags, const std::vector<std::string>& names,
                    const std::string& file, std::vector<Change>* changes, std::string* why) {
  std::set<std::string> seen;
  for (const std::string& name : names) {
    if (!seen.insert(name).second) continue;
    auto it = std::find_if(flags.begin(), flags.end(), [&](const FlagInfo& f) { return f.name == name; });
    if (it == flags.end()) {
      *why = fmt::format("There is no flag {}; the settings were not saved to {}", logging::Printable(name), file);
      return false;
    }
    if (it->for_scripts) {
      *why = fmt::format("Flag {} is for tests and scripts and never saved; the settings were not saved to {}", name,
                         file);
      return false;
    }
    if (const size_t whole = it->type == kFlagPath ? WholePath(it->value).size() : 0; whole > kMaxPathBytes) {
      *why = fmt::format("Flag {} holds a relative path that is {} bytes once it is made whole from the working "
                         "folder, more than the {} a path flag takes; the settings were not saved to {}",
                         name, whole, kMaxPathBytes, file);
      return false;
    }
    std::optional<std::string> value = ValueText(*it);
    std::optional<toml::table> parsed;
    if (value) parsed = ParseLine(name + " = " + *value);
    if (!parsed) {
      *why = fmt::format("Flag {} holds '{}', which cannot be written; the settings were not saved to {}", name,
                         logging::Printable(it->value), file);
      return false;
    }
    changes->push_back({&*it, *value, name + " = " + *value, std::move(*parsed)});
  }
  return true;
}

// Each value of a change that the file gives (every copy a load reads) replaced where it stands, into `edited`;
// `expected` is then what it means, and `missing` the changes it gives no value of. False when the replacements
// would mean anything else.
bool ReplaceInPlace(const std::string& original, toml::table& root, const std::vector<FlagInfo>& flags,
                    const std::vector<Change>& changes, const std::filesystem::path& path, std::string* edited,
                    toml::table* expected, std::vector<const Change*>* missing) {
  std::set<std::string, std::less<>> flag_names;
  for (const FlagInfo& f : flags) flag_names.insert(f.name);
  const Text text(original);
  *expected = root;
  std::vector<std::pair<std::pair<size_t, size_t>, std::string>> edits;
  for (const Change& change : changes) {
    std::vector<std::pair<toml::table*, toml::node*>> found;
    FindValues(root, change.flag->name, flag_names, "", &found);
    std::vector<std::pair<toml::table*, toml::node*>> in_expected;
    FindValues(*expected, change.flag->name, flag_names, "", &in_expected);
    if (found.empty()) missing->push_back(&change);
    for (size_t i = 0; i < found.size(); ++i) {
      const toml::source_region& region = found[i].second->source();
      std::optional<size_t> begin = text.Offset(region.begin), end = text.Offset(region.end);
      const bool tables = found[i].second->is_array() && found[i].second->as_array()->is_array_of_tables();
      if (!begin || !end || *end < *begin || tables) return false;
      edits.push_back({{*begin, *end}, change.value});
      in_expected[i].first->insert_or_assign(change.flag->name, *change.parsed.get(change.flag->name));
    }
  }
  std::sort(edits.begin(), edits.end(), [](const auto& a, const auto& b) { return a.first.first > b.first.first; });
  *edited = text.str();
  for (size_t i = 0; i < edits.size(); ++i) {
    if (i && edits[i].first.second > edits[i - 1].first.first) return false;
    edited->replace(edits[i].first.first, edits[i].first.second - edits[i].first.first, edits[i].second);
  }
  return Means(*edited, *expected, path);
}

// Each of `missing` added to `edited` where a load finds it, the best place first (see Placements); false when
// none keeps what else the file says.
bool AddMissing(const std::vector<const Change*>& missing, const std::filesystem::path& path, std::string* edited,
                toml::table* expected) {
  for (const Change* change : missing) {
    const std::string category = change->flag->category.empty() ? "General" : change->flag->category;
    bool placed = false;
    for (auto& [candidate, meaning] :
         Placements(Text(*edited), *expected, category, change->flag->name, change->line, change->parsed)) {
      if (!Means(candidate, meaning, path)) continue;
      *edited = std::move(candidate);
      *expected = std::move(meaning);
      placed = true;
      break;
    }
    if (!placed) return false;
  }
  return true;
}

}  // namespace

bool SaveConfig(const std::filesystem::path& path, const std::vector<std::string>& names, std::string* error) {
  std::string unused;
  std::string& why = error ? *error : unused;
  const std::string file = path.string();
  std::string original;
  toml::table root;
  if (!ReadForSave(path, &original, &root, &why)) return false;
  const std::vector<FlagInfo> flags = ListFlags();
  std::vector<Change> changes;
  if (!CollectChanges(flags, names, file, &changes, &why)) return false;

  std::string edited;
  toml::table expected;
  std::vector<const Change*> missing;
  if (!ReplaceInPlace(original, root, flags, changes, path, &edited, &expected, &missing) ||
      !AddMissing(missing, path, &edited, &expected)) {
    why = fmt::format("The settings could not be written into {} without changing what else it says; it was left "
                      "as it was",
                      file);
    return false;
  }
  if (edited.size() > kMaxConfigBytes) {
    why = fmt::format("The settings would make config {} {} bytes, more than the {} a start reads; it was left as "
                      "it was",
                      file, edited.size(), kMaxConfigBytes);
    return false;
  }

  // A crash or a full disk mid-save must leave the old file whole.
  std::string reason, unflushed;
  if (!filesystem::WriteFileAtomically(FileTheLinkNames(path), std::vector<uint8_t>(edited.begin(), edited.end()),
                                       &reason, &unflushed)) {
    why = fmt::format("Failed to save config {}: {}", file, reason);
    return false;
  }
  if (!unflushed.empty()) logging::Core()->error("Config file {} is saved, but {}", file, unflushed);
  return true;
}

int RemoveInterruptedConfigSaves(const std::filesystem::path& path) {
  const std::filesystem::path saved = FileTheLinkNames(path);
  const std::string name = saved.filename().string();
  return filesystem::RemoveStaleTemporaries(saved.parent_path(),
                                            [&name](std::string_view owner) { return owner == name; });
}

}  // namespace vos::cvar
