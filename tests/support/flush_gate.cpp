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

// The words that preload the library, each quoted for the shell. A sanitizer's runtime that is not loaded first
// refuses to start unless told not to check; the inherited options are kept.
std::string Preloaded() {
  std::string preload = ozu_test::FlushGateLibrary();
  if (const std::string more = Inherited("LD_PRELOAD"); !more.empty()) preload += ":" + more;
  std::string asan = Inherited("ASAN_OPTIONS");
  asan += (asan.empty() ? "" : ":") + std::string("verify_asan_link_order=0");
  return Quoted("LD_PRELOAD=" + preload) + " " + Quoted("ASAN_OPTIONS=" + asan);
}
}  // namespace

FlushGate::FlushGate(const std::filesystem::path& folder, std::string file_part, bool folders_only)
    : gate_(folder / "flush_gate"), file_part_(std::move(file_part)), folders_only_(folders_only) {
  std::filesystem::create_directories(folder);
  std::filesystem::remove(gate_.string() + ".held");
  std::ofstream(gate_) << "closed\n";
}

std::string FlushGate::Environment() const {
  return Preloaded() + " " + Quoted("OZU_HOLD_FLUSH_OF=" + file_part_) + " " +
         Quoted("OZU_HOLD_FLUSH_WHILE=" + gate_.string()) + (folders_only_ ? " OZU_HOLD_FLUSH_OF_FOLDERS=1" : "");
}

std::string FullDiskEnvironment(const std::string& file_part, int flushes) {
  return Preloaded() + " " + Quoted("OZU_FULL_DISK_OF=" + file_part) + " OZU_FULL_DISK_FLUSHES=" +
         std::to_string(flushes);
}

bool FlushGate::Holding() const { return std::filesystem::exists(gate_.string() + ".held"); }

void FlushGate::Open() {
  std::error_code ignored;
  std::filesystem::remove(gate_, ignored);
}

}  // namespace ozu::test
