// Writes the localized text file from the readable source, and the game's key table (string id -> key name) as
// a C++ source.
//
//   text_file_builder --out <text file> --keys <key table .cpp> <source.toml>
#include <cstdio>
#include <fstream>
#include <string>

#include "text_source.h"

int main(int argc, char** argv) {
  std::string out_path, keys_path, source;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--out" && i + 1 < argc) out_path = argv[++i];
    else if (a == "--keys" && i + 1 < argc) keys_path = argv[++i];
    else source = a;
  }
  if (out_path.empty() || keys_path.empty() || source.empty()) {
    std::fprintf(stderr, "usage: %s --out <text file> --keys <key table .cpp> <source.toml>\n", argv[0]);
    return 2;
  }
  ozu::text::TextSource text;
  std::string error;
  if (!ozu::text::ReadTextSource(source, &text, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::vector<uint8_t> bytes = ozu::text::WriteTextFile(text.model);
  std::ofstream out(out_path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", out_path.c_str());
    return 1;
  }
  std::ofstream keys(keys_path);
  keys << "// Written by text_file_builder from " << source << "; do not edit.\n"
       << "#include \"text/string_table.h\"\n\nnamespace ozu {\n\nconst AuthoredStringKey kAuthoredStringKeys[] = {\n";
  for (const auto& s : text.strings) keys << "    {" << s.id << ", \"" << s.key << "\"},\n";
  keys << "    {0, nullptr},\n};\n\n}  // namespace ozu\n";
  if (!keys) {
    std::fprintf(stderr, "cannot write %s\n", keys_path.c_str());
    return 1;
  }
  return 0;
}
