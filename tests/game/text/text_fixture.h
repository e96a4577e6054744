// A guest machine with the game's static initialisers run (the key table, the string slots, the language
// variable) and a game folder of its own to write text files into.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/checksum_trailer.h"
#include "support/guest_fixture.h"
#include "support/scratch_folder.h"
#include "text/string_table.h"
#include "text/text_file_reader.h"
#include "text_file_writer.h"
#include "vos/crt/startup.h"
#include "vos/kernel/file_io.h"

namespace ozu::test {

class TextTest : public GuestTest {
 protected:
  void SetUp() override {
    vos::crt::RunStaticInitializers(ctx);
    folder_ = ozu::test::FreshTestFolder("text");
    vos::kernel::SetGameFolder(folder_);
  }
  void TearDown() override {
    vos::kernel::SetGameFolder({});
    std::filesystem::remove_all(folder_);
  }

  void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream file(folder_ / name, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  static std::vector<uint16_t> Units(const std::string& text) { return {text.begin(), text.end()}; }

  // Two languages, three keys ("Alpha" 1, "Beta" 2, "alpha" 3); the second section lacks key 3.
  static text::TextFileModel SmallModel() {
    text::TextFileModel m;
    m.keys = {{"Alpha", 1}, {"Beta", 2}, {"alpha", 3}};
    m.sections.push_back({"English", {{1, Units("one")}, {2, Units("two")}, {3, Units("three")}}});
    m.sections.push_back({"German", {{1, Units("eins")}, {2, Units("zwei")}}});
    return m;
  }
  static void Set32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v >> 24), b[at + 1] = uint8_t(v >> 16), b[at + 2] = uint8_t(v >> 8), b[at + 3] = uint8_t(v);
  }
  static uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
  }
  // The file's bytes before its checksum trailer, and bytes with a fresh trailer after them: damage put between
  // the two meets the structure checks behind the checksum.
  static std::vector<uint8_t> Body(const std::vector<uint8_t>& file) {
    return {file.begin(), file.end() - kChecksumTrailerSize};
  }
  static std::vector<uint8_t> Sealed(std::vector<uint8_t> body) {
    body.resize(body.size() + kChecksumTrailerSize);
    Set32(body, body.size() - 12, kChecksumTag);
    Set32(body, body.size() - 8, kChecksumTrailerSize);
    text::ResealTextFile(body);
    return body;
  }
  const char* Text(const std::string& s) { return vos::GuestToHost<const char>(machine.String(s)); }
  // A 16-bit guest text as narrow text.
  static std::string Narrow(uint32_t address) {
    std::string out;
    for (auto* u = vos::GuestToHost<vos::be<uint16_t>>(address); *u != 0; ++u) out.push_back(char(uint16_t(*u)));
    return out;
  }

  std::filesystem::path folder_;
};

}  // namespace ozu::test
