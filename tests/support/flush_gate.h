// A disk that does not answer, for a program a test starts: the preloaded library of flush_gate/ holds the flush of
// each file whose path holds a given part until the test opens the gate. The program's saves then stand under way
// for as long as the test needs, on a condition the test controls rather than on a time.
#pragma once

#include <filesystem>
#include <string>

namespace ozu_test {
const char* FlushGateLibrary();  // the preloaded library, in the build folder (build_paths.cpp)
}  // namespace ozu_test

namespace ozu::test {

class FlushGate {
 public:
  // The gate, closed: a file in `folder` (the test's own).
  FlushGate(const std::filesystem::path& folder, std::string file_part);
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
};

}  // namespace ozu::test
