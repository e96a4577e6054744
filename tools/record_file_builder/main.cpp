// record_file_builder: writes the named record data file from its readable sources.
//   record_file_builder [--version 1|2] --out FILE SOURCE.toml...
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "record_source.h"
#include "record_writer.h"

int main(int argc, char** argv) {
  uint32_t version = 2;
  std::string out;
  std::vector<std::string> sources;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0 && i + 1 < argc) {
      version = uint32_t(std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
      out = argv[++i];
    } else {
      sources.push_back(argv[i]);
    }
  }
  if (out.empty() || sources.empty()) {
    std::fprintf(stderr, "usage: record_file_builder [--version 1|2] --out FILE SOURCE.toml...\n");
    return 2;
  }
  try {
    ozu::records::RecordFileWriter writer;
    for (const std::string& source : sources) ozu::records::ReadSourceFile(source, writer);
    std::vector<uint8_t> bytes = writer.Write(version);
    std::string temp = out + ".tmp";
    {
      std::ofstream file(temp, std::ios::binary | std::ios::trunc);
      file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
      if (!file) throw ozu::records::WriteError("cannot write " + temp);
    }
    if (std::rename(temp.c_str(), out.c_str()) != 0) throw ozu::records::WriteError("cannot write " + out);
  } catch (const ozu::records::WriteError& e) {
    std::fprintf(stderr, "record_file_builder: %s\n", e.what());
    return 1;
  }
  return 0;
}
