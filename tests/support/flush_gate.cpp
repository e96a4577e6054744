#include "support/flush_gate.h"

#include <cstdlib>
#include <fstream>

namespace ozu::test {

namespace {
// `text` as one word for the shell.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string Inherited(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}
}  // namespace

FlushGate::FlushGate(const std::filesystem::path& folder, std::string file_part)
    : gate_(folder / "flush_gate"), file_part_(std::move(file_part)) {
  std::filesystem::create_directories(folder);
  std::filesystem::remove(gate_.string() + ".held");
  std::ofstream(gate_) << "closed\n";
}

std::string FlushGate::Environment() const {
  std::string preload = ozu_test::FlushGateLibrary();
  if (const std::string more = Inherited("LD_PRELOAD"); !more.empty()) preload += ":" + more;
  std::string asan = Inherited("ASAN_OPTIONS");
  asan += (asan.empty() ? "" : ":") + std::string("verify_asan_link_order=0");
  return Quoted("LD_PRELOAD=" + preload) + " " + Quoted("ASAN_OPTIONS=" + asan) + " " +
         Quoted("OZU_HOLD_FLUSH_OF=" + file_part_) + " " + Quoted("OZU_HOLD_FLUSH_WHILE=" + gate_.string());
}

bool FlushGate::Holding() const { return std::filesystem::exists(gate_.string() + ".held"); }

void FlushGate::Open() {
  std::error_code ignored;
  std::filesystem::remove(gate_, ignored);
}

}  // namespace ozu::test
