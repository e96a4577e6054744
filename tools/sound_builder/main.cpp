// Writes sound definition files from their readable descriptions:
//   sound_builder --out <folder> <description>...
// Each description <name>.sound becomes <folder>/<name>.aobj. Any error names its source and ends with exit 1.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sound_writer.h"

// Turns each description into a binary definition file, one source at a time: read the whole text,
// parse it, build the image in memory, then write it out. The target is opened only after parsing
// and building succeed, so a faulty description leaves an existing file untouched. The first error
// ends the run, while targets written before it stay.
int main(int argc, char** argv) {
  std::filesystem::path out_dir;
  std::vector<std::filesystem::path> sources;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--out" && i + 1 < argc) out_dir = argv[++i];
    else sources.emplace_back(arg);
  }
  if (out_dir.empty() || sources.empty()) {
    std::fprintf(stderr, "usage: sound_builder --out <folder> <description>...\n");
    return 1;
  }
  std::error_code ec;
  // The error code is not looked at: a folder that could not be made shows up below as a target
  // that cannot be written.
  std::filesystem::create_directories(out_dir, ec);
  for (const auto& source : sources) {
    std::ifstream in(source, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "sound_builder: cannot read %s\n", source.c_str());
      return 1;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ozu::tools::SoundDefinitionSource definition;
    std::string error;
    std::vector<uint8_t> image;
    if (!ozu::tools::ParseSoundDescription(text, source.string(), definition, error) ||
        !ozu::tools::WriteSoundDefinition(definition, image, error)) {
      std::fprintf(stderr, "sound_builder: %s: %s\n", source.c_str(), error.c_str());
      return 1;
    }
    // Only the stem is kept, so a/door.sound becomes door.aobj in the output folder, and sources
    // with the same stem share one target.
    std::filesystem::path target = out_dir / source.stem();
    target += ".aobj";
    std::ofstream file(target, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    if (!file) {
      std::fprintf(stderr, "sound_builder: cannot write %s\n", target.c_str());
      return 1;
    }
  }
  return 0;
}
