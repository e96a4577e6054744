// Writes one sound bank file per readable source: sound_bank_builder --out DIR SOURCE.toml...
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bank_writer.h"

// Sources are handled in order and the first failure ends the run with exit code 1; banks written
// before it stay on disk.
int main(int argc, char** argv) {
  std::filesystem::path out_dir;
  std::vector<std::string> sources;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // The option takes the next argument as its value, and the last one given wins.
    if (arg == "--out" && i + 1 < argc) out_dir = argv[++i];
    else sources.push_back(arg);
  }
  if (out_dir.empty() || sources.empty()) {
    std::fprintf(stderr, "usage: sound_bank_builder --out DIR SOURCE.toml...\n");
    return 1;
  }
  try {
    std::filesystem::create_directories(out_dir);
    for (const std::string& path : sources) {
      std::ifstream in(path, std::ios::binary);
      if (!in) throw ozu::sound_banks::BankError("cannot read " + path);
      std::stringstream text;
      text << in.rdbuf();
      ozu::sound_banks::BankSource bank = ozu::sound_banks::ReadBankSource(text.str(), path);
      // The bank is complete in memory before the target is opened, so a bad source leaves an
      // existing file untouched.
      std::vector<uint8_t> bytes = ozu::sound_banks::WriteBank(bank);
      // Only the stem is kept: banks/ui.toml becomes ui.osb in the output directory. Sources in
      // one run therefore need distinct stems.
      std::filesystem::path target = out_dir / (std::filesystem::path(path).stem().string() + ".osb");
      std::ofstream file(target, std::ios::binary);
      file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
      if (!file) throw ozu::sound_banks::BankError("cannot write " + target.string());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sound_bank_builder: %s\n", e.what());
    return 1;
  }
  return 0;
}
