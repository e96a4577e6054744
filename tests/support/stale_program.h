// Program propers of other builds, for a test to put beside the program: a stale one (stale_program/), which lacks
// a function it calls, and an older one (older_program/), whose entry takes other arguments.
#pragma once

namespace ozu_test {
const char* StaleProgramLibrary();  // in the build folder (build_paths.cpp)
const char* OlderProgramLibrary();
}  // namespace ozu_test
