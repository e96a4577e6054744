#pragma once
// Where the build and the source tree lie. Every test and benchmark file sees this header (forced include), so the
// folders are looked up at run time: no absolute path reaches a compile line, and a clone in another folder reuses
// the compiler cache.
namespace ozu_test {
const char* BinaryDir();      // the build folder (holds game/, the built game data)
const char* SourceDir();      // the source tree
const char* TestOutputDir();  // where tests write images and runs for people to look at
}  // namespace ozu_test

#define OZU_BINARY_DIR (::ozu_test::BinaryDir())
#define OZU_SOURCE_DIR (::ozu_test::SourceDir())
#define OZU_TEST_OUTPUT_DIR (::ozu_test::TestOutputDir())
