// record_file_builder: writes the named record data file from its readable sources: record sources (TOML) and
// stage scripts (stage_NN.txt), each script checked as the game will read it.
//   record_file_builder [--version 1|2] --out FILE SOURCE.toml... stage_NN.txt...
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "record_source.h"
#include "stage_script_source.h"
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
    std::fprintf(stderr, "usage: record_file_builder [--version 1|2] --out FILE SOURCE.toml... stage_NN.txt...\n");
    return 2;
  }
  try {
    ozu::records::RecordFileWriter writer;
    std::string script_problems;  // of every script, not only the first with one
    std::vector<std::filesystem::path> scripts;
    for (const std::string& source : sources) {
      if (std::filesystem::path(source).extension() != ".txt") {
        ozu::records::ReadSourceFile(source, writer);
        continue;
      }
      scripts.push_back(source);
      try {
        ozu::records::ReadStageScriptFile(source, writer);
      } catch (const ozu::records::WriteError& e) {
        script_problems += (script_problems.empty() ? "" : "\n") + std::string(e.what());
      }
    }
    for (const std::string& missing : ozu::records::MissingStageScripts(scripts))
      script_problems += (script_problems.empty() ? "" : "\n") + missing;
    if (!script_problems.empty()) throw ozu::records::WriteError(script_problems);
    std::vector<uint8_t> bytes = writer.Write(version);
    std::string temp = out + ".tmp";
    {
      std::ofstream file(temp, std::ios::binary | std::ios::trunc);
      file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
      if (!file) throw ozu::records::WriteError("cannot write " + temp);
    }
    if (std::rename(temp.c_str(), out.c_str()) != 0) throw ozu::records::WriteError("cannot write " + out);
  } catch (const ozu::records::WriteError& e) {
    // One line for each problem (a stage script may have several).
    std::string message = e.what();
    for (size_t start = 0; start <= message.size();) {
      size_t end = message.find('\n', start);
      if (end == std::string::npos) end = message.size();
      std::fprintf(stderr, "record_file_builder: %s\n", message.substr(start, end - start).c_str());
      start = end + 1;
    }
    return 1;
  }
  return 0;
}
