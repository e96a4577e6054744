// Sound definition files from readable descriptions. A description lists a definition's modules, one a line:
//
//   definition <name>                      the definition's own name (first line that is not a comment)
//   <kind> <module name> [argument ...]    one module record
//
// Kinds are value_input, value_output, event_input, event_output, float_parameter, output_value, trigger,
// event_counter, vector_parameter, audio_input1/2/5/6, mix_node1/2/5/6, the sample nodes sample_mono,
// sample_stereo, voices_mono, voices_stereo and sample_set, the control-rate effects effect_*, or code:<n> for any
// record code. Arguments are
// payload words after the name: integers, floats (written with a '.'), @<module name> for that module's index or
// $<text> for the offset of that text in the name section (bank and sample names).
// Every record's payload must have the length its code asks for, count words included. '#' starts a comment.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ozu::tools {

struct SoundModuleSource {
  uint32_t code = 0;
  std::string name;
  std::vector<uint32_t> words;  // the payload after the name word
  std::vector<std::pair<size_t, std::string>> texts;  // words that name a text: (index in words, text)
  int line = 0;
};

struct SoundDefinitionSource {
  std::string name;
  std::vector<SoundModuleSource> modules;
};

// Reads a description; an error names the source and the line.
bool ParseSoundDescription(std::string_view text, std::string_view source_name, SoundDefinitionSource& out,
                           std::string& error);
// The file image: header (its second word the checksum of every byte after it), records, the name section (the
// definition's name first), an empty second section.
bool WriteSoundDefinition(const SoundDefinitionSource& definition, std::vector<uint8_t>& out, std::string& error);

}  // namespace ozu::tools
