// A program held while the system's loader opens one of its libraries: the audit library of load_gate/ waits there
// until the test removes the gate's file.
#pragma once

namespace ozu_test {
const char* LoadGateLibrary();  // the audit library, in the build folder (build_paths.cpp)
}  // namespace ozu_test
