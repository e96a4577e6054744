// The readable source of the game's texts (data/text/*.toml): the languages (section name and the field that
// holds each text) and every string id with its key name and its texts.
#pragma once

#include <string>
#include <vector>

#include "text_file_writer.h"

namespace ozu::text {

struct StringKey {
  int id;
  std::string key;
};

struct TextSource {
  TextFileModel model;
  std::vector<StringKey> strings;  // by id
};

// Reads and checks a source file; false with a message naming the place on any error (an id out of 1..176 or
// given twice, a key given twice, a missing text of any language, a character the game cannot show).
bool ReadTextSource(const std::string& path, TextSource* out, std::string* error);

}  // namespace ozu::text
