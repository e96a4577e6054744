/*
 * Reads the TOML source into the text model and a list of string ids with their keys. The
 * languages come first, since each [[text]] entry is then looked up once per language by that
 * language's field name. The first fault stops the reading with a message and may leave `out`
 * partly filled; `out` is added to without being cleared, so it should arrive empty.
 */
#include "text_source.h"

#include <algorithm>
#include <set>

#include <toml++/toml.h>

namespace ozu::text {

namespace {
// The error messages below spell out these limits as digits, so both must change together.
constexpr int kLastStringId = 176;
constexpr size_t kSectionNameLimit = 15;
constexpr size_t kTextLimit = 511;
}  // namespace

bool ReadTextSource(const std::string& path, TextSource* out, std::string* error) {
  toml::table doc;
  try {
    doc = toml::parse_file(path);
  } catch (const toml::parse_error& e) {
    *error = path + ": " + std::string(e.description());
    return false;
  }
  struct Language {
    std::string field;
  };
  // Parallel to model.sections: entry l names the field whose texts go into section l.
  std::vector<Language> languages;
  const toml::array* langs = doc["language"].as_array();
  if (!langs || langs->empty()) {
    *error = path + ": no [[language]]";
    return false;
  }
  for (const toml::node& n : *langs) {
    const toml::table* t = n.as_table();
    auto section = t ? (*t)["section"].value<std::string>() : std::nullopt;
    auto field = t ? (*t)["field"].value<std::string>() : std::nullopt;
    if (!section || !field || section->empty() || section->size() > kSectionNameLimit) {
      *error = path + ": a language needs a section name of 1 to 15 characters and a field";
      return false;
    }
    out->model.sections.push_back({*section, {}});
    languages.push_back({*field});
  }
  const toml::array* texts = doc["text"].as_array();
  if (!texts) {
    *error = path + ": no [[text]]";
    return false;
  }
  std::set<int> ids;
  for (const toml::node& n : *texts) {
    const toml::table* t = n.as_table();
    // An entry that is no table, or has no integer id, gets 0 and fails the range check, so `t` is
    // not null past that point.
    int64_t id = t ? (*t)["id"].value_or<int64_t>(0) : 0;
    auto key = t ? (*t)["key"].value<std::string>() : std::nullopt;
    std::string where = path + ": text " + std::to_string(id);
    if (id < 1 || id > kLastStringId || !ids.insert(int(id)).second) {
      *error = where + ": the id must be 1 to 176 and given once";
      return false;
    }
    if (!key || key->empty() || out->model.keys.count(*key)) {
      *error = where + ": the key must be given, once";
      return false;
    }
    uint32_t key_id = uint32_t(id);
    out->model.keys[*key] = key_id;
    out->strings.push_back({int(id), *key});
    for (size_t l = 0; l < languages.size(); ++l) {
      auto text = (*t)[languages[l].field].value<std::string>();
      if (!text) {
        *error = where + " (" + *key + "): no " + languages[l].field + " text";
        return false;
      }
      std::vector<uint16_t> units;
      std::string why;
      if (!ToTextUnits(*text, &units, &why)) {
        *error = where + " (" + *key + "), " + languages[l].field + ": " + why;
        return false;
      }
      // Counts units, not UTF-8 bytes: a two-byte é is one unit.
      if (units.size() > kTextLimit) {
        *error = where + " (" + *key + "), " + languages[l].field + ": longer than 511 characters";
        return false;
      }
      // An empty text must still be given in the source, but gets no entry in its section.
      if (!units.empty()) out->model.sections[l].texts[key_id] = units;
    }
  }
  // Orders the list by id, whatever the order in the source.
  std::sort(out->strings.begin(), out->strings.end(), [](const StringKey& a, const StringKey& b) { return a.id < b.id; });
  return true;
}

}  // namespace ozu::text
