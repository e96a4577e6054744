/*
 * Compiles a line-based description into a big-endian binary image in two stages.
 * ParseSoundDescription turns each line into a pending module and, once all lines are read,
 * replaces module names with indexes. WriteSoundDefinition then lays out records and names side by
 * side, since each record holds offsets into the name section, and joins them behind a header
 * whose checksum is filled in last. Faults come back as false with a text in `error`; the line
 * number kept in each module lets later stages still point at the source.
 */
#include "sound_writer.h"

#include <charconv>
#include <cstring>
#include <map>
#include <sstream>

#include "foundation/checksum_trailer.h"
#include "sound/objects/module_codes.h"

namespace ozu::tools {

namespace {

// Maps the readable kinds to record codes; a code without an entry can still be written as
// code:<n>.
const std::map<std::string, uint32_t, std::less<>>& Kinds() {
  static const std::map<std::string, uint32_t, std::less<>> kinds = {
      {"value_input", 6},     {"value_output", 7},     {"event_input", 8},       {"event_output", 9},
      {"float_parameter", 0}, {"output_value", 1},     {"trigger", 2},           {"event_counter", 3},
      {"vector_parameter", 4}, {"audio_input1", 12},   {"audio_input2", 14},     {"audio_input5", 16},
      {"audio_input6", 184},  {"mix_node1", 13},       {"mix_node2", 15},        {"mix_node5", 17},
      {"mix_node6", 185},     {"voices_mono", 52},     {"voices_stereo", 53},    {"sample_set", 54},
      {"sample_mono", 56},    {"sample_stereo", 57},
      {"spatial_effect", 21}, {"distance_gain", 22}, {"vector", 174}, {"segment_closest_point", 175}, {"doppler", 176},
      // The control-rate effects.
      {"effect_gain", 61},      {"effect_pan", 62},          {"effect_surround", 63},         {"effect_balance", 64},
      {"effect_stereo_pan", 65}, {"effect_stereo_surround", 66}, {"effect_pass5", 69},         {"effect_external", 70},
      {"effect_surround6", 181}, {"effect_pass5x6", 182},    {"effect_pass6", 183},           {"effect_matrix", 186},
      {"effect_quad_surround", 187}};
  return kinds;
}

// Appends the high byte first: 0x12345678 goes out as 12 34 56 78.
void Put(std::vector<uint8_t>& out, uint32_t word) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(word >> shift));
}

std::string Where(std::string_view source, int line) { return std::string(source) + ":" + std::to_string(line) + ": "; }

// A module line read so far: its record, and per payload word the module it names (empty where none).
struct PendingModule {
  SoundModuleSource module;
  // Runs parallel to module.words: ParseArgument pushes one entry to both for each argument, so an
  // index in one fits the other.
  std::vector<std::string> refs;
};

// The record code a kind names: "code:<n>", or a kind of the table.
bool ParseModuleCode(const std::string& kind, uint32_t* code, std::string& why) {
  if (kind.rfind("code:", 0) == 0) {
    // Skips the five characters of "code:". The number must reach the end of the text, so
    // "code:12x" and a bare "code:" are refused.
    auto [end, ec] = std::from_chars(kind.data() + 5, kind.data() + kind.size(), *code);
    if (ec == std::errc() && end == kind.data() + kind.size()) return true;
    why = "bad code: " + kind;
    return false;
  }
  if (auto it = Kinds().find(kind); it != Kinds().end()) {
    *code = it->second;
    return true;
  }
  why = "unknown module kind: " + kind;
  return false;
}

// One argument as a payload word: @<module> names a module (its index is written once every module is known),
// $<text> a text of the name section, a number with a '.' a float, any other a 32-bit integer.
bool ParseArgument(const std::string& arg, PendingModule& p, std::string& why) {
  // Stays 0 for a module or text reference, as a placeholder that ResolveReferences or
  // WriteSoundDefinition overwrites.
  uint32_t word = 0;
  std::string ref;
  if (arg[0] == '@') {
    ref = arg.substr(1);
  } else if (arg[0] == '$') {
    if (arg.size() == 1) {
      why = "a text is missing after $";
      return false;
    }
    // The word itself is pushed at the end of the function, so the current size is already its
    // index.
    p.module.texts.emplace_back(p.module.words.size(), arg.substr(1));
  } else if (arg.find('.') != std::string::npos) {
    float f = 0;
    auto [end, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), f);
    if (ec != std::errc() || end != arg.data() + arg.size()) {
      why = "bad number: " + arg;
      return false;
    }
    // Stores the float's bit pattern, not its rounded value: 1.5 becomes 0x3FC00000.
    std::memcpy(&word, &f, 4);
  } else {
    int64_t v = 0;
    auto [end, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), v);
    // The range spans signed and unsigned 32-bit values, so -1 and 4294967295 both give the word
    // 0xFFFFFFFF.
    if (ec != std::errc() || end != arg.data() + arg.size() || v < INT32_MIN || v > int64_t(UINT32_MAX)) {
      why = "bad number: " + arg;
      return false;
    }
    word = uint32_t(v);
  }
  p.module.words.push_back(word);
  p.refs.push_back(ref);
  return true;
}

// One line of a description (comments and blank lines read as nothing): the definition line, which comes first
// and once, or a module line after it. `why` says a fault without its place.
bool ParseLine(std::string line, int number, SoundDefinitionSource& out, std::vector<PendingModule>& pending,
               std::string& why) {
  // The cut comes before the split into fields, so a '#' ends the line even inside a name or a $
  // text. Fields split at white space, so a text cannot hold a space either.
  if (size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
  std::istringstream fields(line);
  std::string kind, name;
  if (!(fields >> kind)) return true;
  if (!(fields >> name)) {
    why = "a name is missing";
    return false;
  }
  if (kind == "definition") {
    if (!out.name.empty() || !pending.empty()) {
      why = "the definition line must come first, once";
      return false;
    }
    out.name = name;
    return true;
  }
  if (out.name.empty()) {
    why = "the definition line must come first";
    return false;
  }
  PendingModule p;
  p.module.name = name;
  p.module.line = number;
  if (!ParseModuleCode(kind, &p.module.code, why)) return false;
  std::string arg;
  while (fields >> arg)
    if (!ParseArgument(arg, p, why)) return false;
  pending.push_back(std::move(p));
  return true;
}

// Each @<module> word becomes that module's index in the definition.
bool ResolveReferences(std::vector<PendingModule>& pending, std::string_view source_name, std::string& error) {
  // Runs after the last line is read, so a module may refer to one further down. The search takes
  // the first module of that name, and the third module of the description has index 2.
  for (PendingModule& p : pending) {
    for (size_t i = 0; i < p.refs.size(); ++i) {
      if (p.refs[i].empty()) continue;
      size_t index = 0;
      while (index < pending.size() && pending[index].module.name != p.refs[i]) ++index;
      if (index == pending.size()) {
        error = Where(source_name, p.module.line) + "no module named " + p.refs[i];
        return false;
      }
      p.module.words[i] = uint32_t(index);
    }
  }
  return true;
}

}  // namespace

bool ParseSoundDescription(std::string_view text, std::string_view source_name, SoundDefinitionSource& out,
                           std::string& error) {
  out = {};
  std::istringstream in{std::string(text)};
  std::vector<PendingModule> pending;
  std::string line, why;
  for (int number = 1; std::getline(in, line); ++number) {
    if (!ParseLine(line, number, out, pending, why)) {
      error = Where(source_name, number) + why;
      return false;
    }
  }
  if (out.name.empty()) {
    error = std::string(source_name) + ": no definition line";
    return false;
  }
  if (!ResolveReferences(pending, source_name, error)) return false;
  // The order must stay as it was, because the indexes just written count on it.
  for (PendingModule& p : pending) out.modules.push_back(std::move(p.module));
  return true;
}

bool WriteSoundDefinition(const SoundDefinitionSource& definition, std::vector<uint8_t>& out, std::string& error) {
  out.clear();
  // The definition's name takes offset 0, and the module names and texts follow it.
  std::vector<uint8_t> names(definition.name.begin(), definition.name.end());
  names.push_back(0);
  std::vector<uint8_t> records;
  for (const SoundModuleSource& m : definition.modules) {
    ModuleCodeInfo info = ModuleCode(m.code);
    if (info.kind != ModuleCodeKind::Built) {
      error = "line " + std::to_string(m.line) + ": code " + std::to_string(m.code) + " makes no module";
      return false;
    }
    std::vector<uint32_t> payload;
    // The first payload word is the offset the module's name is about to get. After a definition
    // named "door" the section holds 5 bytes, so the first module's name lies at 5; if that is
    // "amp", its texts start at 5 + 3 + 1 = 9.
    payload.push_back(uint32_t(names.size()));
    payload.insert(payload.end(), m.words.begin(), m.words.end());
    // Texts follow the module's own name in the name section; their words hold their offsets.
    uint32_t text_at = uint32_t(names.size() + m.name.size() + 1);
    std::vector<uint8_t> texts;
    for (const auto& [index, text] : m.texts) {
      // Text indexes count from the first argument, so the 1 steps over the name word.
      payload[1 + index] = text_at + uint32_t(texts.size());
      texts.insert(texts.end(), text.begin(), text.end());
      texts.push_back(0);
    }
    // MeasureRecord reads payload words through this by byte offset, hence the division. The text
    // offsets are already in place by now.
    auto word = [&](uint32_t offset) -> uint32_t { return payload[offset / 4]; };
    uint64_t available = uint64_t(payload.size()) * 4;
    auto sizes = MeasureRecord(info, available, word);
    // The match must be exact, because a record is written without a length of its own: a word too
    // many or too few would shift every record after it.
    if (!sizes || sizes->payload_bytes != available) {
      error = "line " + std::to_string(m.line) + ": module " + m.name + " has " + std::to_string(available) +
              " payload bytes, its code asks for " +
              (sizes ? std::to_string(sizes->payload_bytes) : std::string("more"));
      return false;
    }
    // Appended in the order the offsets above were worked out: name, zero, then texts.
    names.insert(names.end(), m.name.begin(), m.name.end());
    names.push_back(0);
    names.insert(names.end(), texts.begin(), texts.end());
    Put(records, m.code);
    for (uint32_t w : payload) Put(records, w);
  }
  while (names.size() % 4) names.push_back(0);
  // The name section starts where the records end, counted from the start of the file.
  uint32_t section_a = kSoundDataHeaderSize + uint32_t(records.size());
  Put(out, kSoundDataMagic);
  Put(out, 0);  // the checksum, once the rest is written
  Put(out, section_a);
  Put(out, uint32_t(names.size()));
  Put(out, uint32_t(definition.modules.size()));
  out.insert(out.end(), records.begin(), records.end());
  out.insert(out.end(), names.begin(), names.end());
  // Neither the magic nor the checksum word is summed, only what follows them. The sum has to come
  // after all other header words, records and names are in place.
  constexpr size_t kFrom = kSoundDataChecksumWord + 4;
  const uint32_t sum = DataChecksum(out.data() + kFrom, out.size() - kFrom);
  for (int i = 0; i < 4; ++i) out[kSoundDataChecksumWord + i] = uint8_t(sum >> (24 - 8 * i));
  return true;
}

}  // namespace ozu::tools
