// A disk that does not answer, for a program a test starts: the preloaded library of flush_gate/ holds the flush of
// each file whose path holds a given part until the test opens the gate. The program's saves then stand under way
// for as long as the test needs, on a condition the test controls rather than on a time. The same library stands in
// a disk full for a while (FullDiskEnvironment), with no privilege to mount one.
#pragma once

#include <filesystem>
#include <string>

namespace ozu_test {
const char* FlushGateLibrary();  // the preloaded library, in the build folder (build_paths.cpp)
}  // namespace ozu_test

namespace ozu::test {

class FlushGate {
 public:
  // The gate, closed: a file in `folder` (the test's own). `folders_only`: it holds the flush of a folder whose path
  // holds the part (the one that follows a save's rename), not a file's.
  FlushGate(const std::filesystem::path& folder, std::string file_part, bool folders_only = false);
  ~FlushGate() { Open(); }
  FlushGate(const FlushGate&) = delete;
  FlushGate& operator=(const FlushGate&) = delete;

  // `NAME=value` words, each quoted for the shell, that put the gate into a program started through `env`. A
  // sanitizer's runtime that is not loaded first refuses to start unless told not to check; the inherited options
  // are kept.
  std::string Environment() const;
  // Whether a flush has come to the closed gate.
  bool Holding() const;
  void Open();

 private:
  std::filesystem::path gate_;
  std::string file_part_;
  bool folders_only_;
};

// A disk full for a while, through the same library: the first `flushes` flushes of files whose path holds
// `file_part` fail with "No space left on device", as a disk with no room fails them; then there is room again.
// Counted, not timed: the program meets the full disk at the same saves however fast it runs.
std::string FullDiskEnvironment(const std::string& file_part, int flushes);

}  // namespace ozu::test
