// A stale program proper (stale_program/), which lacks a function it calls, for a test to put beside the program.
#pragma once

namespace ozu_test {
const char* StaleProgramLibrary();  // in the build folder (build_paths.cpp)
}  // namespace ozu_test
