// Where a test or benchmark keeps what it (or the game under it) writes: a folder of this process's own under the
// system's temporary folder, never that folder itself, so that processes running side by side cannot read each
// other's saves.
#pragma once

#include <filesystem>
#include <string>

namespace ozu::test {

// Made on first use and removed, with everything in it, when the process ends. A process started by a test (a
// death test's own run) gets a folder inside its parent's, so that one the child leaves goes with the parent's. One
// that a killed process left behind is removed by the next process that makes its folder.
const std::filesystem::path& ScratchFolder();

// `name` inside ScratchFolder(), made empty (what an earlier test there left is gone).
std::filesystem::path FreshScratchFolder(const std::string& name);

// FreshScratchFolder named after `prefix` and the running test.
std::filesystem::path FreshTestFolder(const std::string& prefix);

// For a test whose files a person reads when it fails (a program run's log and user folder): a new empty folder of
// its own under the build's test-output/<suite>/, named after the test and made unique by mkdtemp, so that two runs
// of one build tree at once (ctest beside a test program run whole) never share one. A test removes it at its end
// with RemoveIfPassed, which keeps and names a failing test's folder.
std::filesystem::path KeptTestFolder(const std::string& suite);
void RemoveIfPassed(const std::filesystem::path& folder);

}  // namespace ozu::test
