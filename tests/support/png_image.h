// Writes images that tests produce, for people to look at.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ozu::test {

// Writes width x height pixels of four floats (row 0 the top) as an 8-bit RGBA PNG, each channel clamped to 0..1.
// Returns false (and leaves no partial file behind) on failure.
bool WritePng(const std::string& path, const std::vector<float>& rgba, uint32_t width, uint32_t height);

// `name` under the test output folder (the macro is defined for test binaries).
inline std::string TestOutputPath(const std::string& name) {
#ifdef OZU_TEST_OUTPUT_DIR
  return std::string(OZU_TEST_OUTPUT_DIR) + "/" + name;
#else
  return name;
#endif
}

}  // namespace ozu::test
